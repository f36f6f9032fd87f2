/*
 * Edits the program settings in a fixed-size dialog with tabs. The constructor builds the pages
 * and then fills their controls from the current settings; from then on the controls are the
 * working copy, and edits stay there until they are saved. Escape and the close box both lead to
 * FormClose, which decides whether to save, reads the controls through ValuesFromControls and
 * hands the result to saveValues. A failed save puts the former settings back and leaves the
 * dialog open. Exercises are kept as rows of a table, whose order is the order that is saved.
 */
#include "ui/main/dbsettings_frm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/card/cardcontrol.h"
#include "core/card/cardimage.h"
#include "core/config/countrynames.h"
#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "platform/messagebox.h"
#include "ui/main/accessguard.h"
#include "ui/main/defineexercise_frm.h"
#include "ui/main/editor_widgets.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/window_helpers.h"
#include "ui/reports/modalrunner.h"

namespace {

// Numbers of texts in the string table; LoadStr fetches them at the moment they are shown.
constexpr int kNoDevice = 10022;
constexpr int kExerciseAlreadyDefined = 10023;
constexpr int kCannotDeleteLastExercise = 10024;
constexpr int kDefinedExercisesCaption = 10025;

// The table shows a machine's model but not its ID, so the ID travels as hidden data of column 0
// and is read back from there when saving.
constexpr int kMachineIdRole = Qt::UserRole;
constexpr QSize kDesignSize(640, 420);

// The pages in order with their help contexts; the Supervisors page is hidden.
enum Page { General, PersonCard, Exercises, Supervisors, Company, TrainingProgram, TrainingSession, Thedex };
// Indexed by the tab's position, so this list, the Page values and the addTab calls in the
// constructor must keep the same order. The hidden page has its entry as well: without it Company,
// which is 4, would get the help of the page after it.
constexpr int kPageHelp[] = {SettingsGeneralHelpContext,         SettingsPersonCardHelpContext,
                             SettingsExercisesHelpContext,       SettingsSupervisorsHelpContext,
                             SettingsCompanyHelpContext,         SettingsTrainingProgramHelpContext,
                             SettingsTrainingSessionHelpContext, SettingsThedexHelpContext};

QLabel* explanation(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setFrameShape(QFrame::StyledPanel);
  label->setMargin(4);
  return label;
}

QLineEdit* namedEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QCheckBox* namedCheckBox(const char* name, const QString& caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QPlainTextEdit* namedMemo(const char* name, QWidget* parent) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromLatin1(name));
  // By default Tab would put a tab character into the text, and the keyboard user could not leave
  // the memo with it.
  memo->setTabChangesFocus(true);
  return memo;
}

QSpinBox* namedSpin(const char* name, int low, int high, QWidget* parent) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(QString::fromLatin1(name));
  // A later setValue is held to this range without notice: with 5 to 3600, a stored 3 is shown as
  // 5, and 5 is what a save then writes.
  spin->setRange(low, high);
  return spin;
}

} // namespace

TDBSettingsForm::TDBSettingsForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("DBSettingsForm"));
  setWindowTitle(QStringLiteral("Program Settings"));
  setWindowIcon(QApplication::windowIcon());
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  // Tabs are added in the order of Page, since that enum is used as tab index below and in
  // FormClose. A double && in a caption shows one ampersand; a single one would mark a shortcut
  // letter.
  PageControl->addTab(buildGeneralPage(), QStringLiteral("General"));
  PageControl->addTab(buildPersonCardPage(), QStringLiteral("Person && Card"));
  PageControl->addTab(buildExercisesPage(), QStringLiteral("Defined Exercises"));
  PageControl->addTab(buildSupervisorsPage(), QStringLiteral("Supervisors"));
  PageControl->addTab(buildCompanyPage(), QStringLiteral("Company"));
  PageControl->addTab(buildTrainingProgramPage(), QStringLiteral("Training Program"));
  PageControl->addTab(buildTrainingSessionPage(), QStringLiteral("Training Session"));
  PageControl->addTab(buildThedexPage(), QStringLiteral("THEDEX"));
  // Hiding a tab keeps its index, so the pages behind it do not move up.
  PageControl->setTabVisible(Supervisors, false);
  PageControl->setUsesScrollButtons(false); // every page caption in sight

  const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("OK"), QStringLiteral("OKBitBtn"),
                                                  QStringLiteral("Cancel"), QStringLiteral("CancelBitBtn"));
  OKBitBtn = buttons.accept;
  CancelBitBtn = buttons.cancel;
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl);
  layout->addLayout(buttons.row);

  // Handlers run inside Guarded because Qt does not support an exception that leaves a slot.
  connect(OKBitBtn, &QPushButton::clicked, this, [this] { Guarded([this] { OKBitBtnClick(); }); });
  connect(CancelBitBtn, &QPushButton::clicked, this, [this] { Guarded([this] { CancelBitBtnClick(); }); });
  // The property follows the page in front, so whoever reads it from the window gets the help of
  // the visible page.
  connect(PageControl, &QTabWidget::currentChanged, this,
          [this] { setProperty("helpContext", HelpContext()); });

  // Needs the pages built above, because it writes straight into their controls.
  fillControls(CurrentProgramSettings());
  showReaderName();
  // One window serves both Add and Insert and is reused each time; the dialog is its parent and
  // frees it.
  defineForm_ = new TDefineExerciseForm(this);
  PageControl->setCurrentIndex(Exercises);
  setProperty("helpContext", HelpContext());
  fitToContents();
  CentreOnScreen(*this);
}

