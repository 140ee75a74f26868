// The database: storing one test's raw records (target 150 ms) and reading the user list with
// CNT and LAST_CNT for 1,000 users holding 50,000 results (target 200 ms).
#include "store/DBMain.h"
#include "store/DbCreate.h"
#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Samples as the measuring session writes them: one decimal value per line, CR LF.
QString SamplesText(int count, quint32 seed) {
  QRandomGenerator random(seed);
  QString text;
  text.reserve(count * 6);
  for (int k = 0; k < count; ++k) {
    text += QString::number(100 + random.bounded(1050));
    text += QLatin1String("\r\n");
  }
  return text;
}

struct BenchDb {
  QTemporaryDir dir;
  TFbConnection connection;
  std::unique_ptr<TTavDataBase> db;
  // asyncWrites: the database's forced writes switched off (gfix -write async).
  BenchDb(benchmark::State &state, bool asyncWrites) {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Data.fdb"));
    try {
      CreateSarvoDatabase(path, QStringLiteral("SYSDBA"), QString());
    } catch (const TDbError &e) {
      state.SkipWithError(e.what());
      return;
    }
    if (asyncWrites) {
      QProcess::execute(QStringLiteral("gfix"), {QStringLiteral("-write"), QStringLiteral("async"), path,
                                                 QStringLiteral("-user"), QStringLiteral("SYSDBA")});
    }
    db = std::make_unique<TTavDataBase>(&connection);
    db->SetPath(path);
    if (!db->Connect(QStringLiteral("SYSDBA"), QString(), false)) state.SkipWithError("cannot connect");
  }
};

const QString kInsertRecord = QStringLiteral(
    "insert into MEASURINGS values (0, :ID_RESULT, :ID_PATIENT, :DT_CREATE, :STEP, :PERIOD, :POINTS, :DATA, "
    ":COMMENT) returning ID_MEASURING");

// Argument 1: forced writes on (the schema's default), 0: off.
void BM_StoreOneTestsRawRecords(benchmark::State &state) {
  BenchDb bench(state, state.range(0) == 0);
  if (!bench.db) return;
  const QString combined = SamplesText(4 * 65536, 1);
  QString single[4];
  for (int k = 0; k < 4; ++k) single[k] = SamplesText(65536, 10 + k);
  qint64 bytes = combined.toUtf8().size();
  for (const QString &s : single) bytes += s.toUtf8().size();
  for (auto _ : state) {
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 id = bench.db
                          ->ExecSQL(kInsertRecord, {0, 1, now, 0, 153, 4 * 65536, combined, QString()},
                                    QStringLiteral("ID_MEASURING"), ertInt64)
                          .toLongLong();
    if (id <= 0) state.SkipWithError("combined record not stored");
    for (const QString &s : single)
      if (bench.db
              ->ExecSQL(kInsertRecord, {id, 1, now, 1, 153, 65536, s, QString()},
                        QStringLiteral("ID_MEASURING"), ertInt64)
              .toLongLong() <= 0)
        state.SkipWithError("raw record not stored");
  }
  state.counters["MB_per_test"] = double(bytes) / 1e6;
}
BENCHMARK(BM_StoreOneTestsRawRecords)
    ->ArgName("forced_writes")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_UserListWithCounts(benchmark::State &state) {
  BenchDb bench(state, false);
  if (!bench.db) return;
  // 1,000 users with 50 results each, spread over the last 25 days (some within the last two).
  try {
    bench.db->ExecScript(QStringLiteral(
        "set term ^ ;\n"
        "execute block as\n"
        "  declare variable P integer = 0;\n"
        "  declare variable K integer;\n"
        "  declare variable ID bigint;\n"
        "begin\n"
        "  while (P < 1000) do begin\n"
        "    insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, RECEIVER_EMAIL, "
        "PASS)\n"
        "      values (0, 'Пользователь ' || :P, '1970-01-01', mod(:P, 2), current_timestamp, '', '')\n"
        "      returning ID_PATIENT into :ID;\n"
        "    K = 0;\n"
        "    while (K < 50) do begin\n"
        "      insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, RES_Y_0, RES_X_0)\n"
        "        values (0, :ID, current_timestamp - :K * 0.5 - :P * 0.0001, '', 3, 3, 4);\n"
        "      K = K + 1;\n"
        "    end\n"
        "    P = P + 1;\n"
        "  end\n"
        "end^\n"
        "set term ; ^\n"
        "commit;\n"));
  } catch (const TDbError &e) {
    state.SkipWithError(e.what());
    return;
  }
  for (auto _ : state) {
    const TDbRows rows = bench.connection.Query(DataSets::qPatient.select, {}, TTrKind::Read);
    if (rows.RowCount() != 1000) state.SkipWithError("wrong row count");
    // 50 results of 3 tests each; four of them within the last two days (every half day).
    if (rows.Value(0, "CNT").toInt() != 150 || rows.Value(0, "LAST_CNT").toInt() != 12)
      state.SkipWithError("wrong counts");
  }
}
BENCHMARK(BM_UserListWithCounts)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
