/*
 * Leads the user through the update in one window whose three panels take turns. The constructor
 * finds the installed database and unpacks the payload, and ends at once if either fails. After
 * that NextButtonClick runs the work of the step in FStep: copy and upgrade the database, replace
 * the program, then register the new alias. Step 3 relies on members filled earlier:
 * FDatabaseUpdated from step 1, FProgramDir and FArchiveName from step 2. Progress goes through
 * log_, whose handler redraws the memo and the status bar.
 */
#include "updater/mainform_frm.h"

#include "platform/db.h"
#include "platform/designsize.h"
#include "platform/inifile.h"
#include "platform/messagebox.h"
#include "updater/data_module.h"
#include "updater/databasecopy.h"
#include "updater/installer.h"

#include <algorithm>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

void showPlain(const QString& text) {
  platform::ShowMessage(text, platform::MsgIcon::None, platform::MbOk, platform::MbOk);
}

// For boxes that need a caption and an icon of their own, neither of which showPlain takes.
void showBox(const QString& caption, const QString& text, platform::MsgIcon icon) {
  platform::MessageRequest request;
  request.caption = caption;
  request.text = text;
  request.icon = icon;
  platform::messageBoxes().show(request);
}

// The hourglass for as long as a step runs, restored on every way out.
class WaitCursor {
public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  // Qt keeps override cursors on a stack, so each set needs exactly one restore. A copy of this
  // object would restore twice.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

// "/opt/qeldb" and "/opt/qeldb/" both give "/opt/qeldb/". An empty text would become "/", the root
// folder, so callers have to test for empty first.
QString withSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// Gives one spelling per folder for comparison: links are resolved and a trailing slash is
// dropped. A folder that does not exist yet has no canonical path and falls back to its absolute
// one.
QString canonicalFolder(const QString& folder) {
  const QString resolved = QFileInfo(folder).canonicalFilePath();
  return QDir::cleanPath(resolved.isEmpty() ? QFileInfo(folder).absoluteFilePath() : resolved);
}

// Scales the label's own font, so a heading follows the user's font size: 10 points become 12. The
// label has no parent here; the layout it is added to hands it to the panel.
QLabel* heading(const QString& text) {
  auto* label = new QLabel(text);
  QFont font = label->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.2);
  label->setFont(font);
  return label;
}

// The pieces are joined with nothing between them, so each must bring its own space at the start
// or the end.
QLabel* explanation(const QStringList& lines) {
  auto* label = new QLabel(lines.join(QString()));
  label->setWordWrap(true);
  return label;
}

QLineEdit* readOnlyEdit(const char* name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QLatin1String(name));
  edit->setReadOnly(true);
  return edit;
}

// The picture of the left strip.
constexpr int StripWidth = 120;

QPixmap stripPicture(int height) {
  // A pixmap of height 0 is a null pixmap that cannot be painted on, hence at least one row.
  QPixmap picture(StripWidth, std::max(height, 1));
  QPainter painter(&picture);
  // The gradient spans the whole height, which is why the picture is drawn anew for each height
  // and not stretched.
  QLinearGradient gradient(0, 0, 0, picture.height());
  gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  gradient.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPointSize(18);
  painter.setFont(font);
  // The 120 here and below is the strip's width written out, so it has to change together with
  // StripWidth. The two texts take the rows 20 to 60 and 60 to 90 and are cut off in a lower
  // strip.
  painter.drawText(QRect(0, 20, 120, 40), Qt::AlignCenter, QStringLiteral("QEL"));
  font.setPointSize(11);
  painter.setFont(font);
  painter.drawText(QRect(0, 60, 120, 30), Qt::AlignCenter, QStringLiteral("Update 2.4"));
  return picture;
}

