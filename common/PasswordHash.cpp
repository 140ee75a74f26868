#include "common/PasswordHash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <QByteArray>
#include <QStringList>

namespace {
const QString kPrefix = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltSize = 16;
constexpr int kHashSize = 32;
constexpr auto kB64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray Derive(const QString &password, const QByteArray &salt, int iterations) {
  const QByteArray pass = password.toUtf8();
  QByteArray out(kHashSize, '\0');
  if (PKCS5_PBKDF2_HMAC(pass.constData(), pass.size(),
                        reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(), iterations,
                        EVP_sha256(), out.size(), reinterpret_cast<unsigned char *>(out.data())) != 1)
    return QByteArray();
  return out;
}

struct Parts {
  int iterations = 0;
  QByteArray salt;
  QByteArray hash;
};

bool Split(const QString &stored, Parts &parts) {
  const QStringList items = stored.split(QLatin1Char('$'));
  if (items.size() != 4 || items[0] != kPrefix) return false;
  bool ok = false;
  parts.iterations = items[1].toInt(&ok);
  if (!ok || parts.iterations < 1) return false;
  auto salt = QByteArray::fromBase64Encoding(items[2].toLatin1(), kB64);
  auto hash = QByteArray::fromBase64Encoding(items[3].toLatin1(), kB64);
  if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashSize) return false;
  parts.salt = salt.decoded;
  parts.hash = hash.decoded;
  return true;
}
}  // namespace

namespace PasswordHash {

QString Hash(const QString &password, int iterations) {
  QByteArray salt(kSaltSize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), salt.size()) != 1) return QString();
  const QByteArray hash = Derive(password, salt, iterations);
  if (hash.isEmpty()) return QString();
  return kPrefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$') +
         QString::fromLatin1(salt.toBase64(kB64)) + QLatin1Char('$') +
         QString::fromLatin1(hash.toBase64(kB64));
}

bool IsHash(const QString &stored) {
  Parts parts;
  return Split(stored, parts);
}

bool Verify(const QString &password, const QString &stored) {
  if (stored.isEmpty()) return false;
  Parts parts;
  if (!Split(stored, parts)) return password == stored;
  const QByteArray hash = Derive(password, parts.salt, parts.iterations);
  return hash.size() == parts.hash.size() &&
         CRYPTO_memcmp(hash.constData(), parts.hash.constData(), hash.size()) == 0;
}

}  // namespace PasswordHash
