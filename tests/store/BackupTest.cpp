// Backups and restores through Firebird's services API: the folder's names and retention, the round
// trip of a database of 200 stored sessions, sarvo-db backup/restore, and the faults (a folder that
// cannot be written, a full disk, files that are not backups, a database another program holds).
#include "store/BackupFolder.h"
#include "store/DBMain.h"
#include "store/DbBackup.h"
#include "store/FbStatement.h"
#include "tests/store/SarvoDbRun.h"
#include "tests/support/StoredSessions.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using namespace DbBackup;

const TFbLogin kLogin{QStringLiteral("SYSDBA"), QString()};

QStringList FilesIn(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden); }

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QStringList ContentOf(const QString &path) {
  TFbConnection c;
  c.SetPath(path);
  c.Open();
  QStringList lines = DatabaseContent(c);
  c.Close();
  return lines;
}

// Two databases' contents are equal; a difference is shown as its first differing line.
::testing::AssertionResult SameContent(const QStringList &a, const QStringList &b) {
  for (int i = 0; i < std::max(a.size(), b.size()); ++i)
    if (a.value(i) != b.value(i))
      return ::testing::AssertionFailure()
             << "line " << i << ": \"" << a.value(i).left(300).toStdString() << "\" vs \""
             << b.value(i).left(300).toStdString() << "\" (" << a.size() << " and " << b.size() << " lines)";
  return ::testing::AssertionSuccess();
}

// The program's start-up checks on a database: connect, upgrade script (none), write check.
bool PassesStartUp(const QString &path) {
  TTestDialogs dialogs;
  TDbSettings settings;
  settings.Path = path;
  settings.Password.clear();
  TfdmMain module;
  return module.Start(settings) && !module.Terminated();
}

// ------------------------------------------------------------------------------------------------
// The folder: names, retention, what is due

TEST(BackupFolderTest, NamesCarryTheDateAndTimeAndNeverCollide) {
  QTemporaryDir dir;
  const QDateTime made(QDate(2025, 5, 31), QTime(14, 5, 9));
  EXPECT_EQ(BackupFolder::FileName(QStringLiteral("/x/Data/Data.fdb"), made),
            QStringLiteral("Data_2025-05-31_14-05-09.fbk"));
  const QString first = BackupFolder::NewBackupPath(dir.path(), QStringLiteral("Data.fdb"), made);
  EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("Data_2025-05-31_14-05-09.fbk"));
  WriteAll(first + BackupFolder::kPartSuffix, "x");  // one being written takes the name too
  const QString second = BackupFolder::NewBackupPath(dir.path(), QStringLiteral("Data.fdb"), made);
  EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("Data_2025-05-31_14-05-09-2.fbk"));
  WriteAll(second, "xy");
  WriteAll(QDir(dir.path()).filePath(QStringLiteral("Data_2025-05-30_10-00-00.fbk")), "xyz");
  WriteAll(QDir(dir.path()).filePath(QStringLiteral("Other_2025-05-30_10-00-00.fbk")), "");
  WriteAll(QDir(dir.path()).filePath(QStringLiteral("Data_yesterday.fbk")), "");
  const QList<TBackupFile> list = BackupFolder::List(dir.path(), QStringLiteral("Data.fdb"));
  ASSERT_EQ(list.size(), 2);  // newest first; others' files, odd names and the ".part" are not listed
  EXPECT_EQ(list[0].Path, second);
  EXPECT_EQ(list[0].Made, made);
  EXPECT_EQ(list[0].Size, 2);
  EXPECT_EQ(list[1].Made, QDateTime(QDate(2025, 5, 30), QTime(10, 0)));
}

