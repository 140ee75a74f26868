// sarvo-db report: the graph pages as PDF (one and three pictures, on one sheet or on three), a
// period without results and "Риски" of a state, and every refused argument with its message.
// (The single and multi reports against the results window's own print: tests/ui.)
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/report/PdfTools.h"
#include "tests/store/SarvoDbRun.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class ReportCliTest : public ::testing::Test {
protected:
  void SetUp() override {
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
    FUser = AddTestUser(FDm, QStringLiteral("Сидорова Мария"), QDate(1990, 7, 1), 0);
    FOther = AddTestUser(FDm, QStringLiteral("Другой"), QDate(1970, 1, 1), 1);
    for (int k = 0; k < 6; ++k) {
      TResultRow row;
      row.Created = QDateTime(QDate(2026, 3, 2 + 2 * k), QTime(10, 15));
      for (int i = 0; i < 21; ++i) row.Y << 1 + (i + k) % 5;
      FResults << AddTestResult(FDm, FUser, row);
    }
    TResultRow other;
    other.Created = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    FOtherResult = AddTestResult(FDm, FOther, other);
    FDm.Connection().Close();  // the tool opens the file itself
  }
  QString Pdf(const QString &name) const { return QDir(FDb.Dir()).filePath(name); }
  QStringList Graph(const QString &items, const QString &pdf) const {
    return {"report", FDb.Path(),   "--user", QString::number(FUser), "--graph", items,
            "--from", "2026-03-01", "--to",   "2026-03-31",           "--pdf",   Pdf(pdf)};
  }

  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
  int FUser = 0;
  int FOther = 0;
  QVector<qint64> FResults;
  qint64 FOtherResult = 0;
};

TEST_F(ReportCliTest, GraphPagesWithOneAndThreePictures) {
  const TToolRun one = RunSarvoDb(Graph("4", "one.pdf"));
  ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
  EXPECT_TRUE(one.out.contains("one.pdf"));
  const TToolRun three = RunSarvoDb(Graph("0,16,20", "three.pdf"));
  ASSERT_EQ(three.exitCode, 0) << three.err.toStdString();
  const TToolRun sheets = RunSarvoDb(Graph("0,16,20", "sheets.pdf") + QStringList{"--sheets", "--by-time"});
  ASSERT_EQ(sheets.exitCode, 0) << sheets.err.toStdString();
  EXPECT_EQ(PdfTools::Pages(Pdf("one.pdf")), 1);
  EXPECT_EQ(PdfTools::Pages(Pdf("three.pdf")), 1);
  EXPECT_EQ(PdfTools::Pages(Pdf("sheets.pdf")), 3);
  for (const char *pdf : {"one.pdf", "three.pdf", "sheets.pdf"}) {
    const QString text = PdfTools::Text(Pdf(pdf));
    EXPECT_TRUE(text.contains("Сидорова Мария. Возраст:")) << pdf;
    EXPECT_TRUE(text.contains("Период: с ")) << pdf;
    EXPECT_FALSE(text.contains("Нет графиков для печати.")) << pdf;
  }
  const int onePixels = PdfTools::ColouredPixels(PdfTools::Page(Pdf("one.pdf"), 1));
  EXPECT_GT(onePixels, 100);
  EXPECT_GT(PdfTools::ColouredPixels(PdfTools::Page(Pdf("three.pdf"), 1)), 2 * onePixels);
  for (int page = 1; page <= 3; ++page)
    EXPECT_GT(PdfTools::ColouredPixels(PdfTools::Page(Pdf("sheets.pdf"), page)), 100) << page;
}

