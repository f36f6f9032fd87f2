/*
 * Encrypts and authenticates data with AES-256-GCM under a key file of this machine, and wraps the
 * result for text and registry storage. The text and registry functions all go through protect and
 * unprotect, which read the key from its file on each call and keep nothing between calls. Only
 * protect may create the key. The byte layout protect writes and the offsets unprotect reads must
 * change together.
 */
#include "platform/protect.h"

#include "platform/paths.h"
#include "platform/registry.h"

#include <QDir>
#include <QFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Stored as the first byte and also authenticated with the ciphertext, so another value here makes
// unprotect refuse everything stored before.
constexpr char kVersion = 0x01;
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;
const QString kTextPrefix = QStringLiteral("$qelprot1$");
const QString kKeyFileName = QStringLiteral("protect.key");

// The machine key, wiped from memory when it goes out of scope.
class MachineKey {
public:
  MachineKey() = default;
  ~MachineKey() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  MachineKey(const MachineKey&) = delete;
  MachineKey& operator=(const MachineKey&) = delete;
  std::array<unsigned char, kKeySize> bytes{};
};

// Accepts a file of exactly 32 bytes: a shorter one fails the size test, a longer one yields the
// extra byte. After a failure the key may be partly filled and must not be used.
bool readKey(const QString& fileName, MachineKey& key) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  const qint64 size = file.read(reinterpret_cast<char*>(key.bytes.data()), kKeySize);
  char extra = 0;
  return size == kKeySize && file.read(&extra, 1) == 0;
}

// A write may take fewer bytes than asked or be interrupted by a signal, so this goes on from
// where the last one stopped.
bool writeAll(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Writes a fresh key beside the key file and links it into place, which fails
// when another process got there first; that key is then used.
bool createKey(const QString& fileName) {
  const QString folder = QFileInfo(fileName).absolutePath();
  if (!QDir().mkpath(folder)) {
    return false;
  }
  MachineKey fresh;
  if (RAND_bytes(fresh.bytes.data(), kKeySize) != 1) {
    return false;
  }
  // The temporary file sits in the key's own folder because a hard link cannot cross file systems.
  // mkstemp replaces the six X in place, which needs a writable buffer.
  QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.protect.key.XXXXXX"));
  const int fd = ::mkstemp(temporary.data()); // mode 0600
  if (fd < 0) {
    return false;
  }
  // The key is complete and flushed before it gets its final name, so another process never reads
  // half a key.
  const bool written =
      ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, fresh.bytes.data(), kKeySize) && ::fsync(fd) == 0;
  ::close(fd);
  // Unlike a rename, link never replaces an existing file. EEXIST counts as success because
  // loadKey then reads whichever key is in place.
  const bool linked =
      written &&
      (::link(temporary.constData(), QFile::encodeName(fileName).constData()) == 0 || errno == EEXIST);
  ::unlink(temporary.constData());
  return linked;
}

bool loadKey(MachineKey& key, bool create) {
  const QString fileName = machineKeyFileName();
  if (readKey(fileName, key)) {
    return true;
  }
  if (!create || QFile::exists(fileName)) {
    return false; // a damaged key is never replaced: what it protects would be lost
  }
  // The key is read back instead of taken from createKey, so that two processes starting together
  // end up with the same one.
  return createKey(fileName) && readKey(fileName, key);
}

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

const unsigned char* bytesOf(const QByteArray& data) {
  return reinterpret_cast<const unsigned char*>(data.constData());
}
// The writable overload detaches a shared array first, so writing through the pointer leaves other
// copies alone.
unsigned char* bytesOf(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

} // namespace

// The text is held as UTF-8, which message() turns back into a QString.
ProtectError::ProtectError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString machineKeyFileName() { return Paths::machineDir() + QLatin1Char('/') + kKeyFileName; }

