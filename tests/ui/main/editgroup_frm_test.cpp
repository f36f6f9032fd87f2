// The group editor on real widgets: filling, the OK check, view mode and the e-mail button.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include "editors_support.h"
#include "support/test_env.h"
#include "ui/main/editgroup_frm.h"
#include "ui/main/mailto.h"

namespace {

using editortest::Control;

// All seven fields hold different text, so a box filled from the wrong field makes a comparison
// fail.
QELDB::GroupInfo sampleGroup() {
  QELDB::GroupInfo group;
  group.ID = QStringLiteral("GRPAAAAA");
  group.Name = QStringLiteral("Morning Back Class");
  group.ContactFirstName = QStringLiteral("Liisa");
  group.ContactLastName = QStringLiteral("Korhonen");
  group.ContactPhone = QStringLiteral("+358 40 123 4567");
  group.AdditionalInfo = QStringLiteral("Tuesdays and Thursdays 7-8");
  group.ContactEmail = QStringLiteral("liisa.korhonen@example.fi");
  return group;
}

class EditGroupFormTest : public editortest::EditorFixture {};

TEST_P(EditGroupFormTest, AnExistingGroupFillsEveryBox) {
  // With nobody logged in the form would open in view mode with its group boxes disabled, so the
  // enabled check below depends on this login.
  LogInAs(QStringLiteral("boss"), QStringLiteral("BOSSPERS"), AccessLevel::Administrator);
  QELDB::GroupInfo group = sampleGroup();
  TEditGroupForm form(nullptr, group, false);
  EXPECT_EQ(Control<QLineEdit>(form, "NameEdit")->text(), group.Name);
  EXPECT_EQ(Control<QPlainTextEdit>(form, "AddInfoMemo")->toPlainText(), group.AdditionalInfo);
  EXPECT_EQ(Control<QLineEdit>(form, "FNameEdit")->text(), group.ContactFirstName);
  EXPECT_EQ(Control<QLineEdit>(form, "LNameEdit")->text(), group.ContactLastName);
  EXPECT_EQ(Control<QLineEdit>(form, "PhoneEdit")->text(), group.ContactPhone);
  EXPECT_EQ(Control<QLineEdit>(form, "EMailEdit")->text(), group.ContactEmail);
  EXPECT_EQ(form.property("helpContext").toInt(), 190);
  EXPECT_TRUE(Control<QGroupBox>(form, "GroupBoxGeneral")->isEnabled());
  editortest::SaveScreenshot(form, QStringLiteral("editgroup_edit"));
  // SaveScreenshot has already shown the form, so focus has been given out by now. The form's own
  // focusWidget() is asked because it names the focused child of this window even when the window
  // is not the active one.
  EXPECT_EQ(form.focusWidget(), Control<QLineEdit>(form, "NameEdit"));
}

TEST_P(EditGroupFormTest, EveryEditIsNamedByItsLabelAndLimited) {
  // No login is needed here: the checks only read properties and set text from code, and both work
  // on disabled boxes too.
  QELDB::GroupInfo group;
  TEditGroupForm form(nullptr, group, true);
  const struct {
    const char* edit;
    const char* label;
    int limit;
  } cases[] = {
      {"NameEdit", "Group Name:", 50},  {"AddInfoMemo", "Additional Info:", 240},
      {"FNameEdit", "First Name:", 25}, {"LNameEdit", "Last Name:", 50},
      {"PhoneEdit", "Phone:", 20},      {"EMailEdit", "E-Mail:", 50},
  };
  const QList<QLabel*> labels = form.findChildren<QLabel*>();
  for (const auto& c : cases) {
    QWidget* edit = Control<QWidget>(form, c.edit);
    const auto label =
        std::find_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->buddy() == edit; });
    // Stops the test before the end iterator is dereferenced below when no label has this edit as
    // its buddy.
    ASSERT_NE(label, labels.end()) << c.edit;
    // The ampersand marks the shortcut letter in a label's text, so it is dropped before
    // comparing; a label may move its shortcut without breaking the test.
    EXPECT_EQ((*label)->text().remove(QLatin1Char('&')), QString::fromLatin1(c.label)) << c.edit;
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
      EXPECT_EQ(line->maxLength(), c.limit) << c.edit;
    } else {
      auto* memo = qobject_cast<QPlainTextEdit*>(edit);
      // QPlainTextEdit has no maxLength property, so the limit is tested by its effect: 300
      // characters go in and 240 must remain.
      memo->setPlainText(QString(300, QLatin1Char('x')));
      EXPECT_EQ(memo->toPlainText().size(), c.limit) << c.edit;
    }
  }
  EXPECT_FALSE(Control<QPushButton>(form, "MailBitBtn")->accessibleName().isEmpty());
}

TEST_P(EditGroupFormTest, AnEmptyNameKeepsTheDialogOpenAndTheGroupUntouched) {
  // Supervisor is a level that may edit groups; in view mode OK would not reach the name check.
  LogInAs(QStringLiteral("super"), QStringLiteral("SUPEPERS"), AccessLevel::Supervisor);
  const QELDB::GroupInfo before = sampleGroup();
  QELDB::GroupInfo group = before;
  TEditGroupForm form(nullptr, group, false);
  form.show();
  Control<QLineEdit>(form, "NameEdit")->clear();
  // A second change besides the empty name: if OK copied any box before checking the name, the
  // first name in the group would no longer be "Liisa" and the last comparison would fail.
  QTest::keyClicks(Control<QLineEdit>(form, "FNameEdit"), QStringLiteral("x"));
  Control<QPushButton>(form, "OKBitBtn")->click();
  EXPECT_EQ(testsupport::messages().texts(), QStringList{QStringLiteral("Please enter group name.")});
  EXPECT_TRUE(form.isVisible());
  // QDialog::Rejected is 0 as well, so the visibility check above is what tells a dialog that
  // stayed open from one that was cancelled.
  EXPECT_EQ(form.result(), 0);
  EXPECT_EQ(group, before);
}