TEST(BackupFolderTest, KeepsTheLastSevenDailyAndFourWeeklyAndEverythingOfTheLastDay) {
  // now: Wednesday 2025-06-18 12:00 (ISO week 25)
  const QDateTime now(QDate(2025, 6, 18), QTime(12, 0));
  auto at = [](int y, int m, int d, int h) {
    return TBackupFile{QString(), QDateTime(QDate(y, m, d), QTime(h, 0)), 1};
  };
  const struct {
    const char *what;
    QList<TBackupFile> backups;
    QList<int> expired;  // indexes into backups
  } rows[] = {
      {"none", {}, {}},
      {"three today, two yesterday (the older one within 24 h)",
       {at(2025, 6, 18, 11), at(2025, 6, 18, 9), at(2025, 6, 18, 1), at(2025, 6, 17, 20), at(2025, 6, 17, 8)},
       {4}},
      {"one a day for 10 days: 7 daily; the 3 older days lie in week 24, whose newest is a daily one",
       {at(2025, 6, 18, 3), at(2025, 6, 17, 3), at(2025, 6, 16, 3), at(2025, 6, 15, 3), at(2025, 6, 14, 3),
        at(2025, 6, 13, 3), at(2025, 6, 12, 3), at(2025, 6, 11, 3), at(2025, 6, 10, 3), at(2025, 6, 9, 3)},
       {7, 8, 9}},
      {"one a week for 8 weeks: 7 daily (and the 4 weeks among them); the 8th goes",
       {at(2025, 6, 16, 3), at(2025, 6, 9, 3), at(2025, 6, 2, 3), at(2025, 5, 26, 3), at(2025, 5, 19, 3),
        at(2025, 5, 12, 3), at(2025, 5, 5, 3), at(2025, 4, 28, 3)},
       {7}},
      {"twice a day for 40 days: 7 daily, 4 weekly; everything older goes",
       [&] {
         QList<TBackupFile> list;
         for (int d = 0; d < 40; ++d)
           for (int h : {20, 8})
             list << TBackupFile{QString(), QDateTime(now.date().addDays(-d), QTime(h, 0)), 1};
         return list;
       }(),
       [&] {
         // kept: today's two (within 24 h, 08:00 and 20:00 of today is in the future: kept too),
         // yesterday 20:00 (24 h) and the newest of days -1 ... -6, and the newest of weeks 24, 23, 22
         QList<int> expired;
         QSet<int> kept = {0, 1, 2};
         for (int d = 1; d <= 6; ++d) kept << 2 * d;
         // week 24 = June 9 ... 15 (days -9 ... -3): its newest, June 15 20:00 (day -3), is a daily one
         // week 23 = June 2 ... 8: June 8 20:00 (day -10); week 22 = May 26 ... June 1: June 1 (day -17)
         kept << 20 << 34;
         for (int i = 0; i < 80; ++i)
           if (!kept.contains(i)) expired << i;
         return expired;
       }()},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const QList<TBackupFile> expired = BackupFolder::Expired(row.backups, now);
    QList<QDateTime> got, want;
    for (const TBackupFile &b : expired) got << b.Made;
    for (int i : row.expired) want << row.backups[i].Made;
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST(BackupFolderTest, ABackupIsDueWhenTheNewestIsADayOld) {
  const QDateTime now(QDate(2025, 6, 18), QTime(12, 0));
  auto made = [](const QDateTime &t) { return QList<TBackupFile>{{QString(), t, 1}}; };
  EXPECT_TRUE(BackupFolder::BackupDue({}, now));
  EXPECT_FALSE(BackupFolder::BackupDue(made(now.addSecs(-23 * 3600)), now));
  EXPECT_TRUE(BackupFolder::BackupDue(made(now.addSecs(-24 * 3600)), now));
  EXPECT_FALSE(BackupFolder::BackupDue(made(now.addSecs(3600)), now));  // clock set back a little
  EXPECT_TRUE(BackupFolder::BackupDue(made(now.addDays(3)), now));      // ... or by days
}

TEST(BackupFolderTest, PruneDeletesOnlyItsOwnExpiredFilesAndStaleParts) {
  QTemporaryDir dir;
  const QDir d(dir.path());
  const QDateTime now = QDateTime::currentDateTime();
  QStringList kept, gone;
  for (int day = 0; day < 12; ++day) {
    const QString path = d.filePath(BackupFolder::FileName(QStringLiteral("Data.fdb"), now.addDays(-day)));
    WriteAll(path, "b");
    (day < 7 ? kept : gone) << path;  // days 7 ... 11 fall into the weeks of the daily ones or a 5th week
  }
  const QString stale = d.filePath(BackupFolder::FileName(QStringLiteral("Data.fdb"), now.addDays(-30)) +
                                   BackupFolder::kPartSuffix);
  WriteAll(stale, "p");
  {
    QFile f(stale);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(now.addSecs(-2 * 3600), QFileDevice::FileModificationTime));
  }
  const QString running = d.filePath(BackupFolder::FileName(QStringLiteral("Data.fdb"), now.addSecs(-60)) +
                                     BackupFolder::kPartSuffix);
  WriteAll(running, "p");
  const QString foreign = d.filePath(QStringLiteral("Other_2020-01-01_00-00-00.fbk"));
  const QString mine = d.filePath(QStringLiteral("notes.txt"));
  WriteAll(foreign, "f");
  WriteAll(mine, "n");
  const QStringList deleted = BackupFolder::Prune(dir.path(), QStringLiteral("Data.fdb"), now);
  for (const QString &p : kept) EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
  EXPECT_TRUE(deleted.contains(stale));
  EXPECT_FALSE(QFile::exists(stale));
  EXPECT_TRUE(QFile::exists(running));  // a backup being written right now
  EXPECT_TRUE(QFile::exists(foreign));
  EXPECT_TRUE(QFile::exists(mine));
  // of days 7 ... 11 only the weeks' newest stay (at most 4 weeks in all)
  const QList<TBackupFile> left = BackupFolder::List(dir.path(), QStringLiteral("Data.fdb"));
  EXPECT_LE(left.size(), 7 + 4);
  EXPECT_GE(left.size(), 7);
}

// ------------------------------------------------------------------------------------------------
// Backups and restores of real databases

class DbBackupTest : public ::testing::Test {
protected:
  void SetUp() override { folder = QDir(db.Dir()).filePath(QStringLiteral("Backups")); }

  // A database with a few stored sessions, then its backup.
  QString SmallBackup(int sessions = 3) {
    auto c = db.Connection();
    c->Open();
    AddStoredSessions(*c, sessions, 1024, 7);
    c->Close();
    const TBackupOutcome outcome = MakeBackup(db.Path(), folder, kLogin);
    EXPECT_TRUE(outcome.Ok) << outcome.Error.toStdString();
    return outcome.File;
  }

  TTestDb db;
  QString folder;
};

TEST_F(DbBackupTest, RoundTripOf200SessionsKeepsEveryRowBlobByteAndGenerator) {
  {
    auto c = db.Connection();
    c->Open();
    AddStoredSessions(*c, 200, 512, 2024);
    c->Query(QStringLiteral("select gen_id(GEN_COMMENTS_ID, 17) from RDB$DATABASE"), {}, TTrKind::Write);
    c->Close();
  }
  const QStringList before = ContentOf(db.Path());
  ASSERT_TRUE(before.contains(QStringLiteral("table MEASURINGS: 3000 rows")));
  ASSERT_TRUE(before.contains(QStringLiteral("table MEASURES: 200 rows")));
  ASSERT_TRUE(before.contains(QStringLiteral("generator GEN_COMMENTS_ID = 17")));

  const TBackupOutcome outcome = MakeBackup(db.Path(), folder, kLogin);
  ASSERT_TRUE(outcome.Ok) << outcome.Error.toStdString();
  EXPECT_EQ(QFileInfo(outcome.File).dir().absolutePath(), QDir(folder).absolutePath());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Data_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.fbk$"))
                  .match(QFileInfo(outcome.File).fileName())
                  .hasMatch());
  EXPECT_GT(outcome.Bytes, 10 * 1000 * 1000);
  EXPECT_EQ(FilesIn(folder), QStringList{QFileInfo(outcome.File).fileName()});  // no ".part" left
  // personal data: only the owner reads the folder and the file
  EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(QFile::permissions(outcome.File) & (QFile::ReadGroup | QFile::ReadOther), 0);

  const QString restored = QDir(db.Dir()).filePath(QStringLiteral("restored/Data.fdb"));
  QDir().mkpath(QFileInfo(restored).path());
  QString error;
  ASSERT_TRUE(RestoreDatabase(outcome.File, restored, false, kLogin, error)) << error.toStdString();
  EXPECT_TRUE(SameContent(ContentOf(restored), before));
  EXPECT_EQ(FilesIn(QFileInfo(restored).path()), QStringList{QStringLiteral("Data.fdb")});
  EXPECT_TRUE(PassesStartUp(restored));
}

