/*
 * Turns the choices of a filter panel into a search run by DMForm and shows the found rows in a
 * sortable list beside it. A search goes from FindBitBtnClick to refill, which fills the list and
 * passes it to sortList; a change of columns goes through applyColumns and ends in refill too. The
 * flags of the last search stay in lastFlags_, so a refill does not depend on what the panel says
 * by then. Choosing a row moves the selection of g_DBTreeView, and printing hands a copy of the
 * list to the installed printer.
 */
#include "ui/main/findperson_frm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/config/strtable.h"
#include "core/data/dmform.h"
#include "ui/main/editor_widgets.h"
#include "ui/main/exceptionboundary.h"
#include "ui/main/findperson_list.h"
#include "ui/main/mdiactions.h"
#include "ui/main/qeldbtree.h"

namespace {

// A QPointer turns null by itself when the form is destroyed, so Instance() gives nullptr once the
// window has gone, with nothing to reset in the destructor.
QPointer<TFindPersonForm> openForm;
// The function-local static is built at the first call, so a printer can be installed at any time,
// even before main() starts. It begins empty, which PrintReport tests.
TFindPersonForm::ReportPrinter& reportPrinter() {
  static TFindPersonForm::ReportPrinter printer;
  return printer;
}

// The card-type images of the rows: 0 a private card, 1 a public one.
QIcon cardIcon(const QColor& colour) {
  QPixmap pixmap(16, 16);
  // The pixels of a new pixmap are undefined, so it is cleared first; what the card does not cover
  // stays transparent.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // darker(150) divides the brightness by 1.5, which gives the outline a deeper shade of the fill.
  painter.setPen(colour.darker(150));
  painter.setBrush(colour);
  // The half-pixel offsets put the one-pixel outline on whole pixels: a line centred at 1.5 covers
  // 1 to 2 and stays sharp with antialiasing on.
  painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
  painter.fillRect(QRectF(3, 6, 4, 3), QColor(230, 200, 80));
  return QIcon(pixmap);
}

const QList<QIcon>& cardImages() {
  // Built at the first call and not at program start, as a QPixmap needs a running
  // QGuiApplication. The order in the list is the image index.
  static const QList<QIcon> images = {cardIcon(QColor(70, 110, 200)), cardIcon(QColor(80, 170, 90))};
  return images;
}

QCheckBox* namedCheckBox(const char* name, const QString& caption, QWidget* parent) {
  auto* box = new QCheckBox(caption, parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QRadioButton* namedRadio(const char* name, const QString& caption, QWidget* parent) {
  auto* radio = new QRadioButton(caption, parent);
  radio->setObjectName(QString::fromLatin1(name));
  return radio;
}

} // namespace

// The order of the steps matters: the list is built first, then the column definitions are loaded,
// and only then are the columns applied, as applyColumns looks each tag up in them. A resize
// signal that comes before the definitions are loaded finds no entry and changes nothing.
TFindPersonForm::TFindPersonForm(QWidget* mainWindow) : TBaseMDIForm(mainWindow, FindPersonFormActionMask) {
  openForm = this;
  setObjectName(QStringLiteral("FindPersonForm"));
  setWindowTitle(QStringLiteral("Find Person"));
  setProperty("helpContext", FindPersonHelpContext);
  // user_ is a blank user with Client level until a search reads the logged-in one.
  user_.AccessLevel = AccessLevel::Client;

  auto* body = new QWidget;
  buildList();
  auto* layout = new QHBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(buildFilterPanel());
  layout->addWidget(ContentsListView, 1);
  setWidget(body);

  // The map keeps the definitions of hidden columns too, so that a column can be shown again
  // later.
  for (const ColumnDefinition& column : DesignedFindPersonColumns()) {
    columnDefinitions_[column.Tag] = column;
  }
  std::vector<int> tags;
  for (const ColumnDefinition& column : DesignedFindPersonColumns()) {
    tags.push_back(column.Tag);
  }
  applyColumns(tags);
  ContentsListView->header()->setSortIndicator(sort_.Column, Qt::AscendingOrder);

  const QScreen* screen = QApplication::primaryScreen();
  // Nearly the full width of the screen, for example 1916 of 1920 pixels; 1020 serves when there
  // is no screen to ask.
  resize(screen != nullptr ? screen->availableGeometry().width() - 4 : 1020, 530);
}

TFindPersonForm::~TFindPersonForm() = default;

TFindPersonForm* TFindPersonForm::Instance() { return openForm.data(); }

// Replaces the printer for the whole program, not for one form; an empty function turns printing
// off.
void TFindPersonForm::SetReportPrinter(ReportPrinter printer) { reportPrinter() = std::move(printer); }

// Builds the filters and the buttons and returns the outer widget that holds both. The signals are
// connected last, so setting the starting values runs no handler.
QWidget* TFindPersonForm::buildFilterPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("FilterPanel"));
  auto* about = new QLabel(QStringLiteral("Find the persons who have a member card and a training program. "
                                          "Empty boxes do not limit the search."),
                           panel);
  about->setWordWrap(true);

