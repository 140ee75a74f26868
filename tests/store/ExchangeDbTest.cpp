// Export and import against a real embedded Firebird database and real files.
#include "store/DataExchange.h"

#include "common/DisplayFormats.h"
#include "store/ExportFolders.h"
#include "store/FbConnection.h"
#include "store/TavDataBase.h"
#include "tests/store/ExchangeSxpLayouts.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace ExchangeTexts;

const QStringList kNumberColumns = [] {
  QStringList c = {"NUM", "SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG"};
  for (const char *g : {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"})
    for (int i = 0; i < 21; ++i) c << QString::fromLatin1(g) + QString::number(i);
  return c;
}();

// One result as the test writes and reads it: every column but the keys.
struct Result {
  QDateTime created;
  QString comment;
  QMap<QString, QVariant> numbers;  // column -> value (an invalid QVariant for NULL)
  bool operator==(const Result &o) const {
    return created == o.created && comment == o.comment && numbers == o.numbers;
  }
};

std::ostream &operator<<(std::ostream &os, const Result &r) {
  os << r.created.toString(Qt::ISODate).toStdString() << " [" << r.comment.toStdString() << "]";
  for (auto it = r.numbers.cbegin(); it != r.numbers.cend(); ++it)
    os << ' ' << it.key().toStdString() << '=' << it.value().toString().toStdString();
  return os;
}

Result MakeResult(int seed, const QDateTime &created, const QString &comment) {
  Result r;
  r.created = created;
  r.comment = comment;
  int k = 0;
  for (const QString &c : kNumberColumns) {
    int v;
    if (c == "NUM")
      v = 1 + seed % 5;
    else if (!c.startsWith("RES_"))
      v = (seed * 7 + k) % 31;
    else if (c.endsWith("_0") || c.endsWith("_7") || c.endsWith("_14") || c.endsWith("_20"))
      v = (seed + k) % 7 - 1;
    else
      v = (seed * 13 + k * 3) % 100;  // coefficients 0..99 where no check applies
    r.numbers[c] = v;
    ++k;
  }
  r.numbers["RES_Y_3"] = -1;  // an item that does not apply
  return r;
}

// A database per test, the wrapper over it, the dialogs that fail the test on any dialog nobody
// expected, and an export root in a temporary folder that also holds the test's files.
class ExchangeDb : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    SetExportRootForTesting(tmp.path() + "/docs");
    open(db1, *conn1);
  }
  void TearDown() override {
    EXPECT_TRUE(dlg.allAnswersUsed());
    SetExportRootForTesting(QString());
  }

  static void open(std::unique_ptr<TTavDataBase> &db, TFbConnection &conn) {
    db = std::make_unique<TTavDataBase>(&conn);
    ASSERT_TRUE(db->Connect(QString(), QString(), false)) << db->LastError().toStdString();
  }

  static qint64 addUser(TFbConnection &conn, const QString &name, const QDate &birth, int sex,
                        const QString &email = QString()) {
    const TDbRows rows = conn.Query(
        "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, RECEIVER_EMAIL, PASS) "
        "values (0, :N, :B, :S, current_timestamp, :E, 'secret') returning ID_PATIENT",
        {{"N", name}, {"B", birth}, {"S", sex}, {"E", email}}, TTrKind::Write);
    return rows.rows.at(0).at(0).toLongLong();
  }

  static void addResult(TFbConnection &conn, qint64 user, const Result &r) {
    QString cols = "ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT";
    QString vals = "0, :ID_PATIENT, :DT_CREATE, :COMMENT";
    QVariantMap p{{"ID_PATIENT", user}, {"DT_CREATE", r.created}, {"COMMENT", r.comment}};
    for (auto it = r.numbers.cbegin(); it != r.numbers.cend(); ++it) {
      cols += ", " + it.key();
      vals += ", :" + it.key();
      p[it.key()] = it.value();
    }
    conn.Query("insert into MEASURES (" + cols + ") values (" + vals + ")", p, TTrKind::Write);
  }

  static QList<Result> results(TFbConnection &conn, qint64 user) {
    const TDbRows rows = conn.Query(
        "select * from MEASURES where ID_PATIENT=:ID order by DT_CREATE, ID_MEASURE", {{"ID", user}});
    QList<Result> out;
    for (int i = 0; i < rows.RowCount(); ++i) {
      Result r;
      r.created = rows.Value(i, "DT_CREATE").toDateTime();
      r.comment = rows.Value(i, "COMMENT").toString();
      for (const QString &c : kNumberColumns) {
        const QVariant v = rows.Value(i, c);
        r.numbers[c] = v.isNull() ? QVariant() : QVariant(v.toInt());
      }
      out << r;
    }
    return out;
  }

  static int count(TFbConnection &conn, const QString &sql) {
    return conn.Query(sql).rows.at(0).at(0).toInt();
  }

  static QString writeFile(const QString &path, const std::vector<uint8_t> &bytes) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size()));
    return path;
  }

  // Exports and expects the closing information dialog.
  QString exportAll(TTavDataBase &db, const TExchangeUser &user, const QString &file = QString()) {
    dlg.answer(mrOk);
    TDataExchange ex(db);
    EXPECT_EQ(ex.Export(user, QDateTime(QDate(2010, 1, 1), QTime(0, 0)), QDateTime::currentDateTime(), file),
              TExchangeOutcome::Done);
    return ex.ExportedFile();
  }

  QTemporaryDir tmp;
  TTestDialogs dlg;
  TTestDb file1;
  std::unique_ptr<TFbConnection> conn1 = file1.Connection();
  std::unique_ptr<TTavDataBase> db1;
};

