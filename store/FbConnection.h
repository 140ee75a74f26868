// One Firebird connection over the OO API: embedded engine for a local path, a server for host:/path.
#pragma once

#include "store/DbRows.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <stdexcept>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
}  // namespace Firebird

// A database error: the engine's message text (UTF-8 in, QString out).
class TDbError : public std::runtime_error {
public:
  explicit TDbError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString &message() const { return FMessage; }

private:
  QString FMessage;
};

// A statement text with its named parameters (":NAME") turned into positional markers ("?").
// Names are recognised outside strings, quoted identifiers and comments; in "execute block" only
// in the input parameter list after "block", never in the block's body (its ":var" are PSQL
// variables). A name that occurs twice is one parameter bound at both places.
struct TParsedSql {
  QString sql;               // the text with "?" in place of every recognised ":NAME"
  QStringList names;         // the distinct parameter names (upper case), in first-appearance order
  QVector<int> occurrences;  // for each "?" in order, the index of its name in names
};
TParsedSql ParseSqlParams(const QString &sql);

// Splits a Firebird script into its statements as isql reads them: ";" ends a statement until
// "set term X ;" changes the terminator; strings, quoted identifiers and comments are skipped.
// The statements come back without their terminators and trimmed; empty ones are left out.
QStringList SplitSqlScript(const QString &script);

enum class TTrKind { Write, Read };

class TFbStatement;

class TFbConnection {
public:
  TFbConnection();
  ~TFbConnection();
  TFbConnection(const TFbConnection &) = delete;
  TFbConnection &operator=(const TFbConnection &) = delete;

  QString Path() const { return FPath; }
  void SetPath(const QString &path) { FPath = path; }
  QString LibraryName() const { return FLibraryName; }
  void SetLibraryName(const QString &name) { FLibraryName = name; }
  QString Alias() const { return FAlias; }
  void SetAlias(const QString &alias) { FAlias = alias; }
  QString UserName() const { return FUserName; }
  void SetUserName(const QString &name) { FUserName = name; }
  QString Password() const { return FPassword; }
  void SetPassword(const QString &password) { FPassword = password; }

  bool Connected() const { return FAttachment != nullptr; }
  // Attaches to Path as UserName/Password (dialect 3, character set UTF8). Throws TDbError.
  void Open();
  // Commits the open transactions (throws TDbError when that fails; the connection stays open).
  void CommitAll();
  // Detaches. Throws TDbError when the engine refuses; the connection is dropped all the same.
  void Close();
  // Drops the connection without asking the engine (after a lost network connection).
  void ForceClose() noexcept;

  // The transaction of a kind, started when needed (write: read committed, waiting up to 10 s
  // for a locked row; read: read committed, read only).
  Firebird::ITransaction *Transaction(TTrKind kind);
  void Commit(TTrKind kind);  // throws TDbError; nothing to do when none is active
  void Rollback(TTrKind kind) noexcept;
  bool InTransaction(TTrKind kind) const;

  // Prepares a statement with named parameters in the transaction of the kind (namedParams false:
  // the text goes to the engine as it is, as in scripts). Throws TDbError.
  std::unique_ptr<TFbStatement> Prepare(const QString &sql, TTrKind kind = TTrKind::Write,
                                        bool namedParams = true);
  // Runs a statement with named parameters taken from the map (a missing name binds NULL) and
  // returns its rows; commits the transaction afterwards, rolls back on an error. Throws TDbError.
  TDbRows Query(const QString &sql, const QVariantMap &params = {}, TTrKind kind = TTrKind::Read);
  // Runs a script (SplitSqlScript) in the write transaction: "commit"/"rollback" end the
  // transaction, DDL is committed right away as isql's autoddl does, isql's own "set" commands are
  // skipped. Commits at the end. Throws TDbError (after rolling back the uncommitted part).
  void ExecuteScript(const QString &script);

  // Creates a database file (dialect 3, default character set UTF8, page size 8192) and leaves
  // this connection attached to it. Throws TDbError.
  void CreateDatabase();

  // The client library's text for the current error status (used by the statement class).
  static QString FormatError(const void *status);

private:
  friend class TFbStatement;
  QString FPath, FLibraryName, FAlias, FUserName = QStringLiteral("SYSDBA"), FPassword;
  Firebird::IAttachment *FAttachment = nullptr;
  Firebird::ITransaction *FWrite = nullptr;
  Firebird::ITransaction *FRead = nullptr;
  void Attach(bool create);
};

// One prepared statement; bind by position (0-based, over TParsedSql::names), then Execute.
class TFbStatement {
public:
  ~TFbStatement();
  const TParsedSql &Parsed() const { return FParsed; }
  int ParamCount() const { return FParsed.names.size(); }
  // Binds a value to a distinct parameter; a null QVariant binds SQL NULL.
  void Bind(int index, const QVariant &value);
  bool IsDdl() const;
  bool ReturnsRows() const;  // a select, an execute block with output, or a returning clause
  // Executes; fetches at most maxRows rows (-1: all). Throws TDbError.
  TDbRows Execute(int maxRows = -1);

  // The string form used to bind and log a value (dates as "yyyy-MM-dd hh:mm:ss.zzz").
  static QString ValueText(const QVariant &value);

private:
  friend class TFbConnection;
  TFbStatement(TFbConnection *connection, TTrKind kind);
  TFbConnection *FConnection;
  TTrKind FKind;
  TParsedSql FParsed;
  Firebird::IStatement *FStatement = nullptr;
  unsigned FType = 0;
  QVector<QVariant> FValues;
};
