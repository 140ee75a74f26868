// Backups and restores of the program's database: a backup file in the backups folder (never a copy
// of the database file), and a restore that replaces a database only when the restored one is
// sound and nobody has the old one open.
#pragma once

#include "store/FbServices.h"

#include <QDateTime>
#include <QString>

// How a backup went.
struct TBackupOutcome {
  bool Ok = false;
  QString File;              // the finished backup
  qint64 Bytes = 0;          // its size
  qint64 DatabaseBytes = 0;  // the database file's size when the backup began
  qint64 Ms = 0;             // how long it took
  QString Error;             // what went wrong, for the operator (Russian, the engine's message after it)
};

namespace DbBackup {

// Texts for the operator.
extern const QString kNotLocal;  // "Резервные копии базы на сервере делаются на сервере: "
extern const QString kNoDatabase;  // "Нет файла базы данных: "
extern const QString kFolderNotWritable;  // "Папка резервных копий недоступна для записи: "
extern const QString kBackupFailed;  // "Не удалось сделать резервную копию базы данных: "
extern const QString kNoBackupFile;  // "Нет файла резервной копии: "
extern const QString kTargetExists;  // "База данных уже существует: "
extern const QString kNotABackup;  // "Файл повреждён или не является резервной копией базы данных: "
extern const QString kNotSarvo;    // "Копия не содержит базы данных SARVO: "
extern const QString kRestoredUnusable;  // "Восстановленная база не прошла проверку: "
extern const QString kTargetInUse;  // "База данных открыта другой программой, ..."
extern const QString kReplaceFailed;  // "Не удалось заменить файл базы данных: "

// Makes a backup of a local database in dir (created owner-only when missing): the engine writes
// "<name>.fbk.part" (owner-only), which becomes "<name>.fbk" when it is complete; a failed backup (a
// full disk, an unreadable database) leaves no file. Blocks; may run on any thread.
TBackupOutcome MakeBackup(const QString &database, const QString &dir, const TFbLogin &login,
                          const QDateTime &now = QDateTime::currentDateTime());

// Restore, first step: the backup becomes a new database file beside `target` (target itself is not
// touched) and is checked as the program checks its database at start: it opens, holds the SARVO
// tables and accepts writes. Returns the new file; on failure an empty path, `error` says why and no
// file is left. Blocks; any thread.
QString RestoreBeside(const QString &backup, const QString &target, const TFbLogin &login, QString &error);

// Restore, second step: puts `restored` in place of `target` and deletes the replaced database.
// Refused while another program or connection has target open (nothing replaced; `restored` is
// deleted). Blocks; any thread.
bool PutInPlace(const QString &restored, const QString &target, const TFbLogin &login, QString &error);

// Both steps. An existing target is replaced only with `replace` (otherwise refused before
// anything is done).
bool RestoreDatabase(const QString &backup, const QString &target, bool replace, const TFbLogin &login,
                     QString &error);

}  // namespace DbBackup
