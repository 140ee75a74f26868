// TTavDataBase against a real embedded database (a copy of the schema database per test).
#include "store/TavDataBase.h"

#include "common/Cp1251.h"
#include "store/FbConnection.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

// Each test gets a fresh connection from TTestDb and a wrapper that sends every log record into
// "records". The records from connecting are cleared, so tests see only their own.
class TavDataBaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    connection = db.Connection();
    wrapper = std::make_unique<TTavDataBase>(connection.get());
    // The sink captures this, so "records" must outlive the wrapper. The wrapper holds the bare
    // connection pointer, which is why TearDown resets the wrapper before the connection.
    wrapper->SetLogSink([this](const QString &text, TRecordType type, const QString &marker) {
      records.push_back({text, type, marker});
    });
    ASSERT_TRUE(wrapper->Connect(QString(), QString(), true)) << wrapper->LastError().toStdString();
    records.clear();
  }
  void TearDown() override {
    wrapper.reset();
    connection.reset();
  }

  // Markers gives the markers in logging order, for comparing exact record sequences; once
  // SetAlias is called, every marker carries the alias as a suffix.
  QStringList Markers() const {
    QStringList out;
    for (const TLogRecord &r : records) out << r.marker;
    return out;
  }
  // Find returns the first record whose marker matches exactly (an aliased marker will not match
  // the bare word), or nullptr.
  const TLogRecord *Find(const QString &marker) const {
    for (const TLogRecord &r : records)
      if (r.marker == marker) return &r;
    return nullptr;
  }
  // Key 0 makes the database assign ID_PATIENT, which is returned as int64. The password is bound
  // to a parameter named PASS, which later tests rely on for masking.
  qint64 AddPatient(const QString &name, const QString &pass = QString()) {
    return wrapper
        ->ExecSQL(
            QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, "
                           "RECEIVER_EMAIL, PASS) values (0, :N, '1980-02-03', 1, '2000-01-01', '', :PASS) "
                           "returning ID_PATIENT"),
            {name, pass}, QStringLiteral("ID_PATIENT"), ertInt64)
        .toLongLong();
  }

  TTestDialogs dialogs;
  TTestDb db;
  std::unique_ptr<TFbConnection> connection;
  std::unique_ptr<TTavDataBase> wrapper;
  std::vector<TLogRecord> records;
};

TEST(TavDataBaseCreateTest, NoConnectionIsRefused) {
  try {
    // The constructor refuses a null connection with std::invalid_argument; FAIL is reached only
    // if nothing was thrown.
    TTavDataBase wrapper(nullptr);
    FAIL() << "created without a connection";
  } catch (const std::invalid_argument &e) {
    EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Не указана база данных!"));
  }
}

struct TypedCase {
  const char *select;  // a select of column V from rdb$database
  TExecReturnType type;
  QVariant expected;
};