// A backup is the database as of its start: work not committed yet is not in it.
TEST_F(DbBackupTest, ABackupOfADatabaseInUseHoldsOnlyCommittedWork) {
  auto c = db.Connection();
  c->Open();
  auto insert = c->Prepare(
      QStringLiteral("insert into COMMENTS (ID_COMMENTS, TEXT_COMMENTS) values (0, 'не сохранено')"));
  insert->Execute();
  insert.reset();  // the write transaction stays open
  const TBackupOutcome outcome = MakeBackup(db.Path(), folder, kLogin);
  ASSERT_TRUE(outcome.Ok) << outcome.Error.toStdString();
  c->Commit(TTrKind::Write);
  c->Close();
  const QString restored = QDir(db.Dir()).filePath(QStringLiteral("r.fdb"));
  QString error;
  ASSERT_TRUE(RestoreDatabase(outcome.File, restored, false, kLogin, error)) << error.toStdString();
  const QStringList content = ContentOf(restored);
  EXPECT_TRUE(content.contains(QStringLiteral("table COMMENTS: 0 rows")))
      << content.filter("COMMENTS").join('\n').toStdString();
  EXPECT_TRUE(ContentOf(db.Path()).contains(QStringLiteral("table COMMENTS: 1 rows")));
}

TEST_F(DbBackupTest, SarvoDbBackupAndRestore) {
  {
    auto c = db.Connection();
    c->Open();
    AddStoredSessions(*c, 5, 512, 11);
    c->Close();
  }
  const QStringList before = ContentOf(db.Path());
  TToolRun run = RunSarvoDb({QStringLiteral("backup"), db.Path(), QStringLiteral("--to"), folder});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QString backup = run.out.section(QLatin1Char('\n'), 0, 0).trimmed();
  EXPECT_TRUE(QFile::exists(backup)) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("MB/s"))) << run.out.toStdString();
  const QDateTime stamp = QDateTime::fromString(QFileInfo(backup).completeBaseName().mid(5),
                                                QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
  EXPECT_LT(qAbs(stamp.secsTo(QDateTime::currentDateTime())), 120) << backup.toStdString();

  // an existing database is not replaced without --replace
  {
    auto c = db.Connection();
    c->Open();
    c->Query(QStringLiteral("delete from MEASURES"), {}, TTrKind::Write);
    c->Close();
  }
  const QStringList changed = ContentOf(db.Path());
  run = RunSarvoDb({QStringLiteral("restore"), backup, db.Path()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(kTargetExists)) << run.err.toStdString();
  EXPECT_TRUE(SameContent(ContentOf(db.Path()), changed));
  run = RunSarvoDb({QStringLiteral("restore"), backup, db.Path(), QStringLiteral("--replace")});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(SameContent(ContentOf(db.Path()), before));
  EXPECT_TRUE(PassesStartUp(db.Path()));
  EXPECT_EQ(FilesIn(db.Dir()), QStringList{QStringLiteral("Data.fdb")});  // nothing left beside it

  // into a new file
  const QString fresh = QDir(db.Dir()).filePath(QStringLiteral("new.fdb"));
  run = RunSarvoDb({QStringLiteral("restore"), backup, fresh});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_TRUE(SameContent(ContentOf(fresh), before));
  // refused arguments
  EXPECT_EQ(RunSarvoDb({QStringLiteral("backup")}).exitCode, 1);
  EXPECT_EQ(RunSarvoDb({QStringLiteral("backup"), db.Path(), QStringLiteral("--to")}).exitCode, 1);
  EXPECT_EQ(RunSarvoDb({QStringLiteral("restore"), backup}).exitCode, 1);
  EXPECT_EQ(RunSarvoDb({QStringLiteral("restore"), backup, fresh, QStringLiteral("--force")}).exitCode, 1);
  run = RunSarvoDb({QStringLiteral("backup"), QDir(db.Dir()).filePath(QStringLiteral("none.fdb"))});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(kNoDatabase)) << run.err.toStdString();
}

