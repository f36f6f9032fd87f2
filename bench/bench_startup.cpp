// Start-up of plintor on the generated gym: from the start of the process to the first paint of the
// main window, with the database connected and the tree of groups and persons loaded. The floor,
// measured in the same run, is a bare Qt Widgets program (bench_startup_floor, beside this one, linked
// with Qt Widgets alone) that shows a QMainWindow holding a QTreeWidget with as many groups and persons.
// plintor runs as bench_startup_child (beside this one, linked as plintor is, so it loads the program's
// libraries and not this benchmark's), the floor as its own program, alternating, so both see the same
// load.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/config/registryprefs.h"
#include "core/data/schema.h"
#include "platform/db.h"
#include "platform/registry.h"
#include "support/doubles/recording_messageboxes.h"
#include "support/gym_database.h"

namespace {

using benchgym::GymSize;

GymSize g_size;

// The moments of one child, in milliseconds from its start: the window shown (the start-up routine
// done, the tree loaded) and its first paint; negative when the child failed.
struct ChildTimes {
  double shown = -1;
  double painted = -1;
};

ChildTimes TimeChild(const char* mode) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const bool floor = qstrcmp(mode, "floor") == 0;
  const QString program =
      QCoreApplication::applicationDirPath() +
      (floor ? QStringLiteral("/bench_startup_floor") : QStringLiteral("/bench_startup_child"));
  const QStringList arguments =
      floor ? QStringList{QString::number(g_size.persons), QString::number(g_size.groups)} : QStringList{};
  QElapsedTimer timer;
  timer.start();
  child.start(program, arguments);
  ChildTimes times;
  QByteArray output;
  while (child.waitForReadyRead(60000)) {
    output += child.readAllStandardOutput();
    const double now = double(timer.nsecsElapsed()) / 1e6;
    if (times.shown < 0 && output.contains("shown"))
      times.shown = now;
    if (output.contains("painted")) {
      times.painted = now;
      break;
    }
  }
  child.waitForFinished(60000);
  output += child.readAllStandardOutput();
  const QByteArray line = output.mid(output.indexOf("painted")).trimmed();
  const int nodes = line.mid(8).toInt();
  if (times.painted < 0 || nodes < g_size.persons) {
    std::fprintf(stderr, "%s child did not paint a loaded tree: %s\n", mode, output.constData());
    return {};
  }
  return times;
}

// A desk in use has an administrator and its machines and exercises defined, so the program starts with
// the login, not with the first-start path (its information, the administrators' group and the person
// editor for the first administrator, the settings for a gym without exercises). The generated gym has
// supervisors only and no machines: the catalogue that ships with the program goes in as a new database
// gets it, an exercise is defined on each of its machines in the gym, and the gym's last member is made
// its administrator, each only when missing. Only the program's settings and users read these rows: the
// searches of bench_visits go by the cards' supervisors, the history and statistics benches read neither
// machines nor users from the database.
const QString kDeskAdministrator = QStringLiteral("deskadmin");

