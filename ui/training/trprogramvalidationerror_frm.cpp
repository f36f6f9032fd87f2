/*
 * Builds the modal dialog that lists what validation found in a training program and settles
 * whether the user gets a choice. The constructor stacks three panels and folds the list away.
 * Fill then prepares each use: it replaces the caption, rows and counts and picks error or warning
 * mode. The mode decides whether Cancel can be pressed, while SaveAllowed goes by the error count.
 * Fill leaves the fold state alone, and a small delegate gives each row the height of its wrapped
 * text.
 */
#include "ui/training/trprogramvalidationerror_frm.h"

#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/config/strtable.h"
#include "ui/main/mainform_frm.h"
#include "ui/main/startup.h"

namespace {

// The three panel heights add up to the client height: 105 + 259 + 23 = 387. Change one and
// ClientHeight has to follow, since the panels are fixed and the layout has no spacing to absorb a
// difference.
constexpr int ClientWidth = 555;
constexpr int ClientHeight = 387;
constexpr int TopPanelHeight = 105;
constexpr int MiddlePanelHeight = 259;
constexpr int BottomPanelHeight = 23;
// The border lies around the client area, whose panels fill it.
constexpr int BorderWidth = 4;

const char* const ErrorInfoText = "Training Program will not be saved, press OK to close window. ";

// The word of the Details button without the arrows the table text may carry.
QString DetailsWord() {
  // Each arrow is optional and cut off on its own, so "<< Details >>" and "Details" both give
  // "Details". DetailsShownText and DetailsHiddenText add the arrow of their own state, which
  // would otherwise appear twice.
  QString word = LoadStr(10220).trimmed();
  if (word.startsWith(QLatin1String("<<")))
    word = word.mid(2).trimmed();
  if (word.endsWith(QLatin1String(">>")))
    word.chop(2);
  return word.trimmed();
}

// A row as high as its text wrapped at the width of the list's column: the view itself asks its rows
// for their height as if the column were endless.
class WrappedRowDelegate : public QStyledItemDelegate {
public:
  // The view is also the delegate's parent, so view_ is a plain pointer back to the owner and is
  // not deleted here.
  explicit WrappedRowDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}

  // Turns wrapping on in a copy of the option and gives it the column's present width, so that the
  // base class measures the text broken into lines. The height of 1 only keeps the rectangle
  // valid; the height that counts is the one returned.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem wrapped = option;
    wrapped.features |= QStyleOptionViewItem::WrapText;
    wrapped.rect = QRect(0, 0, view_->header()->sectionSize(index.column()), 1);
    return QStyledItemDelegate::sizeHint(wrapped, index);
  }

private:
  QTreeView* view_;
};

// The icon comes from the widget's own style and so follows the platform's look; its 32 pixels fit
// the image label, which is 48 wide.
QPixmap IconPixmap(const QWidget& widget, QStyle::StandardPixmap which) {
  return widget.style()->standardIcon(which, nullptr, &widget).pixmap(32, 32);
}

} // namespace

QString ValidationCaption(const QString& programName) {
  return LoadStr(10198) + QStringLiteral(" '") + programName + QStringLiteral("' ") + LoadStr(10199);
}

QString ValidationCountsText(int errors, int warnings) {
  return QString::number(errors) + QLatin1Char(' ') + LoadStr(10200) + QStringLiteral(", ") +
         QString::number(warnings) + QLatin1Char(' ') + LoadStr(10201);
}

QString DetailsShownText() { return QStringLiteral("<< ") + DetailsWord(); }
QString DetailsHiddenText() { return DetailsWord() + QStringLiteral(" >>"); }

QPointer<TTrProgramValidationErrorForm> TrProgramValidationErrorForm;

// Only registers the maker; the dialog is built when the start-up calls it with the main window.
// The QPointer falls back to null by itself when the main window deletes its child, so users of it
// have to test it.
void InstallTrProgramValidationErrorForm() {
  SetRunWindowsMaker([](TMainForm& mainWindow) {
    TrProgramValidationErrorForm = new TTrProgramValidationErrorForm(&mainWindow);
  });
}

