/*
 * Names, lists and thins out the backup files of one database in a folder. A name is the
 * database's base name, an underscore, a timestamp to the second and an optional -n counter, so
 * List reads the time back from the name with the same pattern that NewBackupPath keeps distinct.
 * Expired applies the retention rules, BackupDue looks only at the newest time, and Prune deletes
 * expired files plus abandoned part files matching the pattern.
 */
#include "store/BackupFolder.h"

#include "common/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace BackupFolder {

const QString kExtension = QStringLiteral(".fbk");
const QString kPartSuffix = QStringLiteral(".part");

namespace {

const QString kStampFormat = QStringLiteral("yyyy-MM-dd_HH-mm-ss");

QString BaseName(const QString &database) { return QFileInfo(database).completeBaseName(); }

// "<base>_<stamp>[-n].fbk" with the stamp captured.
QRegularExpression NamePattern(const QString &database, const QString &suffix) {
  // The base name and the extension are escaped so their dots match literally; capture 1 is the
  // timestamp and the optional group is the -n counter.
  return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(BaseName(database)) +
                            QStringLiteral("_(\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d)(-\\d+)?") +
                            QRegularExpression::escape(kExtension + suffix) + QLatin1Char('$'));
}

int WeekKey(const QDate &date) {
  int year = 0;
  const int week = date.weekNumber(&year);
  // The ISO week-year, not the calendar year, is used, so early-January days in the previous
  // year's last week share that week's key, e.g. week 52 gives year * 100 + 52.
  return year * 100 + week;
}

}  // namespace

QString DefaultDir() { return QDir(AppDir()).filePath(QStringLiteral("Backups")); }

QString FileName(const QString &database, const QDateTime &made) {
  return BaseName(database) + QLatin1Char('_') + made.toString(kStampFormat) + kExtension;
}

QString NewBackupPath(const QString &dir, const QString &database, const QDateTime &made) {
  const QDir folder(dir);
  const QString first = FileName(database, made);
  QString name = first;
  // A name is skipped while either the file or its .part twin exists, so an unfinished backup is
  // never taken over; the counter goes -2, -3, ... before the extension.
  for (int n = 2;
       QFileInfo::exists(folder.filePath(name)) || QFileInfo::exists(folder.filePath(name + kPartSuffix));
       ++n)
    name = first.left(first.size() - kExtension.size()) + QLatin1Char('-') + QString::number(n) + kExtension;
  return folder.filePath(name);
}

QList<TBackupFile> List(const QString &dir, const QString &database) {
  const QRegularExpression pattern = NamePattern(database, QString());
  QList<TBackupFile> backups;
  const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo &entry : entries) {
    const QRegularExpressionMatch m = pattern.match(entry.fileName());
    if (!m.hasMatch()) continue;
    const QDateTime made = QDateTime::fromString(m.captured(1), kStampFormat);
    if (!made.isValid()) continue;
    backups.append({entry.absoluteFilePath(), made, entry.size()});
  }
  // newest first; within one second the later number first
  std::stable_sort(backups.begin(), backups.end(), [](const TBackupFile &a, const TBackupFile &b) {
    if (a.Made != b.Made) return a.Made > b.Made;
    // Comparing lengths first makes -10 sort before -9, and any numbered name before the
    // unnumbered one.
    return a.Path.size() != b.Path.size() ? a.Path.size() > b.Path.size() : a.Path > b.Path;
  });
  return backups;
}

QList<TBackupFile> Expired(const QList<TBackupFile> &backups, const QDateTime &now) {
  QList<TBackupFile> sorted = backups;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TBackupFile &a, const TBackupFile &b) { return a.Made > b.Made; });
  QSet<qint64> days;
  QSet<int> weeks;
  QList<TBackupFile> expired;
  for (const TBackupFile &b : sorted) {
    // Because the list is sorted newest first, the first backup met on each day and in each week
    // is the newest one there. A backup still takes up its new day and week slot even when its age
    // alone already keeps it.
    bool keep = b.Made.secsTo(now) < kKeepAllSecs;
    const qint64 day = b.Made.date().toJulianDay();
    if (!days.contains(day) && days.size() < kKeepDaily) {
      days.insert(day);
      keep = true;
    }
    const int week = WeekKey(b.Made.date());
    if (!weeks.contains(week) && weeks.size() < kKeepWeekly) {
      weeks.insert(week);
      keep = true;
    }
    if (!keep) expired.append(b);
  }
  return expired;
}

bool BackupDue(const QList<TBackupFile> &backups, const QDateTime &now) {
  if (backups.isEmpty()) return true;
  QDateTime newest = backups.first().Made;
  for (const TBackupFile &b : backups) newest = std::max(newest, b.Made);
  const qint64 age = newest.secsTo(now);
  // With a day of 86400 seconds, a newest backup 23 hours old is not due and one 24 hours old is.
  // A newest stamped two days ahead of now gives a negative age beyond the limit and is due.
  return age >= kDueAfterSecs || -age > kDueAfterSecs;
}

QStringList Prune(const QString &dir, const QString &database, const QDateTime &now) {
  QStringList deleted;
  for (const TBackupFile &b : Expired(List(dir, database), now))
    if (QFile::remove(b.Path)) deleted << b.Path;
  const QRegularExpression part = NamePattern(database, kPartSuffix);
  const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo &entry : entries) {
    if (!part.match(entry.fileName()).hasMatch()) continue;
    // Part files are judged by their modification time, not by the stamp in their name.
    if (entry.lastModified().secsTo(now) < kStalePartSecs) continue;
    if (QFile::remove(entry.absoluteFilePath())) deleted << entry.absoluteFilePath();
  }
  return deleted;
}

}  // namespace BackupFolder
