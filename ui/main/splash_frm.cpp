/*
 * Shows the progress of the start-up in a small topmost window and closes it by a timer.
 * SetOperation paints without an event loop, but the timer that StartDying starts fires only once
 * one is running. Closing merely hides the window, since delete-on-close is not set here, so its
 * owner still has to free it.
 */
#include "ui/main/splash_frm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/main/window_helpers.h"

TSplashForm* SplashForm = nullptr;

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      OperationLabel(new QLabel(QStringLiteral("Initialize..."), this)), DyingTimer(new QTimer(this)) {
  setObjectName(QStringLiteral("SplashForm"));
  setAutoFillBackground(true);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, QColor(0x2f, 0x4f, 0x6f));
  colours.setColor(QPalette::WindowText, Qt::white);
  // The child labels inherit this palette, and with it the white text.
  setPalette(colours);

  auto* product = new QLabel(QStringLiteral("QEL Trevola"), this);
  QFont big = product->font();
  big.setPixelSize(28);
  big.setBold(true);
  product->setFont(big);
  auto* version =
      new QLabel(QStringLiteral("version %1.%2").arg(QELDB_VERSION_MAJOR).arg(QELDB_VERSION_MINOR), this);
  version->setObjectName(QStringLiteral("VersionLabel"));
  OperationLabel->setObjectName(QStringLiteral("OperationLabel"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 16);
  layout->addWidget(product, 0, Qt::AlignHCenter);
  layout->addWidget(version, 0, Qt::AlignHCenter);
  layout->addStretch(1);
  layout->addWidget(OperationLabel);
  setFixedSize(400, 220);
  // Comes after the size is fixed, because a centred position depends on it.
  CentreOnScreen(*this);

  DyingTimer->setObjectName(QStringLiteral("DyingTimer"));
  DyingTimer->setInterval(2000);
  DyingTimer->setSingleShot(true);
  connect(DyingTimer, &QTimer::timeout, this, &QWidget::close);
}

TSplashForm::~TSplashForm() {
  // Destroying another instance leaves the global pointer alone; destroying the registered one
  // keeps it from dangling.
  if (SplashForm == this) {
    SplashForm = nullptr;
  }
}

void TSplashForm::SetOperation(const QString& text) {
  OperationLabel->setText(text);
  // At once, as the start-up goes on without the event loop; only the line that changed.
  OperationLabel->repaint();
}

// A second call before the timer fires starts the two seconds afresh.
void TSplashForm::StartDying() { DyingTimer->start(); }

QString TSplashForm::Operation() const { return OperationLabel->text(); }