const QString kLongName = [] {
  QString n;
  for (int i = 0; i < 250; ++i) n += (i % 3 == 0) ? QChar(0x0410 + i % 32) : QChar('a' + i % 26);
  return n;
}();

// Export, then import into another database as a new user: every column comes back.
TEST_F(ExchangeDb, RoundTripReproducesEveryColumn) {
  TExchangeUser user{0, kLongName, QDate(1975, 5, 17), 1, "a@b.ru, c@d.ru"};
  user.Id = addUser(*conn1, user.Name, user.BirthDay, user.Sex, user.Email);
  const QList<Result> stored = {
      MakeResult(1, QDateTime(QDate(2014, 10, 29), QTime(13, 5, 9)),
                 QString::fromUtf8("длинный комментарий к первому")),
      MakeResult(2, QDateTime(QDate(2015, 1, 2), QTime(0, 0, 0)), QString::fromUtf8("короче")),
      MakeResult(3, QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59)), QString()),
  };
  for (const Result &r : stored) addResult(*conn1, user.Id, r);
  addResult(*conn1, addUser(*conn1, "Другой", QDate(1990, 1, 1), 0), stored[0]);  // not exported

  const QString file = exportAll(*db1, user);
  ASSERT_FALSE(file.isEmpty());
  EXPECT_EQ(QFileInfo(file).absolutePath() + "/", ExportFolder(user.Name, user.Id));
  EXPECT_TRUE(QFileInfo(file).fileName().contains(
      QRegularExpression("^\\d{4}\\.\\d\\d\\.\\d\\d_\\d\\d\\.\\d\\d\\.\\d\\d\\.sxp$")));
  EXPECT_EQ(QFileInfo(file).size(), 413 + 3 * 2099);
  EXPECT_EQ(dlg.last().message.caption, DlgTitles::Information);
  EXPECT_EQ(dlg.last().message.text, ExportDone1 + QString::fromUtf8("3 тестирований.\r\n") + ExportDone2 +
                                         QDir::toNativeSeparators(ExportFolder(user.Name, user.Id)));

  TTestDb file2;
  const std::unique_ptr<TFbConnection> conn2 = file2.Connection();
  std::unique_ptr<TTavDataBase> db2;
  open(db2, *conn2);
  dlg.answer(mrYes);  // create a new user
  dlg.answer(mrOk);
  TDataExchange ex(*db2);
  ASSERT_EQ(ex.Import(file), TExchangeOutcome::Done);
  const QString question = dlg.records()[dlg.records().size() - 2].message.text;
  EXPECT_EQ(question, kLongName + QString::fromUtf8(", мужчина, ") +
                          user.BirthDay.toString(DateDisplayFormat()) +
                          QString::fromUtf8(".\r\nКоличество результатов: 3.\r\n") + UserNotFound);
  EXPECT_EQ(dlg.last().message.text, ImportDone);

  const TDbRows users = conn2->Query("select * from PATIENTS where ID_PATIENT>0");
  ASSERT_EQ(users.RowCount(), 1);
  EXPECT_EQ(users.Value(0, "PATIENT_NAME").toString(), kLongName);
  EXPECT_EQ(users.Value(0, "BIRTH_DAY").toDate(), user.BirthDay);
  EXPECT_EQ(users.Value(0, "SEX").toInt(), 1);
  EXPECT_EQ(users.Value(0, "RECEIVER_EMAIL").toString(), user.Email);
  EXPECT_EQ(users.Value(0, "LAST_MEAS").toDateTime(), stored[2].created);  // the newest result
  EXPECT_TRUE(users.Value(0, "PASS").toString().isEmpty());
  const qint64 imported = users.Value(0, "ID_PATIENT").toLongLong();
  EXPECT_EQ(ex.ImportedInto(), imported);
  EXPECT_EQ(results(*conn2, imported), stored);

  // the same file again, added to the user just made: every result stays stored once
  dlg.answer(mrYes);  // "Добавить"
  dlg.answer(mrOk);
  ASSERT_EQ(ex.Import(file), TExchangeOutcome::Done);
  EXPECT_EQ(dlg.records()[dlg.records().size() - 2].buttonCaptions,
            (QStringList{AddButton, NewButton, QString::fromUtf8("&Отмена")}));
  EXPECT_TRUE(dlg.records()[dlg.records().size() - 2].message.text.endsWith(UserExists));
  EXPECT_EQ(results(*conn2, imported), stored);
  EXPECT_EQ(count(*conn2, "select count(*) from MEASURES"), 3);

  // and into the database it came from: the owner's results are recognised, nothing doubles
  dlg.answer(mrYes);
  dlg.answer(mrOk);
  TDataExchange back(*db1);
  ASSERT_EQ(back.Import(file), TExchangeOutcome::Done);
  EXPECT_EQ(back.ImportedInto(), user.Id);
  EXPECT_EQ(results(*conn1, user.Id), stored);
}

