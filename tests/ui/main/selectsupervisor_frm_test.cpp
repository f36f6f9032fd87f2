// The choice of a new supervisor for the cards of a removed administrator or supervisor.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <vector>

#include "editors_support.h"
#include "ui/main/selectsupervisor_frm.h"

namespace {

using editortest::Control;

class SelectSupervisorFormTest : public ::testing::Test {
protected:
  void SetUp() override { editortest::PinLook(); }
  void TearDown() override { editortest::RestoreLook(); }
};

User supervisor(const char* name) {
  User user;
  user.UserName = QString::fromLatin1(name);
  user.AccessLevel = AccessLevel::Supervisor;
  return user;
}

// Row 0 of the combo box is the placeholder, so row r stands for index r - 1 in the given vector
// and row 0 gives -1. Choosing row 2 of boss and liisa gives 1, which is liisa.
TEST_F(SelectSupervisorFormTest, TheFirstEntryStandsForNobody) {
  const struct {
    const char* name;
    std::vector<User> supervisors;
    // A row of the combo box, counted with the placeholder; the next field is an index into
    // supervisors, or -1 for nobody.
    int choose;
    int selected;
  } cases[] = {
      {"only the removed person supervised: nobody", {}, 0, -1},
      {"nobody chosen", {supervisor("boss"), supervisor("liisa")}, 0, -1},
      {"the first supervisor", {supervisor("boss"), supervisor("liisa")}, 1, 0},
      {"the second supervisor", {supervisor("boss"), supervisor("liisa")}, 2, 1},
  };
  for (const auto& c : cases) {
    TSelectSupervisorForm form(nullptr);
    form.FillSupervisors(c.supervisors);
    auto* list = Control<QComboBox>(form, "SupervisorComboBox");
    // The placeholder adds one row, so an empty vector still gives a list of one.
    ASSERT_EQ(list->count(), static_cast<int>(c.supervisors.size()) + 1) << c.name;
    EXPECT_EQ(list->itemText(0), QStringLiteral("--------- Not Selected ---------")) << c.name;
    EXPECT_EQ(list->currentIndex(), 0) << c.name;
    for (std::size_t i = 0; i < c.supervisors.size(); ++i) {
      EXPECT_EQ(list->itemText(static_cast<int>(i) + 1), c.supervisors[i].UserName) << c.name;
    }
    list->setCurrentIndex(c.choose);
    // Button1 accepts the dialog even while the placeholder is chosen, so a caller has to look at
    // the index as well as the result.
    Control<QPushButton>(form, "Button1")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted) << c.name;
    EXPECT_EQ(form.GetSelectedIndex(), c.selected) << c.name;
  }
}

TEST_F(SelectSupervisorFormTest, AnEmptyListGivesNobodyAndCancelRejects) {
  TSelectSupervisorForm form(nullptr);
  // Before the list is filled the answer is already -1, the same as for nobody.
  EXPECT_EQ(form.GetSelectedIndex(), -1);
  form.FillSupervisors({supervisor("boss")});
  // A second fill replaces the first: the placeholder and liisa make two rows, where appending
  // would give three.
  form.FillSupervisors({supervisor("liisa")});
  EXPECT_EQ(Control<QComboBox>(form, "SupervisorComboBox")->count(), 2);
  Control<QPushButton>(form, "Button2")->click();
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(SelectSupervisorFormTest, ShowsItsQuestion) {
  TSelectSupervisorForm form(nullptr);
  form.FillSupervisors({supervisor("boss"), supervisor("liisa")});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Select Supervisor"));
  QStringList texts;
  for (QLabel* label : form.findChildren<QLabel*>()) {
    texts << label->text();
  }
  EXPECT_TRUE(texts.contains(
      QStringLiteral("The Person, you want do delete,  can \nbe a supervisor for some of clients. ")));
  EXPECT_TRUE(Control<QPushButton>(form, "Button1")->isDefault());
  auto* list = Control<QComboBox>(form, "SupervisorComboBox");
  // Looks for a label by its text, because the label's object name does not matter to the user.
  const auto label = std::find_if(texts.begin(), texts.end(),
                                  [](const QString& t) { return t.contains(QStringLiteral("Supervisor")); });
  EXPECT_NE(label, texts.end());
  // A buddy label passes the focus of its shortcut to the list; one such label among all of them
  // is enough.
  bool buddied = false;
  for (QLabel* l : form.findChildren<QLabel*>()) {
    buddied = buddied || l->buddy() == list;
  }
  EXPECT_TRUE(buddied);
  // The dialog's texts in its 8-point font, the warning in bold.
  EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
  // The search goes through all descendants, so the filter keeps to labels, combo boxes and push
  // buttons and passes over helper widgets inside them. pointSize() is -1 for a font sized in
  // pixels, so the check also demands a size given in points.
  for (const QWidget* control : form.findChildren<QWidget*>()) {
    if (qobject_cast<const QLabel*>(control) || qobject_cast<const QComboBox*>(control) ||
        qobject_cast<const QPushButton*>(control)) {
      EXPECT_EQ(control->font().pointSize(), 8) << control->metaObject()->className();
    }
  }
  editortest::SaveScreenshot(form, QStringLiteral("selectsupervisor"));
}

} // namespace