// The picture strip down the whole left side, however tall the window is in the font in use.
class PictureStrip : public QLabel {
public:
  PictureStrip() {
    setFixedWidth(StripWidth);
    // Ignoring the vertical size hint keeps the current picture's height from holding the window
    // open at that height.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }

protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Draws only when the height has really changed. setPixmap() makes the layout look at the
    // label again, so an unconditional call could cause needless rounds of layout.
    if (pixmap().height() != height())
      setPixmap(stripPicture(height()));
  }
};

} // namespace

TMainForm::TMainForm(TDModule& dataModule, const PayloadSource& payload, QWidget* parent)
    : QMainWindow(parent), dm_(dataModule) {
  setObjectName(QStringLiteral("MainForm"));
  // The start goes through a member, so it can be exchanged without touching step 3. A detached
  // process goes on running after the updater has closed.
  starter_ = [](const QString& program, const QString& folder) {
    return QProcess::startDetached(program, {}, folder);
  };
  BuildWindow();
  // Set after BuildWindow(), because the handler writes into LogMemo and MainStatusBar, which do
  // not exist before it.
  log_.setChangedHandler([this] { LogMemoChange(); });

  // The checks run from cheap to costly: the registry, then the database, then unpacking the
  // payload. A machine without an installed database therefore gets nothing unpacked.
  if (!ReadInstalledAlias()) {
    showPlain(QStringLiteral("There is no QelDatabase installed...\nNo Alias was found!"));
    End();
    return;
  }
  if (!DetectDatabase()) {
    showPlain(QStringLiteral("Database is corrupted!"));
    End();
    return;
  }
  QString error;
  if (!payload_.extract(payload, error)) {
    showBox(platform::applicationTitle(),
            QStringLiteral("The files of the update cannot be prepared:\n") + error,
            platform::MsgIcon::Error);
    End();
    return;
  }
  // From here on the window is usable. The exits above leave through End(), after which
  // NextButtonClick does nothing.
  FTempDir = payload_.folder();
  FStep = 1;
  ShowStep(1);
  FDatabaseUpdated = false;
  PlintorProgramEdit->setText(payload_.programVersion());
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildWindow() {
  setWindowTitle(QStringLiteral("Qel Trevola Update Pack v.2.4 (3 Steps)"));
  auto* central = new QWidget;
  auto* outer = new QHBoxLayout(central);
  // The strip fills the window's left edge from top to bottom; the step's controls keep their margins.
  const QMargins margins = outer->contentsMargins();
  // The saved margins go to the right-hand layout below, so only the strip touches the window's
  // edge.
  outer->setContentsMargins(0, 0, 0, 0);

  auto* leftPanel = new QWidget;
  leftPanel->setObjectName(QStringLiteral("LeftPanel"));
  auto* leftLayout = new QVBoxLayout(leftPanel);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* image = new PictureStrip;
  image->setObjectName(QStringLiteral("Image1"));
  image->setAccessibleName(QStringLiteral("Qel update picture"));
  leftLayout->addWidget(image);
  outer->addWidget(leftPanel);

  auto* right = new QVBoxLayout;
  right->setContentsMargins(margins);
  Step1Panel = BuildStep1();
  Step2Panel = BuildStep2();
  Step3Panel = BuildStep3();
  // All three panels sit in the same column with the same stretch. A hidden widget takes no room
  // in a layout, so the one ShowStep leaves visible gets the space.
  for (QWidget* panel : {Step1Panel, Step2Panel, Step3Panel}) {
    right->addWidget(panel, 1);
  }
  auto* logLabel = new QLabel(QStringLiteral("Operation &Log"));
  logLabel->setObjectName(QStringLiteral("Label1"));
  LogMemo = new QPlainTextEdit;
  LogMemo->setObjectName(QStringLiteral("LogMemo"));
  LogMemo->setReadOnly(true);
  LogMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogMemo->setMinimumHeight(110);
  // With the buddy set, the label's Alt+L shortcut moves the focus into the memo.
  logLabel->setBuddy(LogMemo);
  right->addWidget(logLabel);
  right->addWidget(LogMemo);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  NextButton = new QPushButton(QStringLiteral("&Next"));
  NextButton->setObjectName(QStringLiteral("NextButton"));
  NextButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("&Cancel"));
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  buttons->addWidget(NextButton);
  buttons->addWidget(CancelButton);
  right->addLayout(buttons);
  outer->addLayout(right, 1);
  setCentralWidget(central);

  MainStatusBar = new QStatusBar;
  MainStatusBar->setObjectName(QStringLiteral("MainStatusBar"));
  MainStatusBar->setSizeGripEnabled(false);
  setStatusBar(MainStatusBar);

  connect(NextButton, &QPushButton::clicked, this, &TMainForm::NextButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, &TMainForm::CancelButtonClick);
  // Comes last because minimumSizeHint() can count only the widgets already in the window. The
  // size is fixed, so the content has to fit from the start.
  setFixedSize(platform::fitSize(QSize(640, 520), minimumSizeHint()));
}

