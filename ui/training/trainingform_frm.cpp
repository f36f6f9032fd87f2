/*
 * The editor window for one person's training programs and member card. The constructor builds the
 * controls, loads the member and the specification with its programs, and wires up the roads
 * object that carries out printing, saving and card writing; the first show fills the pages and
 * applies the user's rights. Program tabs hold pointers to the specification's programs, and
 * currentProgram_ follows the selected tab. Commands arrive through ExecuteMDIAction, which checks
 * the rights of whoever is logged in at that moment. After a save, callbacks from the roads update
 * the window and the person's node in the database tree.
 */
#include "ui/training/trainingform_frm.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QScrollArea>
#include <QMenu>
#include <QPalette>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/config/settings.h"
#include "core/config/strtable.h"
#include "core/data/dbnodesinfo.h"
#include "core/training/member.h"
#include "core/training/personvisit.h"
#include "core/training/qeltrprogram.h"
#include "core/training/trprogram.h"
#include "core/training/trprogramstorage.h"
#include "platform/bgrcolor.h"
#include "platform/designsize.h"
#include "platform/messagebox.h"
#include "ui/main/accessguard.h"
#include "ui/main/machpict_frm.h"
#include "ui/main/mdiactions.h"
#include "ui/main/window_helpers.h"
#include "ui/main/qeldbtree.h"
#include "ui/reports/modalrunner.h"
#include "ui/training/personvisit_frm.h"
#include "ui/training/trainingcardpage.h"
#include "ui/training/traininggrid.h"
#include "ui/training/trainingprogramheader.h"
#include "ui/training/trainingroads.h"
#include "ui/training/trprogramvalidationerror_frm.h"

namespace {

// The help contexts of the page control and of its pages.
constexpr int PageControlHelpContext = 412;
constexpr int TrainingPageHelpContext = 210;
constexpr int CardPageHelpContext = 220;

} // namespace

// The order matters: the controls come first, then the member, then the specification that refers
// to it, then the tabs made from its programs. The supervisor list needs the member's card, and
// BuildRoads comes last because it takes references to nearly everything before it.
TTrainingForm::TTrainingForm(QWidget* owner, const DBNodesInfo::PersonNodeInfo& node,
                             const QString& personText)
    : TBaseMDIForm(owner, TrainingFormActionMask), personText_(personText), personID_(node.PersonID),
      hasCard_(node.HasCard), hasTrPrograms_(node.HasTrPrograms) {
  setObjectName(QStringLiteral("TrainingForm"));
  // Until the rights are applied with the pages, nothing is held back.
  rights_.allowedActions = ~0;
  BuildWindow();

  member_ = std::make_unique<Member>(personID_, !hasCard_);
  specification_ = std::make_unique<TrSpecification>(*member_);

  // A tab bar makes its first tab current by itself and reports it. The flag keeps
  // TrainingProgramTabControlChange from running on a half-filled bar; currentProgram_ is set
  // directly once the tabs are complete.
  fillingTabs_ = true;
  while (TrainingProgramTabControl->count() > 0)
    TrainingProgramTabControl->removeTab(0);
  QelTrProgram* current = specification_->GetProgram(specification_->CurrentProgramName());
  int currentTab = -1;
  for (QelTrProgram* program = specification_->FirstProgram(); program != nullptr;
       program = specification_->NextProgram()) {
    QString caption;
    specification_->GetProgramCaption(program, caption);
    const int tab = TrainingProgramTabControl->addTab(caption);
    // The tab carries a bare pointer to its program and does not own it, so a tab must go when its
    // program does.
    TrainingProgramTabControl->setTabData(tab, QVariant::fromValue(static_cast<void*>(program)));
    if (program == current)
      currentTab = tab;
  }
  // When the specification's current program has no tab, the first one is chosen; without programs
  // the index stays -1.
  if (currentTab < 0 && TrainingProgramTabControl->count() > 0)
    currentTab = 0;
  TrainingProgramTabControl->setCurrentIndex(currentTab);
  currentProgram_ = TabProgram(currentTab);
  fillingTabs_ = false;
  TrainingProgramTabControl->setMinimumWidth(TrainingProgramTabControl->sizeHint().width());
  MainPageControl->setCurrentWidget(CurrentTrainingTabSheet);
  // The design's sizes are those of a small dialog font; larger fonts widen the window alike, and
  // the pages and the program tabs always get the room they ask for.
  // The sets grid may be wider than designed to show its headers whole; the window widens with it.
  const int setsGridWidening =
      SetsStringGrid->width() - (DesignWidth(191) + 2 * SetsStringGrid->frameWidth());
  // Only the surplus of the sets grid is added. At scale 1 with a frame of 1, a grid 211 pixels
  // wide exceeds its planned 193 by 18, so the window is planned 606 wide instead of 588.
  const QSize designed(DesignWidth(588) + setsGridWidening, DesignWidth(514));
  // Never smaller than what the scrolled content asks for. The size is kept because showEvent fits
  // the window to it again once its frame is known.
  openingClient_ = designed.expandedTo(static_cast<QScrollArea*>(widget())->widget()->sizeHint());
  resize(openingClient_);
  move(0, 0);

  // The last visit is loaded now but shown after this window is, since its place depends on this
  // window's width. If the setting is off, the card is not stored or loading fails, lastVisit_
  // stays empty and nothing opens.
  if (TrainingProgram_ShowLastVisit && member_->IsCardStored()) {
    auto visit = std::make_unique<PersonVisit>();
    visit->SetCard(member_->GetCard());
    if (visit->LoadLastVisit())
      lastVisit_ = std::move(visit);
  }
  LoadSupervisors();

  MachPictForm = new TMachPictForm(this);
  // Makes the picture form an ordinary child inside the grids' panel instead of a window of its
  // own.
  MachPictForm->setParent(TrProgramPanel, Qt::Widget);
  MachPictForm->hide();
  // The run's one dialog, so its Details state and height carry from one editor to the next.
  TrProgramValidationErrorForm = ::TrProgramValidationErrorForm ? ::TrProgramValidationErrorForm.data()
                                                                : new TTrProgramValidationErrorForm(this);
  BuildRoads();
}