TEST_F(TavDataBaseTest, ResultTypingValuesNullsFailuresAndSuccessDefaults) {
  const QDateTime stamp(QDate(2024, 5, 6), QTime(7, 8, 9, 120));
  // A nonzero integer read as ertBoolean is true, and char(5) text comes back without its padding.
  // Numeric(18,4) is read as a double. A timestamp keeps its milliseconds (".12" gives 120 ms),
  // and a date becomes a QDateTime at midnight.
  const TypedCase values[] = {
      {"cast(5 as integer)", ertVariant, 5},
      {"cast(7 as integer)", ertInteger, 7},
      {"cast(1099511627776 as bigint)", ertInt64, QVariant::fromValue<qint64>(1099511627776LL)},
      {"cast('Текст' as varchar(20))", ertString, QStringLiteral("Текст")},
      {"cast('ab' as char(5))", ertString, QStringLiteral("ab")},  // fixed-length text comes trimmed
      {"cast(2 as integer)", ertBoolean, true},
      {"cast(0 as integer)", ertBoolean, false},
      {"cast(1.5 as double precision)", ertFloat, 1.5},
      {"cast(12.3456 as numeric(18,4))", ertCurrency, 12.3456},
      {"cast('2024-05-06 07:08:09.12' as timestamp)", ertDateTime, stamp},
      {"cast('2024-05-06' as date)", ertDate, QDateTime(QDate(2024, 5, 6), QTime(0, 0))},
  };
  for (const TypedCase &c : values) {
    const QString sql = QStringLiteral("select %1 V from rdb$database").arg(QString::fromUtf8(c.select));
    EXPECT_EQ(wrapper->ExecSQL(sql, QStringLiteral("V"), c.type), c.expected) << c.select;
    // A successful call leaves ResultText empty.
    EXPECT_TRUE(wrapper->ResultText().isEmpty()) << c.select;
  }

  // DateTimeFromDays counts days from 30 December 1899. Day 0 serves as the NULL and success value
  // for date types, and day -1 as their failure value.
  const QDateTime zero = TTavDataBase::DateTimeFromDays(0);
  const QDateTime minusOne = TTavDataBase::DateTimeFromDays(-1);
  EXPECT_EQ(zero, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  EXPECT_EQ(minusOne, QDateTime(QDate(1899, 12, 29), QTime(0, 0)));
  // type, NULL value, failure default, success default (no result column)
  const std::tuple<TExecReturnType, QVariant, QVariant, QVariant> defaults[] = {
      {ertVariant, QVariant(), QVariant(), 0},
      {ertInteger, 0, -1, 0},
      {ertInt64, QVariant::fromValue<qint64>(0), QVariant::fromValue<qint64>(-1),
       QVariant::fromValue<qint64>(0)},
      {ertString, QString(), QStringLiteral("-"), QString()},
      {ertBoolean, false, false, true},
      {ertFloat, 0.0, -10000.0, 0.0},
      {ertCurrency, 0.0, -10000.0, 0.0},
      {ertDateTime, zero, minusOne, zero},
      {ertDate, zero, minusOne, zero},
      {ertTime, zero, zero, zero},
  };
  // The columns are the NULL value, the failure value and the success value. The two kinds of
  // failure are a missing table and a missing result column, and "success" means a statement asked
  // for no column. For ertBoolean, NULL and failure both give false, so only ResultText tells them
  // apart. For ertTime, failure gives day 0, not day -1.
  for (const auto &[type, nullValue, failure, success] : defaults) {
    SCOPED_TRACE(int(type));
    EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select cast(null as integer) V from rdb$database"),
                               QStringLiteral("V"), type),
              nullValue);
    EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select V from NO_SUCH_TABLE"), QStringLiteral("V"), type),
              failure);
    EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Ошибка запроса."));
    EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select 1 V from rdb$database"), QStringLiteral("NOPE"), type),
              failure);
    EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Нет указанного поля."));
    EXPECT_EQ(
        wrapper->ExecSQL(QStringLiteral("update PATIENTS set SEX=0 where ID_PATIENT=-5"), QString(), type),
        success);
  }
  // A statement that affects no rows has still run.
  EXPECT_EQ(
      wrapper->ExecSQL(QStringLiteral("update PATIENTS set SEX=0 where ID_PATIENT=0"), QString(), ertBoolean),
      QVariant(true));
  // A select that finds no row gives the column's NULL value.
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select ID_PATIENT from PATIENTS where ID_PATIENT=-1"),
                             QStringLiteral("ID_PATIENT"), ertInteger),
            QVariant(0));
  // An empty statement fails.
  EXPECT_EQ(wrapper->ExecSQL(QString(), QString(), ertBoolean), QVariant(false));
}

// The value "!NULL" binds SQL NULL and is matched case-sensitively, so "!null" is stored as plain
// text.
TEST_F(TavDataBaseTest, InsertWithKeyZeroReturnsTheAssignedKeyAndNullMarkerBindsNull) {
  const qint64 first = AddPatient(QStringLiteral("Иванов"));
  const qint64 second = AddPatient(QStringLiteral("!NULL"));
  const qint64 third = AddPatient(QStringLiteral("!null"));
  EXPECT_GT(first, 0);
  // Keys follow on by one, as the fresh database copy has only these inserts into PATIENTS.
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  const QString nameOf = QStringLiteral("select PATIENT_NAME from PATIENTS where ID_PATIENT=:ID");
  EXPECT_EQ(wrapper->ExecSQL(nameOf, {first}, QStringLiteral("PATIENT_NAME"), ertString),
            QStringLiteral("Иванов"));
  EXPECT_TRUE(wrapper->ExecSQL(nameOf, {second}, QStringLiteral("PATIENT_NAME"), ertVariant).isNull());
  EXPECT_EQ(wrapper->ExecSQL(nameOf, {third}, QStringLiteral("PATIENT_NAME"), ertVariant),
            QStringLiteral("!null"));
}

