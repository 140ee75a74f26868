// The printed reports of the results window from a real database: the single view's datasets with
// the window's words, the multi view's in-memory tables (three results fill Value1-3 and Value6-8),
// the graph pages, and the PDFs written through the shipped templates and read back.
#include "common/AppPaths.h"
#include "common/DisplayFormats.h"
#include "engine/OrganNames.h"
#include "report/TavReport.h"
#include "results/GraphPainter.h"
#include "results/MeasuresModel.h"
#include "results/ResultTexts.h"
#include "results/ResultsReport.h"
#include "results/ResultsView.h"
#include "tests/report/PdfTools.h"
#include "tests/results/ResultsDbTest.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// With the birthday 1986-03-04 already passed by this date, the age is 2026 - 1986 = 40. That is
// the "Возраст: 40" the tests expect.
const QDate kToday(2026, 6, 1);
// Result k is created k days and 600 * k seconds after this time, so every result has a distinct
// day and time.
const QDateTime kT0(QDate(2026, 5, 20), QTime(9, 30));
// Report templates are read from the source tree's data directory, which SARVO_SOURCE_DIR fixes at
// compile time.
const QString kData = QStringLiteral(SARVO_SOURCE_DIR "/data/");

// The text without blanks and hyphens (a reader of the PDF joins a word broken at its hyphen).
QString Squeezed(QString text) { return text.remove(QRegularExpression(QStringLiteral("[\\s-]"))); }

// The lone digits 1 ... 5 of a text read back (the grade cells), sorted: the reader of the PDF
// may take the cells of a row in another order than the row's.
QString GradeDigits(const QString &text) {
  QString digits;
  // The lookarounds skip digits that touch a word character, '.' or ':'. So "40", "20.05" and
  // "09:30" add nothing, while "Тестирований: 5" adds its 5 because a space comes before it. For
  // example, "5 3" gives "35" after sorting.
  const QRegularExpression lone(QStringLiteral("(?<![\\w.:])([1-5])(?![\\w.:])"));
  for (auto it = lone.globalMatch(text); it.hasNext();) digits += it.next().captured(1);
  std::sort(digits.begin(), digits.end());
  return digits;
}

// Sorting both sides makes GradeDigits and the expected string compare as multisets of digits,
// whatever order the reader took the cells in.
QString Sorted(QString digits) {
  std::sort(digits.begin(), digits.end());
  return digits;
}

class ResultsReportTest : public ResultsDbTest {
protected:
  void SetUp() override {
    ResultsDbTest::SetUp();
    FUser.Name = QStringLiteral("Петрова Анна");
    FUser.BirthDay = QDate(1986, 3, 4);
    FUser.Id = AddTestUser(FDm, FUser.Name, FUser.BirthDay, 0);
    // The age, and with it User(), is computed against kToday, so it does not depend on the real
    // date.
    FView.SetPatient(FUser, kToday);
  }
  // Result k: organ codes varied by k, the uterus's risk not computed.
  qint64 AddResult(int k) {
    // For k = 0 the Y codes run 1, 2, 3, 4, 5, 1, ... and X starts at 2. Val = 1 + k % 5, so
    // results 0 to 4 score 1 to 5.
    TResultRow row;
    row.Created = kT0.addDays(k).addSecs(600 * k);
    for (int i = 0; i < kOrganCount; ++i) row.Y << 1 + (i + k) % 5;
    // X holds kFirstPsychoIndex entries, and the entry at index 16 is -1.
    for (int i = 0; i < kFirstPsychoIndex; ++i) row.X << (i == 16 ? -1 : 1 + (i + 2 * k + 1) % 5);
    row.Val = 1 + k % 5;
    row.Tag = 2;
    return AddTestResult(FDm, FUser.Id, row);
  }
  // Loads kData + name + ".html", fills it with the values and exports a PDF into the database
  // directory. The same file name is overwritten on each loop round.
  QString Pdf(const QString &file, const QString &name, const TReportValues &values) {
    TTavReport report;
    report.LoadFromFile(kData + name + QStringLiteral(".html"));
    values.ApplyTo(report);
    const QString path = QDir(FDb.Dir()).filePath(file);
    report.ExportPdf(path);
    return path;
  }
  QString User() const { return PatientInfoText(FUser.Name, FView.Age()); }
  TPatientData FUser;
  TResultsView FView{&FDm};
};