TTrProgramValidationErrorForm::TTrProgramValidationErrorForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TrProgramValidationErrorForm"));
  // CustomizeWindowHint drops the default title bar hints, and the flags after it bring back the
  // title, the system menu and the close button alone.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  setFont(QFont(QStringLiteral("Tahoma"), 8));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(BorderWidth, BorderWidth, BorderWidth, BorderWidth);
  layout->setSpacing(0);

  auto* topPanel = new QWidget(this);
  topPanel->setObjectName(QStringLiteral("TopPanel"));
  topPanel->setFixedHeight(TopPanelHeight);
  auto* top = new QHBoxLayout(topPanel);
  image_ = new QLabel(topPanel);
  image_->setObjectName(QStringLiteral("Image"));
  image_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  image_->setFixedWidth(48);
  top->addWidget(image_);
  auto* texts = new QVBoxLayout;
  auto* mainLabel = new QLabel(
      QStringLiteral("Some problems occurred while proceeding validation of Training Program data."),
      topPanel);
  mainLabel->setObjectName(QStringLiteral("MainLabel"));
  mainLabel->setWordWrap(true);
  QFont bold = mainLabel->font();
  bold.setBold(true);
  mainLabel->setFont(bold);
  auto* label1 =
      new QLabel(QStringLiteral("Please review the list of errors below for more details. "), topPanel);
  label1->setObjectName(QStringLiteral("Label1"));
  infoLabel_ = new QLabel(topPanel);
  infoLabel_->setObjectName(QStringLiteral("InfoLabel"));
  infoLabel_->setWordWrap(true);
  texts->addWidget(mainLabel);
  texts->addWidget(label1);
  texts->addWidget(infoLabel_);
  texts->addStretch();
  top->addLayout(texts, 1);
  auto* buttons = new QVBoxLayout;
  okButton_ = new QPushButton(QStringLiteral("&OK"), topPanel);
  okButton_->setObjectName(QStringLiteral("OkButton"));
  okButton_->setDefault(true);
  cancelButton_ = new QPushButton(QStringLiteral("&Cancel"), topPanel);
  cancelButton_->setObjectName(QStringLiteral("CancelButton"));
  detailsButton_ = new QPushButton(topPanel);
  detailsButton_->setObjectName(QStringLiteral("DetailsButton"));
  buttons->addWidget(okButton_);
  buttons->addWidget(cancelButton_);
  buttons->addWidget(detailsButton_);
  buttons->addStretch();
  top->addLayout(buttons);
  layout->addWidget(topPanel);

  middlePanel_ = new QWidget(this);
  middlePanel_->setObjectName(QStringLiteral("MiddlePanel"));
  middlePanel_->setFixedHeight(MiddlePanelHeight);
  auto* middle = new QVBoxLayout(middlePanel_);
  middle->setContentsMargins(0, 0, 0, 0);
  logListView_ = new QTreeWidget(middlePanel_);
  logListView_->setObjectName(QStringLiteral("LogListView"));
  logListView_->setAccessibleName(QStringLiteral("Validation problems"));
  logListView_->setColumnCount(1);
  logListView_->setHeaderHidden(true);
  logListView_->setRootIsDecorated(false);
  logListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The single column fills the list's width, which is the width the texts wrap at.
  logListView_->header()->setStretchLastSection(true);
  // A long line names its exercise at the end: it wraps to further lines rather than being cut.
  logListView_->setWordWrap(true);
  logListView_->setTextElideMode(Qt::ElideNone);
  // With uniform heights the view would give all rows the height of one, and longer texts would be
  // cut.
  logListView_->setUniformRowHeights(false);
  logListView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  logListView_->setItemDelegate(new WrappedRowDelegate(logListView_));
  // Row heights depend on the column's width, so a change of width needs a new layout; the rows
  // would otherwise keep heights measured for the old one.
  connect(logListView_->header(), &QHeaderView::sectionResized, logListView_,
          [this] { logListView_->doItemsLayout(); });
  middle->addWidget(logListView_);
  layout->addWidget(middlePanel_);

  bottomPanel_ = new QLabel(this);
  bottomPanel_->setObjectName(QStringLiteral("BottomPanel"));
  bottomPanel_->setFixedHeight(BottomPanelHeight);
  bottomPanel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  bottomPanel_->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(bottomPanel_);

  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton_, &QPushButton::clicked, this, &TTrProgramValidationErrorForm::OkButtonClick);
  connect(detailsButton_, &QPushButton::clicked, this, &TTrProgramValidationErrorForm::DetailsButtonClick);

  SetErrorMode();
  setFixedWidth(ClientWidth + 2 * BorderWidth);
  // Has to come before DetailsButtonClick, which works from the current height: 387 + 8 = 395 is
  // set here, and hiding the list takes off 259, leaving 136.
  setFixedHeight(ClientHeight + 2 * BorderWidth);
  // The list starts hidden.
  DetailsButtonClick();
}

