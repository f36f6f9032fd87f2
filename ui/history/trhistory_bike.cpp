// The history's bike pages: the bike visits, their exercises and each exercise's chart.
#include "ui/history/trhistory_frm.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include "ui/history/trhistory_pagekit.h"

using namespace trhistory;

// Connects the page's three levels: a visit chosen on the left fills the exercises on the right,
// and a chosen exercise fills the chart and the sets below. The lists start empty; FillMonarkTab
// supplies the visits.
QWidget* TTrainingHistoryForm::buildMonarkTab() {
  auto* page = new QWidget;
  auto* layout = new QGridLayout(page);
  auto* visitsLabel = new QLabel(QStringLiteral("Visits with Monark Exercises"));
  MonarkVisitsListView = new QListWidget;
  MonarkVisitsListView->setObjectName(QStringLiteral("MonarkVisitsListView"));
  visitsLabel->setBuddy(MonarkVisitsListView);
  auto* exercisesLabel = new QLabel(QStringLiteral("Exercises"));
  MonarkExercisesListView = listView(
      QStringLiteral("MonarkExercisesListView"),
      {QStringLiteral("Exercise Name"), QStringLiteral("Number of Sets"), QStringLiteral("Performed Sets")},
      {140, 87, 87});
  exercisesLabel->setBuddy(MonarkExercisesListView);
  // The lambda looks at monarkChart_ when it is called, so it yields null until an exercise has
  // been selected and the latest chart from then on.
  QWidget* monarkChart =
      chartSlot(MonarkPage, &MonarkExerciseChart, QStringLiteral("MonarkExerciseChart"),
                QStringLiteral("Bike exercise"), [this] { return monarkChart_ ? &*monarkChart_ : nullptr; });
  MonarkSetsListView =
      listView(QStringLiteral("MonarkSetsListView"),
               {QStringLiteral("No"), QStringLiteral("Res. Set [watt]"), QStringLiteral("Res. Perf. [watt]"),
                QStringLiteral("RPM"), QStringLiteral("Time [sec]"), QStringLiteral("Target HR [bpm]"),
                QStringLiteral("Avr/Max HR [bpm]")},
               {25, 85, 92, 35, 63, 90, 100});
  MonarkSetsListView->setAccessibleName(QStringLiteral("Sets"));
  layout->addWidget(visitsLabel, 0, 0);
  layout->addWidget(exercisesLabel, 0, 1);
  layout->addWidget(MonarkVisitsListView, 1, 0);
  layout->addWidget(MonarkExercisesListView, 1, 1);
  layout->addWidget(monarkChart, 2, 0, 1, 2);
  layout->addWidget(MonarkSetsListView, 3, 0, 1, 2);
  layout->setRowStretch(2, 3);
  layout->setRowStretch(3, 2);
  layout->setColumnStretch(1, 1);
  // filling_ is raised while code changes a list, so that clearing or adding items does not run
  // the selection handlers on a half-filled list.
  connect(MonarkVisitsListView, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_)
      MonarkVisitsListViewSelectItem();
  });
  connect(MonarkExercisesListView, &QTreeWidget::currentItemChanged, this, [this] {
    if (!filling_)
      MonarkExercisesListViewSelectItem();
  });
  return page;
}

// Reloads the page from history_ and selects the first visit, from which the exercises and sets
// follow. The page counts as up to date even when there is nothing to show, in which case its tab
// is hidden and the lists are left alone.
void TTrainingHistoryForm::FillMonarkTab() {
  ensureBuilt(MonarkPage);
  stalePages_[MonarkPage] = false;
  if (history_->MonarkExercises.empty()) {
    setTabShown(MainPageControl, MonarkTabSheet, false);
    return;
  }
  setTabShown(MainPageControl, MonarkTabSheet, true);
  filling_ = true;
  MonarkVisitsListView->clear();
  for (const auto& [visitID, bikes] : history_->MonarkExercises) {
    auto* item =
        new QListWidgetItem(HistoryImage(1), QStringLiteral("Id = %1").arg(visitID), MonarkVisitsListView);
    // The visit ID travels with the item; the handlers look exercises up by it and not by the row
    // or the text.
    item->setData(VisitIDRole, visitID);
  }
  filling_ = false;
  MonarkVisitsListView->setCurrentRow(0);
  // Called directly as well, because setCurrentRow signals only a change of row. If the signal has
  // already run the handler, this second run just clears and refills the same lists.
  MonarkVisitsListViewSelectItem();
}

// Fills the exercises of the current visit and moves on to the first of them. With no current
// visit, or one that has no entry in the map, the exercise list stays empty.
void TTrainingHistoryForm::MonarkVisitsListViewSelectItem() {
  ensureBuilt(MonarkPage);
  QListWidgetItem* item = MonarkVisitsListView->currentItem();
  filling_ = true;
  MonarkExercisesListView->clear();
  filling_ = false;
  if (!item)
    return;
  const auto bikes = history_->MonarkExercises.find(item->data(VisitIDRole).toInt());
  if (bikes == history_->MonarkExercises.end())
    return;
  filling_ = true;
  int index = 0;
  for (const Monark_History_Exercise& bike : bikes->second) {
    auto* row = new QTreeWidgetItem(
        MonarkExercisesListView,
        {bike.ExerciseName, QString::number(bike.NOfSets),
         bike.NOfPerformedSets == 0 ? QStringLiteral("-") : QString::number(bike.NOfPerformedSets)});
    // In this list VisitIDRole holds the exercise's position within the visit, not a visit ID: the
    // third exercise carries 2. MonarkExercisesListViewSelectItem uses it as the index into the
    // same vector.
    row->setData(0, VisitIDRole, index++);
  }
  filling_ = false;
  MonarkExercisesListView->setCurrentItem(MonarkExercisesListView->topLevelItem(0));
  MonarkExercisesListViewSelectItem();
}

// Needs both a current visit and a current exercise; the sets are cleared first, so an early
// return leaves that list empty.
void TTrainingHistoryForm::MonarkExercisesListViewSelectItem() {
  ensureBuilt(MonarkPage);
  MonarkSetsListView->clear();
  QListWidgetItem* visit = MonarkVisitsListView->currentItem();
  QTreeWidgetItem* exercise = MonarkExercisesListView->currentItem();
  if (!visit || !exercise)
    return;
  const auto bikes = history_->MonarkExercises.find(visit->data(VisitIDRole).toInt());
  const int index = exercise->data(0, VisitIDRole).toInt();
  // The stored position is checked against the visit's vector before it is used as an index; with
  // 3 exercises only 0 to 2 pass.
  if (bikes == history_->MonarkExercises.end() || index < 0 ||
      index >= static_cast<int>(bikes->second.size()))
    return;
  const MonarkExerciseData data = BuildMonarkExercise(bikes->second[index]);
  for (const MonarkSetRow& row : data.Rows)
    new QTreeWidgetItem(MonarkSetsListView, {row.No, row.ResistanceSet, row.ResistancePerformed, row.RPM,
                                             row.Time, row.TargetHR, row.AverageMaxHR});
  // Kept in the member because data ends with this call, while the chart slot's lambda hands out a
  // pointer to the model later.
  monarkChart_ = data.Chart;
  showModel(MonarkExerciseChart, *monarkChart_);
}