// Scales a planned size with the window's font and rounds to the nearest pixel. An average
// character of 7 pixels gives 1.4, so 75 becomes 105 and 18 becomes 25; smaller fonts never shrink
// the plan, as the scale is held at 1 or more.
int TTrainingForm::DesignWidth(int pixels) const {
  // The design's font averages 5 pixels a character.
  const double scale = std::max(1.0, fontMetrics().averageCharWidth() / 5.0);
  return static_cast<int>(pixels * scale + 0.5);
}

// Hands the roads the objects they work on and the callbacks into this window. The member, the
// specification, the card page and the supervisor list must be ready by now, and since the
// callbacks capture this window, roads_ must not be used after it is gone.
void TTrainingForm::BuildRoads() {
  roads_ = std::make_unique<TrainingEditorRoads>(*member_, *specification_, *CardPage, *TrProgramInfoPanel,
                                                 *TrProgramValidationErrorForm);
  // Asked at the time of use, so the roads follow the tab that is selected then and not the one
  // selected when they were built.
  roads_->shownProgram = [this] { return currentProgram_; };
  roads_->supervisors = supervisors_;
  roads_->owner = this;
  roads_->applyExerciseOrder = [this](QelTrProgram&) { ApplyExerciseOrder(); };
  roads_->cardSaved = [this] { CardSaved(); };
  roads_->programSaved = [this](QelTrProgram&) { ProgramSaved(); };
  roads_->currentProgramChanged = [this] { PaintProgramTabs(); };
}

// The flag is set before the tree is updated, because SetTreeFlags copies it into the person's
// node.
void TTrainingForm::CardSaved() {
  hasCard_ = true;
  SetTreeFlags();
  MainPageControl->setTabText(MainPageControl->indexOf(CardTabSheet), CardPage->Caption());
}

// The child widgets are deleted by the base class after this class's members, such as the
// specification and the roads, are already gone. A late signal or event would then run a handler
// on dead members.
TTrainingForm::~TTrainingForm() {
  // The controls outlive this part of the window by a moment: nothing they report may reach it.
  for (QObject* control : std::initializer_list<QObject*>{
           ExercisesStringGrid, SetsStringGrid, TrainingProgramTabControl, MainPageControl, CardPage}) {
    // Also drops the lambdas connected with this window as their context.
    control->disconnect(this);
    control->removeEventFilter(this);
  }
  ExercisesStringGrid->viewport()->removeEventFilter(this);
  for (TrainingGrid* grid : {ExercisesStringGrid, SetsStringGrid}) {
    // These are plain function objects and not Qt connections, so disconnect does not reach them
    // and they are emptied one by one.
    grid->Selectable = nullptr;
    grid->EditCell = nullptr;
    grid->Refused = nullptr;
    grid->TabLeaves = nullptr;
  }
}

