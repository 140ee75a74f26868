// The exchange window with 1,000 results of one user: the export from the window (the file in the
// user's folder, the closing message answered) and the import from the window (into a database
// where the user is new), each within 1 s, with the busy cursor and the window repainting; the
// counter `pause_ms` is the longest time the window went without repainting.
#include "bench/support/BenchDb.h"
#include "common/ScriptedDialogService.h"
#include "store/DBMain.h"
#include "store/ExportFolders.h"
#include "ui/DateField.h"
#include "ui/Exchange.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kExchangedResults = 1000;

// The exporting workstation's database: a user with 1,000 results, every grade column filled; or
// the importing one's, empty.
struct TExchangeDb : TBenchDb {
  TExchangeDb(const QString &name, bool withResults) : TBenchDb(name) {
    if (!withResults) return;
    Post(
        QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, "
                       "RECEIVER_EMAIL) values (1, 'Обменов Тысяча', '1970-01-01', 1, current_timestamp, "
                       "'a@b.ru')"));
    TGradeColumns grades;
    for (const char *g : {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"})
      grades.append({QString::fromLatin1(g), QStringLiteral("mod(:i + %1, 5) + 1")});
    AddResults(
        kExchangedResults, QStringLiteral("dateadd(:i * 7 hour to timestamp '2020-01-01 08:00')"),
        QStringLiteral("COMMENT, NUM, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG"),
        QStringLiteral("'Запись ' || :i, 3, 2, mod(:i, 12), mod(:i, 2), 2, mod(:i, 6), mod(:i, 5) + 1"),
        grades);
  }
};

TExchangeDb &Source() {
  static TExchangeDb db(QStringLiteral("source.fdb"), true);
  return db;
}

TPatientData SourceUser() {
  TPatientData user;
  user.Id = 1;
  user.Name = QStringLiteral("Обменов Тысяча");
  user.BirthDay = QDate(1970, 1, 1);
  user.Sex = true;
  user.Email = QStringLiteral("a@b.ru");
  return user;
}

// The export root of the benchmarks, a temporary folder.
QTemporaryDir &Root() {
  static QTemporaryDir root;
  SetExportRootForTesting(root.path());
  return root;
}

std::unique_ptr<TfExchange> ExportWindow() {
  auto w = std::make_unique<TfExchange>(&Source().dm, true, SourceUser());
  w->dtBegin->SetDateTime(QDateTime(QDate(2019, 1, 1), QTime(0, 0)));
  w->show();
  QCoreApplication::processEvents();
  return w;
}

void BM_ExportOf1000FromTheWindow(benchmark::State &state) {
  if (!Source().error.isEmpty()) return state.SkipWithError(Source().error.toStdString().c_str());
  Root();
  TScriptedDialogService dialogs;
  std::unique_ptr<TfExchange> w = ExportWindow();
  qint64 pause = 0;
  for (auto _ : state) {
    dialogs.answer(mrOk);
    const TExchangeOutcome outcome = w->Export();
    state.PauseTiming();
    pause = std::max(pause, w->LongestPause());
    if (outcome != TExchangeOutcome::Done ||
        QFileInfo(w->ExportedFile()).size() != 413 + kExchangedResults * 2099)
      return state.SkipWithError("the export did not write 1,000 results");
    QFile::remove(w->ExportedFile());  // the next one may fall into the same second
    state.ResumeTiming();
  }
  state.counters["pause_ms"] = double(pause);
}
BENCHMARK(BM_ExportOf1000FromTheWindow)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ImportOf1000FromTheWindow(benchmark::State &state) {
  if (!Source().error.isEmpty()) return state.SkipWithError(Source().error.toStdString().c_str());
  Root();
  TScriptedDialogService dialogs;
  QString file;
  {
    std::unique_ptr<TfExchange> w = ExportWindow();
    dialogs.answer(mrOk);
    w->Export();
    file = QDir(Root().path()).filePath(QStringLiteral("thousand.sxp"));
    QFile::remove(file);
    QFile::rename(w->ExportedFile(), file);
  }
  static TExchangeDb target(QStringLiteral("target.fdb"), false);
  if (!target.error.isEmpty()) return state.SkipWithError(target.error.toStdString().c_str());
  TfExchange w(&target.dm, false);
  w.Hooks().OpenFileName = [file](QWidget *, const QString &, const QString &, const QString &) {
    return file;
  };
  qint64 pause = 0;
  for (auto _ : state) {
    dialogs.answer(mrYes);  // no such user: a new one
    dialogs.answer(mrOk);
    const TExchangeOutcome outcome = w.Import();
    state.PauseTiming();
    pause = std::max(pause, w.LongestPause());
    if (outcome != TExchangeOutcome::Done || w.ImportedCount() != kExchangedResults)
      return state.SkipWithError("the import did not store 1,000 results");
    target.dm.Post(QStringLiteral("delete from PATIENTS where ID_PATIENT>0"));  // the user is new again
    state.ResumeTiming();
  }
  state.counters["pause_ms"] = double(pause);
}
BENCHMARK(BM_ImportOf1000FromTheWindow)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
