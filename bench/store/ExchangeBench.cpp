// Export and import of 1,000 results of one user: each must take at most 1 s.
#include "common/ScriptedDialogService.h"
#include "store/DataExchange.h"
#include "store/DbCreate.h"
#include "store/FbConnection.h"
#include "store/FbStatement.h"
#include "store/TavDataBase.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kResults = 1000;

// A database with one user and 1,000 results.
struct Source {
  QTemporaryDir tmp;
  TFbConnection conn;
  std::unique_ptr<TTavDataBase> db;
  TExchangeUser user{0, QStringLiteral("Скорость Проверка"), QDate(1980, 3, 4), 1, QStringLiteral("a@b.ru")};

  Source() {
    const QString path = tmp.path() + "/src.fdb";
    CreateSarvoDatabase(path, "SYSDBA", "masterkey");
    conn.SetPath(path);
    db = std::make_unique<TTavDataBase>(&conn);
    db->Connect("SYSDBA", "masterkey", false);
    user.Id = db->ExecSQL(
                    "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS) values "
                    "(0, :N, :B, 1, current_timestamp) returning ID_PATIENT",
                    {user.Name, user.BirthDay}, "ID_PATIENT", ertInt64)
                  .toLongLong();
    QString cols = "ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG";
    QString vals = "0, :ID_PATIENT, :DT_CREATE, :COMMENT, 1, 2, 3, 4, 5, 6, 7";
    for (const char *g : {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"})
      for (int i = 0; i < 21; ++i) {
        cols += QString(", %1%2").arg(g).arg(i);
        vals += QString(", %1").arg(i % 5);
      }
    auto st = conn.Prepare("insert into MEASURES (" + cols + ") values (" + vals + ")", TTrKind::Write);
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    for (int i = 0; i < kResults; ++i) {
      st->Bind(0, user.Id);
      st->Bind(1, start.addSecs(3600LL * i));
      st->Bind(2, QStringLiteral("Комментарий номер %1").arg(i));
      st->Execute();
    }
    st.reset();
    conn.Commit(TTrKind::Write);
  }
};

Source &TheSource() {
  static Source s;
  return s;
}

const QDateTime kFrom(QDate(2014, 1, 1), QTime(0, 0));

void BM_ExchangeExport1000(benchmark::State &state) {
  Source &s = TheSource();
  TScriptedDialogService dlg;
  TDataExchange ex(*s.db);
  int n = 0;
  for (auto _ : state) {
    const QString file = s.tmp.path() + QString("/e%1.sxp").arg(n++);
    dlg.answer(mrOk);
    if (ex.Export(s.user, kFrom, QDateTime::currentDateTime(), file) != TExchangeOutcome::Done)
      state.SkipWithError("export failed");
    state.PauseTiming();
    if (QFileInfo(file).size() != 413 + kResults * 2099) state.SkipWithError("wrong file size");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExchangeExport1000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ExchangeImport1000(benchmark::State &state) {
  Source &s = TheSource();
  TScriptedDialogService dlg;
  const QString file = s.tmp.path() + "/import.sxp";
  dlg.answer(mrOk);
  TDataExchange(*s.db).Export(s.user, kFrom, QDateTime::currentDateTime(), file);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString path = s.tmp.path() + QString("/dst%1.fdb").arg(n++);
    CreateSarvoDatabase(path, "SYSDBA", "masterkey");
    TFbConnection conn;
    conn.SetPath(path);
    TTavDataBase db(&conn);
    db.Connect("SYSDBA", "masterkey", false);
    TDataExchange ex(db);
    dlg.answer(mrYes);
    dlg.answer(mrOk);
    state.ResumeTiming();
    if (ex.Import(file) != TExchangeOutcome::Done || ex.ImportedCount() != kResults)
      state.SkipWithError("import failed");
    state.PauseTiming();
    db.Disconnect(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExchangeImport1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file into the same user again: every result is found and updated in place.
void BM_ExchangeReimport1000(benchmark::State &state) {
  Source &s = TheSource();
  TScriptedDialogService dlg;
  const QString file = s.tmp.path() + "/reimport.sxp";
  dlg.answer(mrOk);
  TDataExchange ex(*s.db);
  ex.Export(s.user, kFrom, QDateTime::currentDateTime(), file);
  for (auto _ : state) {
    dlg.answer(mrYes);  // "Добавить"
    dlg.answer(mrOk);
    if (ex.Import(file) != TExchangeOutcome::Done || ex.ImportedCount() != kResults)
      state.SkipWithError("import failed");
  }
}
BENCHMARK(BM_ExchangeReimport1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