// Creates the controls and connects them; no member or program is loaded yet, so the handlers
// installed here must not run before the constructor has finished loading. The pages are added to
// the page control before its change signal is connected, so adding them triggers nothing.
void TTrainingForm::BuildWindow() {
  auto* body = new QWidget;
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(4, 4, 4, 4);
  MainPageControl = new QTabWidget(body);
  MainPageControl->setObjectName(QStringLiteral("MainPageControl"));
  // The help number is stored as a property on the page control and on each page; the page control
  // takes over the number of the page being shown when the page changes.
  MainPageControl->setProperty("helpContext", PageControlHelpContext);
  bodyLayout->addWidget(MainPageControl);

  CurrentTrainingTabSheet = new QWidget;
  CurrentTrainingTabSheet->setObjectName(QStringLiteral("CurrentTrainingTabSheet"));
  CurrentTrainingTabSheet->setProperty("helpContext", TrainingPageHelpContext);
  auto* pageLayout = new QHBoxLayout(CurrentTrainingTabSheet);
  pageLayout->setContentsMargins(2, 2, 0, 2);
  pageLayout->setSpacing(0);

  TrProgramSplitter = new QSplitter(Qt::Vertical, CurrentTrainingTabSheet);
  TrProgramSplitter->setObjectName(QStringLiteral("TrProgramSplitter"));
  TrProgramSplitter->setChildrenCollapsible(false);
  pageLayout->addWidget(TrProgramSplitter, 1);

  TrProgramPanel = new QWidget;
  TrProgramPanel->setObjectName(QStringLiteral("TrProgramPanel"));
  auto* gridsLayout = new QHBoxLayout(TrProgramPanel);
  gridsLayout->setContentsMargins(0, 0, 0, 0);
  auto* exercisesBox = new QGroupBox(QStringLiteral("Exercises"), TrProgramPanel);
  auto* exercisesLayout = new QVBoxLayout(exercisesBox);
  exercisesLayout->setContentsMargins(2, 2, 2, 2);
  ExercisesStringGrid = new TrainingGrid(exercisesBox);
  ExercisesStringGrid->setObjectName(QStringLiteral("ExercisesStringGrid"));
  ExercisesStringGrid->setAccessibleName(QStringLiteral("Exercises"));
  ExercisesStringGrid->setColumnCount(4);
  for (const auto& [column, width] : {std::pair{0, 18}, {1, 140}, {2, 75}, {3, 83}})
    ExercisesStringGrid->setColumnWidth(column, DesignWidth(width));
  // Room for the bold mark of the current row.
  QFont bold = ExercisesStringGrid->font();
  bold.setBold(true);
  // The mark is measured in bold with 10 pixels to spare, as the planned 18 may be too narrow for
  // it in a larger font.
  ExercisesStringGrid->setColumnWidth(
      0, std::max(DesignWidth(18), QFontMetrics(bold).horizontalAdvance(QStringLiteral(">>")) + 10));
  ExercisesStringGrid->setMinimumWidth(DesignWidth(120));
  exercisesLayout->addWidget(ExercisesStringGrid);
  // The exercises take the extra width, because the sets box is added with no stretch.
  gridsLayout->addWidget(exercisesBox, 1);

  auto* setsBox = new QGroupBox(QStringLiteral("Corresponding Sets"), TrProgramPanel);
  auto* setsLayout = new QVBoxLayout(setsBox);
  setsLayout->setContentsMargins(2, 2, 2, 2);
  SetsStringGrid = new TrainingGrid(setsBox);
  SetsStringGrid->setObjectName(QStringLiteral("SetsStringGrid"));
  SetsStringGrid->setAccessibleName(QStringLiteral("Corresponding Sets"));
  MeasureSetColumns();
  SetsStringGrid->setMinimumHeight(DesignWidth(274));
  // The sets grid has no scroll bars, so it must be large enough to show its cells; its minimum
  // height and the widening of the window serve that.
  SetsStringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  SetsStringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setsLayout->addWidget(SetsStringGrid);
  gridsLayout->addWidget(setsBox, 0);
  TrProgramSplitter->addWidget(TrProgramPanel);

  TrProgramInfoPanel = new TrainingProgramHeader;
  TrProgramSplitter->addWidget(TrProgramInfoPanel);
  // Extra height goes to the grids and not to the program's information below them.
  TrProgramSplitter->setStretchFactor(0, 1);

  TrainingProgramTabControl = new QTabBar(CurrentTrainingTabSheet);
  TrainingProgramTabControl->setObjectName(QStringLiteral("TrainingProgramTabControl"));
  TrainingProgramTabControl->setAccessibleName(QStringLiteral("Training Programs"));
  TrainingProgramTabControl->setShape(QTabBar::RoundedEast);
  TrainingProgramTabControl->setExpanding(false);
  TrainingProgramTabControl->setDrawBase(false);
  TrainingProgramTabControl->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  pageLayout->addWidget(TrainingProgramTabControl, 0, Qt::AlignTop);

  CardTabSheet = new QWidget;
  CardTabSheet->setObjectName(QStringLiteral("CardTabSheet"));
  CardTabSheet->setProperty("helpContext", CardPageHelpContext);
  auto* cardLayout = new QVBoxLayout(CardTabSheet);
  cardLayout->setContentsMargins(0, 0, 0, 0);
  CardPage = new TrainingCardPage(CardTabSheet);
  cardLayout->addWidget(CardPage);
  // FillCardPage reports a new caption while it runs, and the tab takes it over at once.
  connect(CardPage, &TrainingCardPage::CaptionChanged, this, [this](const QString& caption) {
    MainPageControl->setTabText(MainPageControl->indexOf(CardTabSheet), caption);
  });

  MainPageControl->addTab(CurrentTrainingTabSheet, LoadStr(10057));
  MainPageControl->addTab(CardTabSheet, LoadStr(10055));
  // On a screen too small for its pages the editor scrolls them rather than pushing the main
  // window off the screen.
  SetScrolledContent(*this, body);

  // The menus.
  ExercisesPopupMenu = new QMenu(this);
  ExercisesPopupMenu->setObjectName(QStringLiteral("ExercisesPopupMenu"));
  DeleteExerciseItem = ExercisesPopupMenu->addAction(QStringLiteral("&Delete Exercise"));
  DeleteExerciseItem->setObjectName(QStringLiteral("DeleteExerciseItem"));
  connect(DeleteExerciseItem, &QAction::triggered, this, [this] { DeleteExercise(); });
  InsertExerciseItem = ExercisesPopupMenu->addMenu(QStringLiteral("Insert Exercise"));
  InsertExerciseItem->setObjectName(QStringLiteral("InsertExerciseItem"));
  // The first item stays the menu's own; it serves the first inactive exercise.
  QAction* first = InsertExerciseItem->addAction(QString());
  // The exercise number is read from the action when it is clicked, so the menu can be refilled
  // without connecting this item again.
  connect(first, &QAction::triggered, this,
          [this, first] { InsertExercise(ExercisesStringGrid->currentRow(), first->data().toInt()); });
  ExercisesPopupMenu->addSeparator();
  // The same program items are built into two menus under the same names. The three items this
  // window switches are looked up here and renamed with _1, so that their names differ from those
  // in the second menu; a change of state has to be made on both copies.
  BuildProgramMenu(ExercisesPopupMenu);
  DeleteTrProgram_Item_1 = ExercisesPopupMenu->findChild<QAction*>(QStringLiteral("DeleteTrProgram_Item"));
  DeleteTrProgram_Item_1->setObjectName(QStringLiteral("DeleteTrProgram_Item_1"));
  PasteTrainingProgram_Item_1 =
      ExercisesPopupMenu->findChild<QAction*>(QStringLiteral("PasteTrainingProgram_Item"));
  PasteTrainingProgram_Item_1->setObjectName(QStringLiteral("PasteTrainingProgram_Item_1"));
  ShowAdditionalInfo_Item_1 =
      ExercisesPopupMenu->findChild<QAction*>(QStringLiteral("ShowAdditionalInfo_Item"));
  ShowAdditionalInfo_Item_1->setObjectName(QStringLiteral("ShowAdditionalInfo_Item_1"));

  TrProgramPopupMenu = new QMenu(this);
  TrProgramPopupMenu->setObjectName(QStringLiteral("TrProgramPopupMenu"));
  BuildProgramMenu(TrProgramPopupMenu);
  DeleteTrProgram_Item = TrProgramPopupMenu->findChild<QAction*>(QStringLiteral("DeleteTrProgram_Item"));
  PasteTrainingProgram_Item =
      TrProgramPopupMenu->findChild<QAction*>(QStringLiteral("PasteTrainingProgram_Item"));
  ShowAdditionalInfo_Item =
      TrProgramPopupMenu->findChild<QAction*>(QStringLiteral("ShowAdditionalInfo_Item"));
  for (QWidget* widget :
       std::initializer_list<QWidget*>{TrainingProgramTabControl, TrProgramPanel, TrProgramInfoPanel}) {
    // The program menu opens from the tab bar, the grids' panel and the information panel. The
    // position comes in the widget's own coordinates and is turned into a screen position first.
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(widget, &QWidget::customContextMenuRequested, this,
            [this, widget](const QPoint& pos) { PopupProgramMenu(widget->mapToGlobal(pos)); });
  }

  // The grids.
  ExercisesStringGrid->setHorizontalHeaderLabels(
      {QString(QChar(0x2022)), LoadStr(10049), LoadStr(10050), LoadStr(10051) + QStringLiteral(" [sec]")});
  // The columns show their captions whole, bold too (the current column's caption is), and the grid
  // shows its columns whole: the window widens with it.
  const std::vector<int> exerciseColumns = platform::fitSections(
      *ExercisesStringGrid->horizontalHeader(),
      {ExercisesStringGrid->columnWidth(0), DesignWidth(140), DesignWidth(75), DesignWidth(83)});
  platform::fitMinimumWidthToColumns(*ExercisesStringGrid, exerciseColumns);
  // The mark and the name cannot be selected. The number of sets can on any row with an exercise,
  // while the last column needs an exercise of kind Q.
  ExercisesStringGrid->Selectable = [this](int row, int column) {
    if (column < 2)
      return false;
    Training_Exercise* exercise = RowExercise(row);
    return exercise != nullptr && (column == 2 || exercise->Kind() == QStringLiteral("Q"));
  };
  ExercisesStringGrid->EditCell = [this](int row, int column, const QString& text) {
    return EditExerciseCell(row, column, text);
  };
  ExercisesStringGrid->TabLeaves = [this](int, int column) {
    // Tab in the rest time of an exercise with sets goes on to its first set.
    if (column != 3 || currentExercise_ == nullptr || currentExercise_->numberOfSets < 1)
      return false;
    // Queued, so that the focus moves after the grid is done with the Tab key itself. Cell (0, 1)
    // is the first one that can be selected, because column 0 of the sets grid refuses selection.
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (SetsStringGrid->rowCount() > 0 && SetsStringGrid->columnCount() > 1)
            SetsStringGrid->setCurrentCell(0, 1);
          SetsStringGrid->setFocus(Qt::TabFocusReason);
        },
        Qt::QueuedConnection);
    return true;
  };
  SetsStringGrid->Selectable = [](int, int column) { return column >= 1; };
  SetsStringGrid->EditCell = [this](int row, int column, const QString& text) {
    return EditSetCell(row, column, text);
  };
  for (TrainingGrid* grid : {ExercisesStringGrid, SetsStringGrid}) {
    // The selected cell is light blue with black text.
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Highlight, platform::fromBgr(16030876));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    grid->setPalette(palette);
    grid->Refused = [this](const QString& message) { ShowRefusal(message); };
    connect(grid, &TrainingGrid::cellTextEdited, this, [this] { CellTextEdited(); });
    grid->installEventFilter(this);
  }
  // Accepting the number of sets refills the sets grid even when the number is unchanged. An
  // accepted change in any column is reported as an edit as well.
  connect(ExercisesStringGrid, &TrainingGrid::cellAccepted, this, [this](int, int column, bool changed) {
    if (changed)
      CellTextEdited();
    if (column == 2)
      FillSetsGrid();
  });
  connect(SetsStringGrid, &TrainingGrid::cellAccepted, this, [this](int, int, bool changed) {
    if (changed)
      CellTextEdited();
  });
  connect(ExercisesStringGrid, &QTableWidget::currentCellChanged, this,
          [this](int row, int, int previousRow, int) {
            // The row number alone is not enough: after a refill or a deletion the same row can
            // hold another exercise, so the exercise itself is compared too.
            if (row != previousRow || currentExercise_ != RowExercise(row))
              SelectExerciseRow(row);
            MarkRowCurrent();
          });
  // Mouse events of a table go to its viewport, so the viewport needs the filter besides the grid,
  // and tracking lets moves arrive without a pressed button.
  ExercisesStringGrid->viewport()->installEventFilter(this);
  ExercisesStringGrid->viewport()->setMouseTracking(true);
  // Keeps a right click on the exercises from being passed up to the panel, which would open the
  // program menu; it arrives at the grid as an ordinary mouse press instead.
  ExercisesStringGrid->setContextMenuPolicy(Qt::PreventContextMenu);

  // Changes made while the tabs are being filled are ignored, as the code that fills them sets the
  // current program itself.
  connect(TrainingProgramTabControl, &QTabBar::currentChanged, this, [this] {
    if (!fillingTabs_)
      TrainingProgramTabControlChange();
  });
  connect(MainPageControl, &QTabWidget::currentChanged, this, [this] {
    if (QWidget* page = MainPageControl->currentWidget())
      MainPageControl->setProperty("helpContext", page->property("helpContext"));
    // The commands on programs are on only while the training page is in front.
    SwitchProgramActions(MainPageControl->currentWidget() == CurrentTrainingTabSheet);
  });
}