void TDBSettingsForm::fitToContents() {
  // A dialog border: the size its pages and buttons need, at least the designed one, and no room
  // left over under the buttons.
  layout()->activate();
  // The larger value is taken for width and height separately: a hint of 600 x 500 against the
  // designed 640 x 420 gives 640 x 500.
  setFixedSize(sizeHint().expandedTo(kDesignSize));
}

void TDBSettingsForm::showEvent(QShowEvent* event) {
  // Sized again once the style and the font in use are applied.
  fitToContents();
  // Resizing keeps the top left corner, so the window has to be centred anew. This happens at each
  // show event, and a position from an earlier show is not kept.
  CentreOnScreen(*this);
  QDialog::showEvent(event);
}

TDBSettingsForm::~TDBSettingsForm() = default;

int TDBSettingsForm::HelpContext() const {
  const int page = PageControl->currentIndex();
  // A tab widget without a current page reports -1, which gives help context 0 instead of reading
  // before the start of the list.
  return page >= 0 && page < static_cast<int>(std::size(kPageHelp)) ? kPageHelp[page] : 0;
}

QWidget* TDBSettingsForm::buildGeneralPage() {
  auto* page = new QWidget;
  auto* units = new QGroupBox(QStringLiteral(" Measurement Units  "), page);
  units->setObjectName(QStringLiteral("UnitsRadioGroup"));
  // Radio buttons with the same parent exclude each other, so checking one clears the other. That
  // is why fillControls checks a single button and ValuesFromControls asks just this one.
  UnitsSIRadio = new QRadioButton(QStringLiteral("SI  [kilograms, meters]"), units);
  UnitsSIRadio->setObjectName(QStringLiteral("UnitsSIRadio"));
  UnitsUSRadio = new QRadioButton(QStringLiteral("U.S.  [pounds, feet, inches]"), units);
  UnitsUSRadio->setObjectName(QStringLiteral("UnitsUSRadio"));
  auto* unitsLayout = new QVBoxLayout(units);
  unitsLayout->addWidget(UnitsSIRadio);
  unitsLayout->addWidget(UnitsUSRadio);

  auto* reader = new QGroupBox(QStringLiteral(" Card Reader  "), page);
  ReaderNameEdit = namedEdit("ReaderNameEdit", reader);
  // For display: showReaderName fills it, and ValuesFromControls does not read it back.
  ReaderNameEdit->setReadOnly(true);
  InitializeConnectionButton = new QPushButton(QStringLiteral("Initialize"), reader);
  InitializeConnectionButton->setObjectName(QStringLiteral("InitializeConnectionButton"));
  InitializeConnectionButton->setToolTip(QStringLiteral("Initialize Connection"));
  PromptForLoginCheckBox = namedCheckBox(
      "PromptForLoginCheckBox", QStringLiteral("Prompt for login after writing to the card"), reader);
  auto* readerRow = new QHBoxLayout;
  readerRow->addWidget(ReaderNameEdit, 1);
  readerRow->addWidget(InitializeConnectionButton);
  auto* readerLayout = new QVBoxLayout(reader);
  readerLayout->addWidget(MakeBuddyLabel(QStringLiteral("&Reader Name:"), ReaderNameEdit, reader));
  readerLayout->addLayout(readerRow);
  readerLayout->addWidget(PromptForLoginCheckBox);

  ClosePersonVisitAfterCSpinEdit = namedSpin("ClosePersonVisitAfterCSpinEdit", 5, 3600, page);
  auto* closeRow = new QHBoxLayout;
  closeRow->addWidget(
      MakeBuddyLabel(QStringLiteral("C&lose Inactive Window after:"), ClosePersonVisitAfterCSpinEdit, page));
  closeRow->addWidget(ClosePersonVisitAfterCSpinEdit);
  closeRow->addWidget(new QLabel(QStringLiteral("seconds"), page));
  closeRow->addStretch();

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(units);
  layout->addWidget(reader);
  layout->addLayout(closeRow);
  layout->addStretch();
  connect(InitializeConnectionButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { InitializeConnectionButtonClick(); }); });
  return page;
}