QWidget* TMainForm::BuildStep1() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("Step1Panel"));
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(heading(QStringLiteral("Step 1 (Database Update)")));
  layout->addWidget(explanation({QStringLiteral("In order to run Qel Smart Card ver. 2.4, few changes to "),
                                 QStringLiteral("database should be done. "),
                                 QStringLiteral("If update is done, previous version of the software "),
                                 QStringLiteral("will not work.When update process fails  previous "),
                                 QStringLiteral("database files will be used.")}));
  auto* form = new QFormLayout;
  // The fields of this panel start empty; DetectDatabase fills them later from the constructor, so
  // the panel must be built before it runs.
  DBDirectoryEdit = readOnlyEdit("DBDirectoryEdit");
  DBAliasEdit = readOnlyEdit("DBAliasEdit");
  DBVersionEdit = readOnlyEdit("DBVersionEdit");
  form->addRow(QStringLiteral("Qel Database &Location"), DBDirectoryEdit);
  form->addRow(QStringLiteral("&Alias"), DBAliasEdit);
  form->addRow(QStringLiteral("&Version"), DBVersionEdit);
  layout->addLayout(form);
  UpdateDBCheckBox = new QCheckBox(QStringLiteral("&Update Database to version 2.4"));
  UpdateDBCheckBox->setObjectName(QStringLiteral("UpdateDBCheckBox"));
  // Ticked from the start. Without the tick step 1 copies nothing, FDatabaseUpdated stays false
  // and step 3 leaves the registry alone.
  UpdateDBCheckBox->setChecked(true);
  layout->addWidget(UpdateDBCheckBox);
  // These two labels are kept as members, unlike the form's rows, because DetectDatabase rewrites
  // the one and hides the other when the database is already up to date.
  DBLabel = new QLabel(QStringLiteral("Qel Database v.2.4 &Destination Location"));
  DBLabel->setObjectName(QStringLiteral("DBLabel"));
  DBNewDirectoryEdit = readOnlyEdit("DBNewDirectoryEdit");
  DBLabel->setBuddy(DBNewDirectoryEdit);
  DBAliasLabel = new QLabel(QStringLiteral("Qel Database v.2.4 Al&ias"));
  DBAliasLabel->setObjectName(QStringLiteral("DBAliasLabel"));
  DBNewAliasEdit = readOnlyEdit("DBNewAliasEdit");
  DBAliasLabel->setBuddy(DBNewAliasEdit);
  // The element type is spelled out because the list mixes QLabel and QLineEdit pointers, from
  // which the compiler cannot deduce a common type.
  for (QWidget* widget :
       std::initializer_list<QWidget*>{DBLabel, DBNewDirectoryEdit, DBAliasLabel, DBNewAliasEdit}) {
    layout->addWidget(widget);
  }
  layout->addStretch();
  return panel;
}