  FirstNameEdit = new QLineEdit(panel);
  FirstNameEdit->setObjectName(QStringLiteral("FirstNameEdit"));
  LastNameEdit = new QLineEdit(panel);
  LastNameEdit->setObjectName(QStringLiteral("LastNameEdit"));
  GroupEdit = new QLineEdit(panel);
  GroupEdit->setObjectName(QStringLiteral("GroupEdit"));
  CaseSensitiveCheckBox = namedCheckBox("CaseSensitiveCheckBox", QStringLiteral("Case Sensitive"), panel);

  auto* options = new QGroupBox(panel);
  options->setObjectName(QStringLiteral("SearchStringOptionsRadioGroup"));
  options->setAccessibleName(QStringLiteral("Search option"));
  // Radio buttons with the same parent exclude each other. This pair and the training program pair
  // each have their own group box, so a choice in one leaves the other alone.
  BeginsWithRadio = namedRadio("BeginsWithRadio", QStringLiteral("Begins with the above"), options);
  ContainsRadio = namedRadio("ContainsRadio", QStringLiteral("Contains the above"), options);
  BeginsWithRadio->setChecked(true);
  // Side by side: every filter has to fit in the window's designed height without scrolling.
  auto* optionsLayout = new QHBoxLayout(options);
  optionsLayout->addWidget(BeginsWithRadio);
  optionsLayout->addWidget(ContainsRadio);
  optionsLayout->addStretch();

  auto* criterion = new QGroupBox(QStringLiteral("Search Criterion"), panel);
  criterion->setObjectName(QStringLiteral("SearchCriterionGroupBox"));
  SupervisedPersonsCheckBox =
      namedCheckBox("SupervisedPersonsCheckBox", QStringLiteral("Show Only  Supervised Persons"), criterion);
  WithVisitsSinceLastLoginCheckBox =
      namedCheckBox("WithVisitsSinceLastLoginCheckBox",
                    QStringLiteral("Persons with Visits Since My Last Login"), criterion);
  CardExpiresCheckBox =
      namedCheckBox("CardExpiresCheckBox", QStringLiteral("Persons with Card Expiring in"), criterion);
  CardExpiresInDaysCSpinEdit = new QSpinBox(criterion);
  CardExpiresInDaysCSpinEdit->setObjectName(QStringLiteral("CardExpiresInDaysCSpinEdit"));
  CardExpiresInDaysCSpinEdit->setRange(0, 360);
  CardExpiresInDaysCSpinEdit->setValue(7);
  // Starts disabled to match its unchecked box; no toggled signal has come yet, and
  // CardExpiresCheckBoxClick keeps the two in step afterwards.
  CardExpiresInDaysCSpinEdit->setEnabled(false);
  CardExpiresInDaysCSpinEdit->setAccessibleName(QStringLiteral("Days until the card expires"));
  TrToUpdateCheckBox = namedCheckBox("TrToUpdateCheckBox",
                                     QStringLiteral("Persons with Tr. Program to be Updated"), criterion);
  // The days follow their box on its line, as the sentence reads.
  auto* daysRow = new QHBoxLayout;
  daysRow->addWidget(CardExpiresCheckBox);
  daysRow->addWidget(CardExpiresInDaysCSpinEdit);
  daysRow->addWidget(new QLabel(QStringLiteral("Days"), criterion));
  daysRow->addStretch();
  auto* criterionLayout = new QVBoxLayout(criterion);
  criterionLayout->addWidget(SupervisedPersonsCheckBox);
  criterionLayout->addWidget(WithVisitsSinceLastLoginCheckBox);
  criterionLayout->addLayout(daysRow);
  criterionLayout->addWidget(TrToUpdateCheckBox);

