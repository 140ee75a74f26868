// The subcommands of sarvo-db: each takes its own arguments and returns the exit code.
#pragma once

#include <QString>
#include <QStringList>

struct TDbCommand {
  const char *name;
  const char *usage;    // arguments after the name
  const char *summary;  // one line
  int (*run)(const QStringList &args);
};

// The user name and password for a database: the program's settings file (Data/database.ini
// beside the tools, when it exists; else the defaults), overridden by the environment variables ISC_USER /
// ISC_PASSWORD.
void DbCredentials(QString &user, QString &password);

// Prints "sarvo-db: <text>" on stderr and returns 1.
int DbCommandError(const QString &text);

int RunInit(const QStringList &args);
int RunUpgrade(const QStringList &args);
int RunExport(const QStringList &args);
int RunImport(const QStringList &args);
int RunResults(const QStringList &args);
int RunShow(const QStringList &args);
int RunMail(const QStringList &args);
int RunExportEdf(const QStringList &args);

class TfdmMain;
// The user's results as CSV (the locale's separator) or JSON on stdout; throws TDbError.
int PrintResultsTable(TfdmMain &dataModule, qint64 userId, bool csv);
