#include "tests/store/TestDb.h"

#include "store/DbCreate.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
// The template database of this test run, made once from the schema.
QString TemplatePath() {
  static QTemporaryDir dir;
  static QString path;
  if (path.isEmpty()) {
    path = QDir(dir.path()).filePath(QStringLiteral("template.fdb"));
    CreateSarvoDatabase(path, QStringLiteral("SYSDBA"), QString());
  }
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