QWidget* TDBSettingsForm::buildPersonCardPage() {
  auto* page = new QWidget;
  CountryComboBox = new QComboBox(page);
  CountryComboBox->setObjectName(QStringLiteral("CountryComboBox"));
  QStringList countries = DBLMapper::Instance().ShownNames();
  // Sorting is harmless to the stored value, since a country is found by its text and not by its
  // position. The list holds shown names; fillControls and ValuesFromControls translate from and
  // to the stored ones.
  countries.sort(Qt::CaseInsensitive);
  CountryComboBox->addItems(countries);

  // The two ranges are shifted by one hour, so a later end exists for any start: 23 can still end
  // at 24, and an end of 1 can still start at 0.
  StartingCSpinEdit = namedSpin("StartingCSpinEdit", 0, 23, page);
  EndingCSpinEdit = namedSpin("EndingCSpinEdit", 1, 24, page);
  for (QSpinBox* spin : {StartingCSpinEdit, EndingCSpinEdit}) {
    // A spin box keeps its text part as a child line edit. With typing off, the handlers below are
    // not called for a half-typed number, such as the 1 on the way to 12.
    spin->findChild<QLineEdit*>()->setReadOnly(true); // arrows only
    spin->setMaximumWidth(80);
  }
  auto* hours = new QGroupBox(QStringLiteral(" Default Card Valid Hours  "), page);
  auto* hoursLayout = new QFormLayout(hours);
  hoursLayout->addRow(MakeBuddyLabel(QStringLiteral("&Starting:"), StartingCSpinEdit, hours),
                      StartingCSpinEdit);
  hoursLayout->addRow(MakeBuddyLabel(QStringLiteral("&Ending:"), EndingCSpinEdit, hours), EndingCSpinEdit);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(explanation(
      QStringLiteral("The default country is proposed for every new person; the valid hours for every new "
                     "member card."),
      page));
  auto* country = new QFormLayout;
  country->addRow(MakeBuddyLabel(QStringLiteral("Default &Country:"), CountryComboBox, page),
                  CountryComboBox);
  layout->addLayout(country);
  layout->addWidget(hours);
  layout->addStretch();

  connect(StartingCSpinEdit, &QSpinBox::valueChanged, this, [this](int start) {
    // The changed hour is checked against the other box as it stands now. The answer is the hour
    // to keep; when it differs from the new one, the box that was just changed is corrected and
    // the other is left alone.
    const int kept = RunValidHours().StartChanged(start, EndingCSpinEdit->value());
    if (kept != start) {
      // Without the block, setValue would emit valueChanged again and run this handler a second
      // time for a value already decided. The box still redraws its number.
      const QSignalBlocker block(StartingCSpinEdit);
      StartingCSpinEdit->setValue(kept);
    }
  });
  connect(EndingCSpinEdit, &QSpinBox::valueChanged, this, [this](int end) {
    // The same check from the other side: here the end gives way and the start stays.
    const int kept = RunValidHours().EndChanged(StartingCSpinEdit->value(), end);
    if (kept != end) {
      const QSignalBlocker block(EndingCSpinEdit);
      EndingCSpinEdit->setValue(kept);
    }
  });
  return page;
}

QWidget* TDBSettingsForm::buildExercisesPage() {
  auto* page = new QWidget;
  // A tree widget used as a flat table: each exercise is a top-level item, so an item's index is
  // its place in the order. Anything that nests or sorts rows would change what is saved.
  ExDefinedListView = new QTreeWidget(page);
  ExDefinedListView->setObjectName(QStringLiteral("ExDefinedListView"));
  ExDefinedListView->setRootIsDecorated(false);
  ExDefinedListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Names cannot be edited in place, because that would go round the check for duplicate names in
  // defineExercise.
  ExDefinedListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ExDefinedListView->setHeaderLabels(
      {QStringLiteral("Exercise Name"), QStringLiteral("Machine Model"), QStringLiteral("Type")});
  // Centred like the cells of this column, which addExerciseRow aligns for each row.
  ExDefinedListView->headerItem()->setTextAlignment(2, Qt::AlignCenter);
  ExDefinedListView->setColumnWidth(0, 150);
  ExDefinedListView->setColumnWidth(1, 100);
  ExDefinedListView->setAccessibleName(QStringLiteral("Defined exercises"));

  AddExerciseButton = new QPushButton(QStringLiteral("&Add"), page);
  AddExerciseButton->setObjectName(QStringLiteral("AddExerciseButton"));
  InsertExerciseButton = new QPushButton(QStringLiteral("&Insert"), page);
  InsertExerciseButton->setObjectName(QStringLiteral("InsertExerciseButton"));
  RemoveExerciseButton = new QPushButton(QStringLiteral("&Remove"), page);
  RemoveExerciseButton->setObjectName(QStringLiteral("RemoveExerciseButton"));
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(AddExerciseButton);
  buttons->addWidget(InsertExerciseButton);
  buttons->addWidget(RemoveExerciseButton);
  buttons->addStretch();
  auto* row = new QHBoxLayout;
  row->addWidget(ExDefinedListView, 1);
  row->addLayout(buttons);

  auto* layout = new QVBoxLayout(page);
  layout->addWidget(
      explanation(QStringLiteral("The defined exercises, in their order, are the default exercises "
                                 "of every new training plan."),
                  page));
  layout->addLayout(row);
  // Add puts the new exercise at the end, Insert before the selected row; both pass through
  // defineExercise.
  connect(AddExerciseButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { AddExerciseButtonClick(); }); });
  connect(InsertExerciseButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { InsertExerciseButtonClick(); }); });
  connect(RemoveExerciseButton, &QPushButton::clicked, this,
          [this] { Guarded([this] { RemoveExerciseButtonClick(); }); });
  return page;
}

