/*
 * Writes a measuring session to the database through TTavDataBase: raw MEASURINGS rows, the user's
 * LAST_MEAS, and the MEASURES result row. StoreRawRows and StoreResult first run their statements
 * quietly inside one TTavWork unit and commit only when every statement succeeded. Otherwise they
 * run the same private steps again, each statement on its own, and those failures are logged.
 * FQuiet is the state shared by these paths. BetweenStatements runs after each statement.
 */
#include "store/SessionStore.h"

#include "store/TavLogs.h"

#include <QByteArray>
#include <QStringList>

namespace {

// The insert names no columns, so the values bind in table column order. The order is 11 fixed
// parameters, then RES_0_*, RES_1_*, RES_X_* and RES_Y_* with OrganCount each. ResultValues must
// produce the same order. With 21 organs that is 11 + 4 × 21 = 95 values.
QString MakeInsertMeasures() {
  QString sql = QStringLiteral(
      "insert into MEASURES values(:ID_MEASURE, :ID_PATIENT, :DT_CREATE, :COMMENT, :NUM, :SEM, :O_T, "
      ":ADD_OR, "
      ":ADD_NO, :VAL, :TAG");
  for (const char *group : {"0", "1", "X", "Y"})
    for (int i = 0; i < TSessionRules::OrganCount; ++i)
      sql += QStringLiteral(", :RES_%1_%2").arg(QLatin1String(group)).arg(i);
  return sql + QLatin1Char(')');
}

// {3, 5, 7} becomes "3,5,7", and an empty vector becomes an empty string. It is used only to write
// a result's vectors into the error record.
QString Joined(const std::vector<int> &values) {
  QStringList parts;
  for (int v : values) parts << QString::number(v);
  return parts.join(QLatin1Char(','));
}

// The vector of a row, 21 values (missing ones as -1).
void AppendVector(QVariantList &values, const std::vector<int> &v) {
  // A shorter vector is padded and a longer one is cut at OrganCount, so each group always has
  // exactly OrganCount values. For example, 19 values get -1 at indexes 19 and 20.
  for (int i = 0; i < TSessionRules::OrganCount; ++i) values << (size_t(i) < v.size() ? v[size_t(i)] : -1);
}

// Index 0 names a STEP 0 row and index 1 names every other step in the error record of
// InsertMeasuring.
const QString kStepNames[] = {QStringLiteral("тест целиком"), QStringLiteral("одно измерение")};

}  // namespace

const QString TSessionStore::kSelectPatient =
    QStringLiteral("select SEX, BIRTH_DAY from PATIENTS where ID_PATIENT=:ID_PATIENT");
// The leading 0 fills the key column, and "returning" hands the stored key back to ExecSQL as
// field ID_MEASURING.
const QString TSessionStore::kInsertMeasuring = QStringLiteral(
    "insert into MEASURINGS values (0, :ID_RESULT, :ID_PATIENT, :DT_CREATE, :STEP, :PERIOD, :POINTS, :DATA, "
    ":COMMENT) returning ID_MEASURING");
const QString TSessionStore::kUpdateLastMeas =
    QStringLiteral("update PATIENTS set LAST_MEAS=:LAST_MEAS where ID_PATIENT=:ID_PATIENT");
// :X is bound first, so EarlierRows passes count before patientId. "current_timestamp-2" is two
// days back, measured from the database's clock rather than from the session's now.
const QString TSessionStore::kEarlierRows = QStringLiteral(
    "select first :X * from MEASURES where ID_PATIENT=:ID_PATIENT and DT_CREATE>=current_timestamp-2 order "
    "by DT_CREATE desc");
const QString TSessionStore::kInsertMeasures = MakeInsertMeasures();

TSessionStore::TSessionStore(TTavDataBase &db) : FDb(db) {}

void TSessionStore::Between() const {
  if (BetweenStatements) BetweenStatements();
}

// While FQuiet is set, nothing is recorded; the second, statement-by-statement pass reports the
// same failures.
void TSessionStore::LogError(const QString &text) {
  if (FQuiet) return;
  if (LogSink) LogSink(text, rtError, QString());
  AddToLog(text, rtError);
}