// A file that is not a whole backup is refused with a clear message; the database is untouched
// and nothing is left beside it.
TEST_F(DbBackupTest, RestoreRefusesWhatIsNotAWholeBackupAndTouchesNothing) {
  const QString good = SmallBackup();
  const QByteArray bytes = ReadAll(good);
  ASSERT_GT(bytes.size(), 100000);
  {
    auto c = db.Connection();
    c->Open();
    c->Query(QStringLiteral("delete from MEASURINGS where STEP = 1"), {}, TTrKind::Write);
    c->Close();
  }
  const QStringList before = ContentOf(db.Path());
  const QByteArray dbBytes = ReadAll(db.Path());
  // a SARVO-less Firebird database's backup
  const QString otherDb = QDir(db.Dir()).filePath(QStringLiteral("other.fdb"));
  {
    TFbConnection c;
    c.SetPath(otherDb);
    c.CreateDatabase();
    c.ExecuteScript(QStringLiteral("create table T (A integer);"));
    c.Close();
  }
  const TBackupOutcome other = MakeBackup(otherDb, QDir(db.Dir()).filePath(QStringLiteral("o")), kLogin);
  ASSERT_TRUE(other.Ok) << other.Error.toStdString();
  QFile::remove(otherDb);

  const struct {
    const char *what;
    QByteArray content;
    QString message;
  } rows[] = {
      {"cut in half", bytes.left(bytes.size() / 2), kNotABackup},
      {"cut at 1000 bytes", bytes.left(1000), kNotABackup},
      {"cut at nine tenths", bytes.left(bytes.size() / 10 * 9), kNotABackup},
      {"empty", QByteArray(), kNotABackup},
      {"text", QByteArray("Это не резервная копия.\r\n"), kNotABackup},
      {"the database file itself", dbBytes.left(1 << 20), kNotABackup},
      {"a backup of another database", ReadAll(other.File), kNotSarvo},
  };
  const QString dir = QDir(db.Dir()).filePath(QStringLiteral("bad"));
  QDir().mkpath(dir);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    const QString file = QDir(dir).filePath(QStringLiteral("bad.fbk"));
    WriteAll(file, row.content);
    QString error;
    EXPECT_FALSE(RestoreDatabase(file, db.Path(), true, kLogin, error));
    EXPECT_TRUE(error.startsWith(row.message)) << error.toStdString();
    EXPECT_EQ(FilesIn(db.Dir()), QStringList{QStringLiteral("Data.fdb")});
    EXPECT_TRUE(SameContent(ContentOf(db.Path()), before));
    // the tool says the same
    const TToolRun run =
        RunSarvoDb({QStringLiteral("restore"), file, db.Path(), QStringLiteral("--replace")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(row.message)) << run.err.toStdString();
  }
  QString error;
  EXPECT_FALSE(
      RestoreDatabase(QDir(dir).filePath(QStringLiteral("none.fbk")), db.Path(), true, kLogin, error));
  EXPECT_TRUE(error.startsWith(kNoBackupFile)) << error.toStdString();
  EXPECT_TRUE(SameContent(ContentOf(db.Path()), before));
}

