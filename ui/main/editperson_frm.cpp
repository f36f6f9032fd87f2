/*
 * Edits one person and that person's login in a three-page dialog that works on references to the
 * caller's records. The constructor builds and fills the pages, takes a snapshot of what they show
 * and, when asked, limits the controls to the rights of the user logged in. OK works out the
 * rights again, puts back edits no longer allowed, checks the input and then copies the permitted
 * fields into the records. Change flags for height, weight and country keep a stored value from
 * being replaced by its displayed form. An event filter watches the date box and its calendar to
 * question future dates.
 */
#include "ui/main/editperson_frm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCollator>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <optional>

#include "core/config/countrynames.h"
#include "core/config/dateformat.h"
#include "core/config/registryprefs.h"
#include "core/config/strtable.h"
#include "platform/datetime.h"
#include "platform/messagebox.h"
#include "ui/main/accessguard.h"
#include "ui/main/conversion.h"
#include "ui/main/dateeditformat.h"
#include "ui/main/editor_widgets.h"
#include "ui/main/window_helpers.h"
#include "ui/main/editorrights.h"
#include "ui/main/mailto.h"
#include "ui/main/personvalidation.h"

namespace {

// Numbers of texts in the string table, read with LoadStr.
constexpr int kHeightText = 6105;
constexpr int kWeightText = 6106;
constexpr int kCentimetresText = 6107;
constexpr int kKilogramsText = 6108;
constexpr int kFeetInchesText = 6109;
constexpr int kPoundsText = 6110;
constexpr int kTimetravellingText = 6121;
constexpr int kViewModeText = 10108;

// Starting values for a new person, in the units of the record: centimetres and grams.
constexpr int kNewPersonHeightCm = 175;
constexpr int kNewPersonWeightGrams = 70000;
// Limits of the number shown in the weight box. They hold for kilograms and pounds alike, because
// showUnits changes the range of the height box only.
constexpr int kMinWeight = 1;
constexpr int kMaxWeight = 999;

// An up-down box whose number changes only with its arrows (and the arrow keys): the text
// part, named after the original edit box, takes no typing.
QSpinBox* makeArrowBox(QWidget* parent, const QString& name, const QString& editName, int minimum,
                       int maximum) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(minimum, maximum);
  box->setGroupSeparatorShown(false);
  // Stepping up from the maximum stays there: 11 inches does not roll over to 0.
  box->setWrapping(false);
  // Only the inner line edit is made read-only. Making the spin box itself read-only would stop
  // its arrows as well.
  if (auto* edit = box->findChild<QLineEdit*>()) {
    edit->setObjectName(editName);
    edit->setReadOnly(true);
  }
  return box;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // A limit of 0 leaves Qt's own default limit in place; the password boxes use this.
  if (maxLength > 0) {
    edit->setMaxLength(maxLength);
  }
  return edit;
}

// The stored login name holds at most 20 characters. The password is stored as a verifier of
// fixed form, so its box takes any length.
constexpr int kLoginNameLength = 20;

QStringList sortedCountryNames() {
  QStringList names = DBLMapper::Instance().ShownNames();
  // The collator compares by the rules of the user's locale, so accented letters sort where that
  // language expects them rather than by character code.
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  std::sort(names.begin(), names.end(), collator);
  return names;
}

// Turns the manager's success flag and output argument into an optional, so that "nobody logged
// in" cannot be mistaken for a user with default fields.
std::optional<User> loggedUser() {
  User logged;
  if (!UsersManager::Instance().GetLoggedUser(logged)) {
    return std::nullopt;
  }
  return logged;
}

} // namespace

