// The history's Progress page: one exercise's sets over a span of visits.
#include "ui/history/trhistory_frm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <utility>

#include "ui/history/trhistory_pagekit.h"

using namespace trhistory;

namespace {

// Appends the visits' entries (text, visit ID as item data) to the box in one insertion: a long
// history's list would otherwise be announced to the box row by row.
void addVisitEntries(QComboBox* combo, const QList<std::pair<QString, int>>& entries) {
  // A combo box's default model is a QStandardItemModel, which takes ready-made items in bulk; a
  // box with another kind of model gets its entries one by one through addItem.
  auto* model = qobject_cast<QStandardItemModel*>(combo->model());
  if (!model) {
    for (const auto& [text, visitID] : entries)
      combo->addItem(text, visitID);
    return;
  }
  QList<QStandardItem*> items;
  items.reserve(entries.size());
  for (const auto& [text, visitID] : entries) {
    auto* item = new QStandardItem(text);
    // addItem keeps its data under Qt::UserRole as well, so currentData and findData find the
    // visit ID whichever path filled the box.
    item->setData(visitID, Qt::UserRole);
    items.append(item);
  }
  model->invisibleRootItem()->appendRows(items);
}

} // namespace

QWidget* TTrainingHistoryForm::buildProgressTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  auto* exercise = new QGridLayout;
  PR_ExercisesComboBox =
      labelledCombo(exercise, 0, QStringLiteral("Exercise:"), QStringLiteral("PR_ExercisesComboBox"));
  top->addLayout(exercise);
  auto* visits = new QGroupBox(QStringLiteral(" Visits  "));
  auto* visitGrid = new QGridLayout(visits);
  PR_VisitFromComboBox =
      labelledCombo(visitGrid, 0, QStringLiteral("From:"), QStringLiteral("PR_VisitFromComboBox"));
  PR_VisitToComboBox =
      labelledCombo(visitGrid, 1, QStringLiteral("To:"), QStringLiteral("PR_VisitToComboBox"));
  top->addWidget(visits);
  top->addStretch(1);
  layout->addLayout(top);
  // The lambda returns the address of a member of progress_, which stays the same when
  // FillProgressReport assigns a new report, so it leads to the latest chart model whenever it is
  // called.
  layout->addWidget(chartSlot(ProgressPage, &PRMax_Chart, QStringLiteral("PRMax_Chart"),
                              QStringLiteral("Progress Report Graph (max values)"),
                              [this] { return &progress_.MaxChart; }),
                    1);
  layout->addWidget(chartSlot(ProgressPage, &PRWI_Chart, QStringLiteral("PRWI_Chart"),
                              QStringLiteral("Progress Report Graph (Work indicator)"),
                              [this] { return &progress_.WorkChart; }),
                    1);
  // Refilling the boxes changes their current index too; filling_ keeps those changes from
  // starting FillProgressReport again while it is still at work.
  for (QComboBox* combo : {PR_ExercisesComboBox, PR_VisitFromComboBox, PR_VisitToComboBox})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_)
        FillProgressReport();
    });
  return page;
}

// Keeps the chosen span of visits across refills of the same exercise, then rebuilds both boxes
// and both charts from it. The page must be built first, since the boxes are used without a null
// check; with no performed exercises the tab is hidden and the boxes and charts stay as they were.
void TTrainingHistoryForm::FillProgressReport() {
  ensureBuilt(ProgressPage);
  stalePages_[ProgressPage] = false;
  if (history_->PerformedExercises.empty()) {
    setTabShown(QelPageControl, ProgressReportTabSheet, false);
    return;
  }
  setTabShown(QelPageControl, ProgressReportTabSheet, true);
  fillPerformedNames();
  const QString name = PR_ExercisesComboBox->currentText();
  filling_ = true;
  // Another exercise has other visits: clearing From makes the test for a chosen span fail below,
  // so the full span is used.
  if (name != lastProgressExercise_) {
    PR_VisitFromComboBox->setCurrentIndex(-1);
    lastProgressExercise_ = name;
  }
  const std::map<int, PR_Values> values = ProgressValues(*history_, name);
  // The map is ordered by visit ID, so its ends are the lowest and highest IDs: visits 3, 7 and 12
  // give the span 3 to 12. If the user then picks 7 in From, From still offers 3, 7 and 12, but To
  // offers only 7 and 12.
  int from = values.empty() ? 0 : values.begin()->first;
  int to = values.empty() ? 0 : values.rbegin()->first;
  if (PR_VisitFromComboBox->currentIndex() >= 0 && PR_VisitToComboBox->currentIndex() >= 0) {
    // The choices must be read before the boxes are cleared, which discards their item data.
    from = PR_VisitFromComboBox->currentData().toInt();
    to = PR_VisitToComboBox->currentData().toInt();
  }
  // From never offers a visit after To, nor To one before From.
  PR_VisitFromComboBox->clear();
  PR_VisitToComboBox->clear();
  QList<std::pair<QString, int>> fromEntries, toEntries;
  for (const auto& [visitID, value] : values) {
    // The tree has made every visit's entry: no search through the history for each one.
    const auto made = visitTexts_.find(visitID);
    const VisitData* visit = made != visitTexts_.end() ? nullptr : FindVisit(*history_, visitID);
    const QString text = made != visitTexts_.end() ? made->second
                         : visit                   ? visitText(*visit)
                                                   : QStringLiteral("Id %1").arg(visitID);
    if (visitID <= to)
      fromEntries.append({text, visitID});
    if (visitID >= from)
      toEntries.append({text, visitID});
  }
  addVisitEntries(PR_VisitFromComboBox, fromEntries);
  addVisitEntries(PR_VisitToComboBox, toEntries);
  // An ID that is not in the new list gives -1, which leaves the box without a selection, and the
  // next fill then falls back to the full span.
  PR_VisitFromComboBox->setCurrentIndex(PR_VisitFromComboBox->findData(from));
  PR_VisitToComboBox->setCurrentIndex(PR_VisitToComboBox->findData(to));
  filling_ = false;
  progress_ = BuildProgressReport(values, from, to);
  showModel(PRMax_Chart, progress_.MaxChart);
  showModel(PRWI_Chart, progress_.WorkChart);
}