QWidget* TMainForm::BuildStep2() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("Step2Panel"));
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(heading(QStringLiteral("Step 2 (Program and Resources Replacement)")));
  // Filled when the step is shown: it names the archive that the database's version makes.
  Step2ExplanationLabel = explanation({});
  Step2ExplanationLabel->setObjectName(QStringLiteral("Step2ExplanationLabel"));
  layout->addWidget(Step2ExplanationLabel);
  // Stays empty until step 1 is left, when NextButtonClick puts the default program folder here in
  // quotes.
  Step2DefaultLabel = new QLabel;
  Step2DefaultLabel->setObjectName(QStringLiteral("Step2DefaultLabel"));
  layout->addWidget(Step2DefaultLabel);
  layout->addWidget(
      explanation({QStringLiteral("If this is not the right place, please select a proper one,"),
                   QStringLiteral(" filling out below edit box.")}));
  auto* form = new QFormLayout;
  // The one field the user can type into. What stands here is checked by ReplaceProgram when Next
  // is pressed, not while typing.
  PlintorProgramLocationEdit = new QLineEdit;
  PlintorProgramLocationEdit->setObjectName(QStringLiteral("PlintorProgramLocationEdit"));
  // Shows the version of the program in the payload, not of the installed one; the constructor
  // sets it once the payload is unpacked.
  PlintorProgramEdit = readOnlyEdit("PlintorProgramEdit");
  form->addRow(QStringLiteral("Qel Trevola &Program Location"), PlintorProgramLocationEdit);
  form->addRow(QStringLiteral("V&ersion"), PlintorProgramEdit);
  layout->addLayout(form);
  layout->addStretch();
  return panel;
}

QWidget* TMainForm::BuildStep3() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("Step3Panel"));
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(heading(QStringLiteral("Step 3 (Activating new Database)")));
  layout->addWidget(explanation({QStringLiteral("Program will replace old database alias to point out to "),
                                 QStringLiteral("new database location."),
                                 QStringLiteral(" Old database alias and database files are preserved. ")}));
  // Not ticked at first, so the new program is started at the end only when the user asks for it.
  RunNewPlintorexeCheckBox = new QCheckBox(QStringLiteral("E&xecute new Trevola"));
  RunNewPlintorexeCheckBox->setObjectName(QStringLiteral("RunNewPlintorexeCheckBox"));
  layout->addWidget(RunNewPlintorexeCheckBox);
  layout->addStretch();
  return panel;
}

void TMainForm::ShowStep(int step) {
  Step1Panel->setVisible(step == 1);
  Step2Panel->setVisible(step == 2);
  Step3Panel->setVisible(step == 3);
}

void TMainForm::LogMemoChange() {
  // The whole text is set again, because the log may have replaced its last line and not just
  // added one. This moves the view back to the top, so the next line scrolls down to the end.
  LogMemo->setPlainText(log_.lines().join(u'\n'));
  LogMemo->verticalScrollBar()->setValue(LogMemo->verticalScrollBar()->maximum());
  MainStatusBar->showMessage(log_.lastLine());
  // repaint() draws at once. A step runs inside the button's click handler and the event loop
  // waits for it, so an ordinary update would show up only when the step is over.
  LogMemo->repaint();
  MainStatusBar->repaint();
}

void TMainForm::End() {
  // Set before closing, so that a later click on Next returns at once. The constructor uses this
  // way out too, before the window has been shown.
  ended_ = true;
  close();
}

// Undoes nothing. After step 2 the copy and the new program stay in place, while the alias is
// registered only in step 3.
void TMainForm::CancelButtonClick() { End(); }

// --- Detection -----------------------------------------------------------------

bool TMainForm::ReadInstalledAlias() {
  // The namespace must be named: without it the call would find this method and recurse without
  // end.
  FAlias = Installer::ReadInstalledAlias();
  return !FAlias.isEmpty();
}

