// Results as tables: the CSV read back by Python's csv module matches the stored rows (separators,
// quotes and line breaks in comments included); sarvo-db results --csv/--json and export-edf run as
// programs.
#include "engine/OrganNames.h"
#include "export/OutputFile.h"
#include "export/ResultTable.h"
#include "tests/export/ExportFixture.h"
#include "tests/store/SarvoDbRun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Five stored results for one user are read as a table, written as CSV with both ';' and ',' and
// read back cell by cell through Python's strict csv reader. The same rows are then fetched by
// running sarvo-db as a separate program with --csv and --json, and export-edf is run for results,
// measurings and refused arguments. Each test gets a fresh database from ExportDbTest. The tool
// tests close the fixture's connection before the other process opens the same database path.
const QDateTime kTableT0(QDate(2026, 3, 2), QTime(10, 15, 30));

// The rows Python's csv module reads from a file (UTF-8, a byte-order mark allowed).
QVector<QStringList> PythonCsv(const QString &file, QChar separator) {
  // argv[1] is the file and argv[2] the separator. newline='' keeps line breaks inside quoted
  // fields, and utf-8-sig drops a byte-order mark. With strict=True, bad quoting raises, so the
  // exit code is no longer 0. If Python fails, the output parses as an empty array and the
  // caller's row-count assertion fails.
  QProcess python;
  python.start(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import csv, json, sys\n"
                      "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                      "    print(json.dumps(list(csv.reader(f, delimiter=sys.argv[2], strict=True))))\n"),
       file, QString(separator)});
  EXPECT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  QVector<QStringList> rows;
  for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
    QStringList cells;
    for (const QJsonValue &c : row.toArray()) cells << c.toString();
    rows << cells;
  }
  return rows;
}

// Comments that a naive CSV would break.
const QString kComments[] = {
    QStringLiteral("Обычный текст"),
    QStringLiteral("точка; с запятой, и запятая"),
    QStringLiteral("кавычки \"внутри\" и \"\"двойные\"\""),
    QStringLiteral("строка 1\r\nстрока 2\nстрока 3"),
    QString(),
};

// Adds the fixture that stores the five results whose rows the CSV and JSON checks expect.
class ResultTableTest : public ExportDbTest {
protected:
  // Results with different codes, levels and the comments above; returns them newest first.
  QVector<qint64> AddResults() {
    QVector<qint64> ids;
    for (int k = 0; k < 5; ++k) {
      TResultRow row;
      row.Created = kTableT0.addDays(k);
      // Codes cycle through 1..5. Organ 17's energy for k = 4 is X[17] = 1 + (34 + 4) % 5 = 4.
      for (int i = 0; i <= 20; ++i) {
        row.Y << 1 + (i + k) % 5;
        row.X << 1 + (i * 2 + k) % 5;
      }
      // Expected back as an empty CSV cell and a null in JSON.
      row.Y[3] = -1;  // not computed
      row.Sem = k;
      row.OT = 2 * k;
      row.AddOr = 1;
      row.AddNo = 2;
      row.Val = k == 0 ? 0 : k;  // the first by the rule, the others stored
      row.Tag = k == 0 ? 0 : k + 1;
      row.Comment = kComments[k];
      // Each result is created a day later than the one before and goes to the front, so ids[0] is
      // k = 4 and ids[4] is k = 0.
      ids.prepend(AddTestResult(FDm, FUser, row));
    }
    return ids;
  }
};