TEST_P(EditGroupFormTest, OkWritesTheBoxesIntoTheGroup) {
  LogInAs(QStringLiteral("super"), QStringLiteral("SUPEPERS"), AccessLevel::Supervisor);
  QELDB::GroupInfo group;
  // No box is filled in for the ID, so the expected group below also proves that OK leaves it as
  // the caller set it.
  group.ID = QStringLiteral("GRPNEWAA");
  TEditGroupForm form(nullptr, group, true);
  form.show();
  // Key clicks, unlike setText, are ignored by a disabled box, so this also shows that a
  // supervisor can really type into each one.
  QTest::keyClicks(Control<QLineEdit>(form, "NameEdit"), QStringLiteral("Evening"));
  QTest::keyClicks(Control<QPlainTextEdit>(form, "AddInfoMemo"), QStringLiteral("Wednesdays"));
  QTest::keyClicks(Control<QLineEdit>(form, "FNameEdit"), QStringLiteral("Pekka"));
  QTest::keyClicks(Control<QLineEdit>(form, "LNameEdit"), QStringLiteral("Nieminen"));
  QTest::keyClicks(Control<QLineEdit>(form, "PhoneEdit"), QStringLiteral("050 1"));
  QTest::keyClicks(Control<QLineEdit>(form, "EMailEdit"), QStringLiteral("pekka@example.fi"));
  Control<QPushButton>(form, "OKBitBtn")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(testsupport::messages().shown.empty());
  // The values are positional, and the additional info stands between the phone and the e-mail
  // address.
  const QELDB::GroupInfo expected{QStringLiteral("GRPNEWAA"),        QStringLiteral("Evening"),
                                  QStringLiteral("Pekka"),           QStringLiteral("Nieminen"),
                                  QStringLiteral("050 1"),           QStringLiteral("Wednesdays"),
                                  QStringLiteral("pekka@example.fi")};
  EXPECT_EQ(group, expected);
}

struct ViewCase {
  const char* name;
  bool loggedIn;
};

TEST_P(EditGroupFormTest, ClientsAndNobodyOnlyLook) {
  // Added once, before the loop: both passes share one database, and only the first pass logs this
  // user in.
  AddLogin(QStringLiteral("client"), QStringLiteral("CLIEPERS"), AccessLevel::Client);
  for (const ViewCase& c : {ViewCase{"client", true}, ViewCase{"nobody logged in", false}}) {
    // Clears the client's login from the first pass, so that the second really runs with nobody
    // logged in.
    UsersManager::Instance().Logout();
    if (c.loggedIn) {
      ASSERT_TRUE(UsersManager::Instance().Login(QStringLiteral("client"), QStringLiteral("pw")));
    }
    const QELDB::GroupInfo before = sampleGroup();
    QELDB::GroupInfo group = before;
    TEditGroupForm form(nullptr, group, false);
    form.show();
    EXPECT_TRUE(form.IsViewMode()) << c.name;
    EXPECT_FALSE(Control<QGroupBox>(form, "GroupBoxGeneral")->isEnabled()) << c.name;
    EXPECT_FALSE(Control<QGroupBox>(form, "GroupBoxContactPerson")->isEnabled()) << c.name;
    if (c.loggedIn) {
      // Taken for the client only, since a second pass would save under the same name.
      editortest::SaveScreenshot(form, QStringLiteral("editgroup_view"));
    }
    // setText changes even a disabled box, so the form now holds a text that differs from the
    // group. OK must discard it, leaving the group equal to its copy.
    Control<QLineEdit>(form, "NameEdit")->setText(QStringLiteral("changed"));
    Control<QPushButton>(form, "OKBitBtn")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected) << c.name;
    EXPECT_EQ(group, before) << c.name;
  }
}

TEST_P(EditGroupFormTest, TheMailButtonOpensTheContactsAddress) {
  LogInAs(QStringLiteral("super"), QStringLiteral("SUPEPERS"), AccessLevel::Supervisor);
  // Declared before the opener, whose callback holds a reference to it, so the list outlives the
  // opener.
  QList<QUrl> opened;
  ScopedUrlOpener opener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  QELDB::GroupInfo group = sampleGroup();
  TEditGroupForm form(nullptr, group, false);
  Control<QPushButton>(form, "MailBitBtn")->click();
  // This address carries a query part, and clicking must open nothing, so the count stays at 1. It
  // also shows that the button reads the box and not the group, whose address is still the valid
  // one and would have been opened again.
  Control<QLineEdit>(form, "EMailEdit")->setText(QStringLiteral("liisa@example.fi?subject=x"));
  Control<QPushButton>(form, "MailBitBtn")->click();
  // Must stop the test on an empty list, because front() needs at least one element.
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front().toString(), QStringLiteral("mailto:liisa.korhonen@example.fi"));
}

// TEST_P bodies run only for an instantiated suite; this runs each of them once, on SQLite.
QELDB_INSTANTIATE_EDITOR_TEST(EditGroupFormTest);

} // namespace