// A stored result of another user that equals an imported one stays with its owner.
TEST_F(ExchangeDb, ImportNeverMovesAnotherUsersResult) {
  const Result r = MakeResult(4, QDateTime(QDate(2016, 3, 3), QTime(10, 0, 0)), "same");
  const qint64 owner = addUser(*conn1, "Владелец", QDate(1980, 1, 1), 0);
  addResult(*conn1, owner, r);

  TSxpHeader h;
  h.name[0] = "Gost";
  h.sex = 1;
  h.count = 1;
  h.birthDay = {1970, 7, 7};
  std::vector<uint8_t> file = Sxp::EncodeHeader(h);
  TSxpRecord rec;
  rec.num = uint8_t(r.numbers["NUM"].toInt());
  uint8_t *fields[] = {&rec.sem, &rec.oT, &rec.addOr, &rec.addNo, &rec.val, &rec.tag};
  const char *names[] = {"SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG"};
  for (int i = 0; i < 6; ++i) *fields[i] = uint8_t(r.numbers[names[i]].toInt());
  const char *groups[] = {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"};
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < 21; ++i)
      rec.res[g][i] = int8_t(r.numbers[QString(groups[g]) + QString::number(i)].toInt());
  rec.created = {2016, 3, 3, 10, 0, 0};
  rec.comment = u"same";
  SxpTest::Append(file, Sxp::EncodeRecord(rec));

  dlg.answer(mrYes);
  dlg.answer(mrOk);
  TDataExchange ex(*db1);
  ASSERT_EQ(ex.Import(writeFile(tmp.path() + "/g.sxp", file)), TExchangeOutcome::Done);
  EXPECT_EQ(results(*conn1, owner), QList<Result>{r});
  EXPECT_EQ(results(*conn1, ex.ImportedInto()), QList<Result>{r});
}

// Files of the older writers import correctly (no VAL and TAG in them).
TEST_F(ExchangeDb, Version2AndOlderLayoutFilesImport) {
  TSxpHeader h;
  h.name = {std::string(100, '\xC0'), std::string(100, 'b'), "\xFF\xFE"};  // "А"x100, "b"x100, "яю"
  h.email = "x@y.z";
  h.sex = 0;
  h.count = 2;
  h.birthDay = {1960, 12, 31};
  TSxpRecord r1;
  TSxpRecord r2;
  r1.num = 1;
  r1.sem = 30;
  r1.res[3][20] = -1;
  r1.res[0][5] = 99;
  r1.created = {2013, 6, 1, 8, 30, 0};
  r1.comment = u"старый формат";
  r2 = r1;
  r2.created.minute = 31;
  r2.comment = u"ст";

  const QString fullName = QString(100, QChar(0x0410)) + QString(100, 'b') + QString::fromUtf8("яю");
  const struct {
    const char *what;
    std::vector<uint8_t> header;
    QString email;
  } cases[] = {{"version 2", SxpTest::V2Header(h), "x@y.z"}, {"no version", SxpTest::OldHeader(h), ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    conn1->Query("delete from PATIENTS where ID_PATIENT>0", {}, TTrKind::Write);
    std::vector<uint8_t> file = c.header;
    SxpTest::Append(file, SxpTest::V2Record(r1));
    SxpTest::Append(file, SxpTest::V2Record(r2));
    dlg.answer(mrYes);
    dlg.answer(mrOk);
    TDataExchange ex(*db1);
    ASSERT_EQ(ex.Import(writeFile(tmp.path() + "/old.sxp", file)), TExchangeOutcome::Done);
    const TDbRows users = conn1->Query("select * from PATIENTS where ID_PATIENT>0");
    ASSERT_EQ(users.RowCount(), 1);
    EXPECT_EQ(users.Value(0, "PATIENT_NAME").toString(), fullName);
    EXPECT_EQ(users.Value(0, "RECEIVER_EMAIL").toString(), c.email);
    EXPECT_EQ(users.Value(0, "SEX").toInt(), 0);
    EXPECT_EQ(users.Value(0, "BIRTH_DAY").toDate(), QDate(1960, 12, 31));
    const QList<Result> got = results(*conn1, ex.ImportedInto());
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].created, QDateTime(QDate(2013, 6, 1), QTime(8, 30, 0)));
    EXPECT_EQ(got[0].comment, QString::fromUtf8("старый формат"));
    EXPECT_EQ(got[1].comment, QString::fromUtf8("ст"));
    EXPECT_EQ(got[0].numbers["SEM"].toInt(), 30);
    EXPECT_EQ(got[0].numbers["RES_Y_20"].toInt(), -1);
    EXPECT_EQ(got[0].numbers["RES_0_5"].toInt(), 99);
    EXPECT_FALSE(got[0].numbers["VAL"].isValid());  // NULL: not in these layouts
    EXPECT_FALSE(got[0].numbers["TAG"].isValid());
    // twice: still stored once
    dlg.answer(mrYes);
    dlg.answer(mrOk);
    ASSERT_EQ(ex.Import(writeFile(tmp.path() + "/old.sxp", file)), TExchangeOutcome::Done);
    EXPECT_EQ(count(*conn1, "select count(*) from MEASURES"), 2);
  }
}

