// TDbSettings: the database connection settings (path, user, password) in a file only its owner may read.
#pragma once

#include <QString>

// The file is an ini file, "[Database]" with "Path", "User" and "Password":
//   Path      a local file path (embedded engine) or "host:/path", "host/port:/path" (a server);
//             empty means the program's Data/Data.fdb
//   User      default "SYSDBA"
//   Password  default "masterkey", the stock administrator password of the database server
// A missing file is created with the defaults; the file is kept with owner-only permissions
// (0600), and one found readable by others is tightened (common/OwnerOnlyFile.h).
struct TDbSettings {
  static const QString kDefaultUser;      // "SYSDBA"
  static const QString kDefaultPassword;  // "masterkey"

  QString Path;
  QString User = kDefaultUser;
  QString Password = kDefaultPassword;

  // The settings file beside the program: Data/database.ini.
  static QString DefaultFile();
  // The database path to open: Path, or the program's Data/Data.fdb when Path is empty.
  QString DatabasePath() const;

  // Reads the file (creating it with the defaults when it does not exist). False when the file
  // cannot be created or read; the fields then keep the defaults.
  bool Load(const QString &file);
  bool Save(const QString &file) const;
};