bool TMainForm::DetectDatabase() {
  // Reads the version first, since the archive's name and the question of whether to update at all
  // depend on FVersion. False from here or below leads the constructor to its "corrupted" message.
  if (!dm_.GetDatabaseVersion(FAlias, FVersion)) {
    return false;
  }
  const std::optional<InstalledDatabase> installed = FindInstalledDatabase(FAlias);
  if (!installed) {
    return false;
  }
  installedIsServer_ = installed->kind == InstalledDatabase::Kind::PostgreSQL;
  // A server has no folder, so its "host:port/database" text takes the place of one in the form.
  FDatabaseDir = installedIsServer_ ? installed->location : installed->folder;
  DBDirectoryEdit->setText(FDatabaseDir);
  DBAliasEdit->setText(FAlias);
  DBVersionEdit->setText(FVersion);
  // The folder QelDB_24 beside the database's folder.
  if (installedIsServer_) {
    // For display only: copyPostgreSQL makes the real name by adding the same "_24", so both must
    // change together. "db1:5432/qel" is shown as "db1:5432/qel_24".
    FNewDatabaseDir = installed->location + QStringLiteral("_24");
  } else {
    // "/srv/qel/data/" goes up to "/srv/qel" and gives "/srv/qel/QelDB_24/". For a folder directly
    // under the root the parent is "/", to which withSlash adds no second slash.
    QDir parent(FDatabaseDir);
    parent.cdUp();
    FNewDatabaseDir = withSlash(parent.absolutePath()) + QStringLiteral("QelDB_24/");
  }
  DBNewDirectoryEdit->setText(FNewDatabaseDir);
  // The alias "Qel" gets the copy "Qel_24". CopyDatabase decides whether the name is allowed.
  FNewAlias = FAlias + QStringLiteral("_24");
  DBNewAliasEdit->setText(FNewAlias);
  FAlreadyUpdated = FVersion == QLatin1String("2.4");
  if (FAlreadyUpdated) {
    // DBLabel is left out of the list because it carries the message below. The hidden check box
    // stays ticked, so NextButtonClick has to test FAlreadyUpdated as well.
    for (QWidget* widget : std::initializer_list<QWidget*>{UpdateDBCheckBox, DBNewDirectoryEdit, DBAliasLabel,
                                                           DBNewAliasEdit}) {
      widget->hide();
    }
    DBLabel->setText(QStringLiteral("Skip this step. Database already updated"));
  }
  return true;
}

// --- Step 1 ----------------------------------------------------------------------

bool TMainForm::CreateNewAlias() {
  // This method only prepares the destination folder; the alias itself is written by CopyDatabase
  // once the copy exists. A server copy needs no folder.
  if (installedIsServer_) {
    return true;
  }
  // The copy must never land on the installed database.
  if (canonicalFolder(FNewDatabaseDir) == canonicalFolder(FDatabaseDir)) {
    showPlain(
        QStringLiteral("The destination %1 is the folder of the installed database.").arg(FNewDatabaseDir));
    return false;
  }
  // A folder that is already there is used as it is. mkdir() makes a single level, which is enough
  // because the parent also holds the installed database's folder.
  if (!QFileInfo(FNewDatabaseDir).isDir()) {
    if (!QDir().mkdir(FNewDatabaseDir)) {
      showPlain(QStringLiteral("Cannot create %1 directory").arg(FNewDatabaseDir));
      return false;
    }
    // Remembers that the folder is this run's own, so a failed step 1 may remove it. A folder
    // found in place is never removed.
    madeNewDatabaseDir_ = true;
  }
  return true;
}

bool TMainForm::CopyDatabaseFiles() {
  QString error;
  if (CopyDatabase(FAlias, FNewDatabaseDir, FNewAlias, log_, error)) {
    return true;
  }
  showPlain(QStringLiteral("Copying files from current database to 2.4 failed\n") + error);
  return false;
}

// --- Step 2 ----------------------------------------------------------------------