// The login name is copied here because acceptInput overwrites user_.UserName. If OK is refused
// after that and pressed again, the check still compares with the name the login had at opening.
TEditPersonForm::TEditPersonForm(QWidget* owner, QELDB::PersonInfo& person, User& user, bool isNew,
                                 bool metricUnits, bool checkRights)
    : QDialog(owner), person_(person), user_(user), previousLoginName_(user.UserName),
      metricUnits_(metricUnits), isNew_(isNew) {
  setObjectName(QStringLiteral("EditPersonForm"));
  setWindowTitle(QStringLiteral("Person Information"));
  setProperty("helpContext", EditPersonHelpContext);
  // The order matters: the controls must exist before they are filled, and showUnits displays the
  // height and weight that fillFromRecords sets for a new person.
  buildControls();
  fillFromRecords(isNew);
  showUnits();
  fillCountries(isNew);
  // Taken after all the filling, so that it holds what the user first saw; putBackWhatIsNotAllowed
  // compares with it and restores from it.
  shownAtOpening_ = shownNow();
  setWindowIcon(QApplication::windowIcon());
  if (checkRights) {
    applyRights();
  }
  // What the user types first goes into the first name, not to the page tabs.
  (TS_General->isEnabled() ? static_cast<QWidget*>(FirstNameEdit) : OKBitBtn)->setFocus();
}

void TEditPersonForm::buildControls() {
  PersonPageControl = new QTabWidget(this);
  PersonPageControl->setObjectName(QStringLiteral("PersonPageControl"));
  // The pages are created without a parent; addTab hands them to the tab widget, which then owns
  // them.
  TS_General = buildGeneralPage();
  TS_PhysicalAttributes = buildPhysicalPage();
  TS_AccessRights = buildAccessRightsPage();
  PersonPageControl->addTab(TS_General, QStringLiteral("General"));
  PersonPageControl->addTab(TS_PhysicalAttributes, QStringLiteral("Physical Attributes"));
  PersonPageControl->addTab(TS_AccessRights, QStringLiteral("Access Rights"));
  PersonPageControl->setCurrentWidget(TS_General);

  const DialogButtons buttons = MakeDialogButtons(this, QStringLiteral("OK"), QStringLiteral("OKBitBtn"),
                                                  QStringLiteral("Cancel"), QStringLiteral("CancelBitBtn"));
  OKBitBtn = buttons.accept;
  CancelBitBtn = buttons.cancel;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(PersonPageControl);
  layout->addLayout(buttons.row);
  // Keeps the dialog at the size its layout asks for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // A failure of the login lookup must not unwind through the button's signal: it is shown
  // and the dialog stays open with the records as far as they were written.
  connect(OKBitBtn, &QPushButton::clicked, this, [this] {
    try {
      OKBitBtnClick();
    } catch (const std::exception& error) {
      platform::ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
      platform::ShowError(QStringLiteral("Unknown error."));
    }
  });
  connect(CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
  // The mail button is created by buildGeneralPage, so this connection has to come after the pages
  // are built.
  connect(MailBitBtn, &QPushButton::clicked, this, &TEditPersonForm::MailBitBtnClick);
}

QWidget* TEditPersonForm::buildGeneralPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TS_General"));
  FirstNameEdit = makeEdit(page, QStringLiteral("FirstNameEdit"), 25);
  LastNameEdit = makeEdit(page, QStringLiteral("LastNameEdit"), 50);
  AddressEdit = makeEdit(page, QStringLiteral("AddressEdit"), 40);
  TownEdit = makeEdit(page, QStringLiteral("TownEdit"), 40);
  PostCodeEdit = makeEdit(page, QStringLiteral("PostCodeEdit"), 10);
  CountryComboBox = new QComboBox(page);
  CountryComboBox->setObjectName(QStringLiteral("CountryComboBox"));
  CountryComboBox->setEditable(false);
  CountryComboBox->setMaxVisibleItems(10);
  PhoneEdit = makeEdit(page, QStringLiteral("PhoneEdit"), 20);
  EmailEdit = makeEdit(page, QStringLiteral("EmailEdit"), 50);
  MailBitBtn = MakeMailButton(page);

  auto* form = new QFormLayout(page);
  form->addRow(MakeBuddyLabel(QStringLiteral("&First Name:"), FirstNameEdit, page), FirstNameEdit);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Last Name:"), LastNameEdit, page), LastNameEdit);
  form->addRow(MakeBuddyLabel(QStringLiteral("Street &Address:"), AddressEdit, page), AddressEdit);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Town:"), TownEdit, page), TownEdit);
  form->addRow(MakeBuddyLabel(QStringLiteral("Post&Code (zip):"), PostCodeEdit, page), PostCodeEdit);
  form->addRow(MakeBuddyLabel(QStringLiteral("Cou&ntry:"), CountryComboBox, page), CountryComboBox);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Phone Number:"), PhoneEdit, page), PhoneEdit);
  auto* mailRow = new QHBoxLayout;
  mailRow->addWidget(EmailEdit);
  mailRow->addWidget(MailBitBtn);
  // The row's field is a layout, not a single widget, so the label needs its buddy set explicitly
  // for the mnemonic to reach the e-mail box.
  form->addRow(MakeBuddyLabel(QStringLiteral("&E-Mail:"), EmailEdit, page), mailRow);

  // The signal also fires when code changes the index, not just the user. Code that sets the list
  // therefore clears the flag afterwards.
  connect(CountryComboBox, &QComboBox::currentIndexChanged, this, [this] { countryChanged_ = true; });
  return page;
}