// Another program holds the database: the restore is refused and nothing is replaced; the other
// program goes on with its database.
TEST_F(DbBackupTest, RestoreIsRefusedWhileAnotherProgramHoldsTheDatabase) {
  const QString backup = SmallBackup();
  {
    auto c = db.Connection();
    c->Open();
    c->Query(QStringLiteral("delete from MEASURES"), {}, TTrKind::Write);
    c->Close();
  }
  const QStringList before = ContentOf(db.Path());
  QProcess holder;
  holder.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-database"), db.Path()});
  ASSERT_TRUE(holder.waitForReadyRead(30000));
  ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));

  QString error;
  EXPECT_FALSE(RestoreDatabase(backup, db.Path(), true, kLogin, error));
  EXPECT_TRUE(error.startsWith(kTargetInUse)) << error.toStdString();
  const TToolRun run =
      RunSarvoDb({QStringLiteral("restore"), backup, db.Path(), QStringLiteral("--replace")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(kTargetInUse)) << run.err.toStdString();
  EXPECT_EQ(FilesIn(db.Dir()), QStringList{QStringLiteral("Data.fdb")});

  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(30000));
  EXPECT_EQ(holder.exitCode(), 0);
  EXPECT_TRUE(SameContent(ContentOf(db.Path()), before));
}

// A connection of this process left open counts as a user of the database too.
TEST_F(DbBackupTest, RestoreIsRefusedWhileAConnectionIsOpen) {
  const QString backup = SmallBackup();
  auto c = db.Connection();
  c->Open();
  c->Query(QStringLiteral("delete from MEASURES"), {}, TTrKind::Write);
  QString error;
  EXPECT_FALSE(RestoreDatabase(backup, db.Path(), true, kLogin, error));
  EXPECT_TRUE(error.startsWith(kTargetInUse)) << error.toStdString();
  EXPECT_EQ(c->Query(QStringLiteral("select count(*) N from MEASURES")).Value(0, "N").toInt(), 0);
  c->Close();
  ASSERT_TRUE(RestoreDatabase(backup, db.Path(), true, kLogin, error)) << error.toStdString();
  c->Open();
  EXPECT_EQ(c->Query(QStringLiteral("select count(*) N from MEASURES")).Value(0, "N").toInt(), 3);
  c->Close();
}

