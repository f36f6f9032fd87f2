// The history's Two Visits Comparison page: two visits side by side, by the chosen subject.
#include "ui/history/trhistory_frm.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "ui/history/trhistory_pagekit.h"
#include "ui/history/visitentrylist.h"

using namespace trhistory;

namespace {

// Sizes the box to hold `text` whole. The visits' entries share one format ("Id <visit> : <login>"), so
// the longest of them stands for all: the box need not measure each of a long history's entries.
void sizeToEntry(QComboBox* combo, const QString& text) {
  // The option is filled by hand because the combo box's own initStyleOption is protected. The
  // style then adds its frame and arrow to the text's size, so the minimum width covers the whole
  // box and not just the text.
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  option.frame = combo->hasFrame();
  const QFontMetrics metrics = combo->fontMetrics();
  const QSize contents(metrics.horizontalAdvance(text), std::max(metrics.height(), 14) + 2);
  combo->setMinimumWidth(
      combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width());
}

} // namespace

// Builds the visit and subject choices, the chart with its paging menu and row spinner, and the
// list. A new visit or subject rebuilds the comparison, while a new paging or position only pages
// the one already built.
QWidget* TTrainingHistoryForm::buildComparisonTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* top = new QHBoxLayout;
  auto* visits = new QGroupBox(QStringLiteral(" Visits  "));
  auto* visitGrid = new QGridLayout(visits);
  TV_FirstComboBox =
      labelledCombo(visitGrid, 0, QStringLiteral("First:"), QStringLiteral("TV_FirstComboBox"));
  TV_SecondComboBox =
      labelledCombo(visitGrid, 1, QStringLiteral("Second:"), QStringLiteral("TV_SecondComboBox"));
  // Both lists hold the same visits and share the grid's column: the first is sized from one entry
  // when filled (sizeToEntry), and the second takes the column's width.
  TV_FirstComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // With this policy the box does not measure its entries to find its size, which would take long
  // with many visits.
  TV_SecondComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // ... and they show one list of entries.
  comparisonVisits_ = new VisitEntryList(this);
  // With one model, a single setEntries call refills both boxes; each box still keeps its own
  // current index.
  TV_FirstComboBox->setModel(comparisonVisits_);
  TV_SecondComboBox->setModel(comparisonVisits_);
  top->addWidget(visits);
  auto* subject = new QGroupBox(QStringLiteral(" Subject to Compare  "));
  subject->setObjectName(QStringLiteral("FL_GraphOptionsGroupBox"));
  auto* subjectGrid = new QGridLayout(subject);
  FL_GraphOptionsRadioGroup = new QButtonGroup(this);
  FL_GraphOptionsRadioGroup->setObjectName(QStringLiteral("FL_GraphOptionsRadioGroup"));
  // The position in this list becomes the button's id, and Subject() casts that id to
  // CompareSubject, so the order must stay that of the enum.
  const QStringList subjects = {QStringLiteral("One Rep Estimation (first set)"), QStringLiteral("Max Load"),
                                QStringLiteral("Max Number of Reps"), QStringLiteral("Work Indicator")};
  for (int i = 0; i < subjects.size(); ++i) {
    auto* radio = new QRadioButton(subjects[i]);
    radio->setObjectName(QStringLiteral("FL_Subject%1").arg(i));
    FL_GraphOptionsRadioGroup->addButton(radio, i);
    // Two buttons to a row: ids 0 and 1 go in the first row, 2 and 3 in the second.
    subjectGrid->addWidget(radio, i / 2, i % 2);
  }
  FL_GraphOptionsRadioGroup->button(0)->setChecked(true);
  top->addWidget(subject, 1);
  layout->addLayout(top);

  auto* chartRow = new QHBoxLayout;
  // The lambda points into the member comparison_, which is assigned anew on each rebuild but
  // stays in place, so the pointer leads to the current chart.
  QWidget* comparisonChart =
      chartSlot(ComparisonPage, &FL_Chart, QStringLiteral("FL_Chart"),
                QStringLiteral("Two Visits Comparison"), [this] { return &comparison_.Chart; });
  TVC_GraphPopup = new QMenu(this);
  TVC_GraphPopup->setObjectName(QStringLiteral("TVC_GraphPopup"));
  auto* pagingGroup = new QActionGroup(TVC_GraphPopup);
  const QStringList pagings = {QStringLiteral("Show All Exercises"),
                               QStringLiteral("Show at most 5 per page"),
                               QStringLiteral("Show at most 10 per page")};
  // The tag is both the position in the menu and the ComparisonPaging value it is cast to, so a
  // new entry has to match the enum. Tag 2, at most 10 per page, starts out checked.
  for (int tag = 0; tag < pagings.size(); ++tag) {
    QAction* item = TVC_GraphPopup->addAction(pagings[tag]);
    item->setObjectName(QStringLiteral("TVC_Paging%1").arg(tag));
    item->setCheckable(true);
    item->setData(tag);
    item->setChecked(tag == 2);
    // An action group is exclusive by default, so choosing one paging unchecks the others and
    // checkedPaging finds a single checked item.
    pagingGroup->addAction(item);
    connect(item, &QAction::triggered, this,
            [this, tag] { TVC_GraphPopupClick(static_cast<ComparisonPaging>(tag)); });
  }
  chartRow->addWidget(comparisonChart, 1);
  TV_UpDown = new QSpinBox;
  TV_UpDown->setObjectName(QStringLiteral("TV_UpDown"));
  TV_UpDown->setAccessibleName(QStringLiteral("First row in view"));
  chartRow->addWidget(TV_UpDown, 0, Qt::AlignTop);
  layout->addLayout(chartRow, 3);
  FL_ListView = listView(QStringLiteral("FL_ListView"),
                         {QStringLiteral("Exercise Name"), QStringLiteral("First Visit"),
                          QStringLiteral("Second Visit"), QStringLiteral("Performance Increase")},
                         {185, 82, 82, 120});
  FL_ListView->setAccessibleName(QStringLiteral("Comparison Data"));
  // The chart's rows want the room more than the list, which scrolls.
  layout->addWidget(FL_ListView, 1);
  for (QComboBox* combo : {TV_FirstComboBox, TV_SecondComboBox})
    connect(combo, &QComboBox::currentIndexChanged, this, [this] {
      if (!filling_)
        FillTwoVisitsComparison();
    });
  // idClicked comes from a click and not from setChecked, so setting the button in code does not
  // rebuild the comparison.
  connect(FL_GraphOptionsRadioGroup, &QButtonGroup::idClicked, this, [this] {
    if (!filling_)
      FillTwoVisitsComparison();
  });
  connect(TV_UpDown, &QSpinBox::valueChanged, this, [this] {
    if (!filling_)
      TV_UpDownClick();
  });
  return page;
}

