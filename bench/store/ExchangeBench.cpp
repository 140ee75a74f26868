// Export and import of 1,000 results of one user: each must take at most 1 s.
#include "common/ScriptedDialogService.h"
#include "store/DataExchange.h"
#include "store/DbCreate.h"
#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kResults = 1000;
const QDateTime kFrom(QDate(2014, 1, 1), QTime(0, 0));

// A new database made from the schema, with the SQL wrapper connected to it.
struct Database {
  TFbConnection conn;
  std::unique_ptr<TTavDataBase> db;

  explicit Database(const QString &path) {
    CreateSarvoDatabase(path, "SYSDBA", "masterkey");
    conn.SetPath(path);
    db = std::make_unique<TTavDataBase>(&conn);
    db->Connect("SYSDBA", "masterkey", false);
  }
};

// A database with one user and 1,000 results.
struct Source {
  QTemporaryDir tmp;
  Database base{tmp.path() + "/src.fdb"};
  TTavDataBase &db = *base.db;
  TExchangeUser user{0, QStringLiteral("Скорость Проверка"), QDate(1980, 3, 4), 1, QStringLiteral("a@b.ru")};

  Source() {
    user.Id = db.ExecSQL(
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
    db.PrepareBatch("insert into MEASURES (" + cols + ") values (" + vals + ")");
    const QDateTime start(QDate(2015, 1, 1), QTime(8, 0));
    for (int i = 0; i < kResults; ++i)
      db.ExecBatch({user.Id, start.addSecs(3600LL * i), QStringLiteral("Комментарий номер %1").arg(i)});
    db.CommitBatch();
  }

  // Exports every result into a file of the temporary folder and returns its path.
  QString ExportAll(TScriptedDialogService &dlg, const QString &name) {
    const QString file = tmp.path() + "/" + name;
    dlg.answer(mrOk);
    TDataExchange(db).Export(user, kFrom, QDateTime::currentDateTime(), file);
    return file;
  }
};

Source &TheSource() {
  static Source s;
  return s;
}

// Imports a file answering Yes ("Добавить" to the user found, or a new user) and the closing
// message; true when every result was stored.
bool ImportAll(TDataExchange &ex, TScriptedDialogService &dlg, const QString &file) {
  dlg.answer(mrYes);
  dlg.answer(mrOk);
  return ex.Import(file) == TExchangeOutcome::Done && ex.ImportedCount() == kResults;
}

void BM_ExchangeExport1000(benchmark::State &state) {
  Source &s = TheSource();
  TScriptedDialogService dlg;
  TDataExchange ex(s.db);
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
  const QString file = s.ExportAll(dlg, "import.sxp");
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Database target(s.tmp.path() + QString("/dst%1.fdb").arg(n++));
    TDataExchange ex(*target.db);
    state.ResumeTiming();
    if (!ImportAll(ex, dlg, file)) state.SkipWithError("import failed");
    state.PauseTiming();
    target.db->Disconnect(false);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExchangeImport1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file into the same user again: every result is found stored and none is added.
void BM_ExchangeReimport1000(benchmark::State &state) {
  Source &s = TheSource();
  TScriptedDialogService dlg;
  const QString file = s.ExportAll(dlg, "reimport.sxp");
  TDataExchange ex(s.db);
  for (auto _ : state)
    if (!ImportAll(ex, dlg, file) || ex.AddedCount() != 0) state.SkipWithError("import failed");
}
BENCHMARK(BM_ExchangeReimport1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