std::vector<uint8_t> GoodFile(int records, TSxpDateTime lastDate = {2018, 5, 5, 5, 5, 5},
                              const std::string &name = "Test") {
  TSxpHeader h;
  h.name[0] = name;
  h.sex = 1;
  h.count = uint16_t(records);
  h.birthDay = {1999, 9, 9};
  std::vector<uint8_t> f = Sxp::EncodeHeader(h);
  for (int i = 0; i < records; ++i) {
    TSxpRecord r;
    r.num = 1;
    r.created = {2018, 1, 1, 0, 0, uint8_t(i)};
    if (i == records - 1) r.created = lastDate;
    r.comment = u"c";
    SxpTest::Append(f, Sxp::EncodeRecord(r));
  }
  return f;
}

// The record of an export file that holds a result (the numbers as bytes, the time to the second).
TSxpRecord FileRecord(const Result &r) {
  TSxpRecord rec;
  auto byte = [&](const QString &column) { return uint8_t(r.numbers.value(column).toLongLong() & 0xFF); };
  rec.num = byte("NUM");
  uint8_t *fields[] = {&rec.sem, &rec.oT, &rec.addOr, &rec.addNo, &rec.val, &rec.tag};
  const char *names[] = {"SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG"};
  for (int i = 0; i < 6; ++i) *fields[i] = byte(names[i]);
  const char *groups[] = {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"};
  for (int g = 0; g < 4; ++g)
    for (int i = 0; i < 21; ++i) rec.res[g][i] = int8_t(byte(QString(groups[g]) + QString::number(i)));
  const QDate d = r.created.date();
  const QTime t = r.created.time();
  rec.created = {uint16_t(d.year()), uint8_t(d.month()),  uint8_t(d.day()),
                 uint8_t(t.hour()),  uint8_t(t.minute()), uint8_t(t.second())};
  rec.comment.assign(reinterpret_cast<const char16_t *>(r.comment.utf16()), size_t(r.comment.size()));
  return rec;
}

// A result stored with more than an export file holds (a session's time to the millisecond, numbers
// beyond a byte, NULLs, an older import's comment padded with zeros, a comment beyond the file's
// 1000 code units) is the same result as its record in the export: importing the export into the
// database it came from adds nothing and changes nothing, into another database it adds the result
// once, and a second time nothing.
TEST_F(ExchangeDb, AResultIsTheSameAtThePrecisionOfTheFile) {
  const QDateTime at(QDate(2024, 5, 6), QTime(9, 50, 12));
  QString beyondTheFile;  // 1000 characters, 2000 code units: the file holds the first 500
  for (int i = 0; i < 1000; ++i) beyondTheFile += QString::fromUcs4(U"\U0001F600", 1);
  const struct {
    const char *what;
    QDateTime created;
    QString comment;
    QMap<QString, QVariant> values;  // over MakeResult's
  } cases[] = {
      {"a session's time with milliseconds", at.addMSecs(345), QString(), {}},
      {"a time just before the next second", at.addMSecs(999), QString::fromUtf8("дневник"), {}},
      {"a matched item beyond a byte", at, QString(), {{"RES_0_1", 300}, {"RES_Y_4", -130}}},
      {"a later item beyond a byte", at, QString(), {{"RES_1_9", -200}, {"RES_X_19", 1000}}},
      {"NULLs", at, QString(), {{"VAL", QVariant()}, {"TAG", QVariant()}, {"RES_X_6", QVariant()}}},
      {"a comment padded with zeros as older imports stored it", at, "abc" + QString(997, QChar(0)), {}},
      {"a comment beyond the file's 1000 code units", at.addMSecs(1), beyondTheFile, {}},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TExchangeUser user{0, QStringLiteral("Точность %1").arg(++n), QDate(1970, 1, 1), 1, QString()};
    user.Id = addUser(*conn1, user.Name, user.BirthDay, user.Sex);
    Result r = MakeResult(5, c.created, c.comment);
    for (auto it = c.values.cbegin(); it != c.values.cend(); ++it) r.numbers[it.key()] = it.value();
    addResult(*conn1, user.Id, r);
    const QList<Result> before = results(*conn1, user.Id);
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(before[0].created, c.created);
    const QString file = exportAll(*db1, user, tmp.path() + QString("/same%1.sxp").arg(n));

    // into the database it came from: found stored, nothing added, nothing changed
    dlg.answer(mrYes);  // "Добавить"
    dlg.answer(mrOk);
    TDataExchange home(*db1);
    ASSERT_EQ(home.Import(file), TExchangeOutcome::Done);
    EXPECT_EQ(home.ImportedCount(), 1);
    EXPECT_EQ(results(*conn1, user.Id), before);

    // into another database: added once, and not again
    TTestDb other;
    const std::unique_ptr<TFbConnection> conn2 = other.Connection();
    std::unique_ptr<TTavDataBase> db2;
    open(db2, *conn2);
    TDataExchange there(*db2);
    for (int time = 0; time < 2; ++time) {
      dlg.answer(mrYes);  // a new user, then "Добавить"
      dlg.answer(mrOk);
      ASSERT_EQ(there.Import(file), TExchangeOutcome::Done);
      EXPECT_EQ(count(*conn2, "select count(*) from MEASURES"), 1);
      EXPECT_EQ(count(*conn2, "select count(*) from PATIENTS where ID_PATIENT>0"), 1);
    }
  }
}

// Of a record that is the same result as a stored one, the items after the fifth that the file holds
// otherwise are written into the stored result, and nothing else of it; a record the same as an
// earlier one of the file writes them into the result that record stored.
TEST_F(ExchangeDb, TheSameResultTakesOnlyTheItemsTheFileHoldsOtherwise) {
  const QDateTime at(QDate(2022, 8, 9), QTime(14, 15, 16, 789));
  const qint64 user = addUser(*conn1, "Test", QDate(1999, 9, 9), 1);
  Result stored = MakeResult(2, at, QString::fromUtf8("запись"));
  stored.numbers["RES_1_12"] = 300;  // the file holds 44
  addResult(*conn1, user, stored);

  Result changed = stored;  // the same result, another grade of item 9
  changed.created = QDateTime(at.date(), QTime(14, 15, 16));
  changed.numbers["RES_X_9"] = stored.numbers["RES_X_9"].toInt() == 4 ? 2 : 4;
  const Result fresh = MakeResult(3, QDateTime(QDate(2022, 8, 10), QTime(8, 0)), QString());
  Result freshLater = fresh;
  freshLater.numbers["RES_Y_15"] = fresh.numbers["RES_Y_15"].toInt() == 4 ? 2 : 4;
  std::vector<uint8_t> bytes = GoodFile(1);  // the header of the user, then the records
  bytes.resize(413);
  for (const Result &r : {changed, fresh, freshLater})
    SxpTest::Append(bytes, Sxp::EncodeRecord(FileRecord(r)));

  dlg.answer(mrYes);
  dlg.answer(mrOk);
  TDataExchange ex(*db1);
  ASSERT_EQ(ex.Import(writeFile(tmp.path() + "/changed.sxp", bytes)), TExchangeOutcome::Done);
  EXPECT_EQ(ex.ImportedCount(), 3);
  Result want = stored;  // its time to the millisecond and its item beyond a byte stay
  want.numbers["RES_X_9"] = changed.numbers["RES_X_9"];
  EXPECT_EQ(results(*conn1, user), (QList<Result>{want, freshLater}));
}

// A file whose records the import all refuses (or that holds none) stores no new user: the next
// import of a correct file finds no user of its name and asks for a new one again.
TEST_F(ExchangeDb, AFileWithoutAStoredRecordLeavesNoNewUser) {
  auto cut = [](std::vector<uint8_t> f, size_t n) {
    f.resize(n);
    return f;
  };
  std::vector<uint8_t> version2 = GoodFile(2);  // version 3 records under the word of version 2
  version2[0] = 2;
  const QString eof = QString::number(TDataExchange::kEndOfFileCode);
  const struct {
    const char *what;
    std::vector<uint8_t> file;
    QString message;
  } rows[] = {
      {"a version word that does not match the records", version2, RecordInvalid},
      {"the first record from 2009", GoodFile(1, {2009, 12, 31, 23, 59, 59}), RecordInvalid},
      {"the file ends inside the first record", cut(GoodFile(1), 413 + 1000), RecordUnreadable + eof},
      {"no record after the header", cut(GoodFile(1), 413), RecordUnreadable + eof},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    dlg.clear();
    dlg.answer(mrYes);  // no such user: a new one
    dlg.answer(mrOk);
    TDataExchange ex(*db1);
    EXPECT_EQ(ex.Import(writeFile(tmp.path() + "/refused.sxp", row.file)), TExchangeOutcome::Failed);
    EXPECT_EQ(dlg.last().message.text, row.message);
    EXPECT_EQ(ex.ImportedInto(), 0);
    EXPECT_EQ(count(*conn1, "select count(*) from PATIENTS where ID_PATIENT>0"), 0);
    EXPECT_EQ(count(*conn1, "select count(*) from MEASURES"), 0);

    dlg.clear();
    dlg.answer(mrYes);
    dlg.answer(mrOk);
    ASSERT_EQ(ex.Import(writeFile(tmp.path() + "/good.sxp", GoodFile(1))), TExchangeOutcome::Done);
    EXPECT_TRUE(dlg.records()[0].message.text.endsWith(UserNotFound))
        << dlg.records()[0].message.text.toStdString();
    EXPECT_EQ(count(*conn1, "select count(*) from PATIENTS where ID_PATIENT>0"), 1);
    conn1->Query("delete from PATIENTS where ID_PATIENT>0", {}, TTrKind::Write);
  }
}

// The user's last test (LAST_MEAS) after an import is the newest result it took, unless the user
// has a later one.
TEST_F(ExchangeDb, TheLastTestIsTheNewestResultTheImportTook) {
  const QDateTime newest(QDate(2018, 5, 5), QTime(5, 5, 5));  // GoodFile's last record
  const QDateTime never(QDate(2000, 1, 1), QTime(0, 0));
  const QDateTime later(QDate(2019, 1, 1), QTime(10, 0, 0, 500));
  const struct {
    const char *what;
    bool userExists;
    QDateTime lastMeas;  // of the existing user
    std::vector<uint8_t> file;
    QDateTime expected;
  } rows[] = {
      {"a new user", false, {}, GoodFile(3), newest},
      {"a user never tested", true, never, GoodFile(3), newest},
      {"a user tested later", true, later, GoodFile(3), later},
      {"a file that stops at its third record",
       false,
       {},
       GoodFile(3, {2009, 1, 1, 0, 0, 0}),
       QDateTime(QDate(2018, 1, 1), QTime(0, 0, 1))},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    conn1->Query("delete from PATIENTS where ID_PATIENT>0", {}, TTrKind::Write);
    if (row.userExists)
      conn1->Query("update PATIENTS set LAST_MEAS=:L where ID_PATIENT=:ID",
                   {{"L", row.lastMeas}, {"ID", addUser(*conn1, "Test", QDate(1999, 9, 9), 1)}},
                   TTrKind::Write);
    dlg.clear();
    dlg.answer(mrYes);  // "Добавить", or a new user
    dlg.answer(mrOk);
    TDataExchange ex(*db1);
    ex.Import(writeFile(tmp.path() + "/last.sxp", row.file));
    ASSERT_GT(ex.ImportedInto(), 0);
    EXPECT_EQ(conn1->Query("select LAST_MEAS from PATIENTS where ID_PATIENT=:ID", {{"ID", ex.ImportedInto()}})
                  .Value(0, "LAST_MEAS")
                  .toDateTime(),
              row.expected);
  }
}

// Every failure of the import ends it with its message; what was stored before stays.
TEST_F(ExchangeDb, ImportFailuresShowTheirMessageAndKeepWhatWasStored) {
  auto cut = [](std::vector<uint8_t> f, size_t n) {
    f.resize(n);
    return f;
  };
  std::vector<uint8_t> v5 = GoodFile(1);
  v5[0] = 5;
  std::vector<uint8_t> sex2 = GoodFile(1);
  sex2[2 + 404] = 2;
  const QString eof = QString::number(TDataExchange::kEndOfFileCode);
  const struct {
    const char *what;
    std::vector<uint8_t> file;
    bool asksForUser;
    QString message;
    int storedBefore;
  } rows[] = {
      {"one byte", {3}, false, VersionUnreadable + eof, 0},
      {"version 3, ends inside the header", cut(GoodFile(1), 300), false, HeaderUnreadable + eof, 0},
      {"version 5", v5, false, HeaderUnreadable + QString::number(TDataExchange::kBadVersionCode), 0},
      {"sex 2", sex2, false, HeaderInvalid, 0},
      {"ends inside the second record", cut(GoodFile(2), 413 + 2099 + 1000), true, RecordUnreadable + eof, 1},
      {"second record from 2009", GoodFile(2, {2009, 12, 31, 23, 59, 59}), true, RecordInvalid, 1},
      {"record after tomorrow", GoodFile(3, {uint16_t(QDate::currentDate().year() + 1), 1, 1, 0, 0, 0}), true,
       RecordInvalid, 2},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    conn1->Query("delete from PATIENTS where ID_PATIENT>0", {}, TTrKind::Write);
    dlg.clear();
    if (row.asksForUser) dlg.answer(mrYes);
    dlg.answer(mrOk);
    TDataExchange ex(*db1);
    EXPECT_EQ(ex.Import(writeFile(tmp.path() + "/bad.sxp", row.file)), TExchangeOutcome::Failed);
    EXPECT_EQ(dlg.last().message.caption, DlgTitles::Error);
    EXPECT_EQ(dlg.last().message.text, row.message);
    EXPECT_EQ(count(*conn1, "select count(*) from MEASURES"), row.storedBefore);
    EXPECT_EQ(count(*conn1, "select count(*) from PATIENTS where ID_PATIENT>0"), row.asksForUser ? 1 : 0);
  }

  dlg.clear();
  dlg.answer(mrOk);
  TDataExchange ex(*db1);
  EXPECT_EQ(ex.Import(tmp.path() + "/missing.sxp"), TExchangeOutcome::Failed);
  EXPECT_EQ(dlg.last().message.text, OpenFailed + QString::number(ENOENT));
}

// Failures of the database side of the import: the user cannot be created, a record cannot be stored.
TEST_F(ExchangeDb, ImportDatabaseFailures) {
  conn1->ExecuteScript(
      "create exception E_TEST 'refused';\n"
      "set term ^ ;\n"
      "create trigger T_P for PATIENTS before insert as begin if (new.PATIENT_NAME = 'NoUser') then "
      "exception E_TEST; end^\n"
      "create trigger T_M for MEASURES before insert as begin if (new.DT_CREATE > '2018-01-01 00:00:01') "
      "then "
      "exception E_TEST; end^\n"
      "set term ; ^\n");
  const std::vector<uint8_t> noUser = GoodFile(1, {2018, 5, 5, 5, 5, 5}, "NoUser");

  dlg.answer(mrYes);
  dlg.answer(mrOk);
  TDataExchange ex(*db1);
  EXPECT_EQ(ex.Import(writeFile(tmp.path() + "/nouser.sxp", noUser)), TExchangeOutcome::Failed);
  EXPECT_EQ(dlg.last().message.text, CreateUserFailed);
  EXPECT_EQ(count(*conn1, "select count(*) from PATIENTS where ID_PATIENT>0"), 0);

  dlg.answer(mrYes);
  dlg.answer(mrOk);
  EXPECT_EQ(ex.Import(writeFile(tmp.path() + "/store.sxp", GoodFile(3))), TExchangeOutcome::Failed);
  EXPECT_EQ(dlg.last().message.text, StoreFailed);
  EXPECT_EQ(count(*conn1, "select count(*) from MEASURES"), 2);  // seconds 0 and 1 are stored
}

TEST_F(ExchangeDb, ImportCanBeDeclined) {
  const QString file = writeFile(tmp.path() + "/f.sxp", GoodFile(1));
  dlg.answer(mrNo);  // no new user
  TDataExchange ex(*db1);
  EXPECT_EQ(ex.Import(file), TExchangeOutcome::Cancelled);
  addUser(*conn1, "TEST", QDate(1999, 9, 9), 1);  // the name matches whatever its case
  dlg.answer(mrCancel);
  EXPECT_EQ(ex.Import(file), TExchangeOutcome::Cancelled);
  EXPECT_TRUE(dlg.last().message.text.endsWith(UserExists));
  EXPECT_EQ(count(*conn1, "select count(*) from MEASURES"), 0);
  EXPECT_EQ(count(*conn1, "select count(*) from PATIENTS where ID_PATIENT>0"), 1);
  dlg.answer(mrNo);  // "Новый": a second user of the same name
  dlg.answer(mrOk);
  EXPECT_EQ(ex.Import(file), TExchangeOutcome::Done);
  EXPECT_EQ(count(*conn1, "select count(*) from PATIENTS where ID_PATIENT>0"), 2);
}

TEST_F(ExchangeDb, ExportOfAnEmptyPeriodLeavesAnEmptyFile) {
  TExchangeUser user{0, "Пусто", QDate(1990, 1, 1), 0, ""};
  user.Id = addUser(*conn1, user.Name, user.BirthDay, user.Sex);
  addResult(*conn1, user.Id, MakeResult(1, QDateTime(QDate(2012, 1, 1), QTime(0, 0)), "x"));
  dlg.answer(mrOk);
  TDataExchange ex(*db1);
  const QString file = tmp.path() + "/empty.sxp";
  EXPECT_EQ(ex.Export(user, QDateTime(QDate(2013, 1, 1), QTime(0, 0)), QDateTime::currentDateTime(), file),
            TExchangeOutcome::NothingToExport);
  EXPECT_EQ(dlg.last().message.text, NoResultsInPeriod);
  EXPECT_EQ(dlg.last().message.caption, DlgTitles::Information);
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(ExchangeDb, ExportOverAnExistingFileAsksFirst) {
  TExchangeUser user{0, "Один", QDate(1990, 1, 1), 0, ""};
  user.Id = addUser(*conn1, user.Name, user.BirthDay, user.Sex);
  addResult(*conn1, user.Id, MakeResult(1, QDateTime(QDate(2012, 1, 1), QTime(0, 0)), "x"));
  const QString file = tmp.path() + "/same.sxp";
  exportAll(*db1, user, file);
  EXPECT_EQ(dlg.last().message.text, ExportDone1 + QString::fromUtf8("1 тестирования.\r\n") + ExportDone2 +
                                         QDir::toNativeSeparators(tmp.path() + "/"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray first = f.readAll();
  f.close();

  dlg.answer(mrNo);
  TDataExchange ex(*db1);
  EXPECT_EQ(ex.Export(user, QDateTime(QDate(2013, 1, 1), QTime(0, 0)), QDateTime::currentDateTime(), file),
            TExchangeOutcome::Cancelled);
  EXPECT_EQ(dlg.last().message.caption, DlgTitles::Question);
  EXPECT_EQ(dlg.last().message.text,
            FileExists1 + "\"" + QDir::toNativeSeparators(file) + "\"" + FileExists2);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), first);
  f.close();

  dlg.answer(mrYes);
  dlg.answer(mrOk);  // "За указанный период ..." (the new period is empty): the file is replaced
  EXPECT_EQ(ex.Export(user, QDateTime(QDate(2013, 1, 1), QTime(0, 0)), QDateTime::currentDateTime(), file),
            TExchangeOutcome::NothingToExport);
  EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_F(ExchangeDb, ExportFailuresShowTheirMessage) {
  TExchangeUser user{0, "Ошибки", QDate(1990, 1, 1), 0, ""};
  user.Id = addUser(*conn1, user.Name, user.BirthDay, user.Sex);
  for (int i = 0; i < 3; ++i)
    addResult(*conn1, user.Id, MakeResult(i, QDateTime(QDate(2012, 1, 1), QTime(0, 0, i)), "x"));
  const QDateTime from(QDate(2010, 1, 1), QTime(0, 0)), to = QDateTime::currentDateTime();
  TDataExchange ex(*db1);

  // an old "file" that is a folder with something in it cannot be deleted
  const QString folder = tmp.path() + "/dir.sxp";
  ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
  dlg.answer(mrYes);
  dlg.answer(mrOk);
  EXPECT_EQ(ex.Export(user, from, to, folder), TExchangeOutcome::Failed);
  EXPECT_TRUE(dlg.last().message.text.startsWith(DeleteFailed));
  EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());

  // a folder that is a file cannot hold the export
  writeFile(tmp.path() + "/plain", {1});
  dlg.answer(mrOk);
  EXPECT_EQ(ex.Export(user, from, to, tmp.path() + "/plain/x.sxp"), TExchangeOutcome::Failed);
  EXPECT_EQ(dlg.last().message.text, CreateFailed + QString::number(ENOTDIR));

  // writes that fail part-way at each of the three places (the version word, the header, the
  // second record): the message names the place and no damaged file is left
  struct FailingWrites : TDataExchange {
    using TDataExchange::TDataExchange;
    int failAt = 0;
    int calls = 0;
    qint64 writeBlock(QFileDevice &out, const char *data, qint64 size) override {
      return ++calls == failAt ? out.write(data, size / 2) : out.write(data, size);
    }
  };
  const struct {
    int failAt;
    QString message;
  } writes[] = {{1, WriteError0}, {2, WriteError1}, {4, WriteError2}};
  for (const auto &w : writes) {
    const QString file = tmp.path() + QString("/fail%1.sxp").arg(w.failAt);
    FailingWrites failing(*db1);
    failing.failAt = w.failAt;
    dlg.answer(mrOk);
    EXPECT_EQ(failing.Export(user, from, to, file), TExchangeOutcome::Failed);
    EXPECT_EQ(dlg.last().message.text, w.message);
    EXPECT_EQ(dlg.last().message.caption, DlgTitles::Error);
    EXPECT_FALSE(QFileInfo::exists(file));
  }

  // the results cannot be read
  conn1->ExecuteScript("alter table MEASURES alter column DT_CREATE to DT_MADE;");
  dlg.answer(mrOk);
  EXPECT_EQ(ex.Export(user, from, to, tmp.path() + "/nodata.sxp"), TExchangeOutcome::Failed);
  EXPECT_EQ(dlg.last().message.text, NoResultsData);
  EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/nodata.sxp"));  // nothing stands in the way of a retry
}

}  // namespace
