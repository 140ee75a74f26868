// The diary window with 1,000 template comments: opening it (the note and the list read, the window
// shown) and opening the drop-down list of templates, each within 100 ms. Offscreen, on a real
// database made from the schema.
#include "bench/support/BenchDb.h"
#include "results/MeasuresModel.h"
#include "store/CommentQueries.h"
#include "store/DBMain.h"
#include "ui/Comment.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTemplates = 1000;

// A user with one result and 1,000 templates of up to 200 characters.
struct TCommentDb : TBenchDb {
  TCommentDb() {
    Post(
        QStringLiteral("insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS) "
                       "values (1, 'Шаблонов', '1970-01-01', 1, current_timestamp)"));
    Post(
        QStringLiteral("insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, COMMENT, NUM) "
                       "values (1, 1, current_timestamp, 'Запись', 1)"));
    Post(QStringLiteral("execute block as declare variable i integer = 0; begin while (:i < %1) do begin "
                        "insert into COMMENTS (ID_COMMENTS, TEXT_COMMENTS) values (0, 'Шаблон ' || "
                        "mod(:i * 7919, %1) || ' ' || rpad('', mod(:i, 190), 'ж')); i = :i + 1; end end")
             .arg(kTemplates));
  }
};

TBenchDb &Templates() {
  static TCommentDb db;
  return db;
}

void BM_DiaryWindowWith1000TemplatesOpens(benchmark::State &state) {
  if (!Templates().error.isEmpty()) return state.SkipWithError(Templates().error.toStdString().c_str());
  TMeasuresModel measures(&Templates().dm);
  measures.Open(1);
  for (auto _ : state) {
    auto w = std::make_unique<TfComment>(&Templates().dm, measures, 0);
    w->show();
    QCoreApplication::processEvents();
    state.PauseTiming();
    if (w->cbComments->count() != kTemplates) return state.SkipWithError("the templates are not listed");
    w.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DiaryWindowWith1000TemplatesOpens)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TemplateDropDownOf1000Opens(benchmark::State &state) {
  if (!Templates().error.isEmpty()) return state.SkipWithError(Templates().error.toStdString().c_str());
  TMeasuresModel measures(&Templates().dm);
  measures.Open(1);
  TfComment w(&Templates().dm, measures, 0);
  w.show();
  QCoreApplication::processEvents();
  for (auto _ : state) {
    w.cbComments->showPopup();
    QCoreApplication::processEvents();
    state.PauseTiming();
    if (!w.cbComments->view()->isVisible()) return state.SkipWithError("the list did not open");
    w.cbComments->hidePopup();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TemplateDropDownOf1000Opens)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