// Adds the program items to the given menu. The actions belong to that menu, which is why
// BuildWindow can find its own copy by name in each of the two menus.
QMenu* TTrainingForm::BuildProgramMenu(QMenu* menu) {
  auto add = [&](const char* name, const QString& text, auto handler) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  add("AddNewTrProgram_Item", QStringLiteral("Add &New Training Program"), [this] { AddNewTrProgram(); });
  add("DeleteTrProgram_Item", QStringLiteral("De&lete Training Program"), [this] { DeleteTrProgram(); });
  add("RenameTrProgram_Item", QStringLiteral("&Rename Training Program"), [this] { RenameTrProgram(); });
  // Saving from the menu takes the same way as the main window's command and so passes the same
  // check of rights.
  add("SaveTrProgram_Item", QStringLiteral("&Save Training Program"),
      [this] { ExecuteMDIAction(MDISaveTrProgram); });
  menu->addSeparator();
  add("CopyTrainingProgram_Item", QStringLiteral("Copy Training Program"), [this] { CopyTrProgram(); });
  add("PasteTrainingProgram_Item", QStringLiteral("Paste Training Program"), [this] { PasteTrProgram(); });
  menu->addSeparator();
  QAction* info = add("ShowAdditionalInfo_Item", QStringLiteral("Show Additional Info"),
                      [this](bool checked) { ShowAdditionalInfo(checked); });
  info->setCheckable(true);
  // Setting the tick from code does not raise triggered, so ShowAdditionalInfo is not run here.
  info->setChecked(true);
  return menu;
}