  auto* programs = new QGroupBox(QStringLiteral("Training Program"), panel);
  programs->setObjectName(QStringLiteral("TrProgramRadioGroup"));
  AllProgramsRadio =
      namedRadio("AllProgramsRadio", QStringLiteral("Show All Person's Training Programs"), programs);
  CurrentProgramRadio =
      namedRadio("CurrentProgramRadio", QStringLiteral("Show Only Current Training Program"), programs);
  AllProgramsRadio->setChecked(true);
  auto* programsLayout = new QVBoxLayout(programs);
  programsLayout->addWidget(AllProgramsRadio);
  programsLayout->addWidget(CurrentProgramRadio);

  // The buttons start as children of the panel and move to the outer widget when their layout is
  // added there.
  FindBitBtn = new QPushButton(QStringLiteral("Search"), panel);
  FindBitBtn->setObjectName(QStringLiteral("FindBitBtn"));
  FindBitBtn->setDefault(true);
  FindBitBtn->setAutoDefault(true);
  OKBitBtn = new QPushButton(QStringLiteral("&Close"), panel);
  OKBitBtn->setObjectName(QStringLiteral("OKBitBtn"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(FindBitBtn);
  buttons->addWidget(OKBitBtn);

  auto* names = new QFormLayout;
  names->addRow(MakeBuddyLabel(QStringLiteral("&First Name:"), FirstNameEdit, panel), FirstNameEdit);
  names->addRow(MakeBuddyLabel(QStringLiteral("&Last Name:"), LastNameEdit, panel), LastNameEdit);
  names->addRow(MakeBuddyLabel(QStringLiteral("&Group Name:"), GroupEdit, panel), GroupEdit);

  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(about);
  layout->addLayout(names);
  layout->addWidget(CaseSensitiveCheckBox);
  layout->addWidget(options);
  layout->addWidget(criterion);
  layout->addWidget(programs);
  layout->addStretch();

  // At the window's designed height every filter is in view; a window made lower scrolls the
  // panel instead of squeezing its boxes.
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("FilterScrollArea"));
  // The panel must have its layout by now: QScrollArea does not show a widget that gets its layout
  // after this call. The scroll area owns the panel from here on.
  scroll->setWidget(panel);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The fixed width given to this widget below follows from the panel: a panel of 330 and a scroll
  // bar of 17 make 347, while 280 and 17 make only 297, so 320 is used.
  auto* side = new QWidget;
  auto* sideLayout = new QVBoxLayout(side);
  sideLayout->setContentsMargins(0, 0, 0, 0);
  // Only the filters scroll; the buttons sit outside the scroll area and stay in view in a low
  // window.
  sideLayout->addWidget(scroll, 1);
  sideLayout->addLayout(buttons);
  // Wide enough for the panel's widest row with room for a scroll bar, so nothing is cut off at
  // the right whatever the font.
  side->setFixedWidth(
      std::max(320, panel->minimumSizeHint().width() + scroll->verticalScrollBar()->sizeHint().width()));

  // The Enter key in any box searches, as the default button of the panel.
  for (QLineEdit* edit : {FirstNameEdit, LastNameEdit, GroupEdit}) {
    connect(edit, &QLineEdit::returnPressed, this, [this] { Guarded([this] { FindBitBtnClick(); }); });
  }
  connect(FindBitBtn, &QPushButton::clicked, this, [this] { Guarded([this] { FindBitBtnClick(); }); });
  connect(OKBitBtn, &QPushButton::clicked, this, [this] { OKBitBtnClick(); });
  connect(CardExpiresCheckBox, &QCheckBox::toggled, this, [this] { CardExpiresCheckBoxClick(); });
  return side;
}

// Builds the list and its column menu, but no columns; applyColumns adds those later. The list has
// no parent until the constructor's layout takes it.
void TFindPersonForm::buildList() {
  ContentsListView = new QTreeWidget;
  ContentsListView->setObjectName(QStringLiteral("ContentsListView"));
  ContentsListView->setRootIsDecorated(false);
  ContentsListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ContentsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ContentsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The view may measure one row and use that height for the rest, which helps with long results.
  ContentsListView->setUniformRowHeights(true);
  ContentsListView->setAllColumnsShowFocus(true);
  ContentsListView->setAccessibleName(QStringLiteral("Found persons"));
  QHeaderView* header = ContentsListView->header();
  // With fixed sections a column's logical index is also its place on the screen, which
  // ShownColumnTags relies on.
  header->setSectionsMovable(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->setStretchLastSection(false);
  header->setContextMenuPolicy(Qt::CustomContextMenu);

  ColumnsPopupMenu = new QMenu(this);
  ColumnsPopupMenu->setObjectName(QStringLiteral("ColumnsPopupMenu"));
  for (const ColumnDefinition& column : DesignedFindPersonColumns()) {
    // The icon column gets no menu item, so the user cannot hide it and it keeps the first place,
    // where ReportData expects it.
    if (column.Tag == 0) {
      continue;
    }
    QAction* item = ColumnsPopupMenu->addAction(column.Caption);
    item->setObjectName(column.Tag == 16 ? QStringLiteral("CardExires1")
                                         : QStringLiteral("ColumnMenuItem%1").arg(column.Tag));
    item->setCheckable(true);
    item->setChecked(true);
    // The tag travels with the item, because a column's index changes as others are hidden, while
    // its tag does not.
    item->setData(column.Tag);
  }

  connect(header, &QHeaderView::sectionClicked, this,
          [this](int column) { Guarded([this, column] { ContentsListViewColumnClick(column); }); });
  connect(header, &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint& pos) { ContentsListViewColumnRightClick(pos); });
  // A column is never made narrower than its designed minimum.
  connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
    const int tag = ContentsListView->headerItem()->data(column, kFindPersonColumnTagRole).toInt();
    const auto definition = columnDefinitions_.find(tag);
    // Resizing here fires the same signal again, but then the width equals the minimum and the
    // test fails. With a minimum of 50, a drag to 30 is corrected to 50 once and the calls end.
    if (definition != columnDefinitions_.end() && width < definition->second.MinWidth) {
      ContentsListView->header()->resizeSection(column, definition->second.MinWidth);
    }
  });
  connect(ColumnsPopupMenu, &QMenu::aboutToShow, this, [this] { ColumnsPopupMenuPopup(); });
  connect(ColumnsPopupMenu, &QMenu::triggered, this,
          [this](QAction* item) { Guarded([this, item] { ColumnMenuItemClick(item); }); });
  connect(ContentsListView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
            // current is null when the list has no current row, as after it is emptied; the tree
            // then keeps its selection.
            if (current != nullptr && current != previous) {
              Guarded([this, current] { ContentsListViewSelectItem(current); });
            }
          });
}

