// TTavDataBase: the program's SQL wrapper over the one database connection (typed results, logging).
#pragma once

#include "store/DbRows.h"
#include "store/TavLogs.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>

class TFbConnection;

// The requested type of a single result of ExecSQL.
enum TExecReturnType {
  ertVariant,
  ertInteger,
  ertInt64,
  ertString,
  ertBoolean,
  ertFloat,
  ertCurrency,
  ertDateTime,
  ertDate,
  ertTime
};

class TFbStatement;

// Pseudo-parameters ":~0", ":~1", ... are replaced by the values' text before preparing; the
// values after them bind the statement's named parameters by position ("!NULL" binds NULL).
// ExecSQL gives a typed single result with fixed failure and success defaults; ExecSQLRes opens
// the one cursor, all rows fetched at once. Every statement is logged as query records with
// markers ("Запрос", "Параметры", "Результат", "ОшибкаЗап" ...) followed by the alias; a lost
// connection is healed by reconnecting after the failed call. No operation but the script ones
// lets a database error out: failures come back as defaults, false or an empty cursor, with the
// last result text (ResultText) set.
// Secrets: parameters whose name contains PASS or PWD are logged as "***", and their values and the
// connection password are masked in every record, also inside the engine's error message.
class TTavDataBase {
public:
  // Fixed texts of the last result.
  static const QString kFewPseudoParams;  // "Указано меньшее количество псевдопараметров!"
  static const QString kFewPseudoParamsRes;  // "Указано мало псевдопараметров!"
  static const QString kFewParams;  // "Указано меньшее количество параметров!"
  static const QString kNoField;     // "Нет указанного поля."
  static const QString kQueryError;  // "Ошибка запроса."
  static const QString kMidasError;  // "Midas error."
  static const QString kCannotConnect;  // "Невозможно подключиться к базе данных."
  static const QString kBadLogin;         // "Неверный пароль или ..."
  static const QString kNotDisconnected;  // "Не сразу удалось отключиться от базы."
  static const QString kConnected;        // "База данных подключена!"
  static const QString kMustBePositive;  // "Значение должно быть больше нуля."
  static const QString kTooManyRows;  // "Было указано больше строк, чем оставалось."
  static const QString kNoDatabase;  // "Не указана база данных!"
  static const QString kNullMarker;  // "!NULL"

  // Throws std::invalid_argument with "Не указана база данных!" when FIBDataBase is null.
  explicit TTavDataBase(TFbConnection *FIBDataBase);
  ~TTavDataBase();
  TTavDataBase(const TTavDataBase &) = delete;
  TTavDataBase &operator=(const TTavDataBase &) = delete;

  bool Connect(const QString &UserName, const QString &Password, bool AllowLogs);
  bool Disconnect(bool AllowLogs);
  bool Reconnect(const QString &NewUserName, const QString &NewPassword, bool AllowLogs);
  void NoLogsThisQuery() { FNoLogs = true; }

  QVariant ExecSQL(const QString &SQLQuery, const QString &ResultField, TExecReturnType ResultType);
  QVariant ExecSQL(const QString &SQLQuery, const QVariantList &Params, const QString &ResultField,
                   TExecReturnType ResultType);
  bool ExecSQLRes(const QString &SQLQuery, const QVariantList &Params = {});

  int QueryResCount() const { return FSlowWork ? FRows.RowCount() : 0; }
  bool QueryResNext(int NumRows);
  void QueryResFirst() { FRow = 0; }
  bool QueryResEof() const { return !FSlowWork || FRow >= FRows.RowCount(); }
  int QueryResFieldCount() const { return FSlowWork ? FRows.columns.size() : 0; }
  // The value of a column of the current row; an invalid QVariant (and the text "Нет указанного
  // поля.") for an unknown column or when no row is current.
  QVariant QueryResField(const QString &FieldName);
  void QueryResClose();

  // A statement run once for every item of a batch (the import stores each record of a file with
  // one): PrepareBatch prepares it in the write transaction, ExecBatch binds the values by position
  // ("!NULL" binds NULL) and runs it (Returned, when given, receives what a returning clause gives
  // back), CommitBatch commits what the runs stored. Runs are not logged. A failure (false) is logged and
  // handled as ExecSQL's are and drops the statement; what the runs before it stored stays for CommitBatch
  // (inside a unit of work, for CommitWork). A failed commit is rolled back.
  bool PrepareBatch(const QString &SQLQuery);
  bool ExecBatch(const QVariantList &Params, TDbRows *Returned = nullptr);
  bool CommitBatch();

  // A unit of work: from BeginWork to CommitWork the statements of ExecSQL, ExecSQLRes and the
  // batch run in one write transaction that CommitWork commits whole; a program that dies before
  // leaves nothing of it in the database. A statement that fails with a database error (or a lost
  // connection) rolls the whole unit back; the statements after it are refused (failure values,
  // "Ошибка запроса.") and CommitWork gives false. A failed run of the batch undoes only its own
  // row (the import keeps the records stored before a bad one). A unit never spans a wait for the
  // operator or the device. TTavWork rolls back a unit left without CommitWork.
  void BeginWork();
  bool CommitWork();  // false: nothing of the unit was stored
  void RollbackWork();
  bool InWork() const { return FInWork; }