// Rows are children of the list, so clear also deletes those of the previous validation. A line
// that is neither error nor warning would be listed but not counted.
void TTrProgramValidationErrorForm::Fill(const QString& programName, const ValidationLines& lines) {
  setWindowTitle(ValidationCaption(programName));
  logListView_->clear();
  errors_ = 0;
  warnings_ = 0;
  for (const ValidationLine& line : lines) {
    auto* item = new QTreeWidgetItem(logListView_, QStringList(line.text));
    item->setToolTip(0, line.text);
    if (line.kind == ValidationError)
      ++errors_;
    else if (line.kind == ValidationWarning)
      ++warnings_;
  }
  bottomPanel_->setText(ValidationCountsText(errors_, warnings_));
  // Error mode is the base and warning mode replaces it when no error was counted: 3 warnings
  // alone enable Cancel, 1 error with 3 warnings leaves it disabled. An empty list ends in warning
  // mode too.
  SetErrorMode();
  if (errors_ == 0)
    SetWarningMode();
}

// OK still answers Accepted in this mode; it is the error count that makes SaveAllowed refuse, not
// the dialog's answer.
void TTrProgramValidationErrorForm::SetErrorMode() {
  warningMode_ = false;
  image_->setPixmap(IconPixmap(*this, QStyle::SP_MessageBoxCritical));
  image_->setAccessibleName(QStringLiteral("Error"));
  infoLabel_->setText(QString::fromLatin1(ErrorInfoText));
  cancelButton_->setEnabled(false);
}

void TTrProgramValidationErrorForm::SetWarningMode() {
  warningMode_ = true;
  image_->setPixmap(IconPixmap(*this, QStyle::SP_MessageBoxWarning));
  image_->setAccessibleName(QStringLiteral("Warning"));
  infoLabel_->setText(LoadStr(10221));
  cancelButton_->setEnabled(true);
}

// isHidden gives the panel's own state, whereas isVisible would also be false for an unfolded list
// while the dialog is closed.
bool TTrProgramValidationErrorForm::DetailsShown() const { return !middlePanel_->isHidden(); }

// Flips the list and moves the fixed height by the panel's 259, so 136 becomes 395 and back. The
// two must change together, or the next click starts from a wrong height.
void TTrProgramValidationErrorForm::DetailsButtonClick() {
  const bool show = middlePanel_->isHidden();
  middlePanel_->setHidden(!show);
  detailsButton_->setText(show ? DetailsShownText() : DetailsHiddenText());
  setFixedHeight(height() + (show ? MiddlePanelHeight : -MiddlePanelHeight));
}

// The answer Rejected makes SaveAllowed false even when there were only warnings.
void TTrProgramValidationErrorForm::OkButtonClick() { reject(); }
