// One Firebird connection over the OO API: embedded engine for a local path, a server for host:/path.
#pragma once

#include "store/DbRows.h"

#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace Firebird {
class IAttachment;
class ITransaction;
}  // namespace Firebird

// A database error: the engine's message text (UTF-8 in, QString out) and, when the engine raised
// it, the engine's error codes (isc_... of ibase.h) in the order of its status vector.
class TDbError : public std::runtime_error {
public:
  explicit TDbError(const QString &message, std::vector<intptr_t> codes = {})
      : std::runtime_error(message.toStdString()), FMessage(message), FCodes(std::move(codes)) {}
  const QString &message() const { return FMessage; }
  bool HasCode(intptr_t code) const { return std::find(FCodes.begin(), FCodes.end(), code) != FCodes.end(); }

private:
  QString FMessage;
  std::vector<intptr_t> FCodes;
};

enum class TTrKind { Write, Read };

class TFbStatement;

// A local path opens the file with the embedded engine in this process (no server); "host:/path"
// or "host/port:/path" reaches a Firebird server. Two transactions: one to write, one to read.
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
  // the text goes to the engine as it is, as in scripts); store/FbStatement.h declares the
  // statement. Throws TDbError.
  std::unique_ptr<TFbStatement> Prepare(const QString &sql, TTrKind kind = TTrKind::Write,
                                        bool namedParams = true);
  // Runs a statement with named parameters taken from the map (a missing name binds NULL) and
  // returns its rows; commits the transaction afterwards, rolls back on an error. Throws TDbError.
  TDbRows Query(const QString &sql, const QVariantMap &params = {}, TTrKind kind = TTrKind::Read);
  // Runs a script (SplitSqlScript, store/SqlText.h) in the write transaction: "commit" and
  // "rollback" end the transaction, DDL is committed right away as isql's autoddl does, isql's own
  // "set" commands are skipped. Commits at the end. Throws TDbError (after rolling back the uncommitted
  // part).
  void ExecuteScript(const QString &script);

  // Creates a database file (dialect 3, default character set UTF8, page size 8192) and leaves
  // this connection attached to it. Throws TDbError.
  void CreateDatabase();

private:
  friend class TFbStatement;
  QString FPath;
  QString FLibraryName;
  QString FAlias;
  QString FUserName = QStringLiteral("SYSDBA");
  QString FPassword;
  Firebird::IAttachment *FAttachment = nullptr;
  Firebird::ITransaction *FWrite = nullptr;
  Firebird::ITransaction *FRead = nullptr;
  void Attach(bool create);
};