QWidget* TEditPersonForm::buildPhysicalPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TS_PhysicalAttributes"));
  // The range is in centimetres at first; showUnits replaces it with feet when imperial units are
  // used.
  HeightUpDown = makeArrowBox(page, QStringLiteral("HeightUpDown"), QStringLiteral("HeightEdit"), MinHeightCm,
                              MaxHeightCm);
  // Inches stop at 11 because 12 would be one more foot.
  InchUpDown = makeArrowBox(page, QStringLiteral("InchUpDown"), QStringLiteral("InchEdit"), 0, 11);
  InchUpDown->setAccessibleName(QStringLiteral("Inches"));
  WeightUpDown = makeArrowBox(page, QStringLiteral("WeightUpDown"), QStringLiteral("WeightEdit"), kMinWeight,
                              kMaxWeight);
  // This date stays on screen for a new person, since fillFromRecords returns before it sets one.
  DateTimePicker = new QDateEdit(QDate(1970, 12, 15), page);
  DateTimePicker->setObjectName(QStringLiteral("DateTimePicker"));
  DateTimePicker->setCalendarPopup(true);
  DateTimePicker->setDisplayFormat(DateEditFormat(ShortDateFormat()));
  MakeDateTypeable(*DateTimePicker);
  MaleRadioButton = new QRadioButton(QStringLiteral("&Male"), page);
  MaleRadioButton->setObjectName(QStringLiteral("MaleRadioButton"));
  FemaleRadioButton = new QRadioButton(QStringLiteral("F&emale"), page);
  FemaleRadioButton->setObjectName(QStringLiteral("FemaleRadioButton"));
  // The two stay exclusive once one is chosen; a new person starts with neither.
  auto* sexButtons = new QButtonGroup(page);
  sexButtons->addButton(MaleRadioButton);
  sexButtons->addButton(FemaleRadioButton);
  AddInfoMemo = new QPlainTextEdit(page);
  AddInfoMemo->setObjectName(QStringLiteral("AddInfoMemo"));
  // Tab moves on to the next control instead of being typed into the memo.
  AddInfoMemo->setTabChangesFocus(true);
  LimitMemoLength(*AddInfoMemo, 240);

  // Both labels start empty, because their text depends on the units; showUnits fills it in.
  HeightLabel = MakeBuddyLabel(QString(), HeightUpDown, page);
  HeightLabel->setObjectName(QStringLiteral("HeightLabel"));
  WeightLabel = MakeBuddyLabel(QString(), WeightUpDown, page);
  WeightLabel->setObjectName(QStringLiteral("WeightLabel"));
  auto* heightRow = new QHBoxLayout;
  heightRow->addWidget(HeightUpDown);
  heightRow->addWidget(InchUpDown);
  heightRow->addStretch();
  auto* weightRow = new QHBoxLayout;
  weightRow->addWidget(WeightUpDown);
  weightRow->addStretch();
  auto* sexRow = new QHBoxLayout;
  sexRow->addWidget(MaleRadioButton);
  sexRow->addWidget(FemaleRadioButton);
  sexRow->addStretch();

  auto* form = new QFormLayout(page);
  form->addRow(HeightLabel, heightRow);
  form->addRow(WeightLabel, weightRow);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Birth Date:"), DateTimePicker, page), DateTimePicker);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Sex:"), MaleRadioButton, page), sexRow);
  form->addRow(MakeBuddyLabel(QStringLiteral("Additional &Info:"), AddInfoMemo, page), AddInfoMemo);

  // These flags are set by any change of value, including setValue from code, so showUnits and
  // putBackWhatIsNotAllowed clear them after setting the boxes.
  connect(HeightUpDown, &QSpinBox::valueChanged, this, [this] { heightChanged_ = true; });
  connect(InchUpDown, &QSpinBox::valueChanged, this, [this] { heightChanged_ = true; });
  connect(WeightUpDown, &QSpinBox::valueChanged, this, [this] { weightChanged_ = true; });

  DateTimePicker->installEventFilter(this);
  // The calendar sits inside a popup window, and it is that window which is shown and hidden. The
  // QPointer becomes null if Qt deletes the popup.
  if (QCalendarWidget* calendar = DateTimePicker->calendarWidget()) {
    calendarPopup_ = calendar->window();
    calendarPopup_->installEventFilter(this);
  }
  return page;
}

