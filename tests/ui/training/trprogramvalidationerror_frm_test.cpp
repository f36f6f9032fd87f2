// The program validation dialog on the offscreen platform: its two modes,
// the Details toggle that carries over between uses, the counts and answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include "support/screenshots.h"
#include "ui/training/trprogramvalidationerror_frm.h"

namespace {

// The one warning sits between two errors, so the expected totals are 2 and 1. A single error is
// enough to put the dialog in error mode, whatever else the list holds.
const ValidationLines ErrorsAndWarnings = {
    {QStringLiteral("[Error] Exercise: 'Leg Press'  <'Value \"Number Of Sets\" out of limits (1-15)'>"),
     ValidationError},
    {QStringLiteral(
         "[Warning] Exercise: 'Chest Press' Set: 2 <'Target Heart Rate not defined for Qel Exercise'>"),
     ValidationWarning},
    {QStringLiteral(
         "[Error] Exercise: 'Lat Pull' Set: 1 <'Load must be an integer value from (1,100) (1,100)'>"),
     ValidationError}};

// No line here is a ValidationError, which is the condition for warning mode. Two lines rather
// than one let the counts text show 0 and 2.
const ValidationLines WarningsOnly = {
    {QStringLiteral(
         "[Warning] Exercise: 'Chest Press' Set: 1 <'Target Heart Rate not defined for Qel Exercise'>"),
     ValidationWarning},
    {QStringLiteral(
         "[Warning] Exercise: 'Chest Press' Set: 2 <'Target Heart Rate not defined for Qel Exercise'>"),
     ValidationWarning}};

// Looks a control up by its object name at any depth below the form. A missing name or a wrong
// type T throws with the name in the text, so the test fails there and not on a null pointer
// later. The form owns the control, so the reference lasts no longer than the form.
template <typename T> T& Child(QWidget& form, const char* name) {
  T* child = form.findChild<T*>(QString::fromLatin1(name));
  if (child == nullptr)
    throw std::runtime_error(std::string("no child ") + name);
  return *child;
}

// One row of the mode table. warningMode serves twice: as the expected mode and as the expected
// enabled state of CancelButton, because a list with errors leaves only OK to press.
struct ModeCase {
  // Becomes part of both the test's name and the screenshot's, so it must be unique in the table
  // and hold only letters, digits and underscores.
  const char* name;
  ValidationLines lines;
  bool warningMode;
  QString info;
  QString counts;
  int errors;
  int warnings;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name in
// failures; without it the struct would be dumped as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ValidationModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ValidationModes, FollowTheKindsOfTheLines) {
  const ModeCase& c = GetParam();
  testsupport::PinLook();
  TTrProgramValidationErrorForm form;
  // Fill sets everything checked below in one call: caption, mode, information line, counts and
  // list.
  form.Fill(QStringLiteral("Spring"), c.lines);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Training Program 'Spring' Validation"));
  EXPECT_EQ(form.IsWarningMode(), c.warningMode);
  EXPECT_EQ(Child<QLabel>(form, "InfoLabel").text(), c.info);
  EXPECT_EQ(Child<QPushButton>(form, "CancelButton").isEnabled(), c.warningMode);
  EXPECT_EQ(Child<QLabel>(form, "Image").accessibleName(),
            c.warningMode ? QStringLiteral("Warning") : QStringLiteral("Error"));
  EXPECT_EQ(Child<QLabel>(form, "BottomPanel").text(), c.counts);
  EXPECT_EQ(form.ErrorCount(), c.errors);
  EXPECT_EQ(form.WarningCount(), c.warnings);
  auto& list = Child<QTreeWidget>(form, "LogListView");
  // An assertion that ends the test, since the loop below would take a null item from a list that
  // is too short.
  ASSERT_EQ(list.topLevelItemCount(), c.lines.size());
  for (int row = 0; row < c.lines.size(); ++row)
    EXPECT_EQ(list.topLevelItem(row)->text(0), c.lines[row].text);

  // Its texts and list in the dialog's 8-point font.
  EXPECT_EQ(form.font().family(), QStringLiteral("Tahoma"));
  // The casts give the braced list one common element type. pointSize() answers -1 for a font
  // sized in pixels, so this also proves the size was given in points.
  for (const QWidget* control :
       {static_cast<QWidget*>(&list), static_cast<QWidget*>(&Child<QLabel>(form, "InfoLabel")),
        static_cast<QWidget*>(&Child<QLabel>(form, "BottomPanel")),
        static_cast<QWidget*>(&Child<QPushButton>(form, "OkButton"))})
    EXPECT_EQ(control->font().pointSize(), 8) << control->objectName().toStdString();

