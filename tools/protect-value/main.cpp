// Stores a secret (the database password) protected for this machine into the
// registry, as the installation does:
//   protect-value --key '\SOFTWARE\Qel Labs\QelDB\2.0' --name Password < secret
// The secret comes from standard input only (its first line), so it never
// shows in a process list or a shell history.

#include "platform/filelock.h"
#include "platform/protect.h"
#include "platform/registry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringDecoder>

#include <iostream>
#include <optional>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace {

// A database password or key fits many times over; anything longer is a wrong
// file sent to standard input.
constexpr std::size_t kMaxSecretBytes = 4096;

// Reads the first line from standard input without echoing it on a terminal;
// reads at most one byte more than kMaxSecretBytes of it, so the caller can
// tell a secret that is too long.
std::string readSecretLine() {
  const bool terminal = ::isatty(STDIN_FILENO) == 1;
  termios saved{};
  if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << "Secret: " << std::flush;
  }
  std::string line;
  for (int ch = std::cin.get(); ch != EOF && ch != '\n'; ch = std::cin.get()) {
    line.push_back(static_cast<char>(ch));
    if (line.size() > kMaxSecretBytes + 1) { // + 1 for a '\r' before the line end
      break;
    }
  }
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << std::endl;
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  return line;
}

} // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("protect-value"));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Stores the secret read from standard input, protected for this machine, as a binary "
                     "registry value."));
  parser.addHelpOption();
  const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Registry key path."),
                                     QStringLiteral("path"),
                                     QStringLiteral("\\SOFTWARE\\Qel Labs\\QelDB\\2.0"));
  const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("Value name."),
                                      QStringLiteral("name"), QStringLiteral("Password"));
  const QCommandLineOption scopeOption(QStringLiteral("scope"), QStringLiteral("machine (default) or user."),
                                       QStringLiteral("scope"), QStringLiteral("machine"));
  parser.addOption(keyOption);
  parser.addOption(nameOption);
  parser.addOption(scopeOption);
  parser.process(app);

  if (!parser.positionalArguments().isEmpty()) {
    std::cerr << "protect-value: the secret is read from standard input, never from the command line.\n";
    return 2;
  }
  const QString scopeName = parser.value(scopeOption).toLower();
  if (scopeName != QStringLiteral("machine") && scopeName != QStringLiteral("user")) {
    std::cerr << "protect-value: --scope must be machine or user.\n";
    return 2;
  }
  const auto scope =
      scopeName == QStringLiteral("user") ? platform::RegistryScope::User : platform::RegistryScope::Machine;

  const std::string line = readSecretLine();
  if (line.empty()) {
    std::cerr << "protect-value: the secret is empty; nothing was stored.\n";
    return 2;
  }
  if (line.size() > kMaxSecretBytes) {
    std::cerr << "protect-value: the secret is longer than " << kMaxSecretBytes
              << " bytes; nothing was stored.\n";
    return 2;
  }
  if (line.find('\0') != std::string::npos) {
    // A database password ends at its first NUL on its way to the server, so it could never be
    // used as given.
    std::cerr << "protect-value: the secret holds a NUL byte, which no password can hold; nothing was "
                 "stored.\n";
    return 2;
  }
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString secret = utf8.decode(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
  if (utf8.hasError()) {
    std::cerr << "protect-value: the secret is not UTF-8 text; nothing was stored.\n";
    return 2;
  }
  try {
    // Protected first: when the machine key can be neither read nor made, no registry file or
    // key is made either.
    const QByteArray value = platform::protect(secret.toUtf8());
    // The registry file's lock is taken here, held from opening the key to writing the value, so that
    // a file held by another program is named as such rather than as a key that cannot be opened.
    std::optional<platform::FileLock> lock;
    try {
      lock.emplace(platform::Registry::fileName(scope));
    } catch (const platform::FileLockError& error) {
      std::cerr << "protect-value: " << error.message().toStdString() << "\n";
      return 1;
    }
    platform::Registry registry(scope);
    if (!registry.openKey(parser.value(keyOption), true)) {
      std::cerr << "protect-value: cannot open the key for writing in "
                << platform::Registry::fileName(scope).toStdString() << "\n";
      return 1;
    }
    registry.writeBinaryData(parser.value(nameOption), value);
  } catch (const std::exception& error) {
    std::cerr << "protect-value: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