  // Runs a script; a database error reaches the caller as TDbError.
  bool ExecScript(const QString &ScriptText, const QVariantList &Params = {});
  // Runs an upgrade script file (DecodeScriptFile) part by part (SplitUpgradeScript,
  // store/SqlText.h); the error text of the part that stopped it, or empty.
  QString UpgradeDBFromScript(const QString &FileName, bool WriteLogs);

  QString ResultText() const { return FResultText; }
  // The engine's message of the last failed connection or statement (secrets masked).
  QString LastError() const { return FLastError; }
  QString Alias() const;
  void SetAlias(const QString &alias);
  QString Path() const;
  void SetPath(const QString &path);
  QString LibraryName() const;
  void SetLibraryName(const QString &name);
  QString CurrentUser() const;
  bool Connected() const;
  TFbConnection *DataBase() const { return FDB; }

  // Delphi-style date-time numbers (days since 1899-12-30) as QDateTime: the NULL and failure
  // values of the date-time result types are 0 and -1 in that scale.
  static QDateTime DateTimeFromDays(double days);

  // Every record the wrapper submits also goes to this sink (tests watch it); null for none.
  using TLogSink = std::function<void(const QString &text, TRecordType type, const QString &marker)>;
  void SetLogSink(TLogSink sink) { FLogSink = std::move(sink); }

  // Parameter names whose values are secrets: masked as "***" in every log record.
  static bool IsSecretParam(const QString &name);

private:
  TFbConnection *FDB;
  QString FResultText;
  QString FLastError;
  TDbRows FRows;  // the cursor's rows, fetched when it opens
  int FRow = 0;
  bool FQuickWork = false;
  bool FSlowWork = false;
  bool FNoLogs = false;
  bool FInWork = false;      // a unit of work is open
  bool FWorkFailed = false;  // ... and was rolled back
  TLogSink FLogSink;
  std::unique_ptr<TFbStatement> FBatch;  // the statement of the current batch
  QString FBatchSql;

  void Log(const QString &text, TRecordType type, const QString &marker = QString());
  void LogQuery(const QString &text, const QString &marker);
  QString Mask(QString text, const QStringList &secrets) const;
  // Replaces ":~0", ":~1", ... by the values' text; returns how many values were consumed.
  static int SubstitutePseudo(QString &text, const QVariantList &params);
  static bool HasPseudo(const QString &text, int index);
  static bool IsNullMarker(const QVariant &value);  // the text "!NULL"
  // Binds the values from index used on by position; false when fewer remain than parameters.
  static bool BindValues(TFbStatement &statement, const QVariantList &Params, int used);
  // Logs "ПарамМен" and sets the last result of too few values.
  void RefuseFewValues(const QString &sql);
  // The bound values as logged ("value;" each, secrets as "***"); adds the secret values to secrets.
  static QString ParamsText(const TFbStatement &statement, const QVariantList &Params, int used,
                            QStringList &secrets);
  // Prepares the statement in the write transaction, binds the values after the pseudo-parameters
  // and logs the statement and its parameters. With too few values: rolls back, logs, sets the
  // last result and gives null.
  std::unique_ptr<TFbStatement> PrepareAndBind(const QString &sql, const QVariantList &Params, int used,
                                               QString &paramsText, QStringList &secrets);
  // After a database error: logs the statement (unless it was logged before it ran) and the
  // error, sets the last result and heals a lost connection.
  void HandleDbError(const QString &sql, const QString &paramsText, const QString &message,
                     const QStringList &secrets, bool statementLogged);

  // One statement of ExecSQL or ExecSQLRes on its way through RunStatement.
  struct TStatementRun {
    int maxRows = -1;           // the rows to fetch (-1: all)
    QString fewPseudoText;      // the last result when pseudo-parameters remain
    bool logFewPseudo = false;  // whether that is logged ("ПсПарамМен")
    QString sql;                // the text with the pseudo-parameters filled in
    QString paramsText;         // the bound values as logged, secrets masked
    QStringList secrets;        // the values masked in every record
    TDbRows rows;               // what the statement returned
  };
  enum class TRunOutcome { Done, NotRun, DbError };
  // The steps ExecSQL and ExecSQLRes share: reconnects a closed connection, fills in the
  // pseudo-parameters, prepares, binds and logs the statement (PrepareAndBind), runs it and
  // commits. NotRun: refused (no connection, no text, too few values; the last result says why).
  // DbError: rolled back and handled (HandleDbError).
  TRunOutcome RunStatement(const QString &SQLQuery, const QVariantList &Params, TStatementRun &run);
  // ExecSQL's result after a completed statement: the named column of its first row, typed.
  QVariant SingleResult(const TStatementRun &run, const QString &ResultField, TExecReturnType ResultType);
};

// A unit of work of the wrapper for one block: rolled back when the block is left without Commit.
class TTavWork {
public:
  explicit TTavWork(TTavDataBase &db) : FDb(db) { FDb.BeginWork(); }
  ~TTavWork() { FDb.RollbackWork(); }
  TTavWork(const TTavWork &) = delete;
  TTavWork &operator=(const TTavWork &) = delete;
  bool Commit() { return FDb.CommitWork(); }

private:
  TTavDataBase &FDb;
};