  // The details start hidden in a new form, so one toggle opens them and the screenshot includes
  // the list.
  form.DetailsButtonClick();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  testsupport::SaveScreenshot(form, QStringLiteral("trprogram_validation_") + QString::fromLatin1(c.name));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ValidationModes,
    ::testing::Values(
        ModeCase{"errors", ErrorsAndWarnings, false,
                 QStringLiteral("Training Program will not be saved, press OK to close window. "),
                 QStringLiteral("2 Error(s), 1 Warning(s)"), 2, 1},
        ModeCase{"warnings", WarningsOnly, true,
                 QStringLiteral("Press OK to save Training Program despite the problems."),
                 QStringLiteral("0 Error(s), 2 Warning(s)"), 0, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Fills one form twice, as a reused dialog would be. Going from warnings to errors must switch
// Cancel off again, and the list must hold 3 lines; appending to the first use would give 2 + 3 =
// 5.
TEST(ValidationDialog, EveryUseStartsInErrorMode) {
  TTrProgramValidationErrorForm form;
  form.Fill(QStringLiteral("Spring"), WarningsOnly);
  ASSERT_TRUE(form.IsWarningMode());
  form.Fill(QStringLiteral("Spring"), ErrorsAndWarnings);
  EXPECT_FALSE(form.IsWarningMode());
  EXPECT_FALSE(Child<QPushButton>(form, "CancelButton").isEnabled());
  EXPECT_EQ(Child<QTreeWidget>(form, "LogListView").topLevelItemCount(), 3) << "the list is filled anew";
}

TEST(ValidationDialog, DetailsStartHiddenAndTheirStateCarriesOverBetweenUses) {
  TTrProgramValidationErrorForm form;
  auto& details = Child<QPushButton>(form, "DetailsButton");
  auto& middle = Child<QWidget>(form, "MiddlePanel");
  // Measured while the panel is still hidden; both height checks below are relative to this value.
  const int closedHeight = form.height();
  // isHidden() reports the panel's own state. isVisible() would be false here in either state,
  // because the form itself is not shown yet.
  EXPECT_TRUE(middle.isHidden());
  EXPECT_EQ(details.text(), QStringLiteral("Details >>"));

  form.Fill(QStringLiteral("Spring"), ErrorsAndWarnings);
  form.show();
  QTest::mouseClick(&details, Qt::LeftButton);
  EXPECT_FALSE(middle.isHidden());
  EXPECT_EQ(details.text(), QStringLiteral("<< Details"));
  // Opening the details adds exactly the panel's height to the window, so the controls around it
  // keep their sizes.
  EXPECT_EQ(form.height(), closedHeight + middle.height());
  QTest::mouseClick(&Child<QPushButton>(form, "OkButton"), Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // The second use of the same form: OK has closed it, and Fill must replace the content without
  // folding the details away.
  form.Fill(QStringLiteral("Spring"), WarningsOnly);
  EXPECT_TRUE(form.DetailsShown());
  EXPECT_EQ(details.text(), QStringLiteral("<< Details"));

  // Called directly because the form is closed at this point. The toggle must still work and give
  // back the exact starting height.
  form.DetailsButtonClick();
  EXPECT_EQ(form.height(), closedHeight);
  EXPECT_EQ(details.text(), QStringLiteral("Details >>"));
}

// One row of the answer table. result is what the dialog itself returns and saveAllowed is the
// decision drawn from it; they differ when OK is pressed on a list with errors.
struct AnswerCase {
  const char* name;
  ValidationLines lines;
  const char* button; // nullptr: the window is closed
  int result;
  bool saveAllowed;
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class ValidationAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ValidationAnswers, SaveOnlyOnOkWithoutErrors) {
  const AnswerCase& c = GetParam();
  TTrProgramValidationErrorForm form;
  form.Fill(QStringLiteral("Spring"), c.lines);
  form.show();
  // A click on the disabled CancelButton is dropped, so in the errors case the dialog stays open
  // and its result keeps the initial 0, which equals QDialog::Rejected. Closing the window goes
  // through reject() and gives the same value.
  if (c.button != nullptr)
    QTest::mouseClick(&Child<QPushButton>(form, c.button), Qt::LeftButton);
  else
    form.close();
  EXPECT_EQ(form.result(), c.result);
  // SaveAllowed weighs the result together with the mode left by Fill: Accepted allows saving
  // after WarningsOnly, but not after ErrorsAndWarnings.
  EXPECT_EQ(form.SaveAllowed(form.result()), c.saveAllowed);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ValidationAnswers,
    ::testing::Values(
        AnswerCase{"warnings_ok_saves", WarningsOnly, "OkButton", QDialog::Accepted, true},
        AnswerCase{"warnings_cancel_gives_up", WarningsOnly, "CancelButton", QDialog::Rejected, false},
        AnswerCase{"warnings_closed_gives_up", WarningsOnly, nullptr, QDialog::Rejected, false},
        AnswerCase{"errors_ok_saves_nothing", ErrorsAndWarnings, "OkButton", QDialog::Accepted, false},
        AnswerCase{"errors_cancel_is_off", ErrorsAndWarnings, "CancelButton", QDialog::Rejected, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each line names its exercise, some near their ends: at the size the dialog opens at, every line is
// shown whole, wrapped where it is wider than the list, never cut short with an ellipsis.
TEST(ValidationDialog, EveryLineIsShownWholeAtTheOpeningSize) {
  testsupport::PinLook();
  ValidationLines lines = ErrorsAndWarnings;
  lines.push_back({QStringLiteral("[Warning] Exercise: 'Seated Leg Curl Machine' Set: 3 <'Target Heart Rate "
                                  "not defined for Qel Exercise, the load is kept from the previous set of "
                                  "Seated Leg Curl Machine'>"),
                   ValidationWarning});
  lines.push_back({QStringLiteral("[Error] Exercise: 'Abdominal Crunch' Set: 15 <'Value \"Number Of "
                                  "Repetitions\" out of limits (1-99)'> Exercise: 'Abdominal Crunch'"),
                   ValidationError});
  TTrProgramValidationErrorForm form;
  form.Fill(QStringLiteral("Spring"), lines);
  // DetailsButtonClick is a toggle, so calling it with the details already open would hide the
  // list that is measured below.
  if (!form.DetailsShown())
    form.DetailsButtonClick();
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Lets pending layout and resize events run, so that the row heights belong to the final width.
  QApplication::processEvents();

  auto& list = Child<QTreeWidget>(form, "LogListView");
  const QFontMetrics metrics(list.font());
  // Item views keep the style's focus margin plus one pixel on both sides of a text. A margin of
  // 2, for example, leaves the text 2 * (2 + 1) = 6 pixels less than the cell.
  const int textMargin = 2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
  EXPECT_LE(list.header()->sectionSize(0), list.viewport()->width()) << "the line runs beyond the list";
  bool someLineWraps = false;
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = list.topLevelItem(row);
    list.scrollToItem(item);
    const QRect cell = list.visualItemRect(item);
    // Lays the text out again in the width the cell really offers. The height of 100000 is
    // practically unlimited, so only the width decides the wrapping and the result is the height
    // the full text needs.
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, cell.width() - textMargin, 100000), Qt::TextWordWrap, item->text(0));
    EXPECT_LE(needed.height(), cell.height()) << "row " << row << " is cut: " << item->text(0).toStdString();
    // Word wrap breaks only between words, so a single word wider than the cell would show up here
    // as a width too large.
    EXPECT_LE(needed.width(), cell.width() - textMargin) << row;
    // Remembers whether a text took more than one line. If none did, the height checks would pass
    // without having tested wrapping at all.
    someLineWraps = someLineWraps || needed.height() > metrics.lineSpacing();
  }
  EXPECT_TRUE(someLineWraps) << "the sample holds a line longer than the list is wide";
  // Below the list the counts line keeps its whole height inside the window.
  const auto& counts = Child<QLabel>(form, "BottomPanel");
  EXPECT_GE(counts.height(), counts.minimumHeight());
  // bottom() is the last pixel row inside the label, hence the comparison with height() - 1.
  EXPECT_LE(counts.geometry().bottom(), form.height() - 1);
  EXPECT_GE(counts.height(), QFontMetrics(counts.font()).height());
  testsupport::SaveScreenshot(form, QStringLiteral("trprogram_validation_long_lines"));
}

TEST(ValidationTexts, CaptionAndCounts) {
  EXPECT_EQ(ValidationCaption(QStringLiteral("Basic")),
            QStringLiteral("Training Program 'Basic' Validation"));
  // A zero count is still written out, so both parts are present in the text.
  EXPECT_EQ(ValidationCountsText(3, 0), QStringLiteral("3 Error(s), 0 Warning(s)"));
}

} // namespace
