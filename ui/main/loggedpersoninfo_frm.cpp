/*
 * Shows five facts about the logged user in one window that serves both as a dialog and as a
 * borderless panel. The constructor builds both parts and fills in placeholders; SetDialogMode
 * then switches frame, margins and the button panel. The setters only change label texts, so they
 * work in either mode and whether or not the window is visible.
 */
#include "ui/main/loggedpersoninfo_frm.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "core/config/strtable.h"
#include "ui/main/window_helpers.h"

// The constructor does not set this pointer; whoever creates the shared window assigns it, and the
// destructor resets it.
TLoggedPersonInfoForm* LoggedPersonInfoForm = nullptr;

TLoggedPersonInfoForm::TLoggedPersonInfoForm(QWidget* owner)
    : QDialog(owner), MainPanel(new QFrame(this)), LowerPanel(new QFrame(this)), LoginLabel(new QLabel(this)),
      UserNameLabel(new QLabel(this)), GroupLabel(new QLabel(this)), AccessRightsLabel(new QLabel(this)),
      LastLoginLabel(new QLabel(this)), OKButton(new QPushButton(QStringLiteral("&OK"), this)) {
  setObjectName(QStringLiteral("LoggedPersonInfoForm"));
  setWindowTitle(QStringLiteral("Login Accepted"));
  MainPanel->setObjectName(QStringLiteral("MainPanel"));
  MainPanel->setFrameShape(QFrame::StyledPanel);
  MainPanel->setMaximumHeight(150);
  LowerPanel->setObjectName(QStringLiteral("LowerPanel"));

  auto* title = new QLabel(QStringLiteral("Logged User Information"), MainPanel);
  QFont titleFont = title->font();
  titleFont.setBold(true);
  title->setFont(titleFont);
  auto* picture = new QLabel(MainPanel);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  picture->setAccessibleName(QStringLiteral("Logged user picture"));

  auto* rows = new QGridLayout;
  // Each entry ties a caption to its value label and object name, and its position gives the grid
  // row: Login is row 0, Last Login row 4. A new field needs an entry here and a setter.
  const struct {
    const char* caption;
    const char* name;
    QLabel* value;
  } fields[] = {{"Login:", "LoginLabel", LoginLabel},
                {"Name:", "UserNameLabel", UserNameLabel},
                {"Group:", "GroupLabel", GroupLabel},
                {"Access Rights:", "AccessRightsLabel", AccessRightsLabel},
                {"Last Login:", "LastLoginLabel", LastLoginLabel}};
  int row = 0;
  for (const auto& field : fields) {
    auto* caption = new QLabel(QString::fromLatin1(field.caption), MainPanel);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    // The value labels were created as children of the dialog, but MainPanel's layout places them,
    // so they move under that panel.
    field.value->setParent(MainPanel);
    field.value->setObjectName(QString::fromLatin1(field.name));
    // The captions have no shortcut letter; the buddy link still tells assistive tools which value
    // a caption describes.
    caption->setBuddy(field.value);
    rows->addWidget(caption, row, 0);
    rows->addWidget(field.value, row, 1);
    ++row;
  }
  auto* head = new QHBoxLayout;
  head->addWidget(picture);
  head->addWidget(title, 1);
  auto* panelLayout = new QVBoxLayout(MainPanel);
  panelLayout->setContentsMargins(6, 4, 6, 4);
  panelLayout->setSpacing(1);
  panelLayout->addLayout(head);
  panelLayout->addLayout(rows);

  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  auto* lower = new QHBoxLayout(LowerPanel);
  lower->addStretch(1);
  lower->addWidget(OKButton);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(MainPanel);
  layout->addWidget(LowerPanel);
  // Gives each value label a text before the first show. The window flags stay the plain dialog
  // ones until SetDialogMode is called.
  Clear();
}

TLoggedPersonInfoForm::~TLoggedPersonInfoForm() {
  // Destroying another instance must leave the shared pointer alone, so it is cleared only when it
  // points here.
  if (LoggedPersonInfoForm == this) {
    LoggedPersonInfoForm = nullptr;
  }
}

void TLoggedPersonInfoForm::SetDialogMode(bool dialog) {
  dialogMode_ = dialog;
  // Changing window flags hides a visible widget in Qt anyway; hiding first makes the outcome the
  // same in both modes. The caller must call show() afterwards.
  hide();
  if (dialog) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    layout()->setContentsMargins(2, 2, 2, 2);
    LowerPanel->show();
    // The size is taken after the margins and the button panel have changed, and centring needs
    // that size, so this order matters.
    adjustSize();
    CentreOnScreen(*this);
  } else {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    layout()->setContentsMargins(0, 0, 0, 0);
    LowerPanel->hide();
    // Shrinks the window to the main panel alone. Its position is not set here, so the caller
    // places it.
    adjustSize();
  }
}

// Goes through the setters, so a logout can reuse it to remove the previous user's details.
void TLoggedPersonInfoForm::Clear() {
  const QString unknown = QStringLiteral("???");
  SetLogin(unknown);
  SetUserName(unknown);
  SetGroup(unknown);
  SetAccessRights(LoadStr(10081));
  SetLastLogin(LoadStr(10081));
}

void TLoggedPersonInfoForm::SetLogin(const QString& text) { LoginLabel->setText(text); }
void TLoggedPersonInfoForm::SetUserName(const QString& text) { UserNameLabel->setText(text); }
void TLoggedPersonInfoForm::SetGroup(const QString& text) { GroupLabel->setText(text); }
void TLoggedPersonInfoForm::SetAccessRights(const QString& text) { AccessRightsLabel->setText(text); }
void TLoggedPersonInfoForm::SetLastLogin(const QString& text) { LastLoginLabel->setText(text); }