QWidget* TDBSettingsForm::buildSupervisorsPage() {
  // An empty page that holds its place among the tabs. Leaving it out would shift the pages that
  // follow against Page and kPageHelp.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("SupervisorsPage"));
  return page;
}

QWidget* TDBSettingsForm::buildCompanyPage() {
  auto* page = new QWidget;
  CompanyNameEdit = namedEdit("CompanyNameEdit", page);
  // A memo because an address can have several lines; the line breaks are part of the saved text.
  CompanyAddressMemo = namedMemo("CompanyAddressMemo", page);
  CompanyPhoneEdit = namedEdit("CompanyPhoneEdit", page);
  auto* form = new QFormLayout;
  form->addRow(MakeBuddyLabel(QStringLiteral("&Name:"), CompanyNameEdit, page), CompanyNameEdit);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Address:"), CompanyAddressMemo, page), CompanyAddressMemo);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Phone Number:"), CompanyPhoneEdit, page), CompanyPhoneEdit);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(explanation(
      QStringLiteral("The company information is printed in the top right corner of printed reports."),
      page));
  layout->addLayout(form);
  return page;
}

QWidget* TDBSettingsForm::buildTrainingProgramPage() {
  auto* page = new QWidget;
  DefFirstTrProgramNameEdit = namedEdit("DefFirstTrProgramNameEdit", page);
  ShowLastVisitCheckBox =
      namedCheckBox("ShowLastVisitCheckBox",
                    QStringLiteral("Show Last Visit Info when Training Information invoked"), page);
  DefUseTrProgramValuesCheckBox =
      namedCheckBox("DefUseTrProgramValuesCheckBox",
                    QStringLiteral("Use Default Values on any New Training Program"), page);
  DefUpdateTrProgramCheckBox =
      namedCheckBox("DefUpdateTrProgramCheckBox", QStringLiteral("Update Training Program"), page);
  DefTrProgramCommentsMemo = namedMemo("DefTrProgramCommentsMemo", page);
  // A plain line edit takes any text, so the number of days is not checked while typing but at
  // saving, by ValuesFromControls.
  DefUpdateTrProgramDaysEdit = namedEdit("DefUpdateTrProgramDaysEdit", page);
  DefUpdateTrProgramDaysEdit->setMaximumWidth(60);
  // Kept for the stored values only: loaded and saved back as they are.
  DefNumberOfSetsEdit = namedEdit("DefNumberOfSetsEdit", page);
  DefTimeBSetsEdit = namedEdit("DefTimeBSetsEdit", page);
  DefLoadEdit = namedEdit("DefLoadEdit", page);
  DefNumberOfRepsEdit = namedEdit("DefNumberOfRepsEdit", page);
  TargetHRPercentEdit = namedEdit("TargetHRPercentEdit", page);
  for (QLineEdit* hidden :
       {DefNumberOfSetsEdit, DefTimeBSetsEdit, DefLoadEdit, DefNumberOfRepsEdit, TargetHRPercentEdit}) {
    // These boxes are children of the page but belong to no layout, so without hiding they would
    // lie on top of each other in its upper left corner. A hidden box still holds its text and is
    // parsed at saving like the visible one.
    hidden->hide();
  }

  auto* form = new QFormLayout;
  form->addRow(
      MakeBuddyLabel(QStringLiteral("&First Training Program Name:"), DefFirstTrProgramNameEdit, page),
      DefFirstTrProgramNameEdit);
  auto* defaults = new QGroupBox(QStringLiteral(" New Training Program  "), page);
  auto* defaultsLayout = new QVBoxLayout(defaults);
  defaultsLayout->addWidget(DefUseTrProgramValuesCheckBox);
  defaultsLayout->addWidget(DefUpdateTrProgramCheckBox);
  auto* daysRow = new QHBoxLayout;
  daysRow->addWidget(
      MakeBuddyLabel(QStringLiteral("&Update Training Program in:"), DefUpdateTrProgramDaysEdit, defaults));
  daysRow->addWidget(DefUpdateTrProgramDaysEdit);
  daysRow->addWidget(new QLabel(QStringLiteral("days"), defaults));
  daysRow->addStretch();
  defaultsLayout->addLayout(daysRow);
  defaultsLayout->addWidget(MakeBuddyLabel(QStringLiteral("&Comments:"), DefTrProgramCommentsMemo, defaults));
  defaultsLayout->addWidget(DefTrProgramCommentsMemo);

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(form);
  layout->addWidget(ShowLastVisitCheckBox);
  layout->addWidget(defaults);
  return page;
}

