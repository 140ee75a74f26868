// The folder of a database's backups: file names with the date and time, the list and what is kept.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// One backup file of the folder.
struct TBackupFile {
  QString Path;
  QDateTime Made;  // from the file name (local time)
  qint64 Size = 0;
};

// A backup of "Data.fdb" made on 31 May 2025 at 14:05:09 is "Data_2025-05-31_14-05-09.fbk" (a second
// one in the same second "Data_2025-05-31_14-05-09-2.fbk"); while it is written it is that name plus
// ".part". Only files named so are ever listed or deleted, and only those of the one database.
namespace BackupFolder {

extern const QString kExtension;             // ".fbk"
extern const QString kPartSuffix;            // ".part"
constexpr int kKeepDaily = 7;                // the newest backup of each of the 7 most recent days with one
constexpr int kKeepWeekly = 4;               // the newest backup of each of the 4 most recent weeks with one
constexpr qint64 kKeepAllSecs = 24 * 3600;   // and every backup of the last 24 hours
constexpr qint64 kDueAfterSecs = 24 * 3600;  // a backup at start when the newest is this old
constexpr qint64 kStalePartSecs = 3600;      // a ".part" this old was left by a program that died

// The program's folder: Backups/ beside Data/.
QString DefaultDir();

QString FileName(const QString &database, const QDateTime &made);
// A path in dir for a backup made at `made` that neither exists nor is being written.
QString NewBackupPath(const QString &dir, const QString &database, const QDateTime &made);
// The database's backups in dir, newest first.
QList<TBackupFile> List(const QString &dir, const QString &database);
// The backups not kept (see the constants), newest first.
QList<TBackupFile> Expired(const QList<TBackupFile> &backups, const QDateTime &now);
// True when there is no backup, or the newest is a day old (or more than a day ahead: the clock was
// set back).
bool BackupDue(const QList<TBackupFile> &backups, const QDateTime &now);
// Deletes the expired backups and the stale ".part" files of the database; the paths deleted.
QStringList Prune(const QString &dir, const QString &database, const QDateTime &now);

}  // namespace BackupFolder
