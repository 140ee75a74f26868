// The shipped templates rendered to PDF with hand-made data and read back: the user line, every
// organ and state, the grade digits, colour against black and white, the graph pictures.
// With SARVO_REPORT_KEEP=<folder> the written PDFs are kept there to be looked at.
#include "report/ReportTemplates.h"
#include "report/TavReport.h"
#include "tests/report/PdfTools.h"
#include "tests/report/ReportSamples.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test gets its own fresh FDir, so the PDFs and pictures written by one test are gone when
// its fixture is destroyed. Templates are read from the source tree's data folder, not from the
// copies built into the program.
class ShippedTemplates : public ::testing::Test {
protected:
  // SARVO_SOURCE_DIR must expand to a string literal, because it is joined to "/data/" by literal
  // concatenation. The file name comes from ReportTemplates for the given template name.
  static QString Source(const QString &name) {
    return QStringLiteral(SARVO_SOURCE_DIR "/data/") + ReportTemplates::FileName(name);
  }

  // The PDF is always written into the temporary folder. When SARVO_REPORT_KEEP is set, an older
  // copy is removed first, because QFile::copy does not overwrite an existing file.
  QString Export(const TTavReport &report, const QString &name) {
    const QString pdf = FDir.filePath(name + QStringLiteral(".pdf"));
    report.ExportPdf(pdf);
    const QString keep = qEnvironmentVariable("SARVO_REPORT_KEEP");
    if (!keep.isEmpty()) {
      QFile::remove(keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
      QFile::copy(pdf, keep + QLatin1Char('/') + name + QStringLiteral(".pdf"));
    }
    return pdf;
  }

  // A failed save is recorded as a non-fatal expectation, and the path is still returned so the
  // test goes on. Each picture is Pict<k>.bmp in the temporary folder.
  QString Picture(int k, const QColor &color) {
    const QString path = FDir.filePath(QStringLiteral("Pict%1.bmp").arg(k));
    EXPECT_TRUE(ReportSamples::WritePicture(path, color));
    return path;
  }

  // The PDF's text without any white space: table cells may wrap a long name.
  // (pdftotext also drops a hyphen at the end of a line).
  static QString Squeezed(const QString &text) {
    // The copy is needed because QString::remove changes its object in place. The class takes
    // white space, the soft hyphen U+00AD and the plain hyphen, and the Unicode option lets \s
    // also match spaces such as the non-breaking one. For example, "ab-\ncd" becomes "abcd", the
    // same result as squeezing "abcd".
    return QString(text).remove(
        QRegularExpression(QStringLiteral("[\\s\\x{AD}-]+"), QRegularExpression::UseUnicodePropertiesOption));
  }

  // How many words of the text are a single grade digit 1 ... 5.
  static int GradeDigits(const QString &text) {
    // Only whole words count, so a digit joined to other characters, such as "5," or "10:35", adds
    // nothing.
    int count = 0;
    for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
      if (word.size() == 1 && word[0] >= QLatin1Char('1') && word[0] <= QLatin1Char('5')) ++count;
    return count;
  }

  // Each test writes its files here, so their paths never clash with those of another test.
  QTemporaryDir FDir;
};

}  // namespace

// One fixture serves both modes, and the different PDF names keep both files side by side in FDir.
TEST_F(ShippedTemplates, SingleViewInColourAndBlackAndWhite) {
  // Index 0 holds the colour run and index 1 the black-and-white run.
  int coloured[2] = {0, 0};
  for (const bool inColor : {true, false}) {
    TTavReport report;
    report.LoadFromFile(Source(ReportTemplates::Single));
    ReportSamples::FillSingle(report, inColor);
    const QString pdf = Export(report, inColor ? QStringLiteral("S-color") : QStringLiteral("S-bw"));
    // ASSERT stops the test here, so nothing further is read from a PDF of the wrong length.
    ASSERT_EQ(PdfTools::Pages(pdf), 1);
    const QString text = PdfTools::Text(pdf);
    const QString squeezed = Squeezed(text);
    // On failure the whole extracted text is printed, to show what was found instead of the user
    // line.
    EXPECT_TRUE(text.contains(ReportSamples::SampleUser)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("14.09.2024 10:35")));
    for (int i = 0; i < kOrganCount; ++i)
      EXPECT_TRUE(squeezed.contains(Squeezed(ReportSamples::Organ(i)))) << i;
    // 18 functional codes, 16 energy codes (two not computed), 3 states, the score, the legend's 5.
    EXPECT_EQ(GradeDigits(text), 18 + 16 + 3 + 1 + 5 + 2);  // and the legend's note: "5 — лучшая, 1 — худшая"
    // The two organs filled with -1 (indexes 16 and 17 in SingleOrgans) are each expected to print
    // this phrase once instead of a digit.
    EXPECT_EQ(text.count(QStringLiteral("Расчёт не проводится")), 2);
    // Only the first page is rasterised and its coloured pixels counted, with 30 passed to
    // PdfTools::Page.
    coloured[inColor ? 0 : 1] = PdfTools::ColouredPixels(PdfTools::Page(pdf, 1, 30));
  }
  // The colour layout must show a clear amount of colour, while the black-and-white one must have
  // none at all, so any fill leaking into it fails.
  EXPECT_GT(coloured[0], 500);
  EXPECT_EQ(coloured[1], 0);
}

