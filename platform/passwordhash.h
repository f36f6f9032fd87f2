#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Password verifiers: PBKDF2-HMAC-SHA-256 with a fresh 16-byte random salt,
// kept as one text "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>".
namespace PasswordHash {

constexpr int DefaultIterations = 600'000;
// A stored count above this is not taken as a verifier: a crafted row must not
// be able to make one login compute for minutes.
constexpr int MaxIterations = 10'000'000;
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
// The longest verifier text (tag, the largest count, salt and key).
constexpr int MaxVerifierLength = 92;

// The iteration count that new verifiers get (DefaultIterations unless a test
// lowered it through ScopedIterations).
int iterations();

// A new verifier of `password` (its UTF-8 bytes) with a fresh salt.
// Throws std::runtime_error when the random source or the derivation fails.
QString makeVerifier(const QString& password);

// Whether `stored` is a well-formed verifier (tag, a count from 1 to
// MaxIterations, a 16-byte salt and a 32-byte key, both strict Base64).
bool isVerifier(const QString& stored);

// Whether `stored` begins with the verifier's scheme tag and its separator. A
// damaged verifier still does, so it is never mistaken for a password in clear.
bool hasVerifierTag(const QString& stored);

// Whether `password` matches the verifier `stored`, compared in constant time.
// False when `stored` is not a well-formed verifier.
bool verify(const QString& password, const QString& stored);

// Lowers (or raises) the count of new verifiers while it lives; for tests.
class ScopedIterations {
public:
  explicit ScopedIterations(int count);
  ~ScopedIterations();
  ScopedIterations(const ScopedIterations&) = delete;
  ScopedIterations& operator=(const ScopedIterations&) = delete;

private:
  int previous_;
};

} // namespace PasswordHash
} // namespace platform