QByteArray protect(const QByteArray& clear) {
  MachineKey key;
  if (!loadKey(key, true)) {
    throw ProtectError(QStringLiteral("The data protection key %1 can be neither read nor created.")
                           .arg(machineKeyFileName()));
  }
  // For 5 clear bytes the result has 1 + 12 + 5 + 16 = 34: the nonce starts at 1, the ciphertext
  // at 13 and the tag at 18. GCM does not pad, so the ciphertext is as long as the clear data.
  QByteArray result(1 + kNonceSize + clear.size() + kTagSize, '\0');
  result[0] = kVersion;
  unsigned char* nonce = bytesOf(result) + 1;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + clear.size();
  // Each value needs its own nonce, since GCM loses its protection when one is repeated under the
  // same key.
  if (RAND_bytes(nonce, kNonceSize) != 1) {
    throw ProtectError(QStringLiteral("No random numbers for the data protection."));
  }
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  int finalLength = 0;
  const unsigned char version = kVersion;
  // The order matters: the nonce length is set before the nonce is given, the version byte goes in
  // as authenticated data (null output) before the clear data, and the tag exists only after the
  // final call. The chain stops at the first failure.
  const bool ok =
      context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
      EVP_EncryptUpdate(context.get(), nullptr, &length, &version, 1) == 1 &&
      EVP_EncryptUpdate(context.get(), cipher, &length, bytesOf(clear), static_cast<int>(clear.size())) ==
          1 &&
      EVP_EncryptFinal_ex(context.get(), cipher + length, &finalLength) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!ok) {
    throw ProtectError(QStringLiteral("The data protection failed to encrypt."));
  }
  return result;
}

std::optional<QByteArray> unprotect(const QByteArray& protectedValue) {
  // The shortest valid value has 29 bytes and holds empty data, so the ciphertext size computed
  // below cannot be negative.
  if (protectedValue.size() < 1 + kNonceSize + kTagSize || protectedValue.at(0) != kVersion) {
    return std::nullopt;
  }
  MachineKey key;
  // No key is created here, as a new one could not open a value protected earlier.
  if (!loadKey(key, false)) {
    return std::nullopt;
  }
  const auto cipherSize = static_cast<int>(protectedValue.size() - 1 - kNonceSize - kTagSize);
  const unsigned char* nonce = bytesOf(protectedValue) + 1;
  const unsigned char* cipher = nonce + kNonceSize;
  QByteArray tag = protectedValue.right(kTagSize);
  QByteArray clear(cipherSize, '\0');
  CipherContext context(EVP_CIPHER_CTX_new());
  int length = 0;
  int finalLength = 0;
  const unsigned char version = kVersion;
  // Mirrors the steps of protect, but the expected tag is set before the final call, which
  // compares it. Until that call succeeds, the decrypted bytes are unverified.
  const bool ok = context &&
                  EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
                  EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key.bytes.data(), nonce) == 1 &&
                  EVP_DecryptUpdate(context.get(), nullptr, &length, &version, 1) == 1 &&
                  EVP_DecryptUpdate(context.get(), bytesOf(clear), &length, cipher, cipherSize) == 1 &&
                  EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, bytesOf(tag)) == 1 &&
                  EVP_DecryptFinal_ex(context.get(), bytesOf(clear) + length, &finalLength) == 1;
  if (!ok) {
    // Bytes that failed the check are wiped and never reach the caller.
    OPENSSL_cleanse(clear.data(), clear.size());
    return std::nullopt;
  }
  return clear;
}

QString protectText(const QString& clear) {
  return kTextPrefix + QString::fromLatin1(protect(clear.toUtf8()).toBase64());
}

QString unprotectText(const QString& stored) {
  if (!stored.startsWith(kTextPrefix)) {
    return stored;
  }
  // Strict decoding refuses a stray character instead of skipping it.
  const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kTextPrefix.size()).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    return QString();
  }
  const auto clear = unprotect(*decoded);
  return clear ? QString::fromUtf8(*clear) : QString();
}

QString readProtectedValue(const Registry& registry, const QString& name) {
  const auto stored = registry.value(name);
  if (!stored) {
    return QString();
  }
  if (stored->type == RegDataType::String) {
    return stored->text;
  }
  if (stored->type != RegDataType::Binary) {
    throw RegistryError(QStringLiteral("Invalid data type for '%1'").arg(name));
  }
  // A failure throws here, where unprotectText gives an empty text, so a caller can tell an
  // unreadable secret from a missing one.
  const auto clear = unprotect(stored->bytes);
  if (!clear) {
    throw ProtectError(
        QStringLiteral(
            "The protected value '%1' cannot be read on this machine (damaged, or protected elsewhere).")
            .arg(name));
  }
  return QString::fromUtf8(*clear);
}

void writeProtectedValue(Registry& registry, const QString& name, const QString& clear) {
  // Encryption comes first, so when it throws the stored value is still untouched.
  registry.writeBinaryData(name, protect(clear.toUtf8()));
}

} // namespace platform