QWidget* TEditPersonForm::buildAccessRightsPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TS_AccessRights"));
  EditLoginName = makeEdit(page, QStringLiteral("EditLoginName"), kLoginNameLength);
  EditPassword = makeEdit(page, QStringLiteral("EditPassword"), 0);
  EditPassword->setEchoMode(QLineEdit::Password);
  EditConfirmPassword = makeEdit(page, QStringLiteral("EditConfirmPassword"), 0);
  EditConfirmPassword->setEchoMode(QLineEdit::Password);

  AccessLevelRadioGroup = new QGroupBox(QStringLiteral("Access Level"), page);
  AccessLevelRadioGroup->setObjectName(QStringLiteral("AccessLevelRadioGroup"));
  accessLevelButtons_ = new QButtonGroup(AccessLevelRadioGroup);
  auto* levels = new QVBoxLayout(AccessLevelRadioGroup);
  const QString levelNames[] = {QStringLiteral("Administrator"), QStringLiteral("Supervisor"),
                                QStringLiteral("Client")};
  // The button ids run from 0 to 2 and are one less than the AccessLevel values: id 2, "Client",
  // stands for value 3. The order of the names must therefore follow the enum.
  for (int index = 0; index < 3; ++index) {
    auto* button = new QRadioButton(levelNames[index], AccessLevelRadioGroup);
    button->setObjectName(QStringLiteral("AccessLevel") + levelNames[index]);
    accessLevelButtons_->addButton(button, index);
    levels->addWidget(button);
  }
  // Client is the choice for a person without a login, as fillFromRecords then leaves the buttons
  // alone.
  accessLevelButtons_->button(2)->setChecked(true);

  auto* form = new QFormLayout(page);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Login Name:"), EditLoginName, page), EditLoginName);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Password:"), EditPassword, page), EditPassword);
  form->addRow(MakeBuddyLabel(QStringLiteral("&Confirm Password:"), EditConfirmPassword, page),
               EditConfirmPassword);
  form->addRow(AccessLevelRadioGroup);
  return page;
}

void TEditPersonForm::fillFromRecords(bool isNew) {
  heightChanged_ = weightChanged_ = countryChanged_ = false;
  if (isNew) {
    // The defaults go straight into the caller's record, not just into the boxes. acceptInput
    // writes height and weight only after a change, so untouched arrows would otherwise leave a
    // new person without these values.
    person_.Height = kNewPersonHeightCm;
    person_.Weight = kNewPersonWeightGrams;
    return;
  }
  FirstNameEdit->setText(person_.FirstName);
  LastNameEdit->setText(person_.LastName);
  AddressEdit->setText(person_.StreetAddress);
  TownEdit->setText(person_.Town);
  PostCodeEdit->setText(person_.PostCode);
  PhoneEdit->setText(person_.Phone);
  EmailEdit->setText(person_.Email);
  AddInfoMemo->setPlainText(person_.AdditionalInfo);
  (person_.Sex == QLatin1String("F") ? FemaleRadioButton : MaleRadioButton)->setChecked(true);
  DateTimePicker->setDate(platform::toQDate(person_.DateOfBirth));
  // An empty name means that the person has no login, so the login box stays empty and the level
  // stays at Client.
  if (!previousLoginName_.isEmpty()) {
    EditLoginName->setText(previousLoginName_);
    // button() returns null for an id it does not know, so a stored level outside 1 to 3 leaves
    // the default choice standing.
    if (QAbstractButton* level = accessLevelButtons_->button(static_cast<int>(user_.AccessLevel) - 1)) {
      level->setChecked(true);
    }
  }
}

