// The history window's printing: the choice of report, then one report printed or previewed.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>

#include <memory>

#include "core/data/dmform.h"
#include "core/training/member.h"
#include "ui/history/personhistory_qrt.h"
#include "ui/history/th_progressreport_qrt.h"
#include "ui/history/th_reports_frm.h"
#include "ui/history/th_twovisitscomparison_qrt.h"
#include "ui/history/trhistory_frm.h"
#include "ui/reports/modalrunner.h"
#include "ui/reports/qelreportpreview_frm.h"
#include "ui/reports/reportprint.h"

void TTrainingHistoryForm::PrintReport(bool preview) {
  TTH_ReportsForm choice(this);
  if (RunModal(choice) != QDialog::Accepted)
    return;
  std::unique_ptr<platform::Report> report;
  switch (choice.ReportTypeComboBox->currentIndex()) {
  // A chart page not yet in view is filled now: the reports print what the page would show.
  case TTH_ReportsForm::TwoVisitsComparison:
    fillPage(ComparisonPage);
    report = std::make_unique<TTH_TVC_QuickReport>(*this);
    break;
  case TTH_ReportsForm::ProgressReport:
    fillPage(ProgressPage);
    report = std::make_unique<TTH_ProgressReportQuickReport>(*this);
    break;
  default: {
    Member member(PersonID(), false);
    QString programName;
    DMForm->GetCurrentTrProgramName(PersonID(), programName);
    report =
        std::make_unique<TPersonHistoryQuickReport>(History(), member.Person(), member.Group(), programName);
    break;
  }
  }
  // Every report holds copies of what it prints, so the preview may outlive this window.
  if (preview) {
    TFQelReportPreviewForm::ShowPreview(window(), std::move(report));
    return;
  }
  PrintOnSharedPrinter(*report);
}

// --- Texts the reports print -----------------------------------------------------------------------

QString TTrainingHistoryForm::ProgressFromText() const {
  return PR_VisitFromComboBox ? PR_VisitFromComboBox->currentText() : QString();
}
QString TTrainingHistoryForm::ProgressToText() const {
  return PR_VisitToComboBox ? PR_VisitToComboBox->currentText() : QString();
}
QString TTrainingHistoryForm::ProgressExerciseText() const {
  return PR_ExercisesComboBox ? PR_ExercisesComboBox->currentText() : QString();
}
QString TTrainingHistoryForm::FirstVisitText() const { return TV_FirstComboBox->currentText(); }
QString TTrainingHistoryForm::SecondVisitText() const { return TV_SecondComboBox->currentText(); }
QString TTrainingHistoryForm::SubjectText() const {
  QAbstractButton* checked = FL_GraphOptionsRadioGroup->checkedButton();
  return checked ? checked->text() : QString();
}