TEST_F(ReportCliTest, ChartsWithoutAGraphPrintNoPicture) {
  // A period without results, and the risks of a psycho-emotional state: said on stderr, no picture.
  QStringList empty = Graph("2", "empty.pdf");
  empty[7] = "2025-01-01";
  empty[9] = "2025-01-31";
  const TToolRun none = RunSarvoDb(empty);
  ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
  EXPECT_TRUE(none.err.contains("Нет данных за указанный период.")) << none.err.toStdString();
  EXPECT_TRUE(PdfTools::Text(Pdf("empty.pdf")).contains("Нет графиков для печати."));
  EXPECT_EQ(PdfTools::ColouredPixels(PdfTools::Page(Pdf("empty.pdf"), 1)), 0);
  const TToolRun risks = RunSarvoDb(Graph("19", "risks.pdf") + QStringList{"--risks"});
  ASSERT_EQ(risks.exitCode, 0) << risks.err.toStdString();
  EXPECT_TRUE(risks.err.contains("Для психоэмоциональных характеристик риски не оцениваются."));
  EXPECT_TRUE(PdfTools::Text(Pdf("risks.pdf")).contains("Нет графиков для печати."));
}

TEST_F(ReportCliTest, RefusedArguments) {
  const QString db = FDb.Path(), pdf = Pdf("x.pdf"), user = QString::number(FUser);
  auto ids = [this](int n) {
    QStringList list;
    for (int k = 0; k < n; ++k) list << QString::number(FResults[k]);
    return list.join(',');
  };
  const struct {
    QStringList args;
    const char *message;
  } cases[] = {
      {{"report", db, "--result", ids(1)}, "report takes PATH --result"},
      {{"report", db, "--pdf", pdf}, "report takes PATH --result"},
      {{"report", "--result", ids(1), "--pdf", pdf}, "report takes PATH --result"},
      {{"report", db, "--result", ids(1), "--graph", "1", "--pdf", pdf}, "report takes PATH --result"},
      {{"report", db, "--result", ids(1), "--pdf", pdf, "--colour"}, "unknown argument --colour"},
      {{"report", db, "--result", "0", "--pdf", pdf}, "--result takes result numbers above 0"},
      {{"report", db, "--result", "1,x", "--pdf", pdf}, "--result takes result numbers above 0"},
      {{"report", db, "--result", ids(6), "--pdf", pdf}, "at most 5 results at once"},
      {{"report", db, "--result", "999", "--pdf", pdf}, "no result 999"},
      {{"report", db, "--result", ids(1) + "," + QString::number(FOtherResult), "--pdf", pdf},
       "the results belong to different users"},
      {{"report", db, "--result", ids(1), "--risks", "--pdf", pdf},
       "--result takes none of the graph options"},
      {{"report", db, "--result", ids(1), "--pdf", Pdf("none/x.pdf")}, "Не удалось записать отчёт в файл"},
      {{"report", Pdf("none.fdb"), "--result", ids(1), "--pdf", pdf}, "no such database"},
      {{"report", db, "--graph", "1", "--from", "2026-03-01", "--to", "2026-03-31", "--pdf", pdf},
       "--graph needs --user ID"},
      {{"report", db, "--user", user, "--graph", "21", "--from", "2026-03-01", "--to", "2026-03-31", "--pdf",
        pdf},
       "--graph takes item numbers 0 ... 20"},
      {{"report", db, "--user", user, "--graph", "1,2,3,4", "--from", "2026-03-01", "--to", "2026-03-31",
        "--pdf", pdf},
       "Одновременно можно отобразить только три графика."},
      {{"report", db, "--user", user, "--graph", "1", "--from", "2026-13-01", "--to", "2026-03-31", "--pdf",
        pdf},
       "--from and --to take dates as yyyy-MM-dd"},
      {{"report", db, "--user", user, "--graph", "1", "--from", "2026-04-01", "--to", "2026-03-31", "--pdf",
        pdf},
       "--from is after --to"},
      {{"report", db, "--user", user, "--graph", "15", "--from", "2026-03-01", "--to", "2026-03-31", "--pdf",
        pdf},
       "item 15 is not listed for the user's sex"},
      {{"report", db, "--user", "77", "--graph", "1", "--from", "2026-03-01", "--to", "2026-03-31", "--pdf",
        pdf},
       "no user 77"},
      {{"report", db, "--user", user, "--graph", "1", "--from", "2026-03-01", "--to", "2026-03-31", "--bw",
        "--pdf", pdf},
       "--bw is for --result"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args.join(' ').toStdString());
    const TToolRun run = RunSarvoDb(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("sarvo-db: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << run.err.toStdString();
  }
  EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