// An administrator gets the full list, and so does anyone when the card already has a supervisor,
// because the card page can select that person only if the list contains them. On a card without
// one, a supervisor gets just themselves; other users, or nobody logged in, get an empty list.
void TTrainingForm::LoadSupervisors() {
  supervisors_.clear();
  User logged;
  const bool loggedIn = UsersManager::Instance().GetLoggedUser(logged);
  const AccessLevel level = loggedIn ? logged.AccessLevel : AccessLevel::Client;
  if (level == AccessLevel::Administrator || !member_->GetCard().Supervisor.ID.isEmpty()) {
    UsersManager::Instance().GetSupervisors(supervisors_);
  } else if (level == AccessLevel::Supervisor) {
    supervisors_.push_back(logged);
  }
}

void TTrainingForm::showEvent(QShowEvent* event) {
  TBaseMDIForm::showEvent(event);
  // A window can be shown many times, but filling the pages, fitting the size and opening the last
  // visit belong to the first time.
  if (shown_)
    return;
  shown_ = true;
  RefreshPages();
  // With its frame on, the window is as large as its grids and pages need, as far as its area has room.
  FitMDIChild(*this, openingClient_);
  OpenLastVisit();
}

// Places the visit one pixel to the right of this window, so a width of 600 puts it at 601.
// Ownership of the visit moves to its form, which leaves lastVisit_ empty and makes a second call
// do nothing.
void TTrainingForm::OpenLastVisit() {
  if (!lastVisit_)
    return;
  QMdiArea* area = mdiArea();
  auto* visitForm = new TPersonVisitForm(area, std::move(lastVisit_), width() + 1, 0, false);
  if (area != nullptr) {
    area->addSubWindow(visitForm);
    visitForm->move(width() + 1, 0);
  }
  visitForm->show();
}

