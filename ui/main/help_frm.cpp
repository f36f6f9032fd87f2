/*
 * Finds the help context for the focused widget, catches F1 for the whole program and shows the
 * matching HTML page in one shared window. Contexts are read from widget properties by walking up
 * the parents, while InstallHelpKey only reports the key and leaves the choice of context to its
 * callback. ShowHelp creates the window on first use and CloseHelp frees it.
 */
#include "ui/main/help_frm.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/messagebox.h"

namespace {

// QPointer turns null when the window is deleted, so ShowHelp after CloseHelp builds a new one
// instead of using a dangling pointer.
QPointer<THelpForm> g_help;

// A missing property, a value that is no number, and 0 or less all count as no context, so the
// search goes on to the parent.
std::optional<int> OwnHelpContext(const QWidget& widget) {
  bool ok = false;
  const int context = widget.property("helpContext").toInt(&ok);
  return ok && context > 0 ? std::optional<int>(context) : std::nullopt;
}

} // namespace

std::optional<int> HelpContextIn(const QWidget& window, const QWidget* focus) {
  if (focus != nullptr && (focus == &window || window.isAncestorOf(focus))) {
    // Stops below the window, whose own context is the fallback at the end. A focus widget in
    // another window skips the walk altogether.
    for (const QWidget* widget = focus; widget != nullptr && widget != &window;
         widget = widget->parentWidget()) {
      if (const auto context = OwnHelpContext(*widget))
        return context;
    }
  }
  return OwnHelpContext(window);
}

std::optional<int> HelpContextOfWindow(const QWidget& window, const QWidget* focus) {
  if (const auto context = HelpContextIn(window, focus))
    return context;
  // parentWidget crosses window borders, so plain widgets between a dialog and its owner window
  // are asked as well.
  for (const QWidget* owner = window.parentWidget(); owner != nullptr; owner = owner->parentWidget()) {
    if (const auto context = OwnHelpContext(*owner))
      return context;
  }
  return std::nullopt;
}

namespace {

// Being a child of the owner, the filter is deleted with it, and help calls end there.
class HelpKeyFilter : public QObject {
public:
  HelpKeyFilter(QObject& owner, std::function<void()> help) : QObject(&owner), help_(std::move(help)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  // The owner may outlive the application object, hence the null check.
  ~HelpKeyFilter() override {
    if (QCoreApplication::instance() != nullptr)
      QCoreApplication::instance()->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
      return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is ignored, but Shift+F1 or Ctrl+F1 passes on to the widget.
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    // Repeats from a held key are swallowed without another call, so holding F1 asks for help
    // once.
    if (!key->isAutoRepeat())
      help_();
    return true;
  }

private:
  std::function<void()> help_;
};

} // namespace

void InstallHelpKey(QObject& owner, std::function<void()> help) { new HelpKeyFilter(owner, std::move(help)); }

QString HelpFolder() {
  const QString fromEnvironment = qEnvironmentVariable("QELDB_HELP_DIR");
  if (!fromEnvironment.isEmpty()) {
    return fromEnvironment;
  }
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/help");
  if (QFileInfo(beside).isDir()) {
    return beside;
  }
  return QStringLiteral(QELDB_SHIPPED_HELP_DIR);
}

QString HelpPagePath(int context) {
  const QString name = context == HelpContents ? QStringLiteral("contents.html")
                                               : QString::number(context) + QStringLiteral(".html");
  return QDir(HelpFolder()).filePath(name);
}

THelpForm::THelpForm(QWidget* parent) : QDialog(parent), Browser(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(platform::applicationTitle() + QStringLiteral(" Help"));
  Browser->setObjectName(QStringLiteral("HelpBrowser"));
  Browser->setOpenLinks(true);
  Browser->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Browser);
  resize(520, 420);
}

void THelpForm::ShowContext(int context) {
  QString page = HelpPagePath(context);
  // Context 400 without a 400.html falls back to contents.html; if that is missing too, a short
  // text names the folder searched.
  if (!QFileInfo(page).isFile()) {
    page = HelpPagePath(HelpContents);
  }
  if (!QFileInfo(page).isFile()) {
    Browser->setHtml(
        QStringLiteral("<p>No help pages are installed in %1.</p>").arg(HelpFolder().toHtmlEscaped()));
    return;
  }
  Browser->setSearchPaths({QFileInfo(page).absolutePath()});
  Browser->setSource(QUrl::fromLocalFile(page));
}

QString THelpForm::CurrentPage() const { return Browser->source().toLocalFile(); }

void ShowHelp(int context) {
  if (!g_help) {
    g_help = new THelpForm;
    // Closing then only hides the window, which the next request reuses.
    g_help->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  g_help->ShowContext(context);
  // Over a modal dialog the help window must take input itself.
  const Qt::WindowModality modality =
      QApplication::activeModalWidget() != nullptr ? Qt::ApplicationModal : Qt::NonModal;
  // Qt applies a changed modality only when a window is shown again, so a visible one is hidden
  // first.
  if (g_help->windowModality() != modality) {
    g_help->hide();
    g_help->setWindowModality(modality);
  }
  g_help->show();
  g_help->raise();
}

THelpForm* HelpWindow() { return g_help; }

void CloseHelp() { delete g_help; }