// Shows the record's height and weight in the chosen units and sets the labels to match. The
// record itself is not changed, so a converted figure affects it only if the user moves the
// arrows.
void TEditPersonForm::showUnits() {
  if (metricUnits_) {
    InchUpDown->hide();
    HeightLabel->setText(LoadStr(kHeightText) + QLatin1Char(' ') + LoadStr(kCentimetresText));
    WeightLabel->setText(LoadStr(kWeightText) + QLatin1Char(' ') + LoadStr(kKilogramsText));
    HeightUpDown->setValue(person_.Height);
    WeightUpDown->setValue(GramsToKg(person_.Weight));
  } else {
    // Feet beyond 8 would give heights that the card cannot hold.
    HeightUpDown->setRange(MinHeightFeet, MaxHeightFeet);
    InchUpDown->show();
    const FeetInches height = CmToFtIn(person_.Height);
    HeightUpDown->setValue(height.feet);
    InchUpDown->setValue(height.inches);
    WeightUpDown->setValue(GramsToLb(person_.Weight));
    HeightLabel->setText(LoadStr(kHeightText) + QLatin1Char(' ') + LoadStr(kFeetInchesText));
    WeightLabel->setText(LoadStr(kWeightText) + QLatin1Char(' ') + LoadStr(kPoundsText));
  }
  // Setting the ranges and values above has raised these flags. Left set, they would make
  // acceptInput convert the displayed figures back and replace the exact stored ones.
  heightChanged_ = false;
  weightChanged_ = false;
}

void TEditPersonForm::fillCountries(bool isNew) {
  CountryComboBox->addItems(sortedCountryNames());
  const DBLMapper& mapper = DBLMapper::Instance();
  const QString shown = mapper.StoredToShown(isNew ? g_PreferredCountry : person_.Country);
  // A country missing from the list gives -1 and an empty selection, not the first entry. The
  // record then keeps its own country unless the user picks one.
  CountryComboBox->setCurrentIndex(shown.isEmpty() ? -1 : CountryComboBox->findText(shown));
  // Adding the first items to an empty combo box selects one by itself, which already raises the
  // flag.
  countryChanged_ = false;
}

PersonEditorRights TEditPersonForm::currentRights() const {
  const std::optional<User> logged = loggedUser();
  // Logins are compared by ID, so a user who edits their own person is recognised even after
  // changing the login name.
  const bool ownLogin = logged && logged->ID == user_.ID;
  return PersonEditorRightsFor(logged ? std::optional<AccessLevel>(logged->AccessLevel) : std::nullopt,
                               editedLevel_, ownLogin);
}

void TEditPersonForm::applyRights() {
  rightsChecked_ = true;
  // The level is remembered as it was at opening and must be set before currentRights reads it.
  // acceptInput can change user_.AccessLevel before a refusal; judging by that new level would let
  // an edit alter the rights over the same person.
  editedLevel_ = user_.AccessLevel;
  const PersonEditorRights rights = currentRights();
  enableByRights(rights);
  // Hiding the tab keeps the page and its controls alive, so the code that reads or fills them
  // works unchanged.
  PersonPageControl->setTabVisible(PersonPageControl->indexOf(TS_AccessRights), rights.accessPageShown);
  viewMode_ = rights.viewMode;
  markViewMode();
}

void TEditPersonForm::enableByRights(const PersonEditorRights& rights) {
  // acceptInput decides by this copy which fields to store, so it must change together with the
  // enabled state of the controls.
  appliedRights_ = rights;
  TS_General->setEnabled(rights.generalEnabled);
  TS_PhysicalAttributes->setEnabled(rights.physicalEnabled);
  for (QWidget* control : {static_cast<QWidget*>(EditLoginName), static_cast<QWidget*>(EditPassword),
                           static_cast<QWidget*>(EditConfirmPassword)}) {
    control->setEnabled(rights.loginControlsEnabled);
  }
  AccessLevelRadioGroup->setEnabled(rights.accessLevelEnabled);
}