// The title is written anew before ApplyUserRights, which may append a suffix to it; in that order
// repeated refreshes do not pile up suffixes. The switching of actions comes last because it
// depends on the rights and on view mode.
void TTrainingForm::RefreshPages() {
  FillPersonInfo();
  CardPage->FillCardPage(*member_, supervisors_, hasCard_);
  MainPageControl->setTabText(MainPageControl->indexOf(CardTabSheet), CardPage->Caption());
  FillProgramPage();
  ApplyUserRights();
  // The training page is the one shown first.
  SwitchProgramActions(MainPageControl->currentWidget() == CurrentTrainingTabSheet);
}

void TTrainingForm::FillPersonInfo() { setWindowTitle(LoadStr(10048) + personText_); }

// Works out what the logged-in user may do with this card. The level stays empty when nobody is
// logged in. Without view mode only the card page is adjusted; with it, editing, context menus and
// the actions not allowed are turned off as well.
void TTrainingForm::ApplyUserRights() {
  viewMode_ = false;
  User logged;
  std::optional<AccessLevel> level;
  if (UsersManager::Instance().GetLoggedUser(logged) && UsersManager::Instance().IsLoggedIn())
    level = logged.AccessLevel;
  // Remembered so that later checks judge the user against the supervisor the card had at this
  // point, and not against a choice made on the page since.
  openedSupervisorID_ = member_->GetCard().Supervisor.ID;
  const CardSupervisor card = CardSupervisorOf(hasCard_, openedSupervisorID_, logged.ID);
  rights_ = TrainingEditorRightsFor(level, card);
  CardPage->SetCardPageEnabled(rights_.cardPageEnabled);
  CardPage->SetSupervisorEditable(rights_.supervisorComboEnabled);
  if (!rights_.viewMode)
    return;
  setWindowTitle(windowTitle() + rights_.CaptionSuffix());
  TrProgramInfoPanel->setEnabled(false);
  // Actions outside the allowed set are turned off here once, and SwitchProgramActions leaves the
  // editing ones alone in view mode.
  for (int bit : AllMDIActionBits()) {
    if (!(rights_.allowedActions & bit))
      SetActionEnabled(bit, false);
  }
  for (QWidget* widget :
       std::initializer_list<QWidget*>{TrainingProgramTabControl, TrProgramPanel, TrProgramInfoPanel})
    widget->setContextMenuPolicy(Qt::PreventContextMenu);
  // With no edit triggers the cells can still be looked at and selected, but no editor opens in
  // them.
  ExercisesStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SetsStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  viewMode_ = true;
}

