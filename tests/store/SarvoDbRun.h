// Runs this build's sarvo-db as a user runs it (the tests of the tool share it).
#pragma once

#include <QString>
#include <QStringList>

// How a run of the tool ended.
struct TToolRun {
  int exitCode = -1;  // -1 when the tool did not finish in time or crashed
  QString out;
  QString err;
};

// Runs sarvo-db with the arguments as SYSDBA without a password (ISC_USER, ISC_PASSWORD; the
// embedded engine asks for none) and waits up to two minutes for it.
TToolRun RunSarvoDb(const QStringList &args);