TEST_F(ResultTableTest, CsvReadsBackAsTheStoredRows) {
  const QVector<qint64> ids = AddResults();
  const TResultTable table = ReadResultTable(FDm, FUser);
  ASSERT_EQ(table.Rows.size(), 5);
  for (const QChar separator : {QLatin1Char(';'), QLatin1Char(',')}) {
    SCOPED_TRACE(QString(separator).toStdString());
    const QString file = Out(QStringLiteral("results.csv"));
    // Both separators write to the same file, the second pass replacing the first.
    WriteOutputBytes(file, true, ResultTableCsv(table, separator, true));
    const QVector<QStringList> rows = PythonCsv(file, separator);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], ResultTableHeader());
    // The 48 columns are id and date, 21 functional codes, energy for only the first 18 organs,
    // then grade, tag, four level values and the comment at 47.
    EXPECT_EQ(rows[0].size(), 2 + 21 + 18 + 7);
    EXPECT_EQ(rows[0][2],
              QStringLiteral("%1: функциональное состояние").arg(QString::fromStdString(OrganNames[0])));
    for (int r = 0; r < 5; ++r) {
      const int k = 4 - r;  // newest first
      const QStringList &cells = rows[r + 1];
      ASSERT_EQ(cells.size(), rows[0].size());
      EXPECT_EQ(cells[0].toLongLong(), ids[r]);
      EXPECT_EQ(cells[1], kTableT0.addDays(k).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
      // Organ i: functional code at 2 + 2i, energy at 3 + 2i; the states after the organs.
      EXPECT_EQ(cells[2], QString::number(1 + k % 5));
      EXPECT_EQ(cells[3], QString::number(1 + k % 5));
      EXPECT_EQ(cells[2 + 2 * 3], QString());  // RES_Y_3 not computed
      EXPECT_EQ(cells[2 + 2 * 17 + 1], QString::number(1 + (34 + k) % 5));
      // Organs 18 to 20 have no energy column, so cells 38, 39 and 40 hold Y[18], Y[19] and Y[20].
      EXPECT_EQ(cells[2 + 36 + 2], QString::number(1 + (20 + k) % 5));  // RES_Y_20
      if (k > 0) {
        EXPECT_EQ(cells[41], QString::number(k));
        EXPECT_EQ(cells[42], QString::number(k + 1));
      } else {
        // Rows are newest first, so table.Rows[4] is k = 0, whose grade the table computes.
        EXPECT_EQ(cells[41], QString::number(table.Rows[4].Grade));
        EXPECT_GT(cells[41].toInt(), 0);  // the rule's grade
      }
      // Holds Sem = k, OT = 2k, AddOr = 1 and AddNo = 2.
      EXPECT_EQ(cells.mid(43, 4), (QStringList{QString::number(k), QString::number(2 * k), "1", "2"}));
      EXPECT_EQ(cells[47], kComments[k]);
    }
  }
}

// With ';' as the separator, a comma stays unquoted. The separator itself, a quote, CR or LF force
// quoting, and inner quotes are doubled.
TEST(CsvFields, QuotedAsRfc4180) {
  const struct {
    const char *in, *out;
  } cases[] = {{"abc", "abc"},       {"a;b", "\"a;b\""},   {"a,b", "a,b"}, {"a\"b", "\"a\"\"b\""},
               {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""}, {"", ""}};
  for (const auto &c : cases) EXPECT_EQ(CsvField(QString::fromUtf8(c.in), QLatin1Char(';')), c.out) << c.in;
  EXPECT_EQ(CsvSeparator(QLocale(QLocale::Russian, QLocale::Russia)), QLatin1Char(';'));
  EXPECT_EQ(CsvSeparator(QLocale(QLocale::English, QLocale::UnitedStates)), QLatin1Char(','));
}