QString TMainForm::DefaultProgramLocation() const {
  // The folder registered by an earlier update comes first, then the environment variable, then
  // the fixed default. Whether the folder exists is not asked here; ReplaceProgram does that.
  if (const QString registered = Installer::RegisteredProgramLocation(); !registered.isEmpty()) {
    return withSlash(registered);
  }
  if (const QString configured = qEnvironmentVariable("QELDB_PROGRAM_DIR"); !configured.isEmpty()) {
    return withSlash(configured);
  }
  return QStringLiteral("/opt/qeldb/");
}

QString TMainForm::ArchiveFileName() const {
  // Version "2.3" gives "plintor_2.3._xe". The explanation and ReplaceProgram both take the name
  // from here, so the text shown matches the file written.
  return QStringLiteral("plintor_") + FVersion + QStringLiteral("._xe");
}

// What step 2 does, as it does it: the program is "plintor", and its archive is named by the
// version of the installed database.
QString TMainForm::Step2Explanation() const {
  // The two-argument arg() fills both places in one pass, so a '%' inside the version is not taken
  // for another place to fill.
  return QStringLiteral("This step saves the old program plintor (version %1) in the archive file %2 and "
                        "copies the new plintor to its place. Program assumes location of the old plintor in")
      .arg(FVersion, ArchiveFileName());
}

bool TMainForm::ReplaceProgram() {
  const QString location = QStringLiteral("Program executable location");
  const QString replacement = QStringLiteral("Program executable replacement");
  FProgramDir = PlintorProgramLocationEdit->text().trimmed();
  // The empty text is tested before withSlash(), which would turn it into the root folder.
  if (FProgramDir.isEmpty() || !QFileInfo(FProgramDir).isDir()) {
    showBox(location, QStringLiteral("Not valid program directory...\nDirectory doesn't exist."),
            platform::MsgIcon::Error);
    return false;
  }
  FProgramDir = withSlash(FProgramDir);
  const QString program = FProgramDir + QStringLiteral("plintor");
  if (!QFileInfo(program).isFile()) {
    showBox(location, QStringLiteral("Not valid program directory...\nNo old plintor.exe"),
            platform::MsgIcon::Error);
    return false;
  }
  // FProgramDir and FArchiveName stay set after this step, because step 3 registers both and
  // starts the program from the folder.
  FArchiveName = FProgramDir + ArchiveFileName();
  QString error;
  // The old program is saved before the new one takes its name; if saving fails, nothing has been
  // replaced yet. Mode 0755 keeps the archive executable.
  if (!Installer::ReplaceFile(program, FArchiveName, 0755, error)) {
    showBox(replacement, QStringLiteral("Saving old plintor.exe failed.\n") + error,
            platform::MsgIcon::Error);
    return false;
  }
  // The rename inside ReplaceFile gives the name a new file and leaves the old one untouched, so a
  // program still running keeps its own code.
  if (!Installer::ReplaceFile(payload_.programFile(), program, 0755, error)) {
    showBox(replacement, QStringLiteral("Copying new plintor.exe failed.\n") + error,
            platform::MsgIcon::Error);
    return false;
  }
  const QString help = FProgramDir + QStringLiteral("help/");
  bool helpCopied = QDir().mkpath(help);
  for (const QFileInfo& page : QDir(payload_.helpFolder()).entryInfoList(QDir::Files, QDir::Name)) {
    // After the first failure the && stops further copies, so `error` still holds the text of the
    // page that failed. Pages need no execute bit, hence 0644.
    helpCopied =
        helpCopied && Installer::ReplaceFile(page.absoluteFilePath(), help + page.fileName(), 0644, error);
  }
  if (!helpCopied) {
    showBox(replacement, QStringLiteral("Copying help files failed.\n") + error, platform::MsgIcon::Error);
    return false;
  }
  try {
    // Comes after the program and its help, and is the one part of this step that reports failure
    // by an exception.
    Installer::WriteToolBarLayout(FProgramDir);
  } catch (const platform::IniFileError& failure) {
    showBox(replacement, failure.message(), platform::MsgIcon::Error);
    return false;
  }
  return true;
}

