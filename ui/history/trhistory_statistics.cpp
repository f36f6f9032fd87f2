// The history's Statistics page: the counts of the visits and exercises.
#include "ui/history/trhistory_frm.h"

#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

#include "core/config/strtable.h"
#include "ui/history/trhistory_pagekit.h"

using namespace trhistory;

QWidget* TTrainingHistoryForm::buildStatisticsTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  StatisticsListView = listView(QStringLiteral("StatisticsListView"),
                                {QStringLiteral("Field Attribute"), QStringLiteral("Value")}, {190, 295});
  StatisticsListView->setAccessibleName(QStringLiteral("Statistics of the Visits"));
  layout->addWidget(StatisticsListView);
  return page;
}

// Rebuilds the list from the current history. The page is built first because the list is used
// straight away, and clearing it keeps a second fill from doubling the rows.
void TTrainingHistoryForm::FillStatistics() {
  ensureBuilt(StatisticsPage);
  stalePages_[StatisticsPage] = false;
  StatisticsListView->clear();
  const std::array<int, 8> counts = VisitStatistics(*history_);
  // Row and count share an index: row 0 is labelled by string 10072 and row 7 by 10079. Each item
  // is added to the list by its constructor and owned by it.
  for (int row = 0; row < 8; ++row)
    new QTreeWidgetItem(StatisticsListView, {LoadStr(10072 + row), QString::number(counts[row])});
}