TEST_F(ResultTableTest, ResultsToolCsvAndJson) {
  const QVector<qint64> ids = AddResults();
  FDm.Connection().Close();
  // The Russian locale makes the tool choose ';', which is what the reader below is given. The
  // variable is removed again so the later runs use the default locale.
  qputenv("LC_ALL", "ru_RU.UTF-8");
  const TToolRun csv = RunSarvoDb({"results", FDb.Path(), "--user", QString::number(FUser), "--csv"});
  qunsetenv("LC_ALL");
  ASSERT_EQ(csv.exitCode, 0) << csv.err.toStdString();
  QFile file(Out(QStringLiteral("tool.csv")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(csv.out.toUtf8());
  file.close();
  const QVector<QStringList> rows = PythonCsv(file.fileName(), QLatin1Char(';'));
  ASSERT_EQ(rows.size(), 6);
  EXPECT_EQ(rows[0], ResultTableHeader());
  // rows[r + 1] holds k = 4 - r, so rows[4] is k = 1 (separators) and rows[2] is k = 3 (mixed line
  // breaks).
  EXPECT_EQ(rows[4][47], kComments[1]);
  EXPECT_EQ(rows[2][47], kComments[3]);

  const TToolRun json = RunSarvoDb({"results", FDb.Path(), "--user", QString::number(FUser), "--json"});
  ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
  const QJsonArray list = QJsonDocument::fromJson(json.out.toUtf8()).object()["results"].toArray();
  ASSERT_EQ(list.size(), 5);
  const QJsonObject newest = list[0].toObject();
  EXPECT_EQ(newest["id"].toInteger(), ids[0]);
  const QJsonObject grades = newest["grades"].toObject();
  EXPECT_EQ(grades.size(), 21);
  const QString organ0 = QString::fromStdString(OrganNames[0]);
  // The newest result is k = 4, so organ 0's functional code is 5, its grade 4 and o_t 8.
  EXPECT_EQ(grades[organ0].toObject()["functional"].toInt(), 1 + 4 % 5);
  EXPECT_TRUE(grades[QString::fromStdString(OrganNames[3])].toObject()["functional"].isNull());
  EXPECT_FALSE(grades[QString::fromStdString(OrganNames[20])].toObject().contains("energy"));
  EXPECT_EQ(newest["level"].toObject()["grade"].toInt(), 4);
  EXPECT_EQ(newest["level"].toObject()["o_t"].toInt(), 8);
  EXPECT_EQ(list[1].toObject()["comment"].toString(), kComments[3]);

  const TToolRun both =
      RunSarvoDb({"results", FDb.Path(), "--user", QString::number(FUser), "--csv", "--json"});
  // Asking for --csv and --json together is a usage error.
  EXPECT_EQ(both.exitCode, 1);
}

TEST_F(ResultTableTest, ExportEdfTool) {
  // The result, created 60 s after the test, exports it as four annotations plus the end
  // annotation. The unreadable measuring comes 120 s after the start, at 10:17:30.
  const qint64 test = AddTest(kTableT0, 0);
  const qint64 result = AddResult(kTableT0.addSecs(60));
  const qint64 bad = AddMeasuring(kTableT0.addSecs(120), 0, "h0001hXYZW\r\n");
  FDm.Connection().Close();
  const QString path = FDb.Path();
  const QString out = Out(QStringLiteral("cli.edf"));

  TToolRun run = RunSarvoDb({"export-edf", path, "--result", QString::number(result), "--out", out});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_EQ(ReadEdf(out).annotations.size(), 5u);

  // An existing file: refused without --force, replaced with it.
  run = RunSarvoDb({"export-edf", path, "--measuring", QString::number(test), "--out", out, "--with-name"});
  // The file from the result export is still there. Without --force it is kept, still carrying the
  // unnamed "X".
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("уже существует"))) << run.err.toStdString();
  EXPECT_STREQ(ReadEdf(out).hdr.patient_name, "X");
  run = RunSarvoDb(
      {"export-edf", path, "--measuring", QString::number(test), "--out", out, "--with-name", "--force"});
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  EXPECT_STREQ(ReadEdf(out).hdr.patient_name, "Ivanov Ivan");

  const struct {
    QStringList args;
    QString says;
  } refused[] = {
      {{"export-edf", path, "--measuring", QString::number(bad), "--out", Out("bad.edf")},
       QStringLiteral("измерение %1 от 02.03.2026 10:17:30").arg(bad)},
      {{"export-edf", path, "--measuring", "999", "--out", Out("none.edf")},
       QStringLiteral("Нет измерения 999")},
      {{"export-edf", path, "--result", "999", "--out", Out("none.edf")},
       QStringLiteral("Нет результата тестирования 999")},
      {{"export-edf", path, "--measuring", "1", "--result", "1", "--out", Out("x.edf")},
       "использование: sarvo-db export-edf"},
      {{"export-edf", path, "--measuring", QString::number(test)}, "использование: sarvo-db export-edf"},
      {{"export-edf", path, "--measuring", QString::number(test), "--out", Out("no/dir.edf")},
       QStringLiteral("не существует")},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.args.join(' ').toStdString());
    run = RunSarvoDb(r.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(r.says)) << run.err.toStdString();
  }
  // Refused runs leave no file behind, partial or complete. Only the first export remains.
  EXPECT_EQ(QDir(FDb.Dir()).entryList({QStringLiteral("*.edf*")}, QDir::Files), QStringList{"cli.edf"});
}

}  // namespace