TEST_F(TavDataBaseTest, ParameterCounts) {
  const QString sql = QStringLiteral("select cast(:A as integer) V from rdb$database");
  // A value beyond the parameters is ignored.
  EXPECT_EQ(wrapper->ExecSQL(sql, {3, 4}, QStringLiteral("V"), ertInteger), QVariant(3));
  // Too few values.
  EXPECT_EQ(wrapper->ExecSQL(sql, {}, QStringLiteral("V"), ertInteger), QVariant(-1));
  // Too few values also logs a "ПарамМен" record; ExecSQLRes reports the same text.
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Указано меньшее количество параметров!"));
  ASSERT_NE(Find(QStringLiteral("ПарамМен")), nullptr);
  EXPECT_FALSE(wrapper->ExecSQLRes(sql, {}));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Указано меньшее количество параметров!"));
  // A name used twice is one parameter.
  EXPECT_EQ(
      wrapper->ExecSQL(QStringLiteral("select cast(:A as integer) + cast(:A as integer) V from rdb$database"),
                       {21}, QStringLiteral("V"), ertInteger),
      QVariant(42));
}

// Values first fill the ":~N" pseudo-parameters by plain text substitution, and the rest bind the
// named parameters in order.
TEST_F(TavDataBaseTest, PseudoParameters) {
  const qint64 id = AddPatient(QStringLiteral("П"));
  ASSERT_TRUE(wrapper
                  ->ExecSQL(QStringLiteral("insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, NUM, "
                                           "RES_Y_3) values (0, :P, :D, 1, "
                                           ":R)"),
                            {id, QDateTime(QDate(2024, 3, 10), QTime(12, 0)), 4}, QString(), ertBoolean)
                  .toBool());
  const QString sql = QStringLiteral(
      "select :~0, DT_CREATE from MEASURES where ID_PATIENT=:ID_PATIENT and (DT_CREATE between :DT_BEGIN and "
      ":DT_END+1)order by DT_CREATE");
  // "RES_Y_3" becomes the selected column's text; id, 1 March and 10 March then bind ID_PATIENT,
  // DT_BEGIN and DT_END. The "+1" lets the row created at noon on 10 March fall in range.
  ASSERT_TRUE(
      wrapper->ExecSQLRes(sql, {QStringLiteral("RES_Y_3"), id, QDate(2024, 3, 1), QDate(2024, 3, 10)}));
  ASSERT_EQ(wrapper->QueryResCount(), 1);
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("RES_Y_3")), QVariant(4));
  wrapper->QueryResClose();

  // ":~1" is not the beginning of ":~10": the second value is not substituted (and no parameter needs it).
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select :~0 || ':~10' V from rdb$database"),
                             {QStringLiteral("'x'"), QStringLiteral("'y'")}, QStringLiteral("V"), ertString),
            QStringLiteral("x:~10"));

  records.clear();
  // A missing pseudo-parameter value gives the integer failure value -1 and exactly one
  // "ПсПарамМен" record.
  EXPECT_EQ(
      wrapper->ExecSQL(QStringLiteral("select :~0 V from rdb$database"), QStringLiteral("V"), ertInteger),
      QVariant(-1));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Указано меньшее количество псевдопараметров!"));
  EXPECT_EQ(Markers(), QStringList{QStringLiteral("ПсПарамМен")});
  records.clear();
  // ExecSQLRes reports the shortfall with a different text, logs nothing and leaves no open
  // cursor.
  EXPECT_FALSE(wrapper->ExecSQLRes(QStringLiteral("select :~0 V from rdb$database")));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Указано мало псевдопараметров!"));
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(wrapper->QueryResEof());
}