TEditPersonForm::Shown TEditPersonForm::shownNow() const {
  Shown shown;
  for (const QLineEdit* edit : {FirstNameEdit, LastNameEdit, AddressEdit, TownEdit, PostCodeEdit, PhoneEdit,
                                EmailEdit}) {
    shown.general << edit->text();
  }
  shown.country = CountryComboBox->currentIndex();
  shown.height = HeightUpDown->value();
  shown.inches = InchUpDown->value();
  shown.weight = WeightUpDown->value();
  shown.birthDate = DateTimePicker->date();
  shown.male = MaleRadioButton->isChecked();
  shown.female = FemaleRadioButton->isChecked();
  shown.info = AddInfoMemo->toPlainText();
  shown.loginName = EditLoginName->text();
  // Only the fact that something was typed is kept, not the text. A password can thus be cleared
  // but not restored.
  shown.passwordTyped = !EditPassword->text().isEmpty() || !EditConfirmPassword->text().isEmpty();
  shown.level = accessLevelButtons_->checkedId();
  return shown;
}

bool TEditPersonForm::putBackWhatIsNotAllowed(const PersonEditorRights& now) {
  const Shown shown = shownNow();
  const Shown& opened = shownAtOpening_;
  QStringList putBack;
  // A right counts as lost only if the controls allowed it until now. Suppose an administrator
  // opens a supervisor's record and another supervisor then logs in: generalEnabled goes from true
  // to false, so an edited first name is put back.
  const auto lost = [](bool allowedBefore, bool allowedNow) { return allowedBefore && !allowedNow; };

  if (lost(appliedRights_.generalEnabled, now.generalEnabled) &&
      (shown.general != opened.general || shown.country != opened.country)) {
    const QList<QLineEdit*> edits{FirstNameEdit, LastNameEdit, AddressEdit, TownEdit,
                                  PostCodeEdit,  PhoneEdit,    EmailEdit};
    for (qsizetype i = 0; i < edits.size(); ++i) {
      edits[i]->setText(opened.general.value(i));
    }
    CountryComboBox->setCurrentIndex(opened.country);
    // Setting the index has just raised the flag; clearing it makes acceptInput leave the stored
    // country alone.
    countryChanged_ = false;
    putBack << QStringLiteral("the page \"General\"");
  }
  if (lost(appliedRights_.physicalEnabled, now.physicalEnabled) &&
      (shown.height != opened.height || shown.inches != opened.inches || shown.weight != opened.weight ||
       shown.birthDate != opened.birthDate || shown.male != opened.male || shown.female != opened.female ||
       shown.info != opened.info)) {
    HeightUpDown->setValue(opened.height);
    InchUpDown->setValue(opened.inches);
    WeightUpDown->setValue(opened.weight);
    // Cleared after the three setValue calls, which raise the flags again, so that the record
    // keeps its exact height and weight.
    heightChanged_ = weightChanged_ = false;
    DateTimePicker->setDate(opened.birthDate);
    // The two buttons are exclusive once one is checked; a person opened with neither gets
    // neither again.
    auto* group = MaleRadioButton->group();
    if (group != nullptr) {
      // An exclusive group ignores setChecked(false) on its checked button, so restoring "neither"
      // works only while exclusivity is off.
      group->setExclusive(false);
    }
    MaleRadioButton->setChecked(opened.male);
    FemaleRadioButton->setChecked(opened.female);
    if (group != nullptr) {
      group->setExclusive(true);
    }
    AddInfoMemo->setPlainText(opened.info);
    putBack << QStringLiteral("the page \"Physical Attributes\"");
  }
  if (lost(appliedRights_.loginControlsEnabled, now.loginControlsEnabled) &&
      (shown.loginName != opened.loginName || shown.passwordTyped)) {
    EditLoginName->setText(opened.loginName);
    EditPassword->clear();
    EditConfirmPassword->clear();
    putBack << QStringLiteral("the login name and password");
  }
  if (lost(appliedRights_.accessLevelEnabled, now.accessLevelEnabled) && shown.level != opened.level) {
    if (QAbstractButton* level = accessLevelButtons_->button(opened.level)) {
      level->setChecked(true);
    }
    putBack << QStringLiteral("the access level");
  }

  // From now on the controls allow only what both users may change.
  PersonEditorRights both = now;
  // Rights can only shrink while the dialog is open. If a supervisor opened a locked record and an
  // administrator logs in later, false && true keeps the page disabled.
  both.generalEnabled = appliedRights_.generalEnabled && now.generalEnabled;
  both.physicalEnabled = appliedRights_.physicalEnabled && now.physicalEnabled;
  both.loginControlsEnabled = appliedRights_.loginControlsEnabled && now.loginControlsEnabled;
  both.accessLevelEnabled = appliedRights_.accessLevelEnabled && now.accessLevelEnabled;
  enableByRights(both);
  // With nothing to put back, the same press of OK goes on, now under the reduced rights.
  if (putBack.isEmpty()) {
    return false;
  }
  platform::ShowInformation(
      QStringLiteral("Another user has logged in since this window was opened, and may not change %1.\n"
                     "It was put back as it was; nothing was stored. Press OK to store the rest.")
          .arg(putBack.join(QStringLiteral(", "))));
  // Stops this press of OK so that the user can look at the restored values. On the next press
  // appliedRights_ already holds the reduced rights, so nothing counts as lost and storing can
  // proceed, unless the login has changed again.
  return true;
}

