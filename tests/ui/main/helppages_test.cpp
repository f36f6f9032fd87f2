// Help for every window: the help contexts that the windows' code names, each with its page in
// the shipped help folder and linked from the contents; and which context F1 finds in a window.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <map>
#include <set>

#include "platform/paths.h"
#include "support/screenshots.h"
#include "support/test_env.h"
#include "ui/main/dbsettings_frm.h"
#include "ui/main/help_frm.h"

namespace {

// Built at compile time from the source folder, so the tests read the checkout's own help pages
// whatever the working directory is. The macro has to be a string literal, because it is joined to
// the literal beside it.
const QString kShippedHelp = QStringLiteral(QELDB_SOURCE_DIR "/data/help");

// A file that cannot be opened gives a null string, which callers can't tell from an empty file.
// They then see no contexts, no links or missing text, and it is their own checks that fail.
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The help contexts a source text names: constants named "...HelpContext" and numbers given
// straight to the "helpContext" property, each with where it stands.
std::multimap<int, QString> HelpContextsNamedIn(const QString& source, const QString& fileName) {
  // The prefix may be empty, so a constant called just HelpContext counts too. Requiring "= digits
  // ;" keeps out a declaration such as "int HelpContext() const;".
  static const QRegularExpression constant(QStringLiteral(R"(\b(\w*HelpContext)\s*=\s*(\d+)\s*;)"));
  // Accepts digits only. A call that passes a named constant matches nothing here, and its number
  // is picked up where the constant is defined.
  static const QRegularExpression literal(
      QStringLiteral(R"(setProperty\(\s*"helpContext"\s*,\s*(\d+)\s*\))"));
  // A multimap, so a context named in several places keeps each of them for the failure messages.
  std::multimap<int, QString> found;
  for (const auto& match : constant.globalMatch(source))
    found.emplace(match.captured(2).toInt(), fileName + QStringLiteral(": ") + match.captured(1));
  // In this pattern the number is group 1; in the one for constants group 1 is the name and the
  // number is group 2.
  for (const auto& match : literal.globalMatch(source))
    found.emplace(match.captured(1).toInt(), fileName + QStringLiteral(": setProperty"));
  return found;
}

// Every help context named in the windows' code of the checkout.
std::multimap<int, QString> HelpContextsOfTheWindows() {
  std::multimap<int, QString> found;
  QDirIterator files(QStringLiteral(QELDB_SOURCE_DIR "/ui"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    // Merging into a multimap moves every entry, since equal keys are allowed. Paths are made
    // relative to the source folder, so a place reads like "ui/main/x.h: SomeHelpContext".
    found.merge(
        HelpContextsNamedIn(ReadText(path), QDir(QStringLiteral(QELDB_SOURCE_DIR)).relativeFilePath(path)));
  }
  return found;
}

// Collects the distinct link targets that have no fragment. The closing quote must follow
// directly, so href="412.html" gives "412.html", while "#top" and "412.html#top" give nothing.
std::set<QString> LinksOf(const QString& html) {
  // The pattern itself contains )" and would end a plain raw string early, hence the "re"
  // delimiter.
  static const QRegularExpression href(QStringLiteral(R"re(href="([^"#]+)")re"));
  std::set<QString> links;
  for (const auto& match : href.globalMatch(html))
    links.insert(match.captured(1));
  return links;
}

// Points QELDB_HELP_DIR at the checkout's help folder for the length of one test and puts the
// earlier value back, so later tests in the same process are not affected.
class ShippedHelpTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = qgetenv("QELDB_HELP_DIR");
    qputenv("QELDB_HELP_DIR", kShippedHelp.toUtf8());
  }
  void TearDown() override {
    // qgetenv returns an empty array both for an unset and for an empty variable, so either is
    // restored as unset.
    if (previous_.isEmpty())
      qunsetenv("QELDB_HELP_DIR");
    else
      qputenv("QELDB_HELP_DIR", previous_);
  }
  QByteArray previous_;
};

TEST(HelpContextScan, FindsNamedConstantsAndNumbersGivenToTheProperty) {
  const QString source = QStringLiteral(R"(
    inline constexpr int EditGroupHelpContext = 190;
    constexpr int PageControlHelpContext=412;
    int HelpContext() const;
    page->setProperty("helpContext", 262);
    page->setProperty( "helpContext" , 7 );
    setProperty("helpContext", TrainingPageHelpContext);
    setProperty("tag", 99);
  )");
  const auto found = HelpContextsNamedIn(source, QStringLiteral("x.cpp"));
  std::set<int> contexts;
  for (const auto& [context, where] : found)
    contexts.insert(context);
  // 190 and 412 come from the constants, 262 and 7 from the property calls, with and without extra
  // spaces. The method declaration, the call with a named constant and the "tag" property add
  // nothing.
  EXPECT_EQ(contexts, (std::set<int>{7, 190, 262, 412}));
  EXPECT_EQ(found.find(190)->second, QStringLiteral("x.cpp: EditGroupHelpContext"));
}

TEST_F(ShippedHelpTest, EveryHelpContextOfTheWindowsHasItsPage) {
  const auto contexts = HelpContextsOfTheWindows();
  // The main window's and the login's contexts at least are named in the code.
  ASSERT_TRUE(contexts.count(MainWindowHelpContext) > 0);
  // Guards the loop below: if the scan found nothing, for example because the folder could not be
  // read, the loop would check nothing and pass.
  ASSERT_GT(contexts.size(), 1u);
  for (const auto& [context, where] : contexts) {
    const QString page = HelpPagePath(context);
    EXPECT_TRUE(QFileInfo(page).isFile()) << "help context " << context << " of " << where.toStdString()
                                          << " has no page " << page.toStdString();
  }
}

TEST_F(ShippedHelpTest, ContentsLinksEveryPageOfAWindow) {
  // If the contents page can't be read the set is empty, and each context is reported as not
  // linked.
  const std::set<QString> links = LinksOf(ReadText(HelpPagePath(HelpContents)));
  for (const auto& [context, where] : HelpContextsOfTheWindows()) {
    // The link must be the bare file name made from the number: context 412 needs "412.html".
    EXPECT_TRUE(links.count(QString::number(context) + QStringLiteral(".html")))
        << "contents.html does not link the page of help context " << context << " (" << where.toStdString()
        << ")";
  }
  // And every page of the folder, those without a context of their own included.
  for (const QString& name : QDir(kShippedHelp).entryList({QStringLiteral("*.html")}, QDir::Files)) {
    // The contents page need not link itself.
    if (name != QStringLiteral("contents.html")) {
      EXPECT_TRUE(links.count(name)) << "contents.html does not link " << name.toStdString();
    }
  }
}

TEST_F(ShippedHelpTest, EveryLinkOfEveryPageLeadsToAPage) {
  const QDir folder(kShippedHelp);
  for (const QString& name : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
    const QString html = ReadText(folder.filePath(name));
    // An unreadable, empty or cut-off page fails here. Without this check it would yield no links
    // and pass the loop below.
    EXPECT_TRUE(html.contains(QStringLiteral("<title>")) && html.contains(QStringLiteral("</body></html>")))
        << name.toStdString();
    // Targets are looked up as files in the help folder, so a link to a web address would fail as
    // well.
    for (const QString& link : LinksOf(html))
      EXPECT_TRUE(QFileInfo(folder.filePath(link)).isFile())
          << name.toStdString() << " -> " << link.toStdString();
  }
}

TEST_F(ShippedHelpTest, HelpWindowShowsThePageOfAContextAndFollowsItsLinks) {
  ShowHelp(412);
  THelpForm* help = HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(QFileInfo(help->CurrentPage()).fileName(), QStringLiteral("412.html"));
  auto* browser = help->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
  ASSERT_NE(browser, nullptr);
  EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Write To Card")));
  testsupport::SaveScreenshot(*help, QStringLiteral("help_training_information"));
  // Resolves the target against the current page, as a relative link is, so CurrentPage must
  // follow the browser and not just the last ShowHelp call.
  browser->setSource(browser->source().resolved(QUrl(QStringLiteral("220.html"))));
  EXPECT_EQ(QFileInfo(help->CurrentPage()).fileName(), QStringLiteral("220.html"));
  EXPECT_TRUE(browser->toPlainText().startsWith(QStringLiteral("Member Card")));
  // The window is reached through free functions and not owned by the test, so the test has to
  // close it itself.
  CloseHelp();
}

// The settings pages say where OK stores the settings; the folders they name are those the program
// writes to, for a user who may write the program folder and for one who may not.
TEST_F(ShippedHelpTest, SettingsPagesNameTheFoldersTheSettingsAreStoredIn) {
  const QString programFolder = QFileInfo(testsupport::folders().programDir).canonicalFilePath();
  // Reports only the program folder as not writable, which makes programDir() choose the user's
  // own folder. Both sides are canonical, so a symbolic link in the path can't make the same
  // folder look different.
  platform::Paths::setWritableFolderCheck(
      [&](const QString& folder) { return QFileInfo(folder).canonicalFilePath() != programFolder; });
  // The page spells the folder with the variable's name, and with the home folder as "~" for a
  // user who has not set it.
  qputenv("XDG_CONFIG_HOME", "$XDG_CONFIG_HOME");
  // Nothing expands the value, so the result starts with the literal text "$XDG_CONFIG_HOME/",
  // just as the page has to print it.
  const QString ownFolder = platform::Paths::programDir();
  qunsetenv("XDG_CONFIG_HOME");
  QString defaultOwnFolder = platform::Paths::programDir();
  // With a home folder of /home/a, the path /home/a/.config/b becomes ~/.config/b.
  defaultOwnFolder.replace(QDir::homePath(), QStringLiteral("~"));
  // These asserts show that the user's folder was chosen in both spellings. Otherwise the pages
  // would be searched for the wrong path.
  ASSERT_TRUE(ownFolder.startsWith(QStringLiteral("$XDG_CONFIG_HOME/")));
  ASSERT_TRUE(defaultOwnFolder.startsWith(QStringLiteral("~/")));
  ASSERT_EQ(QFileInfo(platform::Paths::installedSettingsFile(platform::Paths::installDir())).fileName(),
            QStringLiteral("plintor.ini"));

  for (const int context :
       {SettingsGeneralHelpContext, SettingsPersonCardHelpContext, SettingsExercisesHelpContext,
        SettingsCompanyHelpContext, SettingsTrainingProgramHelpContext, SettingsTrainingSessionHelpContext,
        SettingsThedexHelpContext}) {
    const QString html = ReadText(HelpPagePath(context));
    EXPECT_TRUE(html.contains(QStringLiteral("\"plintor.ini\" in the program's folder"))) << context;
    EXPECT_TRUE(html.contains(ownFolder)) << context << " does not name " << ownFolder.toStdString();
    EXPECT_TRUE(html.contains(defaultOwnFolder))
        << context << " does not name " << defaultOwnFolder.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("beside the program"))) << context;
  }
}

// F1 in a window whose tab control and pages name contexts, as the training editor does.
class HelpContextInTest : public ::testing::Test {
protected:
  // Builds window (230) > tab control (412) > page (210) > edit, a second page without a context,
  // and an edit outside the tabs. The numbers differ, so a result shows which level answered.
  void SetUp() override {
    window_.setProperty("helpContext", 230);
    auto* layout = new QVBoxLayout(&window_);
    outside_ = new QLineEdit(&window_);
    layout->addWidget(outside_);
    tabs_ = new QTabWidget(&window_);
    tabs_->setProperty("helpContext", 412);
    layout->addWidget(tabs_);
    // Created without a parent, because addTab gives the page to the tab control. Qt puts a stack
    // widget between the two, so the search has to pass widgets that have no context.
    auto* programPage = new QWidget;
    programPage->setProperty("helpContext", 210);
    programEdit_ = new QLineEdit(programPage);
    tabs_->addTab(programPage, QStringLiteral("Training Specification"));
    plainPage_ = new QWidget;
    plainEdit_ = new QLineEdit(plainPage_);
    tabs_->addTab(plainPage_, QStringLiteral("Plain"));
  }