void TFindPersonForm::showEvent(QShowEvent* event) {
  TBaseMDIForm::showEvent(event);
  // Only the first show moves the focus; later ones leave it where the user had it.
  if (firstShow_) {
    firstShow_ = false;
    LastNameEdit->setFocus();
  }
}

// Reads the widgets afresh at each call and stores nothing. One button of each radio pair is
// enough, since the other is its opposite. The days are filled in even when their box is
// unchecked; CardExpires tells whether they were asked for.
FindPersonFilter TFindPersonForm::Filter() const {
  FindPersonFilter f;
  f.CurrentProgramOnly = CurrentProgramRadio->isChecked();
  f.SupervisedPersons = SupervisedPersonsCheckBox->isChecked();
  f.CardExpires = CardExpiresCheckBox->isChecked();
  f.CardExpiresInDays = CardExpiresInDaysCSpinEdit->value();
  f.ProgramToBeUpdated = TrToUpdateCheckBox->isChecked();
  f.VisitsSinceLastLogin = WithVisitsSinceLastLoginCheckBox->isChecked();
  f.CaseSensitive = CaseSensitiveCheckBox->isChecked();
  f.BeginsWith = BeginsWithRadio->isChecked();
  return f;
}

void TFindPersonForm::ExecuteMDIAction(int bit) {
  if (bit == MDIPrint) {
    PrintReport(false);
  } else if (bit == MDIPrintPreview) {
    PrintReport(true);
  }
  // Export is offered while this window is active but has nothing to do.
}

