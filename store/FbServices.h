// Firebird's own backup and restore (what gbak runs) through the services API, in this process for
// a local database, and the hold on a database that is about to be replaced.
#pragma once

#include <QString>
#include <memory>

// The login of the service manager and of the hold (the database's user and password; the embedded
// engine checks no password).
struct TFbLogin {
  QString User = QStringLiteral("SYSDBA");
  QString Password;
};

namespace FbServices {

// True for a file path the embedded engine opens in this process; false for "host:/path",
// "host/port:/path", "\\host\path" and the "inet://" family (a database on a server).
bool IsLocalDatabasePath(const QString &path);

// Writes a backup of a local database into `file` (created or overwritten) while the database stays
// in use: a consistent copy as of the backup's start. Blocks until the engine is done; safe to call
// from any thread (each call has its own service attachment). Throws TDbError with the engine's
// message (a file that cannot be written, a full disk, a database that cannot be read).
void Backup(const QString &database, const QString &file, const TFbLogin &login);

// Restores a backup file into a new local database `database`, which must not exist (an existing
// file is never overwritten: the engine's replace mode truncates a database even while another
// program holds it). Blocks; any thread. Throws TDbError (not a backup, a truncated backup, a file
// that cannot be created; the half-made database is left for the caller to remove). A restore is
// whole only when the engine's report reaches its closing steps. While a service runs, the
// process's standard input is the null device (see FbServices.cpp).
void Restore(const QString &file, const QString &database, const TFbLogin &login);

// Makes sure the engine has finished its service threads before the process ends (the program and
// the tools call nothing: the first service call registers this to run at exit).
void ShutdownEngine();

}  // namespace FbServices

// An attachment that keeps other programs out of a local database while it is replaced. With the
// engine's default (one process per database file), no other process can open the file while it is
// held; other attachments of any kind (another process in a shared engine, or a forgotten
// connection of this one) are found in the database's monitoring tables.
class TDatabaseHold {
public:
  enum TState {
    Held,        // attached, no other attachment: the file may be replaced
    InUse,       // another program (or another connection) has the database open
    Unreadable,  // not a database, or damaged: nobody can be using it
    Missing      // there is no such file
  };
  TDatabaseHold(const QString &database, const TFbLogin &login);
  ~TDatabaseHold();
  TDatabaseHold(const TDatabaseHold &) = delete;
  TDatabaseHold &operator=(const TDatabaseHold &) = delete;

  TState State() const { return FState; }
  QString Error() const { return FError; }  // the engine's message for InUse and Unreadable
  // Detaches (nothing when not held).
  void Release();

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  TState FState = Missing;
  QString FError;
};
