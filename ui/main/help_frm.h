#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QTextBrowser;

// Help by context number: one HTML page per window under the help folder, named after its
// context number ("400.html"), and the contents page "contents.html".
inline constexpr int HelpContents = 0;
inline constexpr int MainWindowHelpContext = 10;

// The help folder: $QELDB_HELP_DIR, else "help" beside the program, else the shipped pages of
// the source tree the program was built from.
QString HelpFolder();
// The page of a context; the contents page for HelpContents.
QString HelpPagePath(int context);

// The help context of `window` where `focus` is: the nearest widget from `focus` up to the window
// that names one (a page names its own, the window the rest), else the window's own; none when
// neither names one. Contexts live in the widgets' "helpContext" property.
std::optional<int> HelpContextIn(const QWidget& window, const QWidget* focus);

// The help context F1 finds for `window`: HelpContextIn, else the nearest window it belongs to
// that names one (a dialog without a page of its own is about the window that opened it).
std::optional<int> HelpContextOfWindow(const QWidget& window, const QWidget* focus);

// F1 anywhere in the program calls `help`, in modal dialogs too, where the shortcuts of the
// windows under them do not work; for as long as `owner` lives.
void InstallHelpKey(QObject& owner, std::function<void()> help);

// The help window; one for the program, reused by every request.
class THelpForm : public QDialog {
  Q_OBJECT
public:
  explicit THelpForm(QWidget* parent = nullptr);
  // Shows the page of `context`; an unknown context shows the contents with a note.
  void ShowContext(int context);
  QString CurrentPage() const;

private:
  QTextBrowser* Browser;
};

// Opens the help window at `context`.
void ShowHelp(int context);
// The help window if it was opened (tests).
THelpForm* HelpWindow();
// Frees the help window (at shutdown).
void CloseHelp();