// A shell script run in a mount namespace of its own (a small or read-only filesystem only this
// script sees); the tool is $SARVO_DB.
TToolRun RunInOwnMounts(const QString &script) {
  TToolRun run;
  const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
  if (unshare.isEmpty()) return run;
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
  env.insert(QStringLiteral("ISC_PASSWORD"), QString());
  env.insert(QStringLiteral("SARVO_DB"), QStringLiteral(SARVO_BINARY_DIR "/sarvo-db"));
  // the engine's lock files in a folder of the script's own: the system's folder belongs to a user
  // the namespace does not know
  static QTemporaryDir locks;
  env.insert(QStringLiteral("FIREBIRD_LOCK"), locks.path());
  env.insert(QStringLiteral("FIREBIRD_TMP"), locks.path());
  process.setProcessEnvironment(env);
  process.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script});
  if (!process.waitForFinished(120000)) return run;
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// "mounted" is the script's first line of output when the filesystem could be made.
bool CanMount(const TToolRun &run) { return run.out.startsWith(QStringLiteral("mounted")); }

TEST_F(DbBackupTest, AFolderThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  // a folder where a file is
  const QString file = QDir(db.Dir()).filePath(QStringLiteral("file"));
  WriteAll(file, "x");
  TBackupOutcome outcome = MakeBackup(db.Path(), QDir(file).filePath(QStringLiteral("Backups")), kLogin);
  EXPECT_FALSE(outcome.Ok);
  EXPECT_TRUE(outcome.Error.startsWith(kFolderNotWritable)) << outcome.Error.toStdString();

  // a read-only filesystem (what a folder without write permission is for everyone but root)
  const QString dir = QDir(db.Dir()).filePath(QStringLiteral("ro"));
  QDir().mkpath(dir);
  const TToolRun run = RunInOwnMounts(
      QStringLiteral(
          "mount -t tmpfs -o ro,size=1m tmpfs '%1' && echo mounted && \"$SARVO_DB\" backup '%2' --to '%1'; "
          "echo \"rc=$?\"; ls -A '%1'")
          .arg(dir, db.Path()));
  if (!CanMount(run)) GTEST_SKIP() << "no mount namespace here: " << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("rc=1"))) << run.out.toStdString();
  EXPECT_TRUE(run.err.contains(kFolderNotWritable)) << run.err.toStdString();
  EXPECT_EQ(run.out.trimmed().section(QLatin1Char('\n'), -1), QStringLiteral("rc=1"));  // and no file
}

// A disk that fills up during the backup: the engine's error is reported and the partial file
// removed. The disk is a 512 KiB filesystem in memory (tmpfs) in a mount namespace of the tool's
// own, the database's backup about 2 MB.
TEST_F(DbBackupTest, AFullDiskDuringTheBackupLeavesNoPartialFile) {
  {
    auto c = db.Connection();
    c->Open();
    AddStoredSessions(*c, 8, 1024, 3);
    c->Close();
  }
  const QString dir = QDir(db.Dir()).filePath(QStringLiteral("small"));
  QDir().mkpath(dir);
  const TToolRun run = RunInOwnMounts(
      QStringLiteral(
          "mount -t tmpfs -o size=512k tmpfs '%1' && echo mounted && \"$SARVO_DB\" backup '%2' --to "
          "'%1/Backups'; echo \"rc=$?\"; ls -A '%1/Backups'; df -k '%1' | tail -1")
          .arg(dir, db.Path()));
  if (!CanMount(run)) GTEST_SKIP() << "no mount namespace here: " << run.err.toStdString();
  const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 3) << run.out.toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("rc=1")) << run.out.toStdString();
  EXPECT_TRUE(run.err.contains(kBackupFailed)) << run.err.toStdString();
  EXPECT_TRUE(run.err.contains(QStringLiteral("space"), Qt::CaseInsensitive)) << run.err.toStdString();
  EXPECT_EQ(lines.size(), 3) << "files left: " << run.out.toStdString();  // no file listed
}

}  // namespace