void TEditPersonForm::markViewMode() {
  const QString mark = QLatin1Char(' ') + LoadStr(kViewModeText);
  // This runs at construction and at every show, since the caller may set a new title in between;
  // the endsWith test keeps the mark from being added twice.
  if (viewMode_ && !windowTitle().endsWith(mark)) {
    setWindowTitle(windowTitle() + mark);
  }
}

void TEditPersonForm::showEvent(QShowEvent* event) {
  // The caller names the window after the person; the view mode stays visible in the name.
  markViewMode();
  CentreOnScreen(*this);
  QDialog::showEvent(event);
}

// Disables the choice without touching appliedRights_, so acceptInput still stores the fixed level
// when the dialog runs without the rights check.
void TEditPersonForm::SetFixedAccessLevel(AccessLevel level) {
  if (QAbstractButton* button = accessLevelButtons_->button(static_cast<int>(level) - 1)) {
    button->setChecked(true);
  }
  AccessLevelRadioGroup->setEnabled(false);
}

void TEditPersonForm::OKBitBtnClick() {
  // A dialog opened for viewing ends as cancelled whatever the present login allows, so the caller
  // stores nothing.
  if (viewMode_) {
    reject();
    return;
  }
  if (rightsChecked_) {
    // The user may have changed since the dialog opened (the browser stays open over a login):
    // only what the user logged in now may change is stored.
    const PersonEditorRights now = currentRights();
    // This covers a client logging in, or the user logging out, while the dialog was open with
    // more rights.
    if (now.viewMode) {
      ShowWriteRefused();
      reject();
      return;
    }
    if (putBackWhatIsNotAllowed(now)) {
      return;
    }
  }
  PersonEditorInput input;
  input.firstName = FirstNameEdit->text();
  input.lastName = LastNameEdit->text();
  input.male = MaleRadioButton->isChecked();
  input.female = FemaleRadioButton->isChecked();
  input.loginName = EditLoginName->text();
  input.previousLoginName = previousLoginName_;
  input.password = EditPassword->text();
  input.confirmation = EditConfirmPassword->text();
  // The name lookup is passed in as a function, so the checking code does not depend on the user
  // manager. An exception from it passes through here to the handler on the OK button.
  const PersonEditorVerdict verdict = CheckPersonEditorInput(
      input, [](const QString& name) { return UsersManager::Instance().UserNameExists(name); });

  // Copying and refusing are separate parts of the verdict, and copying comes first. A refusal can
  // therefore leave the records already updated while the dialog stays open.
  if (verdict.copyIntoRecords) {
    acceptInput();
  }
  if (verdict.refusal != 0) {
    platform::ShowInformation(LoadStr(verdict.refusal));
    return;
  }
  // Reached only when nothing was refused, so a rejected entry does not touch the stored password.
  if (verdict.setPassword) {
    UsersManager::SetPassword(user_, EditPassword->text());
  }
  accept();
}

