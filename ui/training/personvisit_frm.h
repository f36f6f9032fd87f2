#pragma once

#include <QPointer>
#include <QSize>
#include <QTimer>

#include <array>
#include <memory>

#include "core/training/personvisit.h"
#include "platform/chart.h"
#include "ui/main/basemdi_frm.h"

class QAction;
class QButtonGroup;
class QChartView;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TFQelReportPreviewForm;

// One visit: the card and log data, the planned strength exercises with their performed sets and
// ratings, and the bike exercises as a table or a stair chart. Opened from a card read it also
// raises the member's program loads for the overperformed sets, once. Prints and previews the visit
// report, and closes itself after a time of inactivity. Owns its visit.
class TPersonVisitForm : public TBaseMDIForm {
  Q_OBJECT
public:
  // The window of a card read.
  TPersonVisitForm(QWidget* owner, std::unique_ptr<PersonVisit> visit);
  // The window beside the training editor or the history window.
  TPersonVisitForm(QWidget* owner, std::unique_ptr<PersonVisit> visit, int left, int top, bool fromCard);
  ~TPersonVisitForm() override;

  void ExecuteMDIAction(int bit) override;
  // Prints the visit report, or shows its preview; false when it could not be printed.
  bool PrintReport(bool preview);
  void ExportData() {}
  // The number of strength exercises of that rating code as the last fill counted them.
  int GetRatingCount(int code) const;

  // The window's client as drawn; it grows to what its lists need in the font in use.
  static QSize DesignClientSize() { return {522, 558}; }

  const PersonVisit& Visit() const { return *visit_; }
  bool OpenedFromCard() const { return fromCard_; }
  // Whether the load raise has run for this window (it runs at most once).
  bool LoadRaiseDone() const { return loadRaiseDone_; }
  const platform::ChartModel& MonarkChartModel() const { return chartModel_; }
  // The text of the selected sort choice.
  QString SortChoiceText() const;

  void FormShow();
  void ShowVisitInfo();
  void FillExercises();
  void ExercisesListViewSelectItem();
  void MonarkExercisesListViewSelectItem();
  void ResultsPageControlChange();
  void MonarkSetsResultRadioGroupClick();
  void SortRadioGroupClick();
  void Item_VisitInformationClick();
  void ClosingTimerTimer();

  QWidget* InfoPanel;
  QLineEdit* CardIDEdit;
  QLineEdit* CardStartHourEdit;
  QLineEdit* CardEndHourEdit;
  QLineEdit* LoginEdit;
  QLineEdit* LogoutEdit;
  QLineEdit* TimeOutEdit;
  QLineEdit* VisitTimeEdit;
  QPlainTextEdit* CommentsMemo;
  QWidget* ResultsPanel;
  QTabWidget* ResultsPageControl;
  QWidget* QelExercisesTabSheet;
  QWidget* MonarkExercisesTabSheet;
  QTreeWidget* ExercisesListView;
  QTreeWidget* SetsListView;
  QGroupBox* SortRadioGroup;
  QRadioButton* SortByStoredIndex;
  QRadioButton* SortByPerformedIndex;
  QTreeWidget* MonarkExercisesListView;
  QGroupBox* MonarkSetsResultRadioGroup;
  QRadioButton* ShowTableRadio;
  QRadioButton* ShowGraphRadio;
  QTreeWidget* MonarkSetsListView;
  QChartView* MonarkExerciseChart;
  QTimer ClosingTimer;
  QMenu* PopupMenu;
  QAction* Item_VisitInformation;

protected:
  void showEvent(QShowEvent* event) override;
  void Activated() override;
  void Deactivated() override;

private:
  void Build();
  void ApplyLoadProgression();
  void ShowChart(const platform::ChartModel& model);
  bool Busy() const;
  // Grows the window as far as its area allows when `shown` needs more room than it has.
  void GrowToContent(QWidget* shown);

  std::unique_ptr<PersonVisit> visit_;
  bool fromCard_;
  bool shown_ = false;
  bool filled_ = false;
  bool loadRaiseDone_ = false;
  bool printing_ = false;
  std::array<int, 4> ratingCounts_{};
  platform::ChartModel chartModel_;
  QPointer<TFQelReportPreviewForm> preview_;
};

inline constexpr int PersonVisitHelpContext = 280;