// Fails both when the query fails and when the user has no row; in the second case FLastError may
// be empty. The result cursor is closed on both paths.
bool TSessionStore::ReadPatient(int patientId, int &sex, QDate &birthDay) {
  if (!FDb.ExecSQLRes(kSelectPatient, {patientId}) || FDb.QueryResEof()) {
    FLastError = FDb.LastError();
    FDb.QueryResClose();
    return false;
  }
  sex = FDb.QueryResField(QStringLiteral("SEX")).toInt();
  birthDay = FDb.QueryResField(QStringLiteral("BIRTH_DAY")).toDate();
  FDb.QueryResClose();
  return true;
}

// Success needs both a positive returned key and an empty ResultText. On failure the key is reset
// to 0 so callers never chain to a bad id. FLastError prefers the database's message and falls
// back to ResultText.
bool TSessionStore::InsertMeasuring(int idResult, int patientId, const TMeasuringData &record, int &key) {
  FDb.NoLogsThisQuery();
  const QVariant id = FDb.ExecSQL(kInsertMeasuring,
                                  {idResult, patientId, record.Dt, int(record.Step), record.Period,
                                   record.Points, QByteArray::fromStdString(record.Data), QString()},
                                  QStringLiteral("ID_MEASURING"), ertInteger);
  key = id.toInt();
  if (key > 0 && FDb.ResultText().isEmpty()) return true;
  key = 0;
  FLastError = FDb.LastError().isEmpty() ? FDb.ResultText() : FDb.LastError();
  LogError(QStringLiteral("Запись измерения не сохранена (пользователь %1, %2, создана %3, ID_RESULT %4): %5")
               .arg(patientId)
               .arg(kStepNames[record.Step == 0 ? 0 : 1])
               .arg(record.Dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz")))
               .arg(idResult)
               .arg(FLastError));
  return false;
}

bool TSessionStore::StampLastMeas(int patientId, const QDateTime &now) {
  FDb.NoLogsThisQuery();
  // Succeeds only when ExecSQL, asked for ertBoolean, reports true.
  if (FDb.ExecSQL(kUpdateLastMeas, {now, patientId}, QString(), ertBoolean).toBool()) return true;
  FLastError = FDb.LastError().isEmpty() ? FDb.ResultText() : FDb.LastError();
  LogError(QStringLiteral("Время последнего теста не сохранено (пользователь %1, %2): %3")
               .arg(patientId)
               .arg(now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
               .arg(FLastError));
  return false;
}

// Commits only when all five inserts and the stamp succeeded. Leaving the block uncommitted undoes
// the unit, and the outcome of the quiet try, including its testKey, is then discarded. The second
// pass repeats every statement.
TRawRowsOutcome TSessionStore::StoreRawRows(int patientId, const TTestRecords &records,
                                            const QDateTime &now) {
  {
    TTavWork work(FDb);
    FQuiet = true;
    const TRawRowsOutcome out = StoreEachRawRow(patientId, records, now);
    FQuiet = false;
    if (out.failedInserts == 0 && out.lastMeasStamped && work.Commit()) return out;
  }
  // A refused statement undid the unit: row by row, as far as the database takes them.
  return StoreEachRawRow(patientId, records, now);
}

// The STEP 0 row goes first because its key is needed by the rest. If it is stored as 57,
// LAST_MEAS is stamped and records 1 ... 4 get ID_RESULT 57. If it fails, the stamp is skipped and
// the four rows get ID_RESULT 0. Each failed insert adds one to failedInserts, up to 5.
TRawRowsOutcome TSessionStore::StoreEachRawRow(int patientId, const TTestRecords &records,
                                               const QDateTime &now) {
  TRawRowsOutcome out;
  int key = 0;
  if (!InsertMeasuring(0, patientId, records[0], key)) ++out.failedInserts;
  out.testKey = key;
  Between();
  if (out.testKey > 0) {
    out.lastMeasStamped = StampLastMeas(patientId, now);
    Between();
  }
  for (size_t i = 1; i < records.size(); ++i) {
    int single = 0;
    if (!InsertMeasuring(out.testKey, patientId, records[i], single)) ++out.failedInserts;
    Between();
  }
  return out;
}

// Each row gives res0 and res1 with OrganCount values each, then c in the order SEM, O_T, ADD_OR,
// ADD_NO, VAL, TAG. A column read as null becomes 0 through toInt.
std::vector<TStoredVectors> TSessionStore::EarlierRows(int patientId, int count) {
  std::vector<TStoredVectors> rows;
  if (count <= 0) return rows;
  if (!FDb.ExecSQLRes(kEarlierRows, {count, patientId})) {
    FDb.QueryResClose();
    return rows;
  }
  auto field = [this](const QString &name) { return FDb.QueryResField(name).toInt(); };
  for (FDb.QueryResFirst(); !FDb.QueryResEof(); FDb.QueryResNext(1)) {
    TStoredVectors row;
    for (int i = 0; i < TSessionRules::OrganCount; ++i) {
      row.res0.push_back(field(QStringLiteral("RES_0_%1").arg(i)));
      row.res1.push_back(field(QStringLiteral("RES_1_%1").arg(i)));
    }
    for (const char *name : {"SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG"})
      row.c.push_back(field(QLatin1String(name)));
    rows.push_back(std::move(row));
  }
  FDb.QueryResClose();
  return rows;
}

QVariantList TSessionStore::ResultValues(int patientId, const TSessionRow &row, const QDateTime &now) {
  // The values are ID_MEASURE 0, the user, DT_CREATE now and an empty COMMENT, followed by the
  // seven session values.
  QVariantList values{0,       patientId,  now,        QString(), row.NUM, row.SEM,
                      row.O_T, row.ADD_OR, row.ADD_NO, row.VAL,   row.TAG};
  AppendVector(values, row.RES_0);
  AppendVector(values, row.RES_1);
  AppendVector(values, row.RES_X);
  AppendVector(values, row.RES_Y);
  return values;
}

// The quiet try commits only when both the insert and the stamp succeeded. In the fallback, a
// failed stamp does not change the answer: the result counts as stored once its row is in.
bool TSessionStore::StoreResult(int patientId, const TSessionRow &row, const QDateTime &now) {
  {
    TTavWork work(FDb);
    FQuiet = true;
    bool stamped = false;
    if (InsertResult(patientId, row, now)) {
      Between();
      stamped = StampLastMeas(patientId, now);
    }
    FQuiet = false;
    if (stamped && work.Commit()) return true;
  }
  // A refused statement undid the unit: the row on its own, then the stamp.
  if (!InsertResult(patientId, row, now)) return false;
  Between();
  StampLastMeas(patientId, now);
  return true;
}

bool TSessionStore::InsertResult(int patientId, const TSessionRow &row, const QDateTime &now) {
  FDb.NoLogsThisQuery();
  if (!FDb.ExecSQL(kInsertMeasures, ResultValues(patientId, row, now), QString(), ertBoolean).toBool()) {
    FLastError = FDb.LastError().isEmpty() ? FDb.ResultText() : FDb.LastError();
    // The values go into the record, so that the result can be entered again by hand.
    LogError(QStringLiteral("Результат тестирования не сохранён (пользователь %1, %2): %3. Значения: NUM=%4, "
                            "SEM=%5, O_T=%6, ADD_OR=%7, ADD_NO=%8, VAL=%9, TAG=%10, RES_0=%11; RES_1=%12; "
                            "RES_X=%13; RES_Y=%14")
                 .arg(patientId)
                 .arg(now.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))
                 .arg(FLastError)
                 .arg(row.NUM)
                 .arg(row.SEM)
                 .arg(row.O_T)
                 .arg(row.ADD_OR)
                 .arg(row.ADD_NO)
                 .arg(row.VAL)
                 .arg(row.TAG)
                 .arg(Joined(row.RES_0), Joined(row.RES_1), Joined(row.RES_X), Joined(row.RES_Y)));
    return false;
  }
  return true;
}