QWidget* TDBSettingsForm::buildTrainingSessionPage() {
  auto* page = new QWidget;
  PromptForCommentsCheckBox =
      namedCheckBox("PromptForCommentsCheckBox",
                    QStringLiteral("Prompt for Visit's Comments When Training Session is Finished"), page);
  AutomaticPrintVisitsReportCheckBox =
      namedCheckBox("AutomaticPrintVisitsReportCheckBox",
                    QStringLiteral("Automatic Print Visit's Report When Training Session is Finished"), page);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(explanation(
      QStringLiteral("What happens when a member ends a training session with the card at the desk."), page));
  layout->addWidget(PromptForCommentsCheckBox);
  layout->addWidget(AutomaticPrintVisitsReportCheckBox);
  layout->addStretch();
  return page;
}

QWidget* TDBSettingsForm::buildThedexPage() {
  auto* page = new QWidget;
  THPathEdit = namedEdit("THPathEdit", page);
  TH_EnableManualExportCheckBox = namedCheckBox(
      "TH_EnableManualExportCheckBox", QStringLiteral("Enable Manual Export (ClientInfo Message)"), page);
  auto* automatic = new QGroupBox(QStringLiteral("Automatic Export to THEORG Actions"), page);
  // These three boxes stand for one number: creation is bit 1, deletion bit 2 and data change bit
  // 4 of AutomaticExportOptions.
  TH_NewPersonCreationCheckBox =
      namedCheckBox("TH_NewPersonCreationCheckBox", QStringLiteral("New Person Creation"), automatic);
  TH_PersonDeletionCheckBox =
      namedCheckBox("TH_PersonDeletionCheckBox", QStringLiteral("Person Deletion"), automatic);
  TH_PersonChangeCheckBox =
      namedCheckBox("TH_PersonChangeCheckBox", QStringLiteral("Person Data Change"), automatic);
  auto* automaticLayout = new QVBoxLayout(automatic);
  automaticLayout->addWidget(TH_NewPersonCreationCheckBox);
  automaticLayout->addWidget(TH_PersonDeletionCheckBox);
  automaticLayout->addWidget(TH_PersonChangeCheckBox);
  TH_EnableImportCheckBox =
      namedCheckBox("TH_EnableImportCheckBox", QStringLiteral("Enable Import From THEORG"), page);
  TH_NewImportGroupEdit = namedEdit("TH_NewImportGroupEdit", page);

  auto* layout = new QVBoxLayout(page);
  auto* path = new QFormLayout;
  path->addRow(MakeBuddyLabel(QStringLiteral("&Base Exchange Path:"), THPathEdit, page), THPathEdit);
  layout->addLayout(path);
  layout->addWidget(TH_EnableManualExportCheckBox);
  layout->addWidget(automatic);
  layout->addWidget(TH_EnableImportCheckBox);
  auto* group = new QFormLayout;
  group->addRow(
      MakeBuddyLabel(QStringLiteral("&New Imported Person Group Name:"), TH_NewImportGroupEdit, page),
      TH_NewImportGroupEdit);
  layout->addLayout(group);
  layout->addStretch();
  return page;
}

