// The results window's printed reports from the stored rows, in-process, as "Печать" and sarvo-db
// report make them: the view read from the database, the report data with the window's words, the
// shipped template, the PDF. Single view of one result: target 300 ms; multi view of five: 500 ms.
#include "report/TavReport.h"
#include "results/ResultsReport.h"
#include "results/ResultsView.h"
#include "store/DBMain.h"
#include "store/DbCreate.h"
#include "store/DbSettings.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kData = QStringLiteral(SARVO_SOURCE_DIR "/data/");

// A user with five results, every grade computed and varied.
struct TStoredDb {
  QTemporaryDir dir;
  TfdmMain dm;
  TPatientData user;
  QVector<qint64> ids;
  QString error;

  TStoredDb() {
    const QString path = QDir(dir.path()).filePath(QStringLiteral("Data.fdb"));
    try {
      CreateSarvoDatabase(path, QStringLiteral("SYSDBA"), QString());
    } catch (const TDbError &e) {
      error = e.message();
      return;
    }
    TDbSettings settings;
    settings.Path = path;
    settings.Password.clear();
    if (!dm.Start(settings)) {
      error = QStringLiteral("cannot open the database");
      return;
    }
    user.Id = 1;
    user.Name = QStringLiteral("Петрова Анна Сергеевна");
    user.BirthDay = QDate(1985, 3, 4);
    dm.Post(DataSets::qPatient.insert, {{QStringLiteral("ID_PATIENT"), 1},
                                        {QStringLiteral("PATIENT_NAME"), user.Name},
                                        {QStringLiteral("BIRTH_DAY"), user.BirthDay},
                                        {QStringLiteral("SEX"), 0},
                                        {QStringLiteral("LAST_MEAS"), QDateTime::currentDateTime()},
                                        {QStringLiteral("RECEIVER_EMAIL"), QString()},
                                        {QStringLiteral("PASS"), QString()}});
    QStringList columns, values;
    for (int k = 0; k <= 20; ++k) {
      columns << QStringLiteral("RES_Y_%1").arg(k) << QStringLiteral("RES_X_%1").arg(k);
      values << QStringLiteral("mod(:i + %1, 5) + 1").arg(k)
             << QStringLiteral("mod(:i * 3 + %1, 5) + 1").arg(k);
    }
    dm.Post(
        QStringLiteral("execute block as declare variable i integer = 0; begin while (:i < 5) do begin "
                       "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM, VAL, TAG, %1) "
                       "values (0, 1, dateadd(:i * 30 hour to timestamp '2026-03-01 09:00'), '', 3, "
                       "mod(:i, 5) + 1, 3, %2); i = :i + 1; end end")
            .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    ids = {1, 2, 3, 4, 5};
  }
};

TStoredDb &Db() {
  static TStoredDb db;
  return db;
}

void BM_SingleViewPdfFromStoredRows(benchmark::State &state) {
  if (!Db().error.isEmpty()) return state.SkipWithError(Db().error.toStdString().c_str());
  QTemporaryDir out;
  const QString pdf = out.filePath(QStringLiteral("S.pdf"));
  for (auto _ : state) {
    TResultsView view(&Db().dm);
    view.SetPatient(Db().user);
    view.ShowSingle(Db().ids.last());
    TTavReport report;
    report.LoadFromFile(kData + QStringLiteral("S.html"));
    SingleReportValues(view, true, QStringLiteral("Петрова Анна Сергеевна. Возраст: 41")).ApplyTo(report);
    report.ExportPdf(pdf);
  }
}
BENCHMARK(BM_SingleViewPdfFromStoredRows)->Unit(benchmark::kMillisecond);

void BM_MultiViewOfFivePdfFromStoredRows(benchmark::State &state) {
  if (!Db().error.isEmpty()) return state.SkipWithError(Db().error.toStdString().c_str());
  QTemporaryDir out;
  const QString pdf = out.filePath(QStringLiteral("M.pdf"));
  for (auto _ : state) {
    TResultsView view(&Db().dm);
    view.SetPatient(Db().user);
    view.ShowMulti(Db().ids);
    TTavReport report;
    report.LoadFromFile(kData + QStringLiteral("M.html"));
    MultiReportValues(view, true, QStringLiteral("Петрова Анна Сергеевна. Возраст: 41")).ApplyTo(report);
    report.ExportPdf(pdf);
  }
}
BENCHMARK(BM_MultiViewOfFivePdfFromStoredRows)->Unit(benchmark::kMillisecond);

}  // namespace