// Asking for an action to be on works only if the rights allow it; asking for it to be off always
// does.
void TTrainingForm::SwitchAction(int bit, bool on) {
  SetActionEnabled(bit, on && (rights_.allowedActions & bit));
}

// Called when the page in front changes and after a refresh. Deleting needs at least two programs,
// so the last one stays, and that state is given to the items in both menus.
void TTrainingForm::SwitchProgramActions(bool on) {
  if (!viewMode_) {
    SwitchAction(MDIAddTrProgram, on);
    const bool several = specification_->GetProgramCount() > 1;
    SwitchAction(MDIDeleteTrProgram, on && several);
    DeleteTrProgram_Item->setEnabled(several);
    DeleteTrProgram_Item_1->setEnabled(several);
    SwitchAction(MDIRenameTrProgram, on);
    SwitchAction(MDISaveTrProgram, on);
  }
  if (on) {
    // Handled apart from view mode, because copying a program remains possible there while pasting
    // does not.
    SwitchClipboardActions();
  } else {
    SwitchAction(MDICopyTrProgram, false);
    SwitchAction(MDIPasteTrProgram, false);
  }
}

void TTrainingForm::SwitchClipboardActions() {
  SwitchAction(MDICopyTrProgram, true);
  // Pasting makes sense only when something has been copied. The main window's action is limited
  // by the rights, whereas the two menu items are limited by view mode directly.
  const bool filled = !TrProgramStorage::Instance().IsEmpty();
  SwitchAction(MDIPasteTrProgram, filled);
  PasteTrainingProgram_Item->setEnabled(filled && !viewMode_);
  PasteTrainingProgram_Item_1->setEnabled(filled && !viewMode_);
}

// Works out the rights again for whoever is logged in now, as the user can change while the editor
// is open. It stores nothing and changes no control.
TrainingEditorRights TTrainingForm::RightsNow() const {
  User logged;
  std::optional<AccessLevel> level;
  if (UsersManager::Instance().GetLoggedUser(logged) && UsersManager::Instance().IsLoggedIn())
    level = logged.AccessLevel;
  return TrainingEditorRightsFor(level, CardSupervisorOf(hasCard_, openedSupervisorID_, logged.ID));
}

// Rights can narrow but not widen: an editor opened in view mode stays so for a later
// administrator, and one opened for editing is held to the present user's rights.
bool TTrainingForm::ViewModeNow() const { return viewMode_ || RightsNow().viewMode; }