// Meant for empty controls, as the constructor calls it. Exercise rows are appended without
// clearing the table first, so a second call would list them twice.
void TDBSettingsForm::fillControls(const ProgramSettingsValues& v) {
  (v.SIUnits ? UnitsSIRadio : UnitsUSRadio)->setChecked(true);
  PromptForLoginCheckBox->setChecked(v.PromptAfterWriting);
  ClosePersonVisitAfterCSpinEdit->setValue(v.CloseInactiveAfter);
  // Index -1 leaves the box without a selection. findText also returns -1 for a name that is not
  // in the list, so such a country looks the same as none.
  CountryComboBox->setCurrentIndex(
      v.PreferredCountry ? CountryComboBox->findText(DBLMapper::Instance().StoredToShown(*v.PreferredCountry))
                         : -1);
  {
    // The hours are set as a pair. With the signals on, the start would be checked while Ending
    // still shows its lowest value, 1, so a stored 8 to 20 could be altered before the second
    // value arrives.
    const QSignalBlocker blockStart(StartingCSpinEdit);
    const QSignalBlocker blockEnd(EndingCSpinEdit);
    StartingCSpinEdit->setValue(v.StartHour);
    EndingCSpinEdit->setValue(v.EndHour);
  }
  for (const MachinesInGym::ExercD& exercise : v.Exercises) {
    // A negative position appends, which keeps the stored order.
    addExerciseRow(exercise, -1);
  }
  CompanyNameEdit->setText(v.CompanyName);
  CompanyAddressMemo->setPlainText(v.CompanyAddress);
  CompanyPhoneEdit->setText(v.CompanyPhone);
  DefFirstTrProgramNameEdit->setText(v.ProgramName);
  DefTrProgramCommentsMemo->setPlainText(v.ProgramComments);
  // Written without group separators, as plain digits for ParseWholeNumber to read back.
  DefNumberOfSetsEdit->setText(QString::number(v.NumberOfSets));
  DefTimeBSetsEdit->setText(QString::number(v.TimeBSets));
  DefLoadEdit->setText(QString::number(v.Load));
  DefNumberOfRepsEdit->setText(QString::number(v.NOfReps));
  TargetHRPercentEdit->setText(QString::number(v.TargetHRPercent));
  DefUpdateTrProgramDaysEdit->setText(QString::number(v.UpdateIn));
  DefUpdateTrProgramCheckBox->setChecked(v.Update);
  DefUseTrProgramValuesCheckBox->setChecked(v.UseDefaultValues);
  ShowLastVisitCheckBox->setChecked(v.ShowLastVisit);
  PromptForCommentsCheckBox->setChecked(v.PromptForComments);
  AutomaticPrintVisitsReportCheckBox->setChecked(v.AutomaticPrint);
  THPathEdit->setText(v.THPath);
  TH_EnableManualExportCheckBox->setChecked(v.EManualExport);
  // A value of 5 is 1 + 4: it checks creation and data change and leaves deletion clear.
  TH_NewPersonCreationCheckBox->setChecked(v.AutomaticExportOptions & 1);
  TH_PersonDeletionCheckBox->setChecked(v.AutomaticExportOptions & 2);
  TH_PersonChangeCheckBox->setChecked(v.AutomaticExportOptions & 4);
  TH_EnableImportCheckBox->setChecked(v.EImport);
  TH_NewImportGroupEdit->setText(v.ImportNewPersonGroup);
}

void TDBSettingsForm::showReaderName() {
  QString name;
  {
    // The name is shared under this mutex, so it is copied inside the block and the lock is
    // released before the widgets are touched.
    const MutexLock lock(CardMutex);
    name = CardReaderName;
  }
  QPalette palette = ReaderNameEdit->palette();
  // An empty name means that there is no reader to show; the text from the string table then
  // stands in its place, in red.
  if (name.isEmpty()) {
    ReaderNameEdit->setText(LoadStr(kNoDevice));
    palette.setColor(QPalette::Text, Qt::red);
  } else {
    ReaderNameEdit->setText(name);
  }
  ReaderNameEdit->setPalette(palette);
}

// Changes no setting and no control. It stops at the first text that is not a whole number,
// describes it in `problem` and returns nothing; on success `problem` is left untouched.
std::optional<ProgramSettingsValues> TDBSettingsForm::ValuesFromControls(QString& problem) const {
  ProgramSettingsValues v;
  v.SIUnits = UnitsSIRadio->isChecked();
  v.PromptAfterWriting = PromptForLoginCheckBox->isChecked();
  v.CloseInactiveAfter = ClosePersonVisitAfterCSpinEdit->value();
  // Without a selection the country keeps the default of a fresh record, and an empty text is not
  // sent through the name translation.
  if (CountryComboBox->currentIndex() >= 0) {
    v.PreferredCountry = DBLMapper::Instance().ShownToStored(CountryComboBox->currentText());
  }
  v.StartHour = StartingCSpinEdit->value();
  v.EndHour = EndingCSpinEdit->value();
  for (int row = 0; row < ExDefinedListView->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = ExDefinedListView->topLevelItem(row);
    // The row number is stored with the exercise, so the numbering has no gaps: after the middle
    // one of rows 0, 1 and 2 is removed, the remaining two are saved as 0 and 1.
    v.Exercises.push_back({item->text(0), item->data(0, kMachineIdRole).toInt(), row});
  }
  v.CompanyName = CompanyNameEdit->text();
  v.CompanyAddress = CompanyAddressMemo->toPlainText();
  v.CompanyPhone = CompanyPhoneEdit->text();
  v.ProgramName = DefFirstTrProgramNameEdit->text();
  v.ProgramComments = DefTrProgramCommentsMemo->toPlainText();
  // Pairs each box with the member it fills, so that one loop parses them. The pointers lead into
  // `v`, which outlives the loop.
  const std::pair<QLineEdit*, int*> numbers[] = {{DefNumberOfSetsEdit, &v.NumberOfSets},
                                                 {DefTimeBSetsEdit, &v.TimeBSets},
                                                 {DefLoadEdit, &v.Load},
                                                 {DefNumberOfRepsEdit, &v.NOfReps},
                                                 {TargetHRPercentEdit, &v.TargetHRPercent},
                                                 {DefUpdateTrProgramDaysEdit, &v.UpdateIn}};
  for (const auto& [edit, value] : numbers) {
    const std::optional<int> number = ParseWholeNumber(edit->text());
    if (!number) {
      // The message for the visible days box is prepared first and replaced when the text came
      // from a hidden box. The user cannot see that one, so its message speaks of a stored
      // default.
      problem =
          QStringLiteral("Update Training Program in: '%1' is not a whole number of days.").arg(edit->text());
      if (edit != DefUpdateTrProgramDaysEdit) {
        problem = QStringLiteral("The stored training program default '%1' is not a whole number.")
                      .arg(edit->text());
      }
      // The half-filled record is dropped, so the caller cannot save part of the values.
      return std::nullopt;
    }
    *value = *number;
  }
  v.Update = DefUpdateTrProgramCheckBox->isChecked();
  v.UseDefaultValues = DefUseTrProgramValuesCheckBox->isChecked();
  v.ShowLastVisit = ShowLastVisitCheckBox->isChecked();
  v.PromptForComments = PromptForCommentsCheckBox->isChecked();
  v.AutomaticPrint = AutomaticPrintVisitsReportCheckBox->isChecked();
  v.THPath = THPathEdit->text();
  v.EManualExport = TH_EnableManualExportCheckBox->isChecked();
  // The reverse of fillControls: creation and data change give 1 | 4 = 5, and three clear boxes
  // give 0.
  v.AutomaticExportOptions = (TH_NewPersonCreationCheckBox->isChecked() ? 1 : 0) |
                             (TH_PersonDeletionCheckBox->isChecked() ? 2 : 0) |
                             (TH_PersonChangeCheckBox->isChecked() ? 4 : 0);
  v.EImport = TH_EnableImportCheckBox->isChecked();
  v.ImportNewPersonGroup = TH_NewImportGroupEdit->text();
  return v;
}