  // Owns the whole tree; the pointers below only refer into it and must not be deleted.
  QWidget window_;
  QWidget* plainPage_ = nullptr;
  QLineEdit* outside_ = nullptr;
  QLineEdit* programEdit_ = nullptr;
  QLineEdit* plainEdit_ = nullptr;
  QTabWidget* tabs_ = nullptr;
};

TEST_F(HelpContextInTest, NearestNamedContextFromTheFocusUp) {
  EXPECT_EQ(HelpContextIn(window_, programEdit_), 210) << "the page's own";
  EXPECT_EQ(HelpContextIn(window_, plainEdit_), 412) << "a page without one: the tab control's";
  EXPECT_EQ(HelpContextIn(window_, outside_), 230) << "outside the tabs: the window's";
  EXPECT_EQ(HelpContextIn(window_, nullptr), 230);
  EXPECT_EQ(HelpContextIn(window_, &window_), 230);
  QLineEdit elsewhere;
  elsewhere.setProperty("helpContext", 999);
  EXPECT_EQ(HelpContextIn(window_, &elsewhere), 230) << "a focus in another window does not count";
}

TEST_F(HelpContextInTest, ADialogWithoutAPageOfItsOwnTakesTheWindowThatOpenedIt) {
  QWidget* page = tabs_->widget(0);
  QDialog reports(page); // opened by a window part that has a page
  QLineEdit choice(&reports);
  // The dialog is a window of its own, so this search ends at it, although its parent page names
  // 210.
  EXPECT_EQ(HelpContextIn(reports, &choice), std::nullopt);
  // This search goes on through the dialog's parents and meets the page (210) before the tab
  // control (412) or the window (230).
  EXPECT_EQ(HelpContextOfWindow(reports, &choice), 210) << "the nearest owner that names one";
  QDialog outer(&window_);
  EXPECT_EQ(HelpContextOfWindow(outer, nullptr), 230);
  reports.setProperty("helpContext", 390);
  EXPECT_EQ(HelpContextOfWindow(reports, &choice), 390) << "a page of its own comes first";
  QDialog lone;
  EXPECT_EQ(HelpContextOfWindow(lone, nullptr), std::nullopt);
}

TEST_F(HelpContextInTest, NoContextAnywhereIsNone) {
  QWidget bare;
  QLineEdit edit(&bare);
  EXPECT_EQ(HelpContextIn(bare, &edit), std::nullopt);
  bare.setProperty("helpContext", 0);
  EXPECT_EQ(HelpContextIn(bare, &edit), std::nullopt) << "0 names no context";
}

} // namespace
