#pragma once

#include <QWidget>

class QLabel;
class QTimer;

// The window shown while the program starts: the operation under way and the version; it
// hides itself two seconds after StartDying.
class TSplashForm : public QWidget {
  Q_OBJECT
public:
  explicit TSplashForm(QWidget* parent = nullptr);
  ~TSplashForm() override;

  // Shows the text and repaints at once.
  void SetOperation(const QString& text);
  void StartDying();
  QString Operation() const;

  QLabel* OperationLabel;
  QTimer* DyingTimer;
};

// The splash window while it exists (not owned here).
extern TSplashForm* SplashForm;