// Searches and shows the result. searched_ and lastFlags_ change only after FindPersons has
// returned, so an exception from it leaves them as the previous search set them; refill needs
// both.
void TFindPersonForm::FindBitBtnClick() {
  // The user is read again for each search, as the login can change while the form is open. With
  // nobody logged in, a blank user with Client level replaces the earlier one, so nothing of that
  // user stays.
  if (!UsersManager::Instance().GetLoggedUser(user_)) {
    user_ = User();
    user_.AccessLevel = AccessLevel::Client;
  }
  // One reading of the panel gives both the flags and the days, so the two agree.
  const FindPersonFilter filter = Filter();
  const int flags = FindPersonFlagsOf(filter);
  if (DMForm == nullptr) {
    return;
  }
  DMForm->FindPersons(user_, FirstNameEdit->text(), LastNameEdit->text(), GroupEdit->text(),
                      FindPersonDaysOf(filter), flags);
  searched_ = true;
  lastFlags_ = flags;
  refill();
}

// Fills the list again without a new search. Before the first search it does nothing, so changing
// columns on a fresh form leaves the list empty. It uses the flags of the last search, as the
// panel may have been edited since.
void TFindPersonForm::refill() {
  if (DMForm == nullptr || !searched_) {
    return;
  }
  FillFindPersonList(*DMForm, *ContentsListView, lastFlags_, cardImages());
  // Newly filled rows know nothing of the chosen sort, so it is applied after each fill.
  sortList();
}

// sort_ works out what the click means for column and direction, and its answer tells whether the
// rows must be ordered again.
void TFindPersonForm::ContentsListViewColumnClick(int column) {
  if (sort_.Click(column)) {
    sortList();
  }
}