TEST(PrintedWords, PaneTextsBecomeParagraphsAndSentences) {
  // Each pane text breaks into one entry per paragraph.
  EXPECT_EQ(PrintedParagraphs(*FunctionalPaneText(2)),
            (QStringList{"Неудовлетворительная", "Сильное напряжение или угнетенное состояние"}));
  // In this example and the one below, a paragraph without final punctuation is joined with ". ".
  // The paragraph ending in ")" is joined with a space only.
  EXPECT_EQ(PrintedSentence(PrintedParagraphs(*FunctionalPaneText(5))), "Отличное. Нет напряжения");
  const QStringList energy = PrintedParagraphs(*EnergyPaneText("2", "Матка", 40));
  // The uterus's energy pane at grade "2" for age 40 yields four paragraphs.
  ASSERT_EQ(energy.size(), 4);  // the grade's text, the low-grade, cycle and ectomy notes
  EXPECT_TRUE(energy[0].startsWith("Наблюдается потеря энергетического ресурса органа,"));
  EXPECT_EQ(energy[2], "(учесть влияние месячного цикла)");
  EXPECT_EQ(PrintedSentence(energy.mid(2)),
            "(учесть влияние месячного цикла) Если осуществлена эктомия, то данные оценки характеризуют "
            "адаптацию организма к отсутствию органа.");
  EXPECT_EQ(PrintedParagraphs(*PsychoStateText(5)), QStringList{"Данное состояние отсутствует."});
  // An empty text yields no paragraphs, not one empty paragraph.
  EXPECT_TRUE(PrintedParagraphs(QString()).isEmpty());
}

TEST_F(ResultsReportTest, SingleViewCarriesTheRowsAsShownWithTheWindowsWords) {
  const qint64 id = AddResult(0);
  // ShowSingle returns the ids it could not find, so an empty list means the result was shown.
  ASSERT_TRUE(FView.ShowSingle(id).isEmpty());
  const TReportValues v = SingleReportValues(FView, false, User());
  EXPECT_EQ(v.Variables.value("InColor"), false);
  EXPECT_EQ(v.Variables.value("Score"), FView.Score());
  EXPECT_EQ(v.Variables.value("ScoreWords"), FView.SingleResultText());
  EXPECT_EQ(v.Variables.value("User"), "Петрова Анна. Возраст: 40");
  EXPECT_EQ(v.Variables.value("Measure"), TMeasuresModel::TimeText(kT0));
  const TReportDataset &organs = v.Datasets.at("dsDataS");
  const TReportDataset &notes = v.Datasets.at("dsNotes");
  // The dataset has one row per grid row, in the grid's order.
  ASSERT_EQ(organs.size(), FView.Organs().rowCount());
  for (int r = 0; r < organs.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(organs[r].value("NAME_NOSOL"), FView.Organs().Text(r, 0));
    EXPECT_EQ(organs[r].value("KOEF1").toInt(), FView.Organs().Raw(r, 1).toInt());
    // Selecting the row refreshes the panes. The report's words must equal what the window shows
    // for that same row.
    FView.OrganRowSelected(r);  // the panes the window shows for the row
    const QStringList energy = PrintedParagraphs(FView.Organs().EnergyPane());
    EXPECT_EQ(organs[r].value("KOEF1Words"),
              PrintedSentence(PrintedParagraphs(FView.Organs().FunctionalPane())));
    // Only the first energy paragraph goes into KOEF2Words. The rest become notes that the row
    // cites by number.
    EXPECT_EQ(organs[r].value("KOEF2Words"), energy.value(0));
    // the notes of the pane as numbers of the note list
    QStringList refs;
    // Each later paragraph is looked up by its text in dsNotes. The numbers found, joined by
    // spaces, must equal KOEF2NoteRefs.
    for (const QString &note : energy.mid(1)) {
      const auto it = std::find_if(notes.cbegin(), notes.cend(),
                                   [&](const TReportRow &n) { return n.value("Text") == note; });
      ASSERT_NE(it, notes.cend()) << note.toStdString();
      refs << it->value("No").toString();
    }
    EXPECT_EQ(organs[r].value("KOEF2NoteRefs"), refs.join(" "));
  }
  // every note once, numbered by first use: the low-grade note comes first here
  ASSERT_GE(notes.size(), 2);
  EXPECT_EQ(notes[0].value("No"), QString(QChar(0x00B9)));  // a superscript one
  EXPECT_TRUE(notes[0].value("Text").toString().startsWith("Повторение низкой оценки"));
  // Finds the uterus row by its printed name.
  int uterus = -1;
  for (int r = 0; r < organs.size(); ++r)
    if (organs[r].value("NAME_NOSOL") == "Матка") uterus = r;
  ASSERT_GE(uterus, 0);
  // X at index 16 is -1, so the stored grade is -1 and the words give the fixed age text instead
  // of a grade text.
  EXPECT_EQ(organs[uterus].value("KOEF2").toInt(), -1);
  EXPECT_EQ(organs[uterus].value("KOEF2Words"), "Расчёт не проводится в связи с возрастными особенностями.");
  const TReportDataset &psycho = v.Datasets.at("dsDataSR");
  // Three psychological rows, each checked against its own state text.
  ASSERT_EQ(psycho.size(), 3);
  EXPECT_EQ(psycho[0].value("KOEF1Words"),
            PrintedSentence(PrintedParagraphs(*PsychoStateText(psycho[0].value("KOEF1").toInt()))));
}

