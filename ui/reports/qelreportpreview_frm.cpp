#include "ui/reports/qelreportpreview_frm.h"

#include <QEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "core/config/strtable.h"
#include "platform/messagebox.h"
#include "platform/report_paint.h"
#include "ui/reports/reportprint.h"

TFQelReportPreviewForm::TFQelReportPreviewForm(QWidget* owner, std::unique_ptr<platform::Report> report)
    : QMainWindow(owner), report_(std::move(report)), previewPrinter_(QPrinter::HighResolution) {
  setObjectName(QStringLiteral("TFQelReportPreviewForm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Report ... (preview)"));
  setProperty("helpContext", ReportPreviewHelpContext);
  QFont tahoma(QStringLiteral("Tahoma"));
  tahoma.setPointSize(8);
  setFont(tahoma);
  resize(688, 453);

  // The pages shown are the pages a print gives: counted, then laid out once.
  report_->countPages();
  pages_ = report_->layout();
  platform::preparePrinter(previewPrinter_, pages_);

  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  addToolBar(bar);
  connect(
      addButton(QStringLiteral("PrintToolButton"), QStringLiteral("Print"), QStringLiteral("Print Report")),
      &QToolButton::clicked, this, &TFQelReportPreviewForm::PrintToolButtonClick);
  connect(addButton(QStringLiteral("FirstToolButton"), QStringLiteral("First"), QStringLiteral("First Page")),
          &QToolButton::clicked, this, &TFQelReportPreviewForm::FirstToolButtonClick);
  connect(addButton(QStringLiteral("PreviousToolButton"), QStringLiteral("Previous"),
                    QStringLiteral("Previous Page")),
          &QToolButton::clicked, this, &TFQelReportPreviewForm::PreviousToolButtonClick);
  connect(addButton(QStringLiteral("NextToolButton"), QStringLiteral("Next"), QStringLiteral("Next Page")),
          &QToolButton::clicked, this, &TFQelReportPreviewForm::NextToolButtonClick);
  connect(addButton(QStringLiteral("LastToolButton"), QStringLiteral("Last"), QStringLiteral("Last Page")),
          &QToolButton::clicked, this, &TFQelReportPreviewForm::LastToolButtonClick);
  connect(
      addButton(QStringLiteral("ZoomPlusToolButton"), QStringLiteral("Zoom In"), QStringLiteral("Zoom In")),
      &QToolButton::clicked, this, &TFQelReportPreviewForm::ZoomPlusToolButtonClick);
  connect(addButton(QStringLiteral("ZoomMinusToolButton"), QStringLiteral("Zoom Out"),
                    QStringLiteral("Zoom Out")),
          &QToolButton::clicked, this, &TFQelReportPreviewForm::ZoomMinusToolButtonClick);
  connect(addButton(QStringLiteral("ToolButton11"), QStringLiteral("&Close    "),
                    QStringLiteral("Close Preview")),
          &QToolButton::clicked, this, &TFQelReportPreviewForm::ToolButton11Click);

  preview_ = new QPrintPreviewWidget(&previewPrinter_, this);
  preview_->setObjectName(QStringLiteral("QRPreview"));
  preview_->setAccessibleName(QStringLiteral("Report pages"));
  preview_->setBackgroundRole(QPalette::Dark);
  connect(preview_, &QPrintPreviewWidget::paintRequested, this, &TFQelReportPreviewForm::paintPreview);
  // The first time the pages are there, fit the first page into the window.
  connect(preview_, &QPrintPreviewWidget::previewChanged, this, [this] {
    if (!fitted_) {
      QRPreviewPageAvailable();
    }
  });
  // The window is laid out at its design size first and maximised after: the page stays fitted
  // to the view as the view takes its size, until the user chooses a zoom.
  if (auto* view = preview_->findChild<QGraphicsView*>()) {
    view->installEventFilter(this);
  }
  setCentralWidget(preview_);

  QStatusBar* status = statusBar();
  status->setObjectName(QStringLiteral("StatusBar"));
  pagePanel_ = new QLabel(status);
  pagePanel_->setObjectName(QStringLiteral("PageStatusPanel"));
  pagePanel_->setMinimumWidth(120);
  zoomPanel_ = new QLabel(status);
  zoomPanel_->setObjectName(QStringLiteral("ZoomStatusPanel"));
  zoomPanel_->setMinimumWidth(75);
  status->addWidget(pagePanel_);
  status->addWidget(zoomPanel_);
  UpdateStatus();
}