TEST_F(TavDataBaseTest, CursorOperations) {
  // All three rows have ID_PATIENT > 0, so the cursor starts on user 1, and field names are
  // matched without regard to case.
  for (int k = 1; k <= 3; ++k) AddPatient(QStringLiteral("Пользователь %1").arg(k));
  ASSERT_TRUE(wrapper->ExecSQLRes(
      QStringLiteral(
          "select ID_PATIENT, PATIENT_NAME, BIRTH_DAY from PATIENTS where ID_PATIENT>:M order by 1"),
      {0}));
  EXPECT_EQ(wrapper->QueryResCount(), 3);
  EXPECT_EQ(wrapper->QueryResFieldCount(), 3);
  EXPECT_FALSE(wrapper->QueryResEof());
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("patient_name")), QStringLiteral("Пользователь 1"));
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("BIRTH_DAY")).toDate(), QDate(1980, 2, 3));
  EXPECT_TRUE(wrapper->QueryResNext(1));
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("PATIENT_NAME")), QStringLiteral("Пользователь 2"));
  // QueryResNext takes a positive count; a negative one fails, leaves the cursor on row 2, and
  // sets the text that the next successful move clears.
  EXPECT_FALSE(wrapper->QueryResNext(-1));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Значение должно быть больше нуля."));
  EXPECT_TRUE(wrapper->QueryResNext(1));
  EXPECT_TRUE(wrapper->ResultText().isEmpty());
  // On the last row a move by one passes the end.
  EXPECT_FALSE(wrapper->QueryResNext(1));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Было указано больше строк, чем оставалось."));
  EXPECT_TRUE(wrapper->QueryResEof());
  // At Eof a field reads as an invalid QVariant.
  EXPECT_FALSE(wrapper->QueryResField(QStringLiteral("PATIENT_NAME")).isValid());
  wrapper->QueryResFirst();
  EXPECT_FALSE(wrapper->QueryResEof());
  // From row 1 of 3, five rows is more than remain, so the move fails.
  EXPECT_FALSE(wrapper->QueryResNext(5));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Было указано больше строк, чем оставалось."));

  // A new cursor replaces the old one; a failing one leaves none.
  ASSERT_TRUE(wrapper->ExecSQLRes(QStringLiteral("select 1 A from rdb$database")));
  EXPECT_EQ(wrapper->QueryResCount(), 1);
  EXPECT_FALSE(wrapper->ExecSQLRes(QStringLiteral("select nothing from nowhere")));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("Ошибка запроса."));
  EXPECT_EQ(wrapper->QueryResCount(), 0);
  EXPECT_TRUE(wrapper->QueryResEof());

  ASSERT_TRUE(wrapper->ExecSQLRes(QStringLiteral("select 1 A from rdb$database")));
  wrapper->QueryResField(QStringLiteral("NOPE"));
  wrapper->QueryResClose();
  // QueryResClose clears the text left by the failed field lookup and empties the cursor.
  EXPECT_TRUE(wrapper->ResultText().isEmpty());
  EXPECT_EQ(wrapper->QueryResCount(), 0);
}

TEST_F(TavDataBaseTest, LogRecordsCarryMarkerAndAlias) {
  wrapper->SetAlias(QStringLiteral("A1"));
  wrapper->ExecSQL(QStringLiteral("select cast(:X as integer) V from rdb$database"), {5}, QStringLiteral("V"),
                   ertInteger);
  // Each value in the "Параметры" record is followed by ";". All three records are of type
  // rtQuery, and the alias is appended to each marker.
  EXPECT_EQ(Markers(), (QStringList{"ЗапросA1", "ПараметрыA1", "РезультатA1"}));
  EXPECT_EQ(records[1].text, QStringLiteral("5;"));
  EXPECT_EQ(records[2].text, QStringLiteral("5"));
  for (const TLogRecord &r : records) EXPECT_EQ(r.type, rtQuery);

  // NoLogsThisQuery leaves out the routine records of exactly one call ...
  records.clear();
  wrapper->NoLogsThisQuery();
  wrapper->ExecSQL(QStringLiteral("select 1 V from rdb$database"), QStringLiteral("V"), ertInteger);
  EXPECT_TRUE(records.empty());
  wrapper->ExecSQL(QStringLiteral("select 1 V from rdb$database"), QStringLiteral("V"), ertInteger);
  // Without parameters there is no "Параметры" record.
  EXPECT_EQ(Markers(), (QStringList{"ЗапросA1", "РезультатA1"}));

  // ... but a failure logs the statement and its parameters all the same.
  records.clear();
  wrapper->NoLogsThisQuery();
  wrapper->ExecSQL(QStringLiteral("select V from NO_TABLE where A=:A"), {7}, QStringLiteral("V"), ertInteger);
  EXPECT_EQ(Markers(), (QStringList{"ЗапросA1", "ПараметрыA1", "ОшибкаЗапA1"}));
  // The failure text is the statement as written, then ";\t", then the engine's message.
  EXPECT_TRUE(records[2].text.startsWith(QStringLiteral("select V from NO_TABLE where A=:A;\t")));
  EXPECT_TRUE(records[2].text.contains(QStringLiteral("NO_TABLE"), Qt::CaseInsensitive));

  records.clear();
  wrapper->ExecSQLRes(QStringLiteral("select 1 V from rdb$database"));
  EXPECT_EQ(Markers(), (QStringList{"ЗапросA1", "РезультатA1"}));
  // ExecSQLRes logs "True" as its result.
  EXPECT_EQ(records[1].text, QStringLiteral("True"));

  records.clear();
  wrapper->ExecSQL(QStringLiteral("select 1 V from rdb$database"), QStringLiteral("W"), ertInteger);
  // A missing result column logs "ОшибкаРез" in place of "Результат".
  EXPECT_EQ(Markers(), (QStringList{"ЗапросA1", "ОшибкаРезA1"}));
}