// Orders the rows by FindPersonRowLess instead of Qt's own item sort. The same items are taken out
// and put back, so their icons and stored person ids move with them.
void TFindPersonForm::sortList() {
  // A clickable header moves its arrow by itself on a click, so the arrow is set again from sort_,
  // which holds the order in use.
  ContentsListView->header()->setSortIndicator(sort_.Column,
                                               sort_.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  const int columns = ContentsListView->columnCount();
  QList<QTreeWidgetItem*> items;
  // A taken item no longer belongs to the list until addTopLevelItems gives it back, so a return
  // in between would lose the rows. Taking index 0 each time keeps their present order.
  while (ContentsListView->topLevelItemCount() > 0) {
    items.append(ContentsListView->takeTopLevelItem(0));
  }
  std::vector<std::pair<QStringList, QTreeWidgetItem*>> rows;
  rows.reserve(items.size());
  for (QTreeWidgetItem* item : items) {
    // The texts are read once per row, in column order, so the comparisons work on plain strings
    // and do not ask the items again.
    QStringList texts;
    for (int column = 0; column < columns; ++column) {
      texts << item->text(column);
    }
    rows.emplace_back(texts, item);
  }
  // The sort is stable: rows that compare equal keep the order they had. If B1 and B2 are equal
  // and A1 comes before both, then B1, A1, B2 becomes A1, B1, B2.
  std::stable_sort(rows.begin(), rows.end(), [this](const auto& a, const auto& b) {
    return FindPersonRowLess(a.first, b.first, sort_);
  });
  items.clear();
  for (const auto& row : rows) {
    items.append(row.second);
  }
  ContentsListView->addTopLevelItems(items);
}

void TFindPersonForm::ContentsListViewSelectItem(QTreeWidgetItem* item) {
  // The tree is the one source of the selected person: selecting its node there moves the
  // browser's and the main window's selection. A person no longer in the tree selects nothing.
  const QString personID = item->data(0, kFindPersonIdRole).toString();
  if (personID.isEmpty() || g_DBTreeView == nullptr) {
    return;
  }
  const DBNodesInfo::PersonNodeInfo* person = g_DBTreeView->FindPersonNode(personID);
  if (person == nullptr || person->Node == nullptr) {
    return;
  }
  // Holds back painting while the selection moves, so the tree is redrawn once at the end. Its
  // selection signals still fire, and the other windows can follow them.
  g_DBTreeView->setUpdatesEnabled(false);
  g_DBTreeView->setCurrentItem(person->Node);
  g_DBTreeView->setUpdatesEnabled(true);
}

void TFindPersonForm::ContentsListViewColumnRightClick(const QPoint& pos) {
  // The position comes in header coordinates, while popup() wants screen coordinates. popup()
  // returns at once; the choice arrives later through the menu's triggered signal.
  ColumnsPopupMenu->popup(ContentsListView->header()->mapToGlobal(pos));
}

// A checkable item flips its mark by itself when clicked, so the marks are set from the column map
// each time the menu opens.
void TFindPersonForm::ColumnsPopupMenuPopup() {
  for (QAction* item : ColumnsPopupMenu->actions()) {
    item->setChecked(columnIndexOfTag_.count(item->data().toInt()) > 0);
  }
}

// Hides the item's column if it is shown, else shows it. With tags 0, 3, 5 shown, choosing 3
// leaves 0, 5, and choosing it again gives 0, 5, 3.
void TFindPersonForm::ColumnMenuItemClick(QAction* item) {
  const int tag = item->data().toInt();
  std::vector<int> tags = ShownColumnTags();
  const auto shown = std::find(tags.begin(), tags.end(), tag);
  if (shown != tags.end()) {
    tags.erase(shown);
  } else {
    // A column shown again goes last, with its designed look.
    tags.push_back(tag);
  }
  applyColumns(tags); // checks the menu items of the shown columns
  // applyColumns has emptied the list, so the rows are filled in again to suit the new columns.
  refill();
}

// Reads back the tags that applyColumns stored in the header, so the answer follows the columns
// really on the list.
std::vector<int> TFindPersonForm::ShownColumnTags() const {
  std::vector<int> tags;
  const QTreeWidgetItem* header = ContentsListView->headerItem();
  for (int column = 0; column < ContentsListView->columnCount(); ++column) {
    tags.push_back(header->data(column, kFindPersonColumnTagRole).toInt());
  }
  return tags;
}

// Gives nullptr for tag 0, which has no menu item, and for an unknown tag.
QAction* TFindPersonForm::ColumnMenuItem(int tag) const {
  for (QAction* item : ColumnsPopupMenu->actions()) {
    if (item->data().toInt() == tag) {
      return item;
    }
  }
  return nullptr;
}

// Rebuilds the header with one column per tag, in the order given, and empties the list; the
// caller refills it. Each tag must be in columnDefinitions_, as at() throws for an unknown one.
void TFindPersonForm::applyColumns(const std::vector<int>& tags) {
  // Columns that stay keep the width the user gave them.
  std::map<int, int> widths;
  // The widths are read before the column count and the map change, because these indices belong
  // to the old layout. When 3 is hidden from tags 0, 3, 5, the width of 5 is read at index 2 and
  // set at index 1.
  for (const auto& [tag, index] : columnIndexOfTag_) {
    widths[tag] = ContentsListView->columnWidth(index);
  }
  // clear() deletes the rows but leaves the header, whose cells are overwritten below.
  ContentsListView->clear();
  ContentsListView->setColumnCount(static_cast<int>(tags.size()));
  QTreeWidgetItem* header = ContentsListView->headerItem();
  columnIndexOfTag_.clear();
  for (int column = 0; column < static_cast<int>(tags.size()); ++column) {
    const ColumnDefinition& definition = columnDefinitions_.at(tags[column]);
    header->setText(column, definition.Caption);
    header->setTextAlignment(column, definition.Alignment | Qt::AlignVCenter);
    // The tag goes in before the width, since setting a width can fire sectionResized, whose
    // handler finds the minimum through this tag.
    header->setData(column, kFindPersonColumnTagRole, definition.Tag);
    const auto kept = widths.find(definition.Tag);
    ContentsListView->setColumnWidth(column, kept != widths.end() ? kept->second : definition.Width);
    columnIndexOfTag_[definition.Tag] = column;
  }
  for (QAction* item : ColumnsPopupMenu->actions()) {
    item->setChecked(columnIndexOfTag_.count(item->data().toInt()) > 0);
  }
}

void TFindPersonForm::CardExpiresCheckBoxClick() {
  // The number stays in the disabled box, so checking the box again brings it back.
  CardExpiresInDaysCSpinEdit->setEnabled(CardExpiresCheckBox->isChecked());
}

void TFindPersonForm::OKBitBtnClick() { close(); }

QString TFindPersonForm::GetCurrentUserName() const {
  User now;
  if (UsersManager::Instance().GetLoggedUser(now)) {
    return user_.UserName;
  }
  return LoadStr(10184);
}

// Copies texts and widths out of the widgets, so later changes to the list do not reach a report
// already made.
FindPersonReportData TFindPersonForm::ReportData() const {
  FindPersonReportData data;
  data.FirstName = FirstNameEdit->text();
  data.LastName = LastNameEdit->text();
  data.GroupName = GroupEdit->text();
  data.CaseSensitive = CaseSensitiveCheckBox->isChecked();
  // The caption of the checked button is taken, so the report words the option as the panel does.
  data.SearchOptionText = (BeginsWithRadio->isChecked() ? BeginsWithRadio : ContainsRadio)->text();
  data.SupervisedPersons = SupervisedPersonsCheckBox->isChecked();
  data.VisitsSinceLastLogin = WithVisitsSinceLastLoginCheckBox->isChecked();
  data.CardExpires = CardExpiresCheckBox->isChecked();
  data.CardExpiresInDays = CardExpiresInDaysCSpinEdit->value();
  data.ProgramToBeUpdated = TrToUpdateCheckBox->isChecked();
  data.TrProgramOptionText =
      (CurrentProgramRadio->isChecked() ? CurrentProgramRadio : AllProgramsRadio)->text();
  const QHeaderView* header = ContentsListView->header();
  std::vector<int> columns; // logical indices in display order, after the icon column
  for (int visual = 1; visual < header->count(); ++visual) {
    const int logical = header->logicalIndex(visual);
    if (!header->isSectionHidden(logical)) {
      columns.push_back(logical);
    }
  }
  // The headings and the rows below use the same index list, so text n of a row belongs to heading
  // n. With columns 0, 1 and 2 on the list it holds 1 and 2, and each row gets two texts.
  for (int logical : columns) {
    data.Columns.push_back(
        {ContentsListView->headerItem()->text(logical), ContentsListView->columnWidth(logical)});
  }
  for (int row = 0; row < ContentsListView->topLevelItemCount(); ++row) {
    const QTreeWidgetItem* item = ContentsListView->topLevelItem(row);
    QStringList texts;
    for (int logical : columns) {
      texts << item->text(logical);
    }
    data.Rows.push_back(texts);
  }
  data.PrintedBy = GetCurrentUserName();
  return data;
}

void TFindPersonForm::PrintReport(bool preview) {
  // Without an installed printer nothing happens and no data is collected. The test is needed, as
  // calling an empty std::function throws.
  if (reportPrinter()) {
    reportPrinter()(window(), ReportData(), preview);
  }
}
