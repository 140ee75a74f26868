// The measuring session's statements against a real embedded database: the raw rows of a test, the
// earlier results, the result row and LAST_MEAS, and what a failing database leaves behind.
#include "store/SessionStore.h"

#include "store/FbConnection.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <gtest/gtest.h>
#include <QDir>

namespace {

// The milliseconds (345) must survive the round trip, because stored times are compared exactly
// and appear in error texts as 10:11:12.345.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 11, 12, 345));
// SetUp writes this as LAST_MEAS, so a test can tell whether the store stamped it.
const QDateTime kLongAgo(QDate(2000, 1, 1), QTime(0, 0));

// Members are destroyed in reverse order: store, then wrapper, then connection. The store holds a
// reference to the wrapper, and the wrapper holds a raw pointer to the connection.
class SessionStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    connection = db.Connection();
    wrapper = std::make_unique<TTavDataBase>(connection.get());
    // Collects what the wrapper itself logs, apart from the store's own messages.
    wrapper->SetLogSink([this](const QString &text, TRecordType type, const QString &marker) {
      records.push_back({text, type, marker});
    });
    // Empty user and password; the test database is opened without a login.
    ASSERT_TRUE(wrapper->Connect(QString(), QString(), false)) << wrapper->LastError().toStdString();
    store = std::make_unique<TSessionStore>(*wrapper);
    store->LogSink = [this](const QString &text, TRecordType type, const QString &) {
      errors.push_back({text, type, QString()});
    };
    // A patient who was last measured long ago, the subject of every test in this fixture.
    patient =
        Exec(QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS) "
                            "values (0, 'Анна', '1971-05-06', 0, :LM) returning ID_PATIENT"),
             {kLongAgo}, QStringLiteral("ID_PATIENT"))
            .toInt();
    ASSERT_GT(patient, 0);
    // Drops what the setup logged, so tests see only what their own calls produce.
    records.clear();
  }

  // Without a field name, the result is the statement's success as a boolean; with one, it is that
  // field's value.
  QVariant Exec(const QString &sql, const QVariantList &params = {}, const QString &field = QString()) {
    return wrapper->ExecSQL(sql, params, field, field.isEmpty() ? ertBoolean : ertVariant);
  }
  QDateTime LastMeas() {
    return Exec(QStringLiteral("select LAST_MEAS from PATIENTS where ID_PATIENT=:ID"), {patient},
                QStringLiteral("LAST_MEAS"))
        .toDateTime();
  }
  // Every raw row of the user: ID_MEASURING, ID_RESULT, STEP, PERIOD, POINTS, DT_CREATE, DATA, COMMENT.
  QVector<QVariantList> RawRows() {
    // Ordering by ID_MEASURING returns the rows in the order they were inserted.
    QVector<QVariantList> rows;
    EXPECT_TRUE(wrapper->ExecSQLRes(
        QStringLiteral("select ID_MEASURING, ID_RESULT, STEP, PERIOD, POINTS, DT_CREATE, DATA, COMMENT from "
                       "MEASURINGS where ID_PATIENT=:ID order by ID_MEASURING"),
        {patient}));
    for (; !wrapper->QueryResEof(); wrapper->QueryResNext(1)) {
      QVariantList row;
      for (const char *f :
           {"ID_MEASURING", "ID_RESULT", "STEP", "PERIOD", "POINTS", "DT_CREATE", "DATA", "COMMENT"})
        row << wrapper->QueryResField(QLatin1String(f));
      rows << row;
    }
    // Closes the cursor so that later statements on the wrapper start clean.
    wrapper->QueryResClose();
    return rows;
  }
  // A trigger that refuses inserts into a table when the condition holds.
  void Refuse(const QString &table, const QString &condition) {
    // set term is needed because the trigger body contains semicolons. The exception and trigger
    // names are fixed, so this can run only once per database.
    wrapper->ExecScript(QStringLiteral("create exception E_REFUSED 'отказано';\n"
                                       "set term ^ ;\n"
                                       "create trigger T_REFUSE for %1 active before insert position 5 as\n"
                                       "begin if (%2) then exception E_REFUSED; end^\n"
                                       "set term ; ^\n")
                            .arg(table, condition));
  }
  static TTestRecords Records() {
    TTestRecords r;
    // Record i is dated kNow + (i × 1000 − 5000) ms, so records 1 to 4 fall 4 s to 1 s before
    // kNow. Record 0 is then set to kNow.
    for (size_t i = 0; i < r.size(); ++i) {
      r[i].Dt = kNow.addMSecs(qint64(i) * 1000 - 5000);
      r[i].Step = i == 0 ? 0 : 1;
      r[i].Period = 1526;
      r[i].Points = 65536;
      // Only record 0 has STEP 0. Its data holds CR LF and "@@@", to show that multi-line text is
      // stored unchanged.
      r[i].Data = i == 0 ? std::string("h0001h0002\r\n@@@\r\nh0003") : "h000" + std::to_string(i);
    }
    r[0].Dt = kNow;
    return r;
  }
  static TSessionRow Row() {
    TSessionRow row;
    row.NUM = 3;
    row.SEM = 4;
    row.O_T = 2;
    row.ADD_OR = 1;
    row.ADD_NO = 2;
    row.VAL = 3;
    row.TAG = 5;
    // RES_0 runs 1,2,3,4,5,1,…, and RES_1 runs the other way. RES_X[15] and RES_Y[16] are −1.
    for (int i = 0; i < 21; ++i) {
      row.RES_0.push_back(i % 5 + 1);
      row.RES_1.push_back(5 - i % 5);
      row.RES_X.push_back(i == 15 ? -1 : (i + 2) % 5 + 1);
      row.RES_Y.push_back(i == 16 ? -1 : (i + 3) % 5 + 1);
    }
    return row;
  }

  TTestDialogs dialogs;
  TTestDb db;
  std::unique_ptr<TFbConnection> connection;
  std::unique_ptr<TTavDataBase> wrapper;
  std::unique_ptr<TSessionStore> store;
  std::vector<TLogRecord> records;  // the wrapper's
  std::vector<TLogRecord> errors;   // the store's
  int patient = 0;
};