// A batch: one statement for many runs, none of them logged; a failed run is logged with its values
// and drops the statement, and what the runs before it stored is kept by the commit.
TEST_F(TavDataBaseTest, BatchKeepsWhatWasStoredBeforeAFailedRun) {
  wrapper->SetAlias(QStringLiteral("A1"));
  const QString insert =
      QStringLiteral("insert into COMMENTS (ID_COMMENTS, TEXT_COMMENTS) values (0, cast(:T as varchar(5)))");
  ASSERT_TRUE(wrapper->PrepareBatch(insert));
  EXPECT_TRUE(wrapper->ExecBatch({QStringLiteral("one")}));
  EXPECT_TRUE(wrapper->ExecBatch({QStringLiteral("!NULL")}));
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(wrapper->ExecBatch({QStringLiteral("far too long")}));
  EXPECT_EQ(Markers(), (QStringList{"ЗапросA1", "ПараметрыA1", "ОшибкаЗапA1"}));
  EXPECT_EQ(records[1].text, QStringLiteral("far too long;"));
  EXPECT_EQ(wrapper->ResultText(), TTavDataBase::kQueryError);
  EXPECT_FALSE(wrapper->ExecBatch({QStringLiteral("two")}));  // the statement is gone
  EXPECT_TRUE(wrapper->CommitBatch());
  // count(*) counts both stored rows, and count(TEXT_COMMENTS) skips the "!NULL" one, which is why
  // the expected row is {2, 1}.
  EXPECT_EQ(connection->Query(QStringLiteral("select count(*), count(TEXT_COMMENTS) from COMMENTS")).rows,
            (QList<QVariantList>{{2, 1}}));

  records.clear();
  ASSERT_TRUE(wrapper->PrepareBatch(insert));
  // Too few values logs only the "ПарамМен" record and keeps the fewer-parameters text.
  EXPECT_FALSE(wrapper->ExecBatch({}));
  EXPECT_EQ(Markers(), (QStringList{"ПарамМенA1"}));
  EXPECT_EQ(wrapper->ResultText(), TTavDataBase::kFewParams);
  EXPECT_FALSE(wrapper->PrepareBatch(QStringLiteral("insert into NO_TABLE values (:A)")));
  EXPECT_EQ(Markers().last(), QStringLiteral("ОшибкаЗапA1"));
  // CommitBatch still succeeds after a PrepareBatch that failed.
  EXPECT_TRUE(wrapper->CommitBatch());
}

TEST_F(TavDataBaseTest, SecretsNeverReachALogRecord) {
  const QString secret = QStringLiteral("s3cret-Пароль");
  AddPatient(QStringLiteral("Петров"), secret);
  // The value bound to PASS appears as "***" in the parameters record.
  EXPECT_EQ(Find(QStringLiteral("Параметры"))->text, QStringLiteral("Петров;***;"));
  records.clear();
  wrapper->NoLogsThisQuery();
  // The engine quotes the offending value in its message.
  wrapper->ExecSQL(QStringLiteral("select cast(:PASS as integer) V from rdb$database"), {secret},
                   QStringLiteral("V"), ertInteger);
  ASSERT_NE(Find(QStringLiteral("ОшибкаЗап")), nullptr);
  // The engine's message quotes the bad value, and the logged copy is masked as well.
  EXPECT_TRUE(Find(QStringLiteral("ОшибкаЗап"))->text.contains(QStringLiteral("***")));
  EXPECT_EQ(Find(QStringLiteral("Параметры"))->text, QStringLiteral("***;"));
  wrapper->ExecSQL(QStringLiteral("select PASS from PATIENTS where PASS=:PASS"), {secret},
                   QStringLiteral("PASS"), ertString);
  // No record's text contains the secret, and neither does LastError.
  for (const TLogRecord &r : records) EXPECT_FALSE(r.text.contains(secret)) << r.marker.toStdString();
  EXPECT_FALSE(wrapper->LastError().contains(secret));
}

