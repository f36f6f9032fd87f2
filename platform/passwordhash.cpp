/*
 * Creates and checks salted password verifiers with OpenSSL's PBKDF2. Creation draws a salt,
 * derives a key and joins both with the iteration count into one text; checking parses that text
 * strictly, derives again with the stored salt and count, and compares the keys. The count for new
 * verifiers is a process-wide atomic, while existing ones carry their own.
 */
#include "platform/passwordhash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace platform::PasswordHash {

namespace {

const QString kTag = QStringLiteral("pbkdf2-sha256");
std::atomic<int> g_iterations{DefaultIterations};

struct ParsedVerifier {
  int iterations = 0;
  QByteArray salt;
  QByteArray key;
};

// Decodes, checks the length, then encodes again and compares. Sixteen bytes take 24 characters,
// the last one before the padding holding four unused bits, so several spellings could otherwise
// decode to the same salt.
std::optional<QByteArray> decodeStrictBase64(const QString& text, int expectedBytes) {
  const auto decoded = QByteArray::fromBase64Encoding(
      text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != expectedBytes) {
    return std::nullopt;
  }
  // Only the canonical spelling counts, so one verifier has one text.
  if (QString::fromLatin1(decoded.decoded.toBase64()) != text) {
    return std::nullopt;
  }
  return decoded.decoded;
}

// The length limit comes first, so an oversized text is never split or decoded. It adds up as 13
// for the tag, 8 for the count, 24 for the salt, 44 for the key and 3 separators: 92.
std::optional<ParsedVerifier> parse(const QString& stored) {
  if (stored.size() > MaxVerifierLength) {
    return std::nullopt;
  }
  const QStringList parts = stored.split(QLatin1Char('$'));
  if (parts.size() != 4 || parts[0] != kTag) {
    return std::nullopt;
  }
  const QString& count = parts[1];
  // Eight digits at most keep toInt from overflowing, and refusing a leading zero leaves one
  // spelling per count.
  if (count.isEmpty() || count.size() > 8 || count.startsWith(QLatin1Char('0'))) {
    return std::nullopt;
  }
  for (QChar c : count) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return std::nullopt;
    }
  }
  ParsedVerifier parsed;
  parsed.iterations = count.toInt();
  if (parsed.iterations < 1 || parsed.iterations > MaxIterations) {
    return std::nullopt;
  }
  auto salt = decodeStrictBase64(parts[2], SaltBytes);
  auto key = decodeStrictBase64(parts[3], KeyBytes);
  if (!salt || !key) {
    return std::nullopt;
  }
  parsed.salt = *salt;
  parsed.key = *key;
  return parsed;
}

// The password's UTF-8 bytes are wiped once the key is derived.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
  QByteArray secret = password.toUtf8();
  QByteArray key(KeyBytes, '\0');
  const int ok = PKCS5_PBKDF2_HMAC(secret.constData(), static_cast<int>(secret.size()),
                                   reinterpret_cast<const unsigned char*>(salt.constData()),
                                   static_cast<int>(salt.size()), iterations, EVP_sha256(), KeyBytes,
                                   reinterpret_cast<unsigned char*>(key.data()));
  // Comes before the result check so that the bytes are wiped on the failure path too.
  OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
  if (ok != 1) {
    throw std::runtime_error("PBKDF2 key derivation failed");
  }
  return key;
}

} // namespace

int iterations() { return g_iterations.load(); }

QString makeVerifier(const QString& password) {
  QByteArray salt(SaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SaltBytes) != 1) {
    throw std::runtime_error("the secure random source failed");
  }
  // Read once, so the count written into the text is the one the key was derived with, even if
  // another thread changes it meanwhile.
  const int count = iterations();
  const QByteArray key = derive(password, salt, count);
  return kTag + QLatin1Char('$') + QString::number(count) + QLatin1Char('$') +
         QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(key.toBase64());
}

bool isVerifier(const QString& stored) { return parse(stored).has_value(); }

bool hasVerifierTag(const QString& stored) { return stored.startsWith(kTag + QLatin1Char('$')); }

bool verify(const QString& password, const QString& stored) {
  const auto parsed = parse(stored);
  if (!parsed) {
    return false;
  }
  // Uses the stored count, so verifiers still match after the count for new ones changes.
  const QByteArray key = derive(password, parsed->salt, parsed->iterations);
  return CRYPTO_memcmp(key.constData(), parsed->key.constData(), KeyBytes) == 0;
}

// Swaps in the new count and keeps the old one for the destructor; nested scopes must therefore
// end in reverse order.
ScopedIterations::ScopedIterations(int count) : previous_(g_iterations.exchange(count)) {}

ScopedIterations::~ScopedIterations() { g_iterations.store(previous_); }

} // namespace platform::PasswordHash
