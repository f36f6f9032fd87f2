#pragma once

#include <QMainWindow>
#include <QPrinter>

#include <memory>

#include "platform/report.h"
#include "platform/report_page.h"

// The page of the report preview in the help.
inline constexpr int ReportPreviewHelpContext = 420;

class QLabel;
class QPrintPreviewWidget;
class QToolButton;

// The program's report preview: the pages of one report, page by page, with
// zoom, and Print for a full new run on the shared printer. The window owns the
// report it shows and frees it with itself, so no caller can free the report
// while it is on screen.
class TFQelReportPreviewForm : public QMainWindow {
  Q_OBJECT

public:
  TFQelReportPreviewForm(QWidget* owner, std::unique_ptr<platform::Report> report);
  ~TFQelReportPreviewForm() override;

  // Counts and lays out the report, shows it maximised with the caption
  // "<title> (Preview) - <application>", and hands it to the window, which
  // deletes itself when closed.
  static TFQelReportPreviewForm* ShowPreview(QWidget* owner, std::unique_ptr<platform::Report> report);

  static constexpr int ZoomStep = 20;
  static constexpr int MinZoom = 20;
  static constexpr int MaxZoom = 400;

  int PageNumber() const { return page_; }
  int PageCount() const;
  int Zoom() const { return zoom_; }
  // A zoom of the user's: the page is no longer fitted to the window.
  void SetZoom(int percent);
  // Whether the page is still fitted to the window (until the user zooms).
  bool FitsPage() const;

  void UpdateStatus();

  void FirstToolButtonClick();
  void PreviousToolButtonClick();
  void NextToolButtonClick();
  void LastToolButtonClick();
  void ZoomPlusToolButtonClick();
  void ZoomMinusToolButtonClick();
  void QRPreviewPageAvailable();
  void PrintToolButtonClick();
  void ToolButton11Click();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void TakeFittedZoom();
  QToolButton* addButton(const QString& name, const QString& caption, const QString& hint);
  void showPage(int page);
  void paintPreview(QPrinter* printer);

  std::unique_ptr<platform::Report> report_;
  platform::PageModel pages_;
  QPrinter previewPrinter_;
  QPrintPreviewWidget* preview_ = nullptr;
  QLabel* pagePanel_ = nullptr;
  QLabel* zoomPanel_ = nullptr;
  int page_ = 1;
  int zoom_ = 100;
  bool fitted_ = false;
  bool refitQueued_ = false;
};
