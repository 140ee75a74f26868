// The subcommands of sarvo-db: each takes its own arguments and returns the exit code.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <string>

class TTavDataBase;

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

// A text as the UTF-8 the tool prints and writes into JSON.
inline std::string Utf8(const QString &text) { return text.toStdString(); }

// Prints "sarvo-db: <text>" on stderr and returns 1.
int DbCommandError(const QString &text);

class TTavDataBase;
class TfdmMain;
struct TPatientData;

// Why the database at path could not be opened, in Russian: held by the running program (or
// another process), refused login, or Firebird's own text.
QString DbOpenError(const QString &path, const TTavDataBase &db);
// Starts the data module on the database at path with the tool's credentials (the program's
// start-up: pending upgrade script, the write check); false with the reason in error.
bool OpenDbModule(TfdmMain &dm, const QString &path, QString &error);
// One user as the results window shows it; false when there is no such user.
bool ReadPatient(TfdmMain &dm, qint64 id, TPatientData &patient);
// The results of one user put in the window's order of checked results (oldest first); their owner
// in owner. False with the reason in error when a result does not exist or the results belong to
// different users.
bool OrderResultsOfOneUser(TfdmMain &dm, QVector<qint64> &ids, qint64 &owner, QString &error);

int RunInit(const QStringList &args);
int RunUpgrade(const QStringList &args);
int RunUsers(const QStringList &args);
int RunExport(const QStringList &args);
int RunImport(const QStringList &args);
// import ... --dry-run: prints what the import would do (into: the user of --into, 0 when not given)
// and ends as the import would: 1 when it would refuse the file or stop before its end.
int RunImportDryRun(TTavDataBase &db, const QString &file, qint64 into, bool newUser);
// Why "import" refuses to go on with a file whose user is `name`, from the user of the same name,
// date of birth and sex (found, 0 when none), --into (into, 0 when not given) and --new-user; empty
// when it goes on: to found when into names it, else to a new user.
QString ImportTargetRefusal(const QString &name, qint64 found, qint64 into, bool newUser);
int RunResults(const QStringList &args);
int RunShow(const QStringList &args);
int RunBackup(const QStringList &args);
int RunRestore(const QStringList &args);
int RunReport(const QStringList &args);
int RunMail(const QStringList &args);
int RunExportEdf(const QStringList &args);

// The user's results as CSV (the locale's separator) or JSON on stdout; throws TDbError.
int PrintResultsTable(TfdmMain &dataModule, qint64 userId, bool csv);