// checkedId is -1 when no button is checked; max turns that into 0, the first subject.
CompareSubject TTrainingHistoryForm::Subject() const {
  return static_cast<CompareSubject>(std::max(0, FL_GraphOptionsRadioGroup->checkedId()));
}

// The menu's check marks are the only record of the chosen paging. AtMost10 is returned if none is
// checked.
ComparisonPaging TTrainingHistoryForm::checkedPaging() const {
  for (QAction* item : TVC_GraphPopup->actions())
    if (item->isChecked())
      return static_cast<ComparisonPaging>(item->data().toInt());
  return ComparisonPaging::AtMost10;
}

// Rebuilds comparison_ from the chosen visits and subject, then refreshes the list and the chart.
// The page's controls must exist by now, since nothing here builds them. With no performed
// exercises the tab is hidden and the last comparison is kept.
void TTrainingHistoryForm::FillTwoVisitsComparison() {
  stalePages_[ComparisonPage] = false;
  if (history_->PerformedExercises.empty()) {
    setTabShown(QelPageControl, TwoVisitsTabSheet, false);
    return;
  }
  setTabShown(QelPageControl, TwoVisitsTabSheet, true);
  const int performedCount = static_cast<int>(history_->PerformedExercises.size());
  // The visit boxes are refilled only when the number of performed exercises differs from that of
  // the last fill. Refilling on each call would put both boxes back to their defaults and undo the
  // choice that led here.
  if (performedCount != comparisonPerformedCount_) {
    comparisonPerformedCount_ = performedCount;
    filling_ = true;
    VisitEntryList::Entries entries;
    const std::vector<const VisitData*> visits = VisitsWithPerformedExercises(*history_);
    entries.reserve(static_cast<qsizetype>(visits.size()));
    QString longest;
    for (const VisitData* visit : visits) {
      const QString& text = visitText(*visit);
      // Length is compared in characters, and only the winner is measured in pixels.
      if (text.size() >= longest.size())
        longest = text;
      entries.append({text, visit->VisitID});
    }
    sizeToEntry(TV_FirstComboBox, longest);
    comparisonVisits_->setEntries(std::move(entries));
    // Starts with the widest span, the first entry against the last: 5 visits give indexes 0 and
    // 4, one visit gives 0 and 0, and an empty list gives -1 in both. filling_ is still set, so
    // these changes do not start a comparison each.
    TV_FirstComboBox->setCurrentIndex(TV_FirstComboBox->count() > 0 ? 0 : -1);
    TV_SecondComboBox->setCurrentIndex(TV_SecondComboBox->count() - 1);
    filling_ = false;
  }
  comparison_ = BuildTwoVisitsComparison(*history_, TV_FirstComboBox->currentData().toInt(),
                                         TV_SecondComboBox->currentData().toInt(), Subject());
  FL_ListView->clear();
  for (const ComparisonRow& row : comparison_.Rows) {
    auto* item = new QTreeWidgetItem(FL_ListView, {row.Name, row.First, row.Second, row.Increase});
    for (int c = 1; c < 4; ++c)
      item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
  }
  // Ends with the step the menu uses, so the new chart is paged as checked, the spinner gets its
  // new range and the chart is shown.
  TVC_GraphPopupClick(checkedPaging());
}

// Applies a paging to the comparison already built and goes back to its first row. It does not
// check the menu item itself.
void TTrainingHistoryForm::TVC_GraphPopupClick(ComparisonPaging paging) {
  PageComparisonChart(comparison_, paging);
  // Both calls can emit valueChanged, which would page and show the chart again through
  // TV_UpDownClick before this method is done.
  filling_ = true;
  TV_UpDown->setRange(0, comparison_.LargestPosition);
  TV_UpDown->setValue(0);
  filling_ = false;
  showModel(FL_Chart, comparison_.Chart);
}

// Moves the view to the spinner's row under the checked paging. The spinner and its range are left
// alone, so no guard is needed here.
void TTrainingHistoryForm::TV_UpDownClick() {
  PageComparisonChart(comparison_, checkedPaging(), TV_UpDown->value());
  showModel(FL_Chart, comparison_.Chart);
}