TEST(SessionStoreTexts, StatementsAsTheSystemRunsThem) {
  EXPECT_EQ(TSessionStore::kInsertMeasuring,
            "insert into MEASURINGS values (0, :ID_RESULT, :ID_PATIENT, :DT_CREATE, :STEP, :PERIOD, :POINTS, "
            ":DATA, :COMMENT) returning ID_MEASURING");
  EXPECT_EQ(TSessionStore::kUpdateLastMeas,
            "update PATIENTS set LAST_MEAS=:LAST_MEAS where ID_PATIENT=:ID_PATIENT");
  EXPECT_EQ(TSessionStore::kEarlierRows,
            "select first :X * from MEASURES where ID_PATIENT=:ID_PATIENT and DT_CREATE>=current_timestamp-2 "
            "order by DT_CREATE desc");
  EXPECT_EQ(
      TSessionStore::kInsertMeasures,
      "insert into MEASURES values(:ID_MEASURE, :ID_PATIENT, :DT_CREATE, :COMMENT, :NUM, :SEM, :O_T, "
      ":ADD_OR, "
      ":ADD_NO, :VAL, :TAG, :RES_0_0, :RES_0_1, :RES_0_2, :RES_0_3, :RES_0_4, :RES_0_5, :RES_0_6, :RES_0_7, "
      ":RES_0_8, :RES_0_9, :RES_0_10, :RES_0_11, :RES_0_12, :RES_0_13, :RES_0_14, :RES_0_15, :RES_0_16, "
      ":RES_0_17, :RES_0_18, :RES_0_19, :RES_0_20, :RES_1_0, :RES_1_1, :RES_1_2, :RES_1_3, :RES_1_4, "
      ":RES_1_5, "
      ":RES_1_6, :RES_1_7, :RES_1_8, :RES_1_9, :RES_1_10, :RES_1_11, :RES_1_12, :RES_1_13, :RES_1_14, "
      ":RES_1_15, :RES_1_16, :RES_1_17, :RES_1_18, :RES_1_19, :RES_1_20, :RES_X_0, :RES_X_1, :RES_X_2, "
      ":RES_X_3, :RES_X_4, :RES_X_5, :RES_X_6, :RES_X_7, :RES_X_8, :RES_X_9, :RES_X_10, :RES_X_11, "
      ":RES_X_12, "
      ":RES_X_13, :RES_X_14, :RES_X_15, :RES_X_16, :RES_X_17, :RES_X_18, :RES_X_19, :RES_X_20, :RES_Y_0, "
      ":RES_Y_1, :RES_Y_2, :RES_Y_3, :RES_Y_4, :RES_Y_5, :RES_Y_6, :RES_Y_7, :RES_Y_8, :RES_Y_9, :RES_Y_10, "
      ":RES_Y_11, :RES_Y_12, :RES_Y_13, :RES_Y_14, :RES_Y_15, :RES_Y_16, :RES_Y_17, :RES_Y_18, :RES_Y_19, "
      ":RES_Y_20)");
  // Even an empty row gives 95 values, one per MEASURES column.
  EXPECT_EQ(TSessionStore::ResultValues(7, TSessionRow{}, kNow).size(), 95);
}

TEST_F(SessionStoreTest, PatientSexAndBirthDay) {
  int sex = -1;
  QDate birth;
  ASSERT_TRUE(store->ReadPatient(patient, sex, birth));
  EXPECT_EQ(sex, 0);
  EXPECT_EQ(birth, QDate(1971, 5, 6));
  // A patient who does not exist gives false.
  EXPECT_FALSE(store->ReadPatient(patient + 100, sex, birth));
}

