// The report engine: values printed as text, the fields derived for templates, typed template
// errors with file and line, output errors.
#include "report/ReportError.h"
#include "report/TavReport.h"
#include "tests/report/PdfTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// This size reaches templates as PageWidth and PageHeight; the test at 823 expects 680x1000.
const QSizeF kPage(680, 1000);

// The template is loaded under the name test.html, every variable is set, and at most one dataset
// is added before rendering for kPage.
QString Render(const QString &templateText, const QVariantMap &variables, const QString &dataset = QString(),
               const TReportDataset &rows = {}) {
  TTavReport report;
  report.LoadFromText(templateText, QStringLiteral("test.html"));
  for (auto it = variables.cbegin(); it != variables.cend(); ++it) report.SetVariable(it.key(), it.value());
  if (!dataset.isEmpty()) report.SetDataset(dataset, rows);
  return report.RenderHtml(kPage);
}

}  // namespace

// For a numeric variable K the engine derives KText, KColor, KShade and KIs1 to KIs5. Codes 1 to 5
// get their digit, their own colour and shade, and one true flag. Codes 0 and -1 give empty text
// and white. Code 7 keeps its digit with the colour and shade of code 1, but sets no flag.
TEST(ReportEngine, GradeCodesGetTextColourShadeAndFlags) {
  struct Case {
    int code;
    const char *expected;  // Text|Color|Shade|flags 1..5
  };
  const Case cases[] = {
      {-1, "|#FFFFFF|#FFFFFF|-----"}, {0, "|#FFFFFF|#FFFFFF|-----"},  {1, "1|#FF0000|#8C8C8C|1----"},
      {2, "2|#FF8000|#ABABAB|-2---"}, {3, "3|#FFFF00|#C8C8C8|--3--"}, {4, "4|#00FF00|#E3E3E3|---4-"},
      {5, "5|#00BF00|#FFFFFF|----5"}, {7, "7|#FF0000|#8C8C8C|-----"},
  };
  // Each flag prints its digit through a section and "-" through the inverted section, so code 2
  // yields the flag string "-2---".
  const QString tmpl = QStringLiteral(
      "{{KText}}|{{KColor}}|{{KShade}}|{{#KIs1}}1{{/KIs1}}{{^KIs1}}-{{/KIs1}}{{#KIs2}}2{{/KIs2}}{{^KIs2}}-{{/"
      "KIs2}}"
      "{{#KIs3}}3{{/KIs3}}{{^KIs3}}-{{/KIs3}}{{#KIs4}}4{{/KIs4}}{{^KIs4}}-{{/KIs4}}{{#KIs5}}5{{/"
      "KIs5}}{{^KIs5}}-{{/KIs5}}");
  for (const Case &c : cases)
    EXPECT_EQ(Render(tmpl, {{QStringLiteral("K"), c.code}}), QString::fromUtf8(c.expected)) << c.code;
}

// Row fields act as variables inside the ds section, and RowNo counts from 1. V1 of 3 is true with
// the text "3". V1 of -1 is true too, but its text is empty, as in the grade table. A null V2 is
// false, and so is the undefined name none. The trace gives "1:А[3];2:Б[];empty".
TEST(ReportEngine, DatasetRowsAndNullFieldsAreFalse) {
  const TReportDataset rows = {{{QStringLiteral("Name"), QStringLiteral("А")},
                                {QStringLiteral("V1"), 3},
                                {QStringLiteral("V2"), QVariant()}},
                               {{QStringLiteral("Name"), QStringLiteral("Б")},
                                {QStringLiteral("V1"), -1},
                                {QStringLiteral("V2"), QVariant()}}};
  const QString html = Render(QStringLiteral("{{#ds}}{{RowNo}}:{{Name}}{{#V1}}[{{V1Text}}]{{/"
                                             "V1}}{{#V2}}[x]{{/V2}};{{/ds}}{{^none}}empty{{/none}}"),
                              {}, QStringLiteral("ds"), rows);
  EXPECT_EQ(html, QStringLiteral("1:А[3];2:Б[];empty"));
}

