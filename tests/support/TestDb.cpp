#include "tests/support/TestDb.h"

#include "store/DbCreate.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>

namespace {
// The template database made from the schema, kept in the build folder under a name that carries
// the schema's hash, so the test processes (one per test, two at once) create it only once.
QString TemplatePath() {
  static QString path;
  if (!path.isEmpty()) return path;
  const QByteArray hash =
      QCryptographicHash::hash(QByteArray(SchemaSqlText()), QCryptographicHash::Sha1).toHex().left(12);
  const QDir dir(QStringLiteral(SARVO_BINARY_DIR "/tests"));
  const QString candidate =
      dir.filePath(QStringLiteral("store-template-%1.fdb").arg(QString::fromLatin1(hash)));
  QLockFile lock(candidate + QStringLiteral(".lock"));
  lock.setStaleLockTime(120000);
  lock.lock();
  if (!QFile::exists(candidate)) {
    const QString temp = candidate + QStringLiteral(".new");
    QFile::remove(temp);
    CreateSarvoDatabase(temp, QStringLiteral("SYSDBA"), QString());
    QFile::rename(temp, candidate);
  }
  lock.unlock();
  path = candidate;
  return path;
}
}  // namespace

TTestDb::TTestDb() {
  FPath = QDir(FDir.path()).filePath(QStringLiteral("Data.fdb"));
  if (!QFile::copy(TemplatePath(), FPath)) ADD_FAILURE() << "cannot copy the template database";
  QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
}

std::unique_ptr<TFbConnection> TTestDb::Connection() const {
  auto connection = std::make_unique<TFbConnection>();
  connection->SetPath(FPath);
  connection->SetUserName(QStringLiteral("SYSDBA"));
  return connection;
}