TEST_F(SessionStoreTest, RawRowsOfATestWithoutQueryRecords) {
  int steps = 0;
  // Counts the calls made between statements: five inserts plus the LAST_MEAS update make six.
  store->BetweenStatements = [&] { ++steps; };
  const TTestRecords r = Records();
  // testKey is the ID_MEASURING of the STEP 0 row. Every other row's ID_RESULT points at it, while
  // that row itself keeps ID_RESULT 0.
  const TRawRowsOutcome out = store->StoreRawRows(patient, r, kNow);
  EXPECT_GT(out.testKey, 0);
  EXPECT_EQ(out.failedInserts, 0);
  EXPECT_TRUE(out.lastMeasStamped);
  EXPECT_EQ(steps, 6);                                                   // five inserts and the stamp
  // If anything was logged, the first record's marker is printed.
  EXPECT_TRUE(records.empty()) << records.front().marker.toStdString();  // logging was off
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(LastMeas(), kNow);

  const QVector<QVariantList> rows = RawRows();
  ASSERT_EQ(rows.size(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i][1].toInt(), i == 0 ? 0 : out.testKey);  // ID_RESULT
    EXPECT_EQ(rows[i][2].toInt(), i == 0 ? 0 : 1);            // STEP
    EXPECT_EQ(rows[i][3].toInt(), 1526);
    EXPECT_EQ(rows[i][4].toInt(), 65536);
    EXPECT_EQ(rows[i][5].toDateTime(), r[size_t(i)].Dt);
    EXPECT_EQ(rows[i][6].toString().toStdString(), r[size_t(i)].Data);
    EXPECT_EQ(rows[i][7].toString(), QString());
  }
  EXPECT_EQ(rows[0][0].toInt(), out.testKey);
}

TEST_F(SessionStoreTest, WithoutTheTestRowTheMeasurementsPointAtNothingAndLastMeasStays) {
  // Refuses only the STEP 0 row, so the four STEP 1 rows are stored with ID_RESULT 0 and LAST_MEAS
  // is not stamped.
  Refuse(QStringLiteral("MEASURINGS"), QStringLiteral("new.STEP = 0"));
  const TRawRowsOutcome out = store->StoreRawRows(patient, Records(), kNow);
  EXPECT_EQ(out.testKey, 0);
  EXPECT_EQ(out.failedInserts, 1);
  EXPECT_FALSE(out.lastMeasStamped);
  EXPECT_EQ(LastMeas(), kLongAgo);
  const QVector<QVariantList> rows = RawRows();
  ASSERT_EQ(rows.size(), 4);
  for (const QVariantList &row : rows) {
    EXPECT_EQ(row[1].toInt(), 0);
    EXPECT_EQ(row[2].toInt(), 1);
  }
  // The wrapper logs the failed statement; the store says what was not stored.
  ASSERT_EQ(errors.size(), 1u);
  // The message gives the patient, "тест целиком" for the STEP 0 row, its time to the millisecond
  // and its ID_RESULT. The database's own text follows, and that text names E_REFUSED.
  EXPECT_TRUE(
      errors[0].text.startsWith(QStringLiteral("Запись измерения не сохранена (пользователь %1, тест "
                                               "целиком, создана 04.03.2026 10:11:12.345, ID_RESULT 0): ")
                                    .arg(patient)))
      << errors[0].text.toStdString();
  EXPECT_TRUE(errors[0].text.contains(QStringLiteral("E_REFUSED"))) << errors[0].text.toStdString();
  bool failureLogged = false;
  // The wrapper's log must include a record whose marker starts with "ОшибкаЗап".
  for (const TLogRecord &rec : records) failureLogged |= rec.marker.startsWith(QStringLiteral("ОшибкаЗап"));
  EXPECT_TRUE(failureLogged);
}

TEST_F(SessionStoreTest, LostDatabaseStoresNothingAndSaysSo) {
  wrapper->Disconnect(false);
  // Points the wrapper at a file in a directory that does not exist, so every statement fails.
  wrapper->SetPath(QDir(db.Dir()).filePath(QStringLiteral("gone/Data.fdb")));
  const TRawRowsOutcome out = store->StoreRawRows(patient, Records(), kNow);
  EXPECT_EQ(out.testKey, 0);
  // Each of the five inserts fails and logs its own error. StoreResult adds a sixth.
  EXPECT_EQ(out.failedInserts, 5);
  EXPECT_EQ(errors.size(), 5u);
  EXPECT_FALSE(store->StoreResult(patient, Row(), kNow));
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_TRUE(errors.back().text.startsWith(QStringLiteral("Результат тестирования не сохранён")));
  EXPECT_TRUE(store->EarlierRows(patient, 2).empty());
  // Reconnecting to the real file shows that nothing was written.
  wrapper->SetPath(db.Path());
  ASSERT_TRUE(wrapper->Connect(QString(), QString(), false));
  EXPECT_TRUE(RawRows().isEmpty());
}