void TEditPersonForm::acceptInput() {
  // What the controls do not allow keeps the record's value.
  if (appliedRights_.generalEnabled) {
    person_.FirstName = FirstNameEdit->text();
    person_.LastName = LastNameEdit->text();
    person_.StreetAddress = AddressEdit->text();
    person_.Town = TownEdit->text();
    person_.PostCode = PostCodeEdit->text();
    person_.Phone = PhoneEdit->text();
    person_.Email = EmailEdit->text();
    // A new person gets the country the list shows, the preferred one when it was left alone.
    if (countryChanged_ || (isNew_ && CountryComboBox->currentIndex() >= 0)) {
      person_.Country = DBLMapper::Instance().ShownToStored(CountryComboBox->currentText());
    }
  }
  if (appliedRights_.physicalEnabled) {
    person_.AdditionalInfo = AddInfoMemo->toPlainText();
    person_.Sex = FemaleRadioButton->isChecked() ? QStringLiteral("F") : QStringLiteral("M");
    // An untouched height is not written. In imperial units this avoids a round trip through whole
    // inches: if 175 cm is shown as 5 ft 9 in, converting back gives about 175.3 cm before
    // rounding.
    if (heightChanged_) {
      person_.Height = metricUnits_ ? HeightUpDown->value()
                                    : ImperialHeightToCm(HeightUpDown->value(), InchUpDown->value());
    }
    if (weightChanged_) {
      person_.Weight = metricUnits_ ? KgToGrams(WeightUpDown->value()) : LbToGrams(WeightUpDown->value());
    }
    person_.DateOfBirth = platform::toTDateTime(DateTimePicker->date());
  }
  if (appliedRights_.loginControlsEnabled) {
    user_.UserName = EditLoginName->text();
  }
  // Without the rights check the level is stored even though SetFixedAccessLevel has disabled its
  // buttons. Adding 1 turns the button id back into the enum value, for example 0 into 1 for
  // "Administrator".
  if (appliedRights_.accessLevelEnabled || !rightsChecked_) {
    user_.AccessLevel = static_cast<AccessLevel>(accessLevelButtons_->checkedId() + 1);
  }
}

void TEditPersonForm::MailBitBtnClick() { SendMailTo(EmailEdit->text()); }

// While the calendar is open the date is not settled, so the dialog cannot be ended with its
// buttons until DateTimePickerCloseUp enables them again.
void TEditPersonForm::DateTimePickerDropDown() {
  OKBitBtn->setEnabled(false);
  CancelBitBtn->setEnabled(false);
}

void TEditPersonForm::DateTimePickerCloseUp() {
  OKBitBtn->setEnabled(true);
  CancelBitBtn->setEnabled(true);
  DateTimePickerExit();
}

void TEditPersonForm::DateTimePickerExit() {
  // The question box below can itself cause focus events that lead back here; the flag keeps a
  // second question from opening on top of the first.
  if (checkingDate_) {
    return;
  }
  checkingDate_ = true;
  const platform::TDateTime picked = platform::toTDateTime(DateTimePicker->date());
  // The question is asked only for a date later than now. Answering no replaces the date with
  // today's; answering yes keeps it.
  if (picked > platform::Now() && !platform::AskYesNo(LoadStr(kTimetravellingText), true)) {
    DateTimePicker->setDate(platform::Clock::today());
  }
  checkingDate_ = false;
}

bool TEditPersonForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DateTimePicker && event->type() == QEvent::FocusOut) {
    // The calendar popup and a question box take the focus without the date being left.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      DateTimePickerExit();
    }
  } else if (watched != nullptr && watched == calendarPopup_) {
    if (event->type() == QEvent::Show) {
      DateTimePickerDropDown();
    } else if (event->type() == QEvent::Hide) {
      DateTimePickerCloseUp();
    }
  }
  // The events are only observed: the base class still gets them, and the date box and calendar
  // behave as usual.
  return QDialog::eventFilter(watched, event);
}