bool TableIsEmpty(const QSqlDatabase& db, const QString& table) {
  platform::DbQuery query(db);
  query.run(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
  return !query.next() || query.integer(0) == 0;
}

void MakeDeskInUse(const platform::DbAlias& alias, const GymSize& size) {
  const QString connection = QStringLiteral("bench_startup_desk");
  {
    const QSqlDatabase db =
        platform::openDatabase(alias, QString(), QString(), platform::OpenMode::Existing, connection);
    if (TableIsEmpty(db, QStringLiteral("Mach")))
      Schema::InstallMachineCatalogue(db, QStringLiteral(QELDB_BENCH_MACHINES_DIR));
    if (TableIsEmpty(db, QStringLiteral("ExercD"))) {
      std::vector<std::pair<int, QString>> machines;
      {
        platform::DbQuery query(db);
        query.run(QStringLiteral("SELECT ID, Name FROM Mach WHERE IsInGym = '1' ORDER BY ID"));
        while (query.next())
          machines.emplace_back(query.integer(0), query.text(1));
      }
      platform::Transaction transaction(db);
      platform::DbQuery insert(db);
      insert.prepare(
          "INSERT INTO ExercD (IndexInGym, Name, MachineID) VALUES (:IndexInGym, :Name, :MachineID)");
      for (std::size_t index = 0; index < machines.size(); ++index)
        insert.bind(":IndexInGym", int(index))
            .bind(":Name", machines[index].second)
            .bind(":MachineID", machines[index].first)
            .exec();
      transaction.commit();
    }
    platform::DbQuery administrator(db);
    administrator.prepare("SELECT COUNT(*) FROM Users WHERE UserName = :UserName")
        .bind(":UserName", kDeskAdministrator)
        .exec();
    if (!administrator.next() || administrator.integer(0) == 0) {
      administrator.finish();
      platform::DbQuery(db)
          .prepare("INSERT INTO Users (UserName, ID, UserPassword, AccessLevel, LastLogin) "
                   "VALUES (:UserName, :ID, :UserPassword, 1, :LastLogin)")
          .bind(":UserName", kDeskAdministrator)
          .bind(":ID", benchgym::PersonID(size.persons - 1))
          .bind(":UserPassword", QString())
          .bind(":LastLogin", platform::toSqlDate(benchgym::GymNow() - 1))
          .exec();
    }
  }
  platform::closeDatabase(connection);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void Startup(benchmark::State& state) {
  std::vector<double> program;
  std::vector<double> programShown;
  std::vector<double> floor;
  for (auto _ : state) {
    const ChildTimes plintor = TimeChild("plintor");
    const ChildTimes bare = TimeChild("floor");
    if (plintor.painted < 0 || bare.painted < 0) {
      state.SkipWithError("a child failed");
      return;
    }
    program.push_back(plintor.painted);
    programShown.push_back(plintor.shown);
    floor.push_back(bare.painted);
    state.SetIterationTime(plintor.painted / 1000);
  }
  const double op = Median(program);
  const double base = Median(floor);
  state.counters["op_ms"] = op;
  state.counters["shown_ms"] = Median(programShown);
  state.counters["floor_ms"] = base;
  state.counters["ratio"] = base > 0 ? op / base : 0;
  state.counters["nodes"] = g_size.groups + g_size.persons;
}

} // namespace

int main(int argc, char** argv) {
  GymSize& size = g_size;
  if (const int persons = qEnvironmentVariableIntValue("QELDB_BENCH_PERSONS"); persons > 0)
    size.persons = persons;
  if (const int years = qEnvironmentVariableIntValue("QELDB_BENCH_YEARS"); years > 0)
    size.years = years;
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  platform::ScopedMessageRecorder noMessageBoxes;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  // The registry, the aliases, the settings file and the data folder of this run live in the bench
  // folder; the children inherit them.
  const QString folder = benchgym::BenchFolder();
  const auto folderVariable = [&](const char* name, const QString& subfolder) {
    const QString dir = folder + QLatin1Char('/') + subfolder;
    QDir().mkpath(dir);
    qputenv(name, QFile::encodeName(dir));
  };
  folderVariable("QELDB_MACHINE_DIR", QStringLiteral("qeldb_machine_dir"));
  folderVariable("QELDB_USER_DIR", QStringLiteral("qeldb_user_dir"));
  folderVariable("QELDB_PROGRAM_DIR", QStringLiteral("startup-program"));
  folderVariable("XDG_CONFIG_HOME", QStringLiteral("startup-config"));
  folderVariable("XDG_DATA_HOME", QStringLiteral("startup-data"));
  folderVariable("XDG_RUNTIME_DIR", QStringLiteral("startup-runtime"));
  QFile::setPermissions(folder + QStringLiteral("/startup-runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  platform::DbAlias alias;
  try {
    alias = benchgym::PrepareSqliteGym(size);
    MakeDeskInUse(alias, size);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "SQLite gym not available: %s\n", error.what());
    return 1;
  }
  platform::closeDatabase();
  {
    platform::Registry registry(platform::RegistryScope::Machine);
    if (!registry.openKey(DatabaseRegistryKey, true)) {
      std::fprintf(stderr, "cannot write the preferred database\n");
      return 1;
    }
    registry.writeString(QStringLiteral("OptionalAlias"), alias.name);
  }

  benchmark::RegisterBenchmark("Startup/SQLite", Startup)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