// Takes effect at once and does not wait for OK; closing without saving does not take it back. The
// flag is set before the operation is handed over, so it already holds when CardControl is told to
// connect.
void TDBSettingsForm::InitializeConnectionButtonClick() {
  RWDevice_Connect = true;
  CardControl::Instance()->SetOperation(CardOperation::InitConnection);
}

// Needs no selection, because -1 stands for the end of the table.
void TDBSettingsForm::AddExerciseButtonClick() { defineExercise(false, -1); }

void TDBSettingsForm::InsertExerciseButtonClick() {
  QTreeWidgetItem* selected = ExDefinedListView->currentItem();
  // A row can be current without being selected, for instance after a Ctrl+click has deselected
  // it. Both are tested, so that the command does not act on a row that is not highlighted.
  if (selected == nullptr || !selected->isSelected()) {
    return;
  }
  // The new row takes the index of the selected one and pushes it down: with row 2 selected, the
  // new exercise becomes row 2 and the old one row 3.
  defineExercise(true, ExDefinedListView->indexOfTopLevelItem(selected));
}

void TDBSettingsForm::RemoveExerciseButtonClick() {
  QTreeWidgetItem* selected = ExDefinedListView->currentItem();
  // The same test as for inserting; with nothing highlighted the button does nothing.
  if (selected == nullptr || !selected->isSelected()) {
    return;
  }
  // One exercise has to remain. FormClose looks at an empty table too, since the table can also
  // have been empty from the start.
  if (ExDefinedListView->topLevelItemCount() == 1) {
    platform::messageBoxes().show({LoadStr(kDefinedExercisesCaption), LoadStr(kCannotDeleteLastExercise),
                                   platform::MsgIcon::Warning, platform::MbOk, platform::MbOk});
    return;
  }
  // Deleting an item takes it out of its tree as well, and the rows below move up.
  delete selected;
}

// Runs the define window on a local record and adds a row when it was accepted and its name is
// new. `before` is the row to insert at, negative for the end.
void TDBSettingsForm::defineExercise(bool insert, int before) {
  MachinesInGym::ExercD exercise;
  // The window gets a pointer to this local record, so the record must stay alive while the window
  // runs, and the pointer must be taken away before any return.
  defineForm_->SetExercise(&exercise, insert);
  defineForm_->move(pos() + QPoint(50, 80));
  const int result = RunModal(*defineForm_);
  defineForm_->SetExercise(nullptr, insert); // the record lives only for this use
  // Tested after the pointer has been cleared, so that a cancelled window does not keep it either.
  if (result != QDialog::Accepted) {
    return;
  }
  for (int row = 0; row < ExDefinedListView->topLevelItemCount(); ++row) {
    // Names are compared exactly, with upper and lower case distinct, and the machine plays no
    // part: the same name on another machine is refused, while "Leg Press" and "leg press" can
    // stand side by side.
    if (ExDefinedListView->topLevelItem(row)->text(0) == exercise.Name) {
      platform::ShowInformation(LoadStr(kExerciseAlreadyDefined));
      return;
    }
  }
  addExerciseRow(exercise, before);
}

