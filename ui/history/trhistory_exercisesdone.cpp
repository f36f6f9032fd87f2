// The history's Exercises Done page: the charts of the exercises done per visit.
#include "ui/history/trhistory_frm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "ui/history/trhistory_pagekit.h"

using namespace trhistory;

// Builds the exercise and set choices, the spinner for the first visit in view, and three charts
// of equal height. A new exercise or set rebuilds the data; the spinner only scrolls it.
QWidget* TTrainingHistoryForm::buildExercisesDoneTab() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* controls = new QGridLayout;
  ExerciseToAnalyzeComboBox = labelledCombo(controls, 0, QStringLiteral("Exercise to Analyze:"),
                                            QStringLiteral("ExerciseToAnalyzeComboBox"));
  auto* setLabel = new QLabel(QStringLiteral("Set:"));
  SetComboBox = new QComboBox;
  SetComboBox->setObjectName(QStringLiteral("SetComboBox"));
  setLabel->setBuddy(SetComboBox);
  controls->addWidget(setLabel, 0, 2);
  controls->addWidget(SetComboBox, 0, 3);
  SeriesUpDown = new QSpinBox;
  SeriesUpDown->setObjectName(QStringLiteral("SeriesUpDown"));
  SeriesUpDown->setAccessibleName(QStringLiteral("First visit in view"));
  controls->addWidget(SeriesUpDown, 0, 4);
  controls->setColumnStretch(5, 1);
  // These 15 entries hold the place until the first fill puts in the real number of sets. They are
  // added before the signals are connected, so no handler runs.
  for (int i = 1; i <= 15; ++i)
    SetComboBox->addItem(QString::number(i));
  layout->addLayout(controls);
  layout->addWidget(chartSlot(ExercisesDonePage, &LoadChart, QStringLiteral("LoadChart"),
                              QStringLiteral("Load"), [this] { return &exercisesDone_.Load; }),
                    1);
  layout->addWidget(chartSlot(ExercisesDonePage, &RepsChart, QStringLiteral("RepsChart"),
                              QStringLiteral("Repetitions"), [this] { return &exercisesDone_.Reps; }),
                    1);
  layout->addWidget(chartSlot(ExercisesDonePage, &HRChart, QStringLiteral("HRChart"),
                              QStringLiteral("Heart Rate"), [this] { return &exercisesDone_.HR; }),
                    1);
  connect(ExerciseToAnalyzeComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (filling_)
      return;
    // A new exercise starts again at its first set. The guard keeps that reset from filling the
    // charts once on its own, before the call below does it.
    filling_ = true;
    SetComboBox->setCurrentIndex(0);
    filling_ = false;
    FillExercisesDoneCharts();
  });
  connect(SetComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!filling_)
      FillExercisesDoneCharts();
  });
  connect(SeriesUpDown, &QSpinBox::valueChanged, this, [this] {
    if (!filling_)
      SeriesUpDownClick();
  });
  return page;
}

// Rebuilds the three charts for the chosen exercise and set and returns the spinner to the first
// visit. With no planned exercises the tab is hidden and nothing else changes.
void TTrainingHistoryForm::FillExercisesDoneCharts() {
  ensureBuilt(ExercisesDonePage);
  stalePages_[ExercisesDonePage] = false;
  if (history_->PlannedExercises.empty()) {
    setTabShown(QelPageControl, ExercisesDoneTabSheet, false);
    return;
  }
  setTabShown(QelPageControl, ExercisesDoneTabSheet, true);
  // Comes before the exercise's name is read from the box below.
  fillPlannedNames();
  // The index counts from 0, so the entry "3" gives set 2; an empty box gives -1, which is taken
  // as the first set.
  const int set = std::max(0, SetComboBox->currentIndex());
  exercisesDone_ = BuildExercisesDone(*history_, ExerciseToAnalyzeComboBox->currentText(), set);
  filling_ = true;
  // The set list is rebuilt only while the first set is chosen, which includes each change of
  // exercise. A largest count of 4 gives the entries 1 to 4, and 0 leaves the box empty. For a
  // later set the list stays, since rebuilding it would lose the choice.
  if (set == 0) {
    SetComboBox->clear();
    for (int i = 1; i <= exercisesDone_.LargestPlannedSetCount; ++i)
      SetComboBox->addItem(QString::number(i));
    SetComboBox->setCurrentIndex(SetComboBox->count() > 0 ? 0 : -1);
  }
  // A Count of 6 gives positions 0 to 5; a Count of 0 would give -1, so max keeps the range at 0
  // to 0.
  SeriesUpDown->setRange(0, std::max(0, exercisesDone_.Count - 1));
  SeriesUpDown->setValue(0);
  filling_ = false;
  showModel(LoadChart, exercisesDone_.Load);
  showModel(RepsChart, exercisesDone_.Reps);
  showModel(HRChart, exercisesDone_.HR);
}

// Scrolls exercisesDone_ in place, without going back to the history. One position serves the
// load, repetition and heart rate charts, so they are shown again together and keep the same
// visits in view.
void TTrainingHistoryForm::SeriesUpDownClick() {
  ensureBuilt(ExercisesDonePage);
  ScrollExercisesDone(exercisesDone_, SeriesUpDown->value());
  showModel(LoadChart, exercisesDone_.Load);
  showModel(RepsChart, exercisesDone_.Reps);
  showModel(HRChart, exercisesDone_.HR);
}