TEST_F(TavDataBaseTest, FailedStatementsReachTheQueryLogFileMasked) {
  QTemporaryDir logs;
  StartLogWriter(logs.path());
  const QString secret = QStringLiteral("Tajna-77");
  wrapper->ExecSQL(QStringLiteral("select cast(:PASS as integer) V from rdb$database"), {secret},
                   QStringLiteral("V"), ertInteger);
  wrapper->ExecSQL(QStringLiteral("select 1 V from rdb$database"), QStringLiteral("V"), ertInteger);
  // The wait lets queued records reach the file before the writer stops and the file is read back.
  WaitForEmptyLogQueue(10000);
  StopLogWriter();
  QDir dir(logs.path());
  const QStringList files = dir.entryList({QStringLiteral("*.qlog")}, QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile f(dir.filePath(files[0]));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The log file is written in Windows-1251.
  const QString text = FromCp1251(f.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("ОшибкаЗап")));
  EXPECT_TRUE(text.contains(QStringLiteral("***")));
  EXPECT_FALSE(text.contains(secret));
  EXPECT_FALSE(text.contains(QStringLiteral("select 1 V")));  // only failed statements are written
}

TEST_F(TavDataBaseTest, BlobsRoundTripAndAreLoggedShort) {
  const qint64 id = AddPatient(QStringLiteral("Б"));
  QString data;
  // 20000 lines give text far larger than a short string column.
  for (int k = 0; k < 20000; ++k) data += QString::number(k % 4096) + QStringLiteral("\r\n");
  const QVariant key = wrapper->ExecSQL(
      QStringLiteral(
          "insert into MEASURINGS values (0, 0, :ID_PATIENT, current_timestamp, 0, 153, 65536, :DATA, '') "
          "returning ID_MEASURING"),
      {id, data}, QStringLiteral("ID_MEASURING"), ertInt64);
  ASSERT_GT(key.toLongLong(), 0);
  records.clear();
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select DATA from MEASURINGS where ID_MEASURING=:I"), {key},
                             QStringLiteral("DATA"), ertString),
            data);
  ASSERT_NE(Find(QStringLiteral("Результат")), nullptr);
  // A blob result is logged as "Получено Blob" rather than its content.
  EXPECT_EQ(Find(QStringLiteral("Результат"))->text, QStringLiteral("Получено Blob"));
  ASSERT_TRUE(
      wrapper->ExecSQLRes(QStringLiteral("select DATA, COMMENT from MEASURINGS where ID_PATIENT=:I"), {id}));
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("DATA")).toString(), data);
  // COMMENT was inserted as '' and reads back as an empty string.
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("COMMENT")).toString(), QString());
}

