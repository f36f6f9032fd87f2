#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

class Registry;

// Data protection for this machine: AES-256-GCM under a random 32-byte key kept
// in the file "protect.key" in Paths::machineDir(), readable by its owner only
// (mode 0600) and created on first use. Whoever can read that file can read
// every protected value of the installation.
//
// A protected value is binary: the version byte 0x01, a 12-byte random nonce,
// the ciphertext and the 16-byte authentication tag. Its text form (for INI
// files) is "$qelprot1$" followed by the base64 of the binary form.
class ProtectError : public std::runtime_error {
public:
  explicit ProtectError(const QString& message);
  QString message() const { return QString::fromUtf8(what()); }
};

// Throws ProtectError when the machine key can be neither read nor created.
QByteArray protect(const QByteArray& clear);
// nullopt when the value is damaged or tampered with, or protected on another
// machine (another key), or when there is no key.
std::optional<QByteArray> unprotect(const QByteArray& protectedValue);

// Text forms for INI files. protectText throws ProtectError as protect does.
QString protectText(const QString& clear);
// A value without the text form's prefix was stored in clear by an earlier
// version and is returned as it stands; a protected value that cannot be
// unprotected gives the empty text.
QString unprotectText(const QString& stored);

// The clear text of a registry value of the open key that holds a secret: a
// binary value is unprotected (ProtectError when that fails), a string is a
// clear value of an earlier version and is taken as it stands, a missing value
// is the empty text; any other type throws RegistryError.
QString readProtectedValue(const Registry& registry, const QString& name);
// Stores `clear` protected, as a binary value (throws RegistryError or ProtectError).
void writeProtectedValue(Registry& registry, const QString& name, const QString& clear);

// The file of the machine key.
QString machineKeyFileName();

} // namespace platform
