// The single, multi and trend views over a real database: rows, texts, colours, lights, the grids
// side by side, a vanished result and a failing database.
#include "results/ResultTexts.h"
#include "results/ResultsView.h"
#include "tests/results/ResultsDbTest.h"

namespace {

// The age is again 40 on this date.
const QDate kViewToday(2026, 6, 1);
const QDateTime kViewT0(QDate(2026, 5, 20), QTime(9, 30));

class ResultsViewTest : public ResultsDbTest {
protected:
  void SetUp() override {
    ResultsDbTest::SetUp();
    // The id comes from the database insert. Name and birthday are repeated into FUser because
    // SetPatient takes them from there.
    FUser.Id = AddTestUser(FDm, QStringLiteral("Петрова Анна"), QDate(1986, 3, 4), 0);
    FUser.Name = QStringLiteral("Петрова Анна");
    FUser.BirthDay = QDate(1986, 3, 4);
    FView.SetPatient(FUser, kViewToday);
  }
  TPatientData FUser;
  TResultsView FView{&FDm};
};

TEST_F(ResultsViewTest, SingleViewRowsTextsAndLight) {
  TResultRow row;
  row.Created = kViewT0;
  // Y has 21 codes. Psychological rows 0, 1 and 2 take the values 4, 2 and 5 at indices 18, 19 and
  // 20, which is what the later checks on PsychoStateText expect.
  row.Y = {5, 4, 3, 2, 1, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, -1, 3, 3, 4, 2, 5};  // no prostate
  // X at index 1 is -1, so row 1's risk cell is empty and has no fill.
  row.X = {5, -1, 3, 2, 1, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, -1, 2, 3};
  row.Val = 4;
  row.Tag = 3;
  const qint64 id = AddTestResult(FDm, FUser.Id, row);
  EXPECT_TRUE(FView.ShowSingle(id).isEmpty());
  ASSERT_EQ(FView.Kind(), TViewKind::Single);
  const TGradeGridModel &organs = FView.Organs();
  ASSERT_EQ(organs.rowCount(), 17);
  ASSERT_EQ(organs.columnCount(), 5);
  EXPECT_EQ(organs.Text(0, 0), "Иммунная система");
  EXPECT_EQ(organs.Text(0, 1), "5");
  EXPECT_EQ(organs.Text(1, 3), "");  // risk not computed: empty and white
  EXPECT_FALSE(organs.Look(1, 3).fill.has_value());
  // Code 0 prints as an empty cell.
  EXPECT_EQ(organs.Text(5, 1), "");  // code 0
  EXPECT_EQ(organs.Text(15, 0), "Матка");
  EXPECT_EQ(organs.Caption(2), ResultTexts::FunctionalCaption);
  // the first row's texts: line k of each pane beside row k
  EXPECT_EQ(organs.FunctionalPane(), *FunctionalPaneText(5));
  EXPECT_EQ(organs.Text(1, 2), "Отличное");
  EXPECT_EQ(organs.EnergyPane(), *EnergyPaneText("5", "Иммунная система", 40));
  // the uterus of a 40-year-old with a low risk grade: every note
  FView.OrganRowSelected(15);
  // The uterus pane uses grade 2, which is the X value at index 16. The Y entry at index 15 is -1,
  // the missing prostate named above.
  EXPECT_EQ(organs.EnergyPane(), *EnergyPaneText("2", "Матка", 40));
  EXPECT_TRUE(organs.EnergyPane().contains("месячного цикла"));
  // a row with an empty coeff1 changes nothing
  FView.OrganRowSelected(5);
  EXPECT_EQ(organs.EnergyPane(), *EnergyPaneText("2", "Матка", 40));

  ASSERT_EQ(FView.Psycho().rowCount(), 3);
  EXPECT_EQ(FView.Psycho().Captions(), (QStringList{ResultTexts::PsychoCaption, " "}));
  // The description starts at psychological row 0 (grade 4). Selecting row 1 switches it to grade
  // 2.
  EXPECT_EQ(FView.ResultDescText(), *PsychoStateText(4));
  FView.PsychoRowSelected(1);
  EXPECT_EQ(FView.ResultDescText(), *PsychoStateText(2));

  ASSERT_EQ(FView.Lights().size(), 1);
  // Score follows Val (4), and LastLevel follows Tag (3).
  EXPECT_EQ(FView.Score(), 4);
  EXPECT_EQ(FView.LastLevel(), 3);
  EXPECT_EQ(FView.SingleResultText(), SingleLevelText(4));
}

TEST_F(ResultsViewTest, MultiViewOfFiveResultsOldestFirst) {
  QVector<qint64> ids;
  for (int k = 0; k < 5; ++k) {
    TResultRow row;
    row.Created = kViewT0.addDays(k);
    // FillY and FillX set every grade of result k: Y to 1 + k and X to 5 - k.
    row.FillY = 1 + k;
    row.FillX = 5 - k;
    row.Val = 1 + k % 5;
    row.Tag = 2;
    ids << AddTestResult(FDm, FUser.Id, row);
  }
  EXPECT_TRUE(FView.ShowMulti(ids).isEmpty());
  ASSERT_EQ(FView.Kind(), TViewKind::Multi);
  // The left grid has a name column plus one column per result. The right grid has only the result
  // columns.
  EXPECT_EQ(FView.MultiLeft().columnCount(), 6);
  EXPECT_EQ(FView.MultiRight().columnCount(), 5);
  EXPECT_EQ(FView.Psycho().columnCount(), 6);
  EXPECT_EQ(FView.MultiLeft().rowCount(), 18);
  EXPECT_EQ(FView.MultiRight().rowCount(), 18);
  // Oldest first: column 1 holds result 0 (Y 1) and column 5 holds result 4 (Y 5). The right
  // column 0 holds result 0's X of 5.
  EXPECT_EQ(FView.MultiLeft().Text(0, 1), "1");
  EXPECT_EQ(FView.MultiLeft().Text(0, 5), "5");
  EXPECT_EQ(FView.MultiRight().Text(0, 0), "5");
  EXPECT_EQ(FView.MultiLeft().Caption(1), TResultsView::ResultCaption(kViewT0));
  EXPECT_EQ(FView.MultiRight().Caption(0), TResultsView::ResultCaption(kViewT0));
  EXPECT_TRUE(FView.MultiLeft().Caption(1).contains("\r\n"));
  EXPECT_EQ(FView.Lights().size(), 5);
  EXPECT_EQ(FView.Scores(), "12345");
  EXPECT_EQ(FView.Lights().first().Label, TResultsView::LightLabel(kViewT0));
  // In the multi view the single-result text is empty.
  EXPECT_EQ(FView.SingleResultText(), "");
}

TEST_F(ResultsViewTest, RightGridStaysBesideTheLeftWhenARiskWasNotComputed) {
  TResultRow a;
  a.Created = kViewT0;
  // Result a sets no FillY. Only X items 0 to 2 are given, and item 1 is -1.
  a.X = {4, -1, 2};  // the first result has no risk grade for item 1
  TResultRow b;
  b.Created = kViewT0.addDays(1);
  b.FillY = 4;
  b.X = {5, -1, 1};
  const QVector<qint64> ids = {AddTestResult(FDm, FUser.Id, a), AddTestResult(FDm, FUser.Id, b)};
  ASSERT_TRUE(FView.ShowMulti(ids).isEmpty());
  ASSERT_EQ(FView.MultiLeft().rowCount(), 18);
  ASSERT_EQ(FView.MultiRight().rowCount(), 18);
  EXPECT_EQ(FView.MultiRight().Text(0, 0), "4");
  // Right row 1 stays empty for both results, and row 2 still carries X item 2. A missing risk
  // grade does not shift the rows below it.
  EXPECT_EQ(FView.MultiRight().Text(1, 0), "");  // beside item 1: nothing, as the first result has none
  EXPECT_EQ(FView.MultiRight().Text(1, 1), "");
  EXPECT_EQ(FView.MultiRight().Text(2, 0), "2");  // item 2 stays beside item 2
  EXPECT_EQ(FView.MultiRight().Text(2, 1), "1");

  ASSERT_TRUE(FView.ShowTrend(ids).isEmpty());
  ASSERT_EQ(FView.MultiRight().rowCount(), 18);
  EXPECT_EQ(FView.MultiRight().Raw(1, 0), "");   // item 1: no risk grade in either result
  // Item 2 has grades 2 and 1, one each, so both counts are 1. They stay unsigned because neither
  // grade reaches the dominance rule.
  EXPECT_EQ(FView.MultiRight().Raw(2, 1), "1");  // item 2: grades 2 and 1, 50 % each
  EXPECT_EQ(FView.MultiRight().Raw(2, 0), "1");
}

TEST_F(ResultsViewTest, TrendViewCountsWithTheSixtyPercentRule) {
  // item 0: 1, 1, 1, 2, 2 (three of five = 60 %); item 1: 1, 2, 3, 4, 5
  const int first[5] = {1, 1, 1, 2, 2};
  QVector<qint64> ids;
  for (int k = 0; k < 5; ++k) {
    TResultRow row;
    row.Created = kViewT0.addDays(k);
    row.Y = {first[k], 1 + k};
    // Only items 0 and 1 are set per result. FillY 4 gives the other Y items grade 4.
    row.X = {first[k], 1 + k};
    row.FillY = 4;
    row.Val = 5;
    row.Tag = 1;
    ids << AddTestResult(FDm, FUser.Id, row);
  }
  ASSERT_TRUE(FView.ShowTrend(ids).isEmpty());
  ASSERT_EQ(FView.Kind(), TViewKind::Trend);
  const TGradeGridModel &left = FView.MultiLeft();
  EXPECT_EQ(left.Captions(), (QStringList{ResultTexts::OrgansCaption, "1", "2", "3", "4", "5"}));
  EXPECT_EQ(FView.MultiRight().Captions(), (QStringList{"1", "2", "3", "4", "5"}));
  // Grade 1 occurs three of five times, 60 %, so Raw holds -3. The sign marks dominance and Text
  // shows only the count.
  EXPECT_EQ(left.Raw(0, 1), "-3");
  EXPECT_EQ(left.Text(0, 1), "3");
  EXPECT_TRUE(left.Look(0, 1).dominant);
  EXPECT_EQ(left.Text(0, 2), "2");
  EXPECT_EQ(left.Text(0, 3), " ");
  // Grade 3 never occurs for item 0, so the cell shows a blank and is filled yellow.
  EXPECT_EQ(left.Look(0, 3).fill, ResultColours::Yellow);
  EXPECT_EQ(left.Text(1, 4), "1");
  // Item 1 has each grade once, 20 %, so grade 4 is not dominant.
  EXPECT_FALSE(left.Look(1, 4).dominant);
  // Column 4 is grade 4. All five results hold it, so the count is 5.
  EXPECT_EQ(left.Text(2, 4), "5");  // all five on grade 4
  EXPECT_EQ(FView.MultiRight().Raw(0, 0), "-3");
  // one averaged light and the summaries of the first rows: (3*1 + 2*2) / 5 = 1.4 -> 1
  ASSERT_EQ(FView.Lights().size(), 1);
  EXPECT_EQ(FView.Score(), 5);
  EXPECT_EQ(FView.TrendLevelInfo(), TrendLevelText(5));
  EXPECT_EQ(FView.OrganInfoText(), OrganTrendText(1));
  EXPECT_EQ(FView.NosolInfoText(), NosolTrendText(1));
  FView.MultiRowSelected(1);  // 15 / 5 = 3
  EXPECT_EQ(FView.OrganInfoText(), OrganTrendText(3));
  // The description comes from the psychological rows, which FillY set to grade 4.
  EXPECT_EQ(FView.ResultDescText(), PsychoTrendText(4));
}

TEST_F(ResultsViewTest, TrendOfOneResultMarksEveryGradeDominant) {
  // The sum 54 is given as it stands. The trend below expects row 0's single grade to be 3.
  const qint64 id = AddResultWithSum(FDm, FUser.Id, kViewT0, 54);
  ASSERT_TRUE(FView.ShowTrend({id}).isEmpty());
  // One result makes its grade 100 % of the results, so the count 1 is stored as -1, dominant.
  EXPECT_EQ(FView.MultiLeft().Raw(0, 3), "-1");
  EXPECT_EQ(FView.MultiLeft().Text(0, 3), "1");
  EXPECT_EQ(FView.Lights().size(), 1);
}

TEST_F(ResultsViewTest, AVanishedResultShowsNothingAndIsNamed) {
  const qint64 id = AddResultWithSum(FDm, FUser.Id, kViewT0, 54);
  const qint64 other = AddResultWithSum(FDm, FUser.Id, kViewT0.addDays(1), 60);
  // Deletes the row behind the view's back, so every Show call must find it missing.
  FDm.Post(QStringLiteral("delete from MEASURES where ID_MEASURE=:ID"), {{QStringLiteral("ID"), id}});
  EXPECT_EQ(FView.ShowSingle(id), QVector<qint64>{id});
  EXPECT_EQ(FView.Kind(), TViewKind::None);
  // The multi and trend views return the missing id too. Nothing is shown even though the other
  // result still exists.
  EXPECT_EQ(FView.ShowMulti({id, other}), QVector<qint64>{id});
  EXPECT_EQ(FView.ShowTrend({id, other}), QVector<qint64>{id});
  EXPECT_EQ(FView.Organs().rowCount(), 0);
  EXPECT_TRUE(FView.Lights().isEmpty());
}

TEST_F(ResultsViewTest, DatabaseFailureThrowsAndLeavesTheViewEmpty) {
  const qint64 id = AddResultWithSum(FDm, FUser.Id, kViewT0, 54);
  ASSERT_TRUE(FView.ShowSingle(id).isEmpty());
  BreakDatabase();
  // After BreakDatabase the view throws TDbError and resets to no kind and empty grids. It does
  // not keep the result shown before.
  EXPECT_THROW(FView.ShowSingle(id), TDbError);
  EXPECT_EQ(FView.Kind(), TViewKind::None);
  EXPECT_EQ(FView.Organs().rowCount(), 0);
  EXPECT_THROW(FView.ShowTrend({id, id}), TDbError);
}

}  // namespace
