#pragma once

#include <QApplication>

// The program's application object: the last line of the exception boundary. An exception
// that a handler let through is shown and ends the program; it never unwinds through Qt.
class PlintorApplication : public QApplication {
public:
  PlintorApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