// n takes the smallest, a middle and the largest of the 2 … 5 range FillMulti accepts, and each is
// rendered in both modes: six PDFs, named like M3-bw.
TEST_F(ShippedTemplates, MultiViewFillsOnlyTheMeasuredColumns) {
  for (const int n : {2, 3, 5}) {
    for (const bool inColor : {true, false}) {
      TTavReport report;
      report.LoadFromFile(Source(ReportTemplates::Multi));
      ReportSamples::FillMulti(report, n, inColor);
      const QString pdf = Export(report, QStringLiteral("M%1-%2").arg(n).arg(inColor ? QStringLiteral("color")
                                                                                     : QStringLiteral("bw")));
      ASSERT_EQ(PdfTools::Pages(pdf), 1) << n;
      const QString text = PdfTools::Text(pdf);
      const QString squeezed = Squeezed(text);
      EXPECT_TRUE(text.contains(ReportSamples::SampleUser));
      // The count of tests is printed as a single digit, which gives the final + 1 in the
      // grade-digit count below. For n = 3 that count is 54 + 48 + 9 + 3 + 5 + 2 + 1 = 122.
      EXPECT_TRUE(text.contains(QStringLiteral("Тестирований: %1").arg(n)));
      for (int i = 0; i < kOrganCount; ++i)
        EXPECT_TRUE(squeezed.contains(Squeezed(ReportSamples::Organ(i)))) << i;
      for (int m = 0; m < n; ++m) {
        // every caption heads the score table, both column groups and the states' table
        EXPECT_EQ(text.count(QStringLiteral("%1.09").arg(10 + m)), 4) << n << " " << m;
        // The hour is 9 + m padded to two digits, the same format FillMulti uses, so each expected
        // string matches its caption exactly.
        EXPECT_EQ(text.count(QStringLiteral("%1:00").arg(9 + m, 2, 10, QLatin1Char('0'))), 4)
            << n << " " << m;
      }
      // The caption of column n, the first unmeasured one, must not appear, so columns that were
      // not filled get no header.
      EXPECT_FALSE(text.contains(QStringLiteral("%1.09").arg(10 + n)));
      // functional and energy codes of n columns (two organs without energy codes), the states,
      // the scores, the legend with its note and the count of tests.
      EXPECT_EQ(GradeDigits(text), 18 * n + 16 * n + 3 * n + n + 5 + 2 + 1) << n;
      // The threshold is the same as in the single view: more than 500 coloured pixels in colour,
      // exactly 0 in black and white.
      const int coloured = PdfTools::ColouredPixels(PdfTools::Page(pdf, 1, 30));
      if (inColor)
        EXPECT_GT(coloured, 500);
      else
        EXPECT_EQ(coloured, 0);
    }
  }
}

// The three cases show no graph, the first graph only, and all three.
TEST_F(ShippedTemplates, GraphsOnOneSheet) {
  // The pictures are written once, each in its own colour, and shared by the three cases.
  const QString picts[] = {Picture(1, Qt::red), Picture(2, Qt::blue), Picture(3, QColor(0, 200, 0))};
  struct Case {
    const char *name;
    bool shown[3];
  };
  const Case cases[] = {{"Gr1-none", {false, false, false}},
                        {"Gr1-one", {true, false, false}},
                        {"Gr1-three", {true, true, true}}};
  QImage pages[3];
  for (int c = 0; c < 3; ++c) {
    TTavReport report;
    report.LoadFromFile(Source(ReportTemplates::GraphsOnePage));
    for (int k = 0; k < 3; ++k)
      report.SetVariable(QStringLiteral("Pict%1").arg(k + 1), cases[c].shown[k] ? picts[k] : QString());
    report.SetVariable(QStringLiteral("User"), ReportSamples::SampleUser);
    report.SetVariable(QStringLiteral("Measure"), QStringLiteral(" с 01.09.2024 по 15.09.2024"));
    const QString pdf = Export(report, QLatin1String(cases[c].name));
    EXPECT_EQ(PdfTools::Pages(pdf), 1) << cases[c].name;
    const QString text = PdfTools::Text(pdf);
    EXPECT_TRUE(text.contains(ReportSamples::SampleUser));
    EXPECT_TRUE(text.contains(QStringLiteral("Период: с 01.09.2024 по 15.09.2024")));
    // The placeholder message is expected only in the first case, where no picture is given.
    EXPECT_EQ(text.contains(QStringLiteral("Нет графиков для печати.")), c == 0);
    pages[c] = PdfTools::Page(pdf, 1, 30);
  }
  const int none = PdfTools::ColouredPixels(pages[0]), one = PdfTools::ColouredPixels(pages[1]),
            three = PdfTools::ColouredPixels(pages[2]);
  EXPECT_EQ(none, 0);
  EXPECT_GT(one, 100);
  // Three graphs must give more than twice the coloured pixels of one, so each picture has to be
  // drawn.
  EXPECT_GT(three, 2 * one);
  // QImage's == compares the pixels, so the page without graphs must differ from the page with
  // one.
  EXPECT_NE(pages[0], pages[1]);
}