TEST_F(ResultsReportTest, ThreeResultsFillValue1To3AndValue6To8) {
  const QVector<qint64> ids = {AddResult(0), AddResult(1), AddResult(2)};
  ASSERT_TRUE(FView.ShowMulti(ids).isEmpty());
  const TReportValues v = MultiReportValues(FView, true, User());
  // With three results, MulDatCnt is 3 and Scores has one character per result.
  EXPECT_EQ(v.Variables.value("MulDatCnt"), 3);
  EXPECT_EQ(v.Variables.value("Scores").toString().size(), 3);
  EXPECT_EQ(v.Variables.value("Scores"), FView.Scores());
  EXPECT_EQ(v.Variables.value("Score"), FView.Score());
  QString captions;
  for (int k = 0; k < 3; ++k) {
    // Each caption is the day and month, CRLF, the short time, CRLF, and the three are joined back
    // to back. The string therefore ends with CRLF.
    const QDateTime t = kT0.addDays(k).addSecs(600 * k);
    captions += t.toString(DayMonthDisplayFormat()) + "\r\n" + t.toString(ShortTimeDisplayFormat()) + "\r\n";
  }
  EXPECT_EQ(v.Variables.value("MulColCaps"), captions);
  const TReportDataset &full = v.Datasets.at("dsDataMFull");
  ASSERT_EQ(full.size(), FView.MultiLeft().rowCount());
  for (int r = 0; r < full.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(full[r].value("Name"), FView.MultiLeft().Text(r, 0));
    for (int k = 1; k <= 3; ++k) {
      // Value1 to Value3 come from left columns 1 to 3, since column 0 holds the name. Value6 to
      // Value8 come from right columns 0 to 2. For k = 1: Value1 is left column 1 and Value6 is
      // right column 0. An empty right cell becomes -1.
      EXPECT_EQ(full[r].value(QString("Value%1").arg(k)).toInt(), FView.MultiLeft().Raw(r, k).toInt());
      const QString right = FView.MultiRight().Raw(r, k - 1);
      EXPECT_EQ(full[r].value(QString("Value%1").arg(5 + k)).toInt(), right.isEmpty() ? -1 : right.toInt());
    }
    // The keys for the unused result slots are present but hold null values.
    for (const char *unused : {"Value4", "Value5", "Value9", "Value10"}) {
      ASSERT_TRUE(full[r].contains(unused));
      EXPECT_TRUE(full[r].value(unused).isNull()) << unused;
    }
  }
  const TReportDataset &res = v.Datasets.at("dsDataMRes");
  // One result row per shown result, with slots 4 and 5 null.
  ASSERT_EQ(res.size(), 3);
  for (const TReportRow &row : res) {
    for (int k = 1; k <= 3; ++k) EXPECT_FALSE(row.value(QString("Value%1").arg(k)).isNull());
    EXPECT_TRUE(row.value("Value4").isNull());
    EXPECT_TRUE(row.value("Value5").isNull());
  }
}