TFQelReportPreviewForm::~TFQelReportPreviewForm() {
  // The preview paints from previewPrinter_ and pages_: it goes before they do.
  delete preview_;
}

TFQelReportPreviewForm* TFQelReportPreviewForm::ShowPreview(QWidget* owner,
                                                            std::unique_ptr<platform::Report> report) {
  const QString caption = report->title + QStringLiteral(" (") + LoadStr(10209) + QStringLiteral(") - ") +
                          platform::applicationTitle();
  auto* form = new TFQelReportPreviewForm(owner, std::move(report));
  form->setWindowTitle(caption);
  form->showMaximized();
  return form;
}

QToolButton* TFQelReportPreviewForm::addButton(const QString& name, const QString& caption,
                                               const QString& hint) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setText(caption);
  button->setToolTip(hint);
  button->setAccessibleName(hint);
  button->setAutoRaise(true);
  findChild<QToolBar*>(QStringLiteral("ToolBar1"))->addWidget(button);
  return button;
}

int TFQelReportPreviewForm::PageCount() const { return static_cast<int>(pages_.pages.size()); }

void TFQelReportPreviewForm::paintPreview(QPrinter* printer) {
  if (!platform::printPages(pages_, *printer)) {
    qWarning("report preview: the preview's printer could not be painted on");
  }
}

void TFQelReportPreviewForm::UpdateStatus() {
  pagePanel_->setText(LoadStr(10210) + QLatin1Char(' ') + QString::number(page_) + QLatin1Char(' ') +
                      LoadStr(10211) + QLatin1Char(' ') + QString::number(PageCount()));
  zoomPanel_->setText(LoadStr(10219) + QLatin1Char(' ') + QString::number(zoom_) + QLatin1Char('%'));
}

void TFQelReportPreviewForm::showPage(int page) {
  page_ = std::clamp(page, 1, std::max(1, PageCount()));
  preview_->setCurrentPage(page_);
  UpdateStatus();
}

void TFQelReportPreviewForm::SetZoom(int percent) {
  zoom_ = std::clamp(percent, MinZoom, MaxZoom);
  preview_->setZoomFactor(zoom_ / 100.0);
  UpdateStatus();
}

bool TFQelReportPreviewForm::FitsPage() const {
  return preview_ != nullptr && preview_->zoomMode() == QPrintPreviewWidget::FitInView;
}

void TFQelReportPreviewForm::TakeFittedZoom() {
  // The preview fits the page itself while it is in its fit mode; the status shows what it chose.
  zoom_ = static_cast<int>(std::lround(preview_->zoomFactor() * 100));
  UpdateStatus();
}

bool TFQelReportPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && fitted_ && FitsPage() && !refitQueued_) {
    // The view fits the page in its own resize handling, which runs after this filter.
    refitQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          refitQueued_ = false;
          if (FitsPage()) {
            preview_->fitInView();
            TakeFittedZoom();
          }
        },
        Qt::QueuedConnection);
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFQelReportPreviewForm::FirstToolButtonClick() { showPage(1); }
void TFQelReportPreviewForm::PreviousToolButtonClick() { showPage(page_ - 1); }
void TFQelReportPreviewForm::NextToolButtonClick() { showPage(page_ + 1); }
void TFQelReportPreviewForm::LastToolButtonClick() { showPage(PageCount()); }
void TFQelReportPreviewForm::ZoomPlusToolButtonClick() { SetZoom(zoom_ + ZoomStep); }
void TFQelReportPreviewForm::ZoomMinusToolButtonClick() { SetZoom(zoom_ - ZoomStep); }

void TFQelReportPreviewForm::QRPreviewPageAvailable() {
  fitted_ = true;
  preview_->fitInView();
  TakeFittedZoom();
  // The new zoom keeps the view's centre; the reader starts at the top of the first page.
  // Queued, so it comes after the view has taken the window's size.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (auto* view = preview_->findChild<QGraphicsView*>()) {
          view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        }
      },
      Qt::QueuedConnection);
}

void TFQelReportPreviewForm::PrintToolButtonClick() { PrintOnSharedPrinter(*report_); }

void TFQelReportPreviewForm::ToolButton11Click() { close(); }