// Each shown graph should get its own page, but even with none shown one page is still expected.
TEST_F(ShippedTemplates, GraphsOnSeparateSheets) {
  const QString picts[] = {Picture(1, Qt::red), Picture(2, Qt::blue), Picture(3, QColor(0, 200, 0))};
  struct Case {
    const char *name;
    bool shown[3];
    int pages;
  };
  // The second case shows only the middle picture, to check that a gap before it leaves no empty
  // sheet.
  const Case cases[] = {{"Gr3-three", {true, true, true}, 3},
                        {"Gr3-second", {false, true, false}, 1},
                        {"Gr3-two", {false, true, true}, 2},
                        {"Gr3-none", {false, false, false}, 1}};
  for (const Case &c : cases) {
    TTavReport report;
    report.LoadFromFile(Source(ReportTemplates::GraphsPages));
    for (int k = 0; k < 3; ++k)
      report.SetVariable(QStringLiteral("Pict%1").arg(k + 1), c.shown[k] ? picts[k] : QString());
    report.SetVariable(QStringLiteral("User"), ReportSamples::SampleUser);
    report.SetVariable(QStringLiteral("Measure"), QStringLiteral(" с 01.09.2024 по 15.09.2024"));
    const QString pdf = Export(report, QLatin1String(c.name));
    ASSERT_EQ(PdfTools::Pages(pdf), c.pages) << c.name;
    const QString text = PdfTools::Text(pdf);
    EXPECT_EQ(text.count(ReportSamples::SampleUser), c.pages) << c.name;  // every sheet has its header
    for (int page = 1; page <= c.pages; ++page) {
      const int coloured = PdfTools::ColouredPixels(PdfTools::Page(pdf, page, 30));
      // The name is wrapped in std::string, because == on two const char* would compare addresses
      // rather than text.
      if (std::string(c.name) == "Gr3-none")
        EXPECT_EQ(coloured, 0);
      else
        EXPECT_GT(coloured, 100) << c.name << " page " << page;
    }
  }
}

TEST_F(ShippedTemplates, HelpTextKeepsItsLinesAndIndents) {
  // The text mixes CRLF line ends, leading blanks, an empty line, and the characters &, < and >,
  // which markup would treat specially.
  const QString text =
      QStringLiteral("Первая строка!\r\n    Вторая: с отступом & <знаками>.\r\n\r\n    Четвёртая.");
  TTavReport report;
  report.LoadFromFile(Source(ReportTemplates::Help));
  report.SetVariable(QStringLiteral("PrintText"), text);
  const QString pdf = Export(report, QStringLiteral("H-sample"));
  // The -layout option keeps the horizontal placing, so leading blanks survive in the extracted
  // lines and can be measured.
  const QStringList lines =
      PdfTools::Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
          .split(QLatin1Char('\n'));
  const int first = int(lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Первая строка!$"))));
  ASSERT_GE(first, 0);
  // This ensures the lines at first + 1 up to first + 3 exist before they are indexed below.
  ASSERT_GT(lines.size(), first + 3);
  EXPECT_TRUE(lines[first + 1].trimmed() == QStringLiteral("Вторая: с отступом & <знаками>."));
  // Only leading spaces are counted; a tab ends the count.
  const auto indent = [](const QString &line) {
    int i = 0;
    while (i < line.size() && line[i] == QLatin1Char(' ')) ++i;
    return i;
  };
  EXPECT_GT(indent(lines[first + 1]), indent(lines[first]));  // the blanks that open a line stay
  const int fourth = int(lines.indexOf(QRegularExpression(QStringLiteral("^\\s*Четвёртая\\.$"))));
  ASSERT_GT(fourth, first + 2);  // the empty line stays
  // Every line between the first and the fourth must be blank, so lost empty lines and stray text
  // both fail.
  for (int i = first + 2; i < fourth; ++i) EXPECT_TRUE(lines[i].trimmed().isEmpty()) << i;
}

// For each shipped name, the built-in text must equal the file read as UTF-8 and must load without
// throwing. An unknown name must give empty text.
TEST_F(ShippedTemplates, BuiltIntoTheProgramAsShipped) {
  for (const QString &name : ReportTemplates::ShippedNames()) {
    QFile file(Source(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    EXPECT_TRUE(ReportTemplates::ShippedText(name) == QString::fromUtf8(file.readAll()))
        << name.toStdString();
    TTavReport report;
    EXPECT_NO_THROW(report.LoadFromText(ReportTemplates::ShippedText(name), name));
  }
  EXPECT_TRUE(ReportTemplates::ShippedText(QStringLiteral("nothing")).isEmpty());
}