// Handles the commands of the main window. The present rights are checked first: in view mode
// printing, preview, export and copying still go through, a card write needs its own right, and
// everything else ends before the switch.
void TTrainingForm::ExecuteMDIAction(int bit) {
  const TrainingEditorRights now = RightsNow();
  const bool viewMode = viewMode_ || now.viewMode;
  // A card write from view mode writes what is stored; only a supervisor may start it.
  const bool outputOnly = bit == MDIPrint || bit == MDIPrintPreview || bit == MDIExport ||
                          bit == MDICopyTrProgram ||
                          (bit == MDIWriteToCard && (now.allowedActions & MDIWriteToCard) != 0);
  if (viewMode && !outputOnly) {
    // An editor opened in view mode has these actions off; only a change of user since it
    // opened can reach here, and that is said.
    if (!viewMode_)
      ShowWriteRefused();
    return;
  }
  switch (bit) {
  case MDIPrint:
  case MDIExport:
  case MDIWriteToCard:
  case MDISaveToDB:
  case MDIPrintPreview:
  case MDISaveTrProgram:
    // In view mode the road saves nothing: print, preview and export take what is shown.
    RunTrainingRoad(bit, *roads_, viewMode);
    break;
  case MDIDelete:
    if (!viewMode_)
      DeleteExercise();
    break;
  case MDIAddTrProgram:
    if (!viewMode_)
      AddNewTrProgram();
    break;
  case MDIDeleteTrProgram:
    if (!viewMode_)
      DeleteTrProgram();
    break;
  case MDIRenameTrProgram:
    if (!viewMode_)
      RenameTrProgram();
    break;
  case MDIInsertExerciseMenu:
    if (!viewMode_)
      FillInsertExerciseMenu();
    break;
  case MDICopyTrProgram:
    CopyTrProgram();
    break;
  case MDIPasteTrProgram:
    if (!viewMode_)
      PasteTrProgram();
    break;
  default:
    break;
  }
}

// Asks before closing when some program in the tabs is not in the stored state. Any answer but Yes
// keeps the window open, and the event is ignored before the picture is hidden or the base class
// is told.
void TTrainingForm::closeEvent(QCloseEvent* event) {
  int unsaved = 0;
  for (int tab = 0; tab < TrainingProgramTabControl->count(); ++tab) {
    if (QelTrProgram* program = TabProgram(tab); program != nullptr && program->State() != ProgramStored)
      ++unsaved;
  }
  if (unsaved > 0) {
    const platform::MsgButton answer =
        platform::messageBoxes().show({windowTitle(), LoadStr(10191), platform::MsgIcon::Question,
                                       platform::MbYes | platform::MbNo, platform::MbYes});
    if (answer != platform::MbYes) {
      event->ignore();
      return;
    }
  }
  MachPictForm->hide();
  TBaseMDIForm::closeEvent(event);
}

// Makes the tree follow the editor in front. The tree may not exist or may not show this person,
// and a node that is already current is not set again.
void TTrainingForm::Activated() {
  if (g_DBTreeView == nullptr)
    return;
  QTreeWidgetItem* node = g_DBTreeView->FindPersonItem(personID_);
  if (node != nullptr && g_DBTreeView->currentItem() != node)
    g_DBTreeView->setCurrentItem(node);
}

// Writes both flags at once from this window's fields, so the fields must be up to date before the
// call. Without a tree or a node for the person there is nothing to update.
void TTrainingForm::SetTreeFlags() {
  if (g_DBTreeView == nullptr)
    return;
  if (DBNodesInfo::PersonNodeInfo* node = g_DBTreeView->FindPersonNode(personID_)) {
    node->HasCard = hasCard_;
    node->HasTrPrograms = hasTrPrograms_;
  }
}

void TTrainingForm::ShowRefusal(const QString& message) { platform::ShowInformation(message); }

bool TTrainingForm::ValidateProgram() { return roads_->ValidateProgram(); }

// In view mode this answers false without asking the user anything or reaching the roads.
bool TTrainingForm::SaveProgram(bool ask) { return !viewMode_ && roads_->SaveProgram(ask); }

// The first saved program changes what the tree knows about the person; later ones just refresh
// the program's tab.
void TTrainingForm::ProgramSaved() {
  if (!hasTrPrograms_) {
    hasTrPrograms_ = true;
    // The node must have its new flag before it is selected again, since whoever listens to the
    // selection reads the node.
    SetTreeFlags();
    if (g_DBTreeView != nullptr) {
      // The tree reports the person anew, now with programs.
      QTreeWidgetItem* node = g_DBTreeView->FindPersonItem(personID_);
      if (node != nullptr && g_DBTreeView->currentItem() == node) {
        // Setting the item that is already current would report nothing, so the selection is
        // emptied and set again. This is done only when the person is selected, so another
        // person's selection is not taken away.
        g_DBTreeView->setCurrentItem(nullptr);
        g_DBTreeView->setCurrentItem(node);
      }
    }
    MainPageControl->setTabText(MainPageControl->indexOf(CurrentTrainingTabSheet), LoadStr(10057));
  }
  RefreshProgramTab();
}