TEST_F(ResultsReportTest, SingleAndMultiPdfsInColourAndBlackAndWhite) {
  // Five results, so the multi view fills every grade column.
  const QVector<qint64> ids = {AddResult(0), AddResult(1), AddResult(2), AddResult(3), AddResult(4)};
  for (const bool inColor : {true, false}) {
    SCOPED_TRACE(inColor);
    // The single view shows the newest result, k = 4.
    ASSERT_TRUE(FView.ShowSingle(ids.last()).isEmpty());
    const QString single = Pdf("S.pdf", "S", SingleReportValues(FView, inColor, User()));
    ASSERT_EQ(PdfTools::Pages(single), 1);
    QString text = PdfTools::Text(single);
    EXPECT_TRUE(text.contains(User())) << text.toStdString();
    EXPECT_TRUE(text.contains(TMeasuresModel::TimeText(FView.Results().first().Created)));
    // The legend, its note, the overall grade, every organ's two grades and every state's grade.
    QString expected = "54321" "51" + QString::number(FView.Score());
    for (int r = 0; r < FView.Organs().rowCount(); ++r) {
      EXPECT_TRUE(Squeezed(text).contains(Squeezed(FView.Organs().Text(r, 0)))) << r;
      // A cell left empty, such as the uterus's risk grade, adds no digit to the expected string.
      expected += FView.Organs().Text(r, 1) + FView.Organs().Text(r, 3);
    }
    for (int r = 0; r < 3; ++r) {
      EXPECT_TRUE(Squeezed(text).contains(Squeezed(FView.Psycho().Text(r, 0)))) << r;
      expected += FView.Psycho().Text(r, 1);
    }
    EXPECT_EQ(GradeDigits(text), Sorted(expected));
    EXPECT_TRUE(Squeezed(text).contains(Squeezed(FView.SingleResultText())));
    EXPECT_TRUE(
        Squeezed(text).contains(Squeezed("Расчёт не проводится в связи с возрастными особенностями.")));
    // The colour report must have more than 500 coloured pixels on its first page. The black and
    // white one must have none.
    const int coloured = PdfTools::ColouredPixels(PdfTools::Page(single, 1));
    if (inColor)
      EXPECT_GT(coloured, 500);
    else
      EXPECT_EQ(coloured, 0);

    // The same five results shown side by side must still fit on one page.
    ASSERT_TRUE(FView.ShowMulti(ids).isEmpty());
    const QString multi = Pdf("M.pdf", "M", MultiReportValues(FView, inColor, User()));
    ASSERT_EQ(PdfTools::Pages(multi), 1);
    text = PdfTools::Text(multi);
    EXPECT_TRUE(text.contains(User()));
    EXPECT_TRUE(text.contains("Тестирований: 5"));
    // "Тестирований: 5", each test's overall grade, every organ's and state's grades, the legend.
    QString grades = "5" + FView.Scores() + "54321" "51";
    for (int r = 0; r < FView.MultiLeft().rowCount(); ++r) {
      EXPECT_TRUE(Squeezed(text).contains(Squeezed(FView.MultiLeft().Text(r, 0)))) << r;
      // Left columns 1 to 5, right columns 0 to 4 and psychological columns 1 to 5 hold the grades
      // of the five results.
      for (int k = 1; k <= 5; ++k) grades += FView.MultiLeft().Text(r, k);
      for (int k = 0; k < 5; ++k) grades += FView.MultiRight().Text(r, k);
    }
    for (int r = 0; r < FView.Psycho().rowCount(); ++r)
      for (int k = 1; k <= 5; ++k) grades += FView.Psycho().Text(r, k);
    EXPECT_EQ(GradeDigits(text), Sorted(grades));
    const int multiColoured = PdfTools::ColouredPixels(PdfTools::Page(multi, 1));
    if (inColor)
      EXPECT_GT(multiColoured, 500);
    else
      EXPECT_EQ(multiColoured, 0);
  }
}

TEST_F(ResultsReportTest, AUserNameWithMarkupPrintsAsTyped) {
  // SetPatient is called again so that User() carries the new name into the report.
  FUser.Name = QStringLiteral("<b>Смит & Ко</b> \"О'Нил\"");
  FView.SetPatient(FUser, kToday);
  ASSERT_TRUE(FView.ShowSingle(AddResult(0)).isEmpty());
  const QString text = PdfTools::Text(Pdf("S.pdf", "S", SingleReportValues(FView, true, User())));
  // The name comes back as literal text: its tags are not applied as markup by the HTML template.
  EXPECT_TRUE(Squeezed(text).contains(Squeezed("<b>Смит & Ко</b> \"О'Нил\". Возраст: 40")))
      << text.toStdString();
}