TEST_F(TavDataBaseTest, ExecuteBlockBindsOnlyItsInputParameters) {
  const qint64 patient = AddPatient(QStringLiteral("Б"));
  const qint64 id =
      wrapper
          ->ExecSQL(QStringLiteral("insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, NUM, "
                                   "RES_Y_0, RES_X_0, RES_Y_1, RES_X_1, RES_Y_2, RES_X_2) values (0, :P, "
                                   "current_timestamp, 1, 3, 4, -1, -1, 5, 2) returning ID_MEASURE"),
                    {patient}, QStringLiteral("ID_MEASURE"), ertInt64)
          .toLongLong();
  const QString block = QStringLiteral(
      "execute block(ID UID = :ID, I INTGR = :I, FIN INTGR = :FIN) returns(NAME_NOSOL STR_100, KOEF1 INTGR, "
      "KOEF2 "
      "INTGR) as declare variable Q STR_500; begin While (:i<=:FIN) do Begin select NAME_NOSOLOGY from "
      "CAT_NOSOLOGIES where ID_NOSOLOGY=:i+1 into :NAME_NOSOL; Q= 'select RES_Y_'||:i||', RES_X_'||:i||' "
      "from "
      "MEASURES where ID_MEASURE='||:ID; execute statement Q into :KOEF1, :KOEF2; i=:i+1; if (:KOEF1>=0) "
      "then "
      "suspend; End end");
  ASSERT_TRUE(wrapper->ExecSQLRes(block, {id, 0, 2})) << wrapper->LastError().toStdString();
  ASSERT_EQ(wrapper->QueryResCount(), 2);
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("NAME_NOSOL")), QStringLiteral("Иммунная система"));
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("KOEF1")), QVariant(3));
  wrapper->QueryResNext(1);
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("NAME_NOSOL")),
            QStringLiteral("Позвоночник: шейный отдел"));
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("KOEF2")), QVariant(2));
}

TEST_F(TavDataBaseTest, ConnectionLifecycle) {
  EXPECT_EQ(wrapper->CurrentUser(), QStringLiteral("SYSDBA"));
  const QString path = wrapper->Path();
  // Changing the path while connected is refused with a text, and the path stays as it was.
  wrapper->SetPath(QStringLiteral("/elsewhere.fdb"));
  EXPECT_EQ(wrapper->ResultText(), QStringLiteral("База данных подключена!"));
  EXPECT_EQ(wrapper->Path(), path);

  EXPECT_TRUE(wrapper->Disconnect(true));
  EXPECT_FALSE(wrapper->Connected());
  ASSERT_FALSE(records.empty());
  // Disconnecting with logging on ends with an rtDataBase record.
  EXPECT_EQ(records.back().text, QStringLiteral("Отключение от базы."));
  EXPECT_EQ(records.back().type, rtDataBase);
  // A closed connection is reopened by the next statement.
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select 1 V from rdb$database"), QStringLiteral("V"), ertInteger),
            QVariant(1));
  EXPECT_TRUE(wrapper->Connected());

  records.clear();
  EXPECT_TRUE(wrapper->Reconnect(QString(), QString(), true));
  EXPECT_EQ(records.back().text, QStringLiteral("Пользователь SYSDBA подключился к базе."));

  // A missing file: the connection fails with the login text and a log record.
  wrapper->Disconnect(false);
  // The fixture connection is closed first, since SetPath is refused while connected.
  wrapper->SetPath(QDir(db.Dir()).filePath(QStringLiteral("missing.fdb")));
  records.clear();
  EXPECT_FALSE(wrapper->Connect(QString(), QString(), true));
  EXPECT_EQ(wrapper->ResultText(),
            QStringLiteral("Неверный пароль или выбранный пользователь не зарегистрирован на сервере БД."));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].text.startsWith(QStringLiteral("Ошибка подключения к базе. ")));
  // Every operation fails softly without a connection.
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select 1 V from rdb$database"), QStringLiteral("V"), ertInteger),
            QVariant(-1));
  EXPECT_FALSE(wrapper->ExecSQLRes(QStringLiteral("select 1 V from rdb$database")));
  // A failed connect does not create the missing database file.
  EXPECT_FALSE(QFile::exists(QDir(db.Dir()).filePath(QStringLiteral("missing.fdb"))));
}

TEST_F(TavDataBaseTest, ScriptsRunWithTerminatorsCommitsAndPseudoParameters) {
  // An empty script succeeds.
  EXPECT_TRUE(wrapper->ExecScript(QString()));
  const QString script = QStringLiteral(
      "create table T_:~0 (A integer, B varchar(10));\n"
      "commit;\n"
      "insert into T_:~0 values (1, 'a;b');\n"
      "set term ^ ;\n"
      "create procedure P_ADD (X integer) as begin insert into T_:~0 (A) values (:X); end^\n"
      "set term ; ^\n"
      "commit;\n"
      "execute procedure P_ADD(2);\n");
  // "X" replaces ":~0" in every statement, so the table is T_X. The ";" inside 'a;b' does not
  // split, and the procedure inserts 2 to give a sum of 3.
  EXPECT_TRUE(wrapper->ExecScript(script, {QStringLiteral("X")}));
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select sum(A) S from T_X"), QStringLiteral("S"), ertInteger),
            QVariant(3));
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select B from T_X where A=1"), QStringLiteral("B"), ertString),
            QStringLiteral("a;b"));
  // An error reaches the caller; what ran before the last commit stays.
  EXPECT_THROW(
      wrapper->ExecScript(QStringLiteral("insert into T_X (A) values (10);\ncommit;\n"
                                         "insert into T_X (A) values (100);\ninsert into NOPE values (1);")),
      TDbError);
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select sum(A) S from T_X"), QStringLiteral("S"), ertInteger),
            QVariant(13));
}

