// File > Login and Logout on the main window with a real database: the login dialog until the
// password is right, then the user's mode; Cancel keeps whoever was logged in.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "core/data/users.h"
#include "platform/passwordhash.h"
#include "support/db_fixture.h"
#include "support/test_env.h"
#include "ui/main/loggedpersoninfo_frm.h"
#include "ui/main/login_frm.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/modalrunner.h"
#include "ui_support.h"

namespace {

class LoginTest : public testsupport::DbFixture {
protected:
  void SetUp() override {
    DbFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    UsersManager::Instance().Logout();
    User user;
    user.UserName = QStringLiteral("admin");
    user.ID = QStringLiteral("ADMINAAA");
    user.AccessLevel = AccessLevel::Administrator;
    UsersManager::SetPassword(user, QStringLiteral("right"));
    ASSERT_TRUE(UsersManager::Instance().AddUser(user));
    window = std::make_unique<TMainForm>(uitest::FakeCardOptions());
    info = std::make_unique<TLoggedPersonInfoForm>(window.get());
    LoggedPersonInfoForm = info.get();
  }
  void TearDown() override {
    SetModalScript({});
    LoggedPersonInfoForm = nullptr;
    info.reset();
    window.reset();
    UsersManager::Instance().Logout();
    DbFixture::TearDown();
  }

  // Plays the login dialog with the passwords in turn (an empty one cancels), and records the
  // logged-user information shown after a login.
  void script(std::vector<QString> passwords) {
    SetModalScript([this, passwords](QDialog& dialog) -> int {
      if (auto* login = qobject_cast<TLoginForm*>(&dialog)) {
        const size_t turn = static_cast<size_t>(asked++);
        if (turn >= passwords.size() || passwords[turn].isEmpty()) {
          return QDialog::Rejected;
        }
        typedNames.push_back(login->UserNameEdit->text());
        login->UserNameEdit->setText(QStringLiteral("admin"));
        login->PasswordEdit->setText(passwords[turn]);
        return QDialog::Accepted;
      }
      if (&dialog == info.get()) {
        shownLogins.push_back(info->LoginLabel->text());
      }
      return QDialog::Accepted;
    });
  }

  platform::PasswordHash::ScopedIterations fastHashing_{1000};
  std::unique_ptr<TMainForm> window;
  std::unique_ptr<TLoggedPersonInfoForm> info;
  int asked = 0;
  QStringList typedNames;
  QStringList shownLogins;
};

TEST_P(LoginTest, WrongPasswordAsksAgainWithoutAMessage) {
  script({QStringLiteral("wrong"), QStringLiteral("right")});
  window->LoginItemClick();
  EXPECT_EQ(asked, 2);
  // The dialog keeps what was typed between the tries.
  EXPECT_EQ(typedNames, (QStringList{QString(), QStringLiteral("admin")}));
  EXPECT_TRUE(testsupport::messages().shown.empty());
  EXPECT_EQ(shownLogins, QStringList{QStringLiteral("admin")});
  EXPECT_EQ(info->AccessRightsLabel->text(), QStringLiteral("Administrator"));
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Administrator Mode: admin"));
}

TEST_P(LoginTest, CancelKeepsTheUserAndMode) {
  script({QStringLiteral("right")});
  window->LoginItemClick();
  script({QString()});
  window->LoginItemClick();
  EXPECT_TRUE(UsersManager::Instance().IsLoggedIn());
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Administrator Mode: admin"));
}

TEST_P(LoginTest, LogoutShowsNobody) {
  script({QStringLiteral("right")});
  window->LoginItemClick();
  window->Logout1Click();
  EXPECT_FALSE(UsersManager::Instance().IsLoggedIn());
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Client Mode: No One Logged"));
  EXPECT_EQ(info->LoginLabel->text(), QStringLiteral("???"));
  EXPECT_EQ(info->AccessRightsLabel->text(), QStringLiteral("NONE"));
}

QELDB_INSTANTIATE_ON_BOTH_ENGINES(LoginTest);

} // namespace