TEST_F(ResultsReportTest, GraphPagesWithOneAndThreePictures) {
  const QDate begin(2026, 5, 1), end(2026, 5, 31);
  QStringList three;
  for (int k = 0; k < 3; ++k) AddResult(k);
  for (int slot = 0; slot < 3; ++slot) {
    // Slots 0, 1 and 2 draw organs 0, 7 and 14 over May, and each picture is saved as a BMP named
    // Pict1 to Pict3.
    const TGraphLoad load = LoadGraph(*FDm.DB(), FUser.Id, slot * 7, OrganNames[size_t(slot * 7)].c_str(),
                                      TGraphInfo::States, TGraphAxis::Even, begin, end);
    ASSERT_EQ(load.Outcome, TGraphOutcome::Drawn);
    const QString path = QDir(FDb.Dir()).filePath(QString("Pict%1.bmp").arg(slot + 1));
    ASSERT_TRUE(
        GraphPicture(kDefaultGraphPictureSize, load.Title, &load.Graph, TGraphLook()).save(path, "BMP"));
    three << path;
  }
  // The two empty paths leave Pict2 and Pict3 unset.
  const TReportValues one = GraphReportValues({three[0], QString(), QString()}, User(), begin, end);
  EXPECT_EQ(one.Variables.value("Measure"),
            " с " + begin.toString(DateDisplayFormat()) + " по " + end.toString(DateDisplayFormat()));
  EXPECT_EQ(one.Variables.value("Pict2"), "");
  const QString onePdf = Pdf("Gr1.pdf", "Gr1", one);
  // The Gr1 template with three pictures stays one page. Gr3 puts each picture on its own page.
  const QString threePdf = Pdf("Gr1-3.pdf", "Gr1", GraphReportValues(three, User(), begin, end));
  const QString sheets = Pdf("Gr3.pdf", "Gr3", GraphReportValues(three, User(), begin, end));
  EXPECT_EQ(PdfTools::Pages(onePdf), 1);
  EXPECT_EQ(PdfTools::Pages(threePdf), 1);
  EXPECT_EQ(PdfTools::Pages(sheets), 3);
  for (const QString &pdf : {onePdf, threePdf, sheets}) {
    const QString text = PdfTools::Text(pdf);
    EXPECT_TRUE(text.contains(User()));
    EXPECT_TRUE(text.contains("Период:" + GraphPeriodText(begin, end)));
  }
  const int pixelsOne = PdfTools::ColouredPixels(PdfTools::Page(onePdf, 1));
  const int pixelsThree = PdfTools::ColouredPixels(PdfTools::Page(threePdf, 1));
  EXPECT_GT(pixelsOne, 100);
  // Three pictures on one page must colour more than twice the pixels of one.
  EXPECT_GT(pixelsThree, 2 * pixelsOne);
  for (int page = 1; page <= 3; ++page)
    EXPECT_GT(PdfTools::ColouredPixels(PdfTools::Page(sheets, page)), 100);
}

TEST_F(ResultsReportTest, DesignerSampleOfTheSingleView) {
  ASSERT_TRUE(FView.ShowSingle(AddResult(0)).isEmpty());
  // The sample takes its score and grid rows from the view. Its other values are fixed sample
  // data, not the shown result.
  const TReportValues v = DesignerSampleValues(FView, User(), "01.02.2026 10:00");
  EXPECT_EQ(v.Variables.value("InColor"), true);
  EXPECT_EQ(v.Variables.value("User"), User());
  EXPECT_EQ(v.Variables.value("Measure"), "01.02.2026 10:00");
  EXPECT_EQ(v.Variables.value("Score"), FView.Score());
  // Scores and MulColCaps are filled with two sample entries while MulDatCnt stays 0.
  EXPECT_EQ(v.Variables.value("Scores"), "35");
  EXPECT_EQ(v.Variables.value("PrintText"), "Тест справки");
  EXPECT_EQ(v.Variables.value("MulDatCnt"), 0);
  EXPECT_EQ(v.Variables.value("MulColCaps"), "01.09\r\n12:00\r\n02.09\r\n13:00");
  // The picture and table variables are present as empty strings.
  for (const char *name : {"Pict1", "Pict2", "Pict3", "Tbl"}) EXPECT_EQ(v.Variables.value(name), "") << name;
  EXPECT_EQ(v.Datasets.at("dsDataS").size(), FView.Organs().rowCount());
  EXPECT_EQ(v.Datasets.at("dsDataSR").size(), 3);
  EXPECT_TRUE(v.Datasets.at("dsDataMFull").isEmpty());
  EXPECT_TRUE(v.Datasets.at("dsDataMRes").isEmpty());
}

}  // namespace
