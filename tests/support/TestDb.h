// Test helpers: a fresh SARVO database file per test, a copy of a template made from the schema
// once per build (build/tests/store-template-<hash of the schema>.fdb).
#pragma once

#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A temporary folder with its own copy of a database made from the schema.
class TTestDb {
public:
  TTestDb();
  QString Path() const { return FPath; }
  QString Dir() const { return FDir.path(); }
  // A new connection to this database as SYSDBA without a password (the embedded engine asks for
  // none), not opened yet: `Open()` it, or hand it to a wrapper and `Connect`.
  std::unique_ptr<TFbConnection> Connection() const;

private:
  QTemporaryDir FDir;
  QString FPath;
};

// Records every log record the wrapper submits.
struct TLogRecord {
  QString text;
  TRecordType type;
  QString marker;
};