// CapsLines yields the four CR LF separated lines, and the trailing break adds no fifth line.
// CapsPairs groups them two by two into First and Second. ScoresDigits splits "153" into digit
// codes whose colours match the grade table. Grades yields codes 5 down to 1.
TEST(ReportEngine, TextsGiveLinesPairsAndDigits) {
  const QVariantMap values{{QStringLiteral("Caps"), QStringLiteral("01.09\r\n12:00\r\n02.09\r\n13:00\r\n")},
                           {QStringLiteral("Scores"), QStringLiteral("153")},
                           {QStringLiteral("Empty"), QString()},
                           {QStringLiteral("Flag"), true}};
  EXPECT_EQ(
      Render(QStringLiteral(
                 "{{#CapsPairs}}<{{First}} {{Second}}>{{/CapsPairs}}|{{#CapsLines}}{{Line}},{{/CapsLines}}"),
             values),
      QStringLiteral("<01.09 12:00><02.09 13:00>|01.09,12:00,02.09,13:00,"));
  EXPECT_EQ(Render(QStringLiteral("{{#ScoresDigits}}{{Code}}{{CodeColor}} {{/ScoresDigits}}"), values),
            QStringLiteral("1#FF0000 5#00BF00 3#FFFF00 "));
  EXPECT_EQ(Render(QStringLiteral("{{#Empty}}shown{{/Empty}}{{^Empty}}none{{/Empty}}{{#Flag}} on{{/Flag}}"),
                   values),
            QStringLiteral("none on"));
  EXPECT_EQ(Render(QStringLiteral("{{PageWidth}}x{{PageHeight}} {{#Grades}}{{Code}}{{/Grades}}"), {}),
            QStringLiteral("680x1000 54321"));
}

// The value holds markup, a bare ampersand, an entity and a nested {{User}}. The first paragraph,
// from {{User}}, must read exactly that value, with nothing interpreted or expanded again. The PDF
// export is checked the same way through pdftotext.
TEST(ReportEngine, ValuesWithMarkupPrintAsPlainText) {
  const QString user = QStringLiteral("<b>Сидоров & сыновья</b> \"O'Brien\" &amp; {{User}}");
  TTavReport report;
  report.LoadFromText(QStringLiteral("<html><body><p>{{User}}</p><p>{{{User}}}</p></body></html>"),
                      QStringLiteral("t.html"));
  report.SetVariable(QStringLiteral("User"), user);
  const auto document = report.MakeDocument(kPage);
  const QStringList paragraphs = document->toPlainText().split(QLatin1Char('\n'));
  ASSERT_GE(paragraphs.size(), 1);
  EXPECT_EQ(paragraphs[0], user);

  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("user.pdf"));
  report.LoadFromText(QStringLiteral("<html><body><p>{{User}}</p></body></html>"), QStringLiteral("t.html"));
  report.ExportPdf(pdf);
  EXPECT_EQ(PdfTools::Text(pdf).trimmed(), user);
}

TEST(ReportEngine, TemplateErrorsCarryFileAndLine) {
  struct Case {
    const char *text;
    int line;
    const char *detail;
  };
  const Case cases[] = {
      {"<p>\n{{#dsDataS}}\n<td>{{KOEF1}}</td>\n", 2, "раздел «dsDataS» не закрыт"},
      {"<p>\n\n\n{{/dsDataS}}", 4, "закрывается раздел «dsDataS», который не был открыт"},
      {"<p>{{User}}</p>\n<p>{{Measure</p>", 2, "тег не закрыт"},
      {"{{#A}}\n{{#B}}\n{{/A}}\n{{/B}}", 1, "раздел «A» не закрыт"},
      {"ok\n{{=<% =}}", 2, "неверная смена разделителей"},
  };
  for (const Case &c : cases) {
    TTavReport report;
    try {
      report.LoadFromText(QString::fromUtf8(c.text), QStringLiteral("/x/Data/S.html"));
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const TReportTemplateError &e) {
      EXPECT_EQ(e.Kind(), TReportTemplateError::rtkSyntax) << c.text;
      EXPECT_EQ(e.FileName(), QStringLiteral("/x/Data/S.html"));
      EXPECT_EQ(e.Line(), c.line) << c.text;
      EXPECT_EQ(e.Detail(), QString::fromUtf8(c.detail)) << c.text;
      EXPECT_EQ(ReportErrorText(e), QStringLiteral("Ошибка в шаблоне отчёта \"%1\", строка %2: %3.")
                                        .arg(QDir::toNativeSeparators(QStringLiteral("/x/Data/S.html")))
                                        .arg(c.line)
                                        .arg(QString::fromUtf8(c.detail)));
    }
    // After a syntax error the report holds no template.
    EXPECT_FALSE(report.IsLoaded());
  }
}