class UpgradeTest : public TavDataBaseTest {
protected:
  // Write stores the bytes unchanged in Script.sql in the copy's folder, replacing any earlier
  // file.
  QString Write(const QByteArray &content) {
    const QString path = QDir(db.Dir()).filePath(QStringLiteral("Script.sql"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }
  int Count(const QString &table) {
    return wrapper
        ->ExecSQL(QStringLiteral("select count(*) C from ") + table, QStringLiteral("C"), ertInteger)
        .toInt();
  }
};

TEST_F(UpgradeTest, PartsRunInOrderAndAFailingPartStopsTheRest) {
  const QString path = Write(
      "--i:table\r\n"
      "create table U (A integer);\r\n"
      "commit;\r\n"
      "--i:broken\r\n"
      "insert into NO_SUCH values (1);\r\n"
      "commit;\r\n"
      "insert into U values (1);\r\n"
      "commit;\r\n");
  // The "table" part commits, the "broken" part fails, and the error comes back as text that
  // contains the engine's message. The records include an rtError one naming the failed part's
  // Info.
  const QString error = wrapper->UpgradeDBFromScript(path, true);
  EXPECT_TRUE(error.contains(QStringLiteral("NO_SUCH"))) << error.toStdString();
  // A count of 0 shows the table exists but the last insert never ran.
  EXPECT_EQ(Count(QStringLiteral("U")), 0);  // the third part did not run
  EXPECT_NE(Find(QStringLiteral("Скрипт")), nullptr);
  EXPECT_NE(Find(QStringLiteral("Ошибка")), nullptr);
  bool errorRecord = false;
  for (const TLogRecord &r : records)
    errorRecord |= r.type == rtError && r.text.contains(QStringLiteral("broken"));
  EXPECT_TRUE(errorRecord);
}

TEST_F(UpgradeTest, IgnoredErrorsAndReconnection) {
  const QString path = Write(
      "create table U (A integer);\r\n"
      "commit;\r\n"
      "--e--\r\n"
      "insert into NO_SUCH values (1);\r\n"
      "commit;\r\n"
      "--r--\r\n"
      "insert into U values (1);\r\n"
      "commit;\r\n");
  // An empty return means success. The "--e--" part's failure is ignored, and the "--r--" part
  // runs after a reconnection.
  EXPECT_EQ(wrapper->UpgradeDBFromScript(path, false), QString());
  for (const TLogRecord &r : records) EXPECT_EQ(r.type, rtDataBase);  // WriteLogs off: only the reconnection
  EXPECT_EQ(Count(QStringLiteral("U")), 1);
  EXPECT_TRUE(wrapper->Connected());
}

TEST_F(UpgradeTest, ScriptInWindows1251AndMissingFile) {
  // "insert into COMMENTS (TEXT_COMMENTS) values ('Норма'); commit;" in Windows-1251.
  const QString path = Write(QByteArray("insert into COMMENTS (TEXT_COMMENTS) values ('") +
                             QByteArray::fromHex("cdeef0ece0") + "');\r\ncommit;\r\n");
  // The script bytes are not valid UTF-8, so they are read as Windows-1251, and no marker lines
  // are needed for it to run.
  EXPECT_EQ(wrapper->UpgradeDBFromScript(path, false), QString());
  EXPECT_EQ(wrapper->ExecSQL(QStringLiteral("select TEXT_COMMENTS from COMMENTS"),
                             QStringLiteral("TEXT_COMMENTS"), ertString),
            QStringLiteral("Норма"));
  // A missing script file gives a non-empty error text.
  EXPECT_FALSE(
      wrapper->UpgradeDBFromScript(QDir(db.Dir()).filePath(QStringLiteral("none.sql")), false).isEmpty());
}

}  // namespace