void TDBSettingsForm::addExerciseRow(const MachinesInGym::ExercD& exercise, int before) {
  QString model;
  QString type;
  const auto machine = MachineMap.find(exercise.MachineID);
  // A machine that is not in the map leaves model and type blank, but the row is still added with
  // its ID, so saving does not lose the exercise.
  if (machine != MachineMap.end()) {
    model = machine->second.Model;
    // The type is a character code. Zero stands for no type and would otherwise put an invisible
    // null character into the cell.
    if (machine->second.MachineExerciseType != 0) {
      type = QString(QLatin1Char(machine->second.MachineExerciseType));
    }
  }
  auto* item = new QTreeWidgetItem({exercise.Name, model, type});
  item->setTextAlignment(2, Qt::AlignCenter);
  // ValuesFromControls reads the ID from here; a row without it would be saved with machine 0.
  item->setData(0, kMachineIdRole, exercise.MachineID);
  if (before < 0) {
    // From here on the table owns the item.
    ExDefinedListView->addTopLevelItem(item);
  } else {
    ExDefinedListView->insertTopLevelItem(before, item);
  }
}

// Decides how the dialog ends. A plain return keeps it open with the user's entries; it closes
// where QDialog::done is called.
void TDBSettingsForm::FormClose(SettingsCloseKind kind) {
  const SettingsCloseDecision decision =
      DecideSettingsClose(kind, ExDefinedListView->topLevelItemCount() == 0, !MachineMap.empty());
  // A message number other than 0 means that closing is refused: its text is shown and the dialog
  // stays.
  if (decision.message != 0) {
    platform::messageBoxes().show(
        {windowTitle(), LoadStr(decision.message), platform::MsgIcon::Error, platform::MbOk, platform::MbOk});
    return;
  }
  // The user's right is asked for before the controls are read. The first run skips the question;
  // otherwise a user without the right gets the dialog closed as rejected, with nothing saved.
  if (decision.save && !firstRun_ && !LoggedUserMay(GuardedWrite::Settings)) {
    // The base method is called directly because reject() is overridden to come back here, and
    // calling it would start the decision again.
    QDialog::done(QDialog::Rejected);
    return;
  }
  if (decision.save) {
    QString problem;
    const std::optional<ProgramSettingsValues> values = ValuesFromControls(problem);
    if (!values) {
      // Brings the page with the days box to the front before setting the focus, since a box on a
      // page in the background cannot take it. The message comes last, so the user sees which box
      // is meant.
      PageControl->setCurrentIndex(TrainingProgram);
      DefUpdateTrProgramDaysEdit->setFocus();
      platform::messageBoxes().show(
          {windowTitle(), problem, platform::MsgIcon::Information, platform::MbOk, platform::MbOk});
      return;
    }
    // saveValues has already told the user why; staying open keeps the entries for another try.
    if (!saveValues(*values)) {
      return;
    }
  }
  // Accepted is reached here only after a successful save, so the caller can take it as "settings
  // changed".
  QDialog::done(decision.save ? QDialog::Accepted : QDialog::Rejected);
}

// Returns true when the values are in use and written. On false, the former values have been
// applied again as far as that was possible, and the error has been shown.
bool TDBSettingsForm::saveValues(const ProgramSettingsValues& values) {
  // What the settings held before, to put back when the save fails: no half-saved settings stay
  // in use or in the file.
  QString problem;
  // Must be taken before the new values are applied, because afterwards the old ones are gone.
  ProgramSettingsValues before = CurrentProgramSettings();
  try {
    // Save takes no values of its own, so the new ones have to be in use before it is called.
    // Either call may throw, and both cases end in the same handler.
    ApplyProgramSettings(values);
    Settings::Instance().Save();
    return true;
  } catch (...) {
    // The text has to be fetched inside the handler, as std::current_exception is empty outside
    // one. Keeping it in `problem` also means that the user is told of the first failure and not
    // of one during the restoring.
    problem = ExceptionText(std::current_exception());
  }
  try {
    // The values in use are restored first and the file is written from them, so when the writing
    // fails the running program is still consistent.
    ApplyProgramSettings(before);
    Settings::Instance().WriteIni();
  } catch (...) {
    // The file could not be written at all; the variables are back as they were.
  }
  // Shown after the restoring, so the old settings are back in use while the message waits for an
  // answer.
  platform::messageBoxes().show(
      {windowTitle(), problem, platform::MsgIcon::Error, platform::MbOk, platform::MbOk});
  return false;
}

// QDialog calls this for the Escape key. Without the override, Escape would close the dialog past
// the checks in FormClose.
void TDBSettingsForm::reject() { FormClose(SettingsCloseKind::Escape); }

void TDBSettingsForm::closeEvent(QCloseEvent* event) {
  // Ignored first, so that Qt does not close the window by itself. FormClose may refuse and leave
  // it open; when it agrees, QDialog::done closes it.
  event->ignore();
  Guarded([this] { FormClose(SettingsCloseKind::CloseBox); });
}