TEST(ReportEngine, MissingAndUnreadableTemplateFiles) {
  QTemporaryDir dir;
  const QString missing = dir.filePath(QStringLiteral("S.html"));
  const QString folder = dir.filePath(QStringLiteral("M.html"));
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("M.html")));
  const struct {
    QString path;
    TReportTemplateError::TKind kind;
    QString message;
  } cases[] = {
      {missing, TReportTemplateError::rtkMissing, QStringLiteral("Не найден файл шаблона отчёта \"%1\".")},
      {folder, TReportTemplateError::rtkUnreadable,
       QStringLiteral("Не удалось прочитать файл шаблона отчёта \"%1\".")},
  };
  for (const auto &c : cases) {
    TTavReport report;
    report.LoadFromText(QStringLiteral("before"), QStringLiteral("old.html"));
    try {
      report.LoadFromFile(c.path);
      ADD_FAILURE() << c.path.toStdString();
    } catch (const TReportTemplateError &e) {
      EXPECT_EQ(e.Kind(), c.kind);
      EXPECT_EQ(e.FileName(), c.path);
      EXPECT_EQ(e.Line(), 0);
      EXPECT_EQ(ReportErrorText(e), c.message.arg(QDir::toNativeSeparators(c.path)));
    }
    EXPECT_EQ(report.TemplateText(), QStringLiteral("before"));  // the loaded template stays
  }
}

// The folders in the target path do not exist, so writing fails with TReportOutputError carrying
// that path.
TEST(ReportEngine, UnwritablePdfIsAnOutputError) {
  QTemporaryDir dir;
  TTavReport report;
  report.LoadFromText(QStringLiteral("<p>x</p>"), QStringLiteral("t.html"));
  const QString target = dir.filePath(QStringLiteral("no/such/folder/out.pdf"));
  try {
    report.ExportPdf(target);
    ADD_FAILURE();
  } catch (const TReportOutputError &e) {
    EXPECT_EQ(e.FileName(), target);
    EXPECT_EQ(
        ReportErrorText(e),
        QStringLiteral("Не удалось записать отчёт в файл \"%1\".").arg(QDir::toNativeSeparators(target)));
  }
}

// 200 paragraphs cannot fit one page. The text must still contain the last line, and the last
// page's footer must show the page count as both its number and the total.
TEST(ReportEngine, LongReportsBreakIntoNumberedPages) {
  QString body;
  for (int i = 1; i <= 200; ++i) body += QStringLiteral("<p>Строка %1</p>\n").arg(i);
  TTavReport report;
  report.LoadFromText(QStringLiteral("<html><body>") + body + QStringLiteral("</body></html>"),
                      QStringLiteral("t.html"));
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
  report.ExportPdf(pdf);
  const int pages = PdfTools::Pages(pdf);
  ASSERT_GT(pages, 1);
  const QString text = PdfTools::Text(pdf);
  EXPECT_TRUE(text.contains(QStringLiteral("Строка 200")));
  EXPECT_TRUE(text.contains(QStringLiteral("Страница %1 из %1").arg(pages)));
}