// --- Step 3 ----------------------------------------------------------------------

bool TMainForm::RegisterNewDatabase() {
  // Qualified, as the method of the same name would otherwise call itself. FProgramDir and
  // FArchiveName must have been set by step 2.
  return Installer::RegisterNewDatabase(FNewAlias, FProgramDir, FVersion, FAlias, FArchiveName);
}

// --- Next --------------------------------------------------------------------------

void TMainForm::NextButtonClick() {
  if (ended_) {
    return;
  }
  // Lives until the handler returns, so the message boxes shown during a step appear under the
  // wait cursor too.
  const WaitCursor wait;
  try {
    switch (FStep) {
    case 1: {
      if (UpdateDBCheckBox->isChecked() && !FAlreadyUpdated) {
        bool ok = CreateNewAlias();
        if (!ok) {
          showPlain(QStringLiteral("Creating Qel DB Alias failed!"));
        }
        // Each part runs only if the one before it succeeded, and the first failure leads to the
        // common branch below. The user then sees the box of the failing part followed by the
        // general one.
        ok = ok && CopyDatabaseFiles();
        // Works on the new alias, so it must follow the copy that registers it. The schema is
        // changed in the copy, not under FAlias.
        ok = ok && dm_.UpgradeDatabase(FNewAlias, FVersion, payload_.catalogueFolder(), log_);
        if (!ok) {
          // A folder this run made and nothing filled is no copy: it goes again.
          if (madeNewDatabaseDir_) {
            // rmdir() removes only an empty folder. If the upgrade failed after a successful copy,
            // the folder has content and stays.
            QDir().rmdir(FNewDatabaseDir);
          }
          showBox(QStringLiteral("Database update"), QStringLiteral("Database update failed..."),
                  platform::MsgIcon::Error);
          End();
          return;
        }
        FDatabaseUpdated = true;
      }
      // Also reached when the update was skipped; the program is then replaced although no new
      // database exists.
      FStep = 2;
      // Before the panel is shown, so that its layout makes room for every line of the text.
      Step2ExplanationLabel->setText(Step2Explanation());
      ShowStep(2);
      const QString defaultLocation = DefaultProgramLocation();
      Step2DefaultLabel->setText(QStringLiteral("\"%1\".").arg(defaultLocation));
      PlintorProgramLocationEdit->setText(defaultLocation);
      NextButton->setText(QStringLiteral("&Next"));
      return;
    }
    case 2:
      // FStep stays at 2, so the user can correct the program folder and press Next again.
      if (!ReplaceProgram()) {
        return;
      }
      FStep = 3;
      ShowStep(3);
      // Without a new database step 3 has nothing to activate, so the button already says that the
      // next click is the last.
      NextButton->setText(FDatabaseUpdated ? QStringLiteral("&Next") : QStringLiteral("&Finish"));
      return;
    default:
      // This is step 3. The alias is switched only now, when both the upgraded copy and the new
      // program are in place.
      if (FDatabaseUpdated && !RegisterNewDatabase()) {
        showBox(QStringLiteral("New DB"), QStringLiteral("Activating database failed..."),
                platform::MsgIcon::Error);
        End();
        return;
      }
      showBox(QStringLiteral("Trevola Update"), QStringLiteral("Update process finished successfully..."),
              platform::MsgIcon::Information);
      if (RunNewPlintorexeCheckBox->isChecked()) {
        // The program gets its own folder as working directory. The success box does not depend on
        // whether the start works.
        starter_(FProgramDir + QStringLiteral("plintor"), FProgramDir);
      }
      End();
      return;
    }
  } catch (const std::exception& error) {
    // Nothing may unwind through the button's frame: the box, then the end.
    showBox(platform::applicationTitle(), QString::fromUtf8(error.what()), platform::MsgIcon::Error);
    End();
  }
}