TEST_F(SessionStoreTest, ResultRowColumnByColumnThenLastMeas) {
  const TSessionRow row = Row();
  ASSERT_TRUE(store->StoreResult(patient, row, kNow));
  EXPECT_TRUE(records.empty());
  EXPECT_EQ(LastMeas(), kNow);
  ASSERT_TRUE(wrapper->ExecSQLRes(QStringLiteral("select * from MEASURES where ID_PATIENT=:ID"), {patient}));
  // One row with all 95 columns, checked column by column against Row().
  ASSERT_EQ(wrapper->QueryResCount(), 1);
  EXPECT_EQ(wrapper->QueryResFieldCount(), 95);
  EXPECT_GT(wrapper->QueryResField(QStringLiteral("ID_MEASURE")).toInt(), 0);
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("DT_CREATE")).toDateTime(), kNow);
  EXPECT_EQ(wrapper->QueryResField(QStringLiteral("COMMENT")).toString(), QString());
  const std::pair<const char *, int> scalars[] = {{"NUM", 3},    {"SEM", 4}, {"O_T", 2}, {"ADD_OR", 1},
                                                  {"ADD_NO", 2}, {"VAL", 3}, {"TAG", 5}};
  for (const auto &[name, value] : scalars)
    EXPECT_EQ(wrapper->QueryResField(QLatin1String(name)).toInt(), value) << name;
  const std::pair<const char *, const std::vector<int> *> groups[] = {
      {"0", &row.RES_0}, {"1", &row.RES_1}, {"X", &row.RES_X}, {"Y", &row.RES_Y}};
  for (const auto &[group, values] : groups)
    for (int i = 0; i < 21; ++i)
      EXPECT_EQ(wrapper->QueryResField(QStringLiteral("RES_%1_%2").arg(QLatin1String(group)).arg(i)).toInt(),
                (*values)[size_t(i)])
          << group << i;
  wrapper->QueryResClose();
}

TEST_F(SessionStoreTest, FailedResultRowLeavesLastMeasAndLogsItsValues) {
  // The condition is always true, so every MEASURES insert is refused.
  Refuse(QStringLiteral("MEASURES"), QStringLiteral("1 = 1"));
  EXPECT_FALSE(store->StoreResult(patient, Row(), kNow));
  // With the result row refused, LAST_MEAS must stay unchanged.
  EXPECT_EQ(LastMeas(), kLongAgo);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(
      errors[0].text.contains(QStringLiteral("NUM=3, SEM=4, O_T=2, ADD_OR=1, ADD_NO=2, VAL=3, TAG=5")))
      << errors[0].text.toStdString();
  // RES_0 begins with 1,2,3,4,5,1 because its values are i % 5 + 1.
  EXPECT_TRUE(errors[0].text.contains(QStringLiteral("RES_0=1,2,3,4,5,1,")));
  EXPECT_FALSE(store->LastError().isEmpty());
}

TEST_F(SessionStoreTest, EarlierRowsNewestFirstFromTheLastTwoDays) {
  const QDateTime now = QDateTime::currentDateTime();
  TSessionRow row = Row();
  // Results aged 3 days, 1 h, 1 min and 2 h, with SEM 1 to 4. The query keeps those from the last
  // two days, newest first, so the order is SEM 3, 2, 4.
  for (const auto &[age, sem] : {std::pair{-3 * 24 * 3600, 1}, {-3600, 2}, {-60, 3}, {-7200, 4}}) {
    row.SEM = sem;
    row.RES_0[0] = sem;
    ASSERT_TRUE(store->StoreResult(patient, row, now.addSecs(age)));
  }
  // Asking for 0 rows gives none.
  EXPECT_TRUE(store->EarlierRows(patient, 0).empty());
  const std::vector<TStoredVectors> two = store->EarlierRows(patient, 2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].c[0], 3);
  EXPECT_EQ(two[1].c[0], 2);
  EXPECT_EQ(two[0].res0[0], 3);
  EXPECT_EQ(two[0].res1, row.RES_1);
  // c holds SEM, O_T, ADD_OR, ADD_NO, VAL and TAG in that order: 3, 2, 1, 2, 3, 5 for the newest
  // row.
  EXPECT_EQ(two[0].c, (std::vector<int>{3, 2, 1, 2, 3, 5}));
  EXPECT_EQ(store->EarlierRows(patient, 5).size(), 3u);  // the one of three days ago is too old
}

}  // namespace
