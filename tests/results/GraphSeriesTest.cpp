// The graphs of the graph page without widgets: the organ list by sex, one item's points over a
// period from a real database (the whole end day, the two axis modes, the code colours), the
// outcomes the page reports, and the label spacing.
#include "common/DisplayFormats.h"
#include "results/CellRules.h"
#include "results/GraphSeries.h"
#include "store/TavDataBase.h"
#include "tests/results/ResultsDbTest.h"

namespace {

// One hour in milliseconds; the ByTime test widens the time axis by 7.2 of these on each side of
// the first and last point.
constexpr double kHourMs = 60.0 * 60 * 1000;

// Each test starts on a fresh database holding one user, added in SetUp. Add and Load are tied to
// that user, so the tests only pass times, codes, items and periods.
class GraphSeriesTest : public ResultsDbTest {
protected:
  void SetUp() override {
    ResultsDbTest::SetUp();
    // The user id is kept in FUser, which both Add and Load use for every result and graph in the
    // test.
    FUser = AddTestUser(FDm, QStringLiteral("Иванов Пётр"), QDate(1980, 1, 2), 1);
  }
  // A result of the user at TIME whose item 2 has functional code Y and risk code X.
  qint64 Add(const QDateTime &time, int y, int x = 3) {
    // Only the third entry of each code list varies, so Load(2, ...) reads the given codes while
    // items 0 and 1 get 3.
    TResultRow row;
    row.Created = time;
    // Y holds the functional codes; the States graphs read them.
    row.Y = {3, 3, y};
    // X holds the risk codes; the Risks graphs read them.
    row.X = {3, 3, x};
    // Returns the id of the stored result, which these tests do not use.
    return AddTestResult(FDm, FUser, row);
  }
  TGraphLoad Load(int item, TGraphInfo info, TGraphAxis axis, const QDate &begin, const QDate &end) {
    // The caption "Орган" becomes the ending of every drawn title, as in "... органа. Орган".
    return LoadGraph(*FDm.DB(), FUser, item, QStringLiteral("Орган"), info, axis, begin, end);
  }
  int FUser = 0;
};

// Passing true gives the list with "Простата" and without the two female organs, so it holds 19
// items against the 20 of false.
TEST_F(GraphSeriesTest, OrganListHoldsTheItemsOfTheUsersSexInOrder) {
  QVector<TOrganItem> items;
  ASSERT_TRUE(LoadOrganItems(*FDm.DB(), true, items));
  QStringList names;
  for (const TOrganItem &i : items) names << i.Caption;
  ASSERT_EQ(items.size(), 19);
  EXPECT_TRUE(names.contains("Простата"));
  EXPECT_FALSE(names.contains("Матка"));
  EXPECT_FALSE(names.contains("Маточные трубы"));
  // Strictly ascending item numbers mean the list is sorted and holds no duplicates.
  for (int k = 1; k < items.size(); ++k) EXPECT_LT(items[k - 1].Item, items[k].Item);
  EXPECT_EQ(items.first().Item, 0);
  EXPECT_EQ(items.first().Caption, "Иммунная система");
  // The list runs from item 0 to item 20 with 19 entries, so two item numbers in that range are
  // left out.
  EXPECT_EQ(items.last().Item, 20);

  // The same vector is reused, and the expected 20 entries (not 39) show that a second load
  // replaces the list rather than appending to it.
  ASSERT_TRUE(LoadOrganItems(*FDm.DB(), false, items));
  names.clear();
  for (const TOrganItem &i : items) names << i.Caption;
  EXPECT_EQ(items.size(), 20);
  EXPECT_FALSE(names.contains("Простата"));
  EXPECT_TRUE(names.contains("Матка"));
  EXPECT_TRUE(names.contains("Маточные трубы"));
}

TEST_F(GraphSeriesTest, OrganListFailsOnABrokenDatabase) {
  BreakDatabase();
  // The vector starts non-empty to show that a failed load clears it and leaves no stale list.
  QVector<TOrganItem> items{{1, "x"}};
  EXPECT_FALSE(LoadOrganItems(*FDm.DB(), true, items));
  EXPECT_TRUE(items.isEmpty());
}

TEST_F(GraphSeriesTest, PeriodTakesTheWholeEndDayAndTheMidnightAfterIt) {
  // Five results sit around a ten-day period. The one at 23:59 before it and the one at 00:01
  // after it must drop out; begin at 00:00, the end day at 23:00 and midnight after the end day
  // stay in.
  const QDate begin(2026, 3, 1), end(2026, 3, 10);
  Add(QDateTime(QDate(2026, 2, 28), QTime(23, 59)), 1);  // before
  Add(QDateTime(begin, QTime(0, 0)), 2);
  Add(QDateTime(end, QTime(23, 0)), 3);
  Add(QDateTime(end.addDays(1), QTime(0, 0)), 4);  // midnight after the end day: between ... and end + 1
  Add(QDateTime(end.addDays(1), QTime(0, 1)), 5);  // after
  const TGraphLoad load = Load(2, TGraphInfo::States, TGraphAxis::Even, begin, end);
  ASSERT_EQ(load.Outcome, TGraphOutcome::Drawn);
  // Three points with Y 2, 3 and 4 show which results were kept and that they come in time order.
  ASSERT_EQ(load.Graph.Points.size(), 3);
  EXPECT_EQ(load.Graph.Points[0].Y, 2);
  EXPECT_EQ(load.Graph.Points[1].Y, 3);
  EXPECT_EQ(load.Graph.Points[2].Y, 4);
  EXPECT_EQ(load.Title, "График изменения состояний органа. Орган");
}

TEST_F(GraphSeriesTest, EvenAxisRunsFromZeroToPointsPlusOneAndTheTimeAxisByAThirdOfADay) {
  const QDateTime t0(QDate(2026, 4, 1), QTime(10, 0));
  const int codes[] = {5, 1, 3, 4};
  // Result k lies k days and k × 10 minutes after t0. Its risk code is 6 minus its functional
  // code, so the first result has risk 6 − 5 = 1.
  for (int k = 0; k < 4; ++k) Add(t0.addDays(k).addSecs(k * 600), codes[k], 6 - codes[k]);
  const TGraphLoad even = Load(2, TGraphInfo::States, TGraphAxis::Even, t0.date(), t0.date().addDays(5));
  ASSERT_EQ(even.Outcome, TGraphOutcome::Drawn);
  EXPECT_EQ(even.Graph.XMin, 0);
  // With four points on the even axis the range is 0 to 4 + 1 = 5, so every point has a free step
  // on each side.
  EXPECT_EQ(even.Graph.XMax, 5);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(even.Graph.Points[k].X, k + 1);
    EXPECT_EQ(even.Graph.Points[k].Y, codes[k]);
    EXPECT_EQ(even.Graph.Points[k].Colour, ResultColours::Code(codes[k]));
    // A point's label is its time written with the date format, a space and the short time format.
    EXPECT_EQ(even.Graph.Points[k].Label,
              t0.addDays(k).addSecs(k * 600).toString(DateDisplayFormat() + " " + ShortTimeDisplayFormat()));
  }
  const TGraphLoad byTime = Load(2, TGraphInfo::Risks, TGraphAxis::ByTime, t0.date(), t0.date().addDays(5));
  ASSERT_EQ(byTime.Outcome, TGraphOutcome::Drawn);
  EXPECT_EQ(byTime.Graph.Points[0].Y, 1);  // the risk column
  // On the time axis X is the result time in milliseconds since the epoch.
  EXPECT_EQ(byTime.Graph.Points[0].X, double(t0.toMSecsSinceEpoch()));
  EXPECT_DOUBLE_EQ(byTime.Graph.XMin, t0.toMSecsSinceEpoch() - 7.2 * kHourMs);
  // The last result (k = 3) lies 3 days and 3 × 600 = 1800 s after t0, and the range ends 7.2
  // hours past it.
  EXPECT_DOUBLE_EQ(byTime.Graph.XMax, t0.addDays(3).addSecs(1800).toMSecsSinceEpoch() + 7.2 * kHourMs);
}

TEST_F(GraphSeriesTest, OutcomesTheChartReports) {
  const QDate day(2026, 4, 1);
  // The single result lies on this day at 09:00, with functional code 4.
  Add(QDateTime(day, QTime(9, 0)), 4);
  // "Риски" of a psycho-emotional state: only the explanatory title, no statement.
  const TGraphLoad noRisks = Load(19, TGraphInfo::Risks, TGraphAxis::Even, day, day);
  EXPECT_EQ(noRisks.Outcome, TGraphOutcome::NoRisks);
  EXPECT_EQ(noRisks.Title, GraphTexts::NoRisksTitle);
  const TGraphLoad psycho = Load(19, TGraphInfo::States, TGraphAxis::Even, day, day);
  ASSERT_EQ(psycho.Outcome, TGraphOutcome::Drawn);
  EXPECT_EQ(psycho.Title, "График психоэмоционального состояния. Орган");
  // The period from the next day to nine days later holds no result, so the outcome is NoData
  // rather than an empty drawn graph.
  EXPECT_EQ(Load(2, TGraphInfo::States, TGraphAxis::Even, day.addDays(1), day.addDays(9)).Outcome,
            TGraphOutcome::NoData);
  BreakDatabase();
  // Once the database is cut off, the load reports Failed instead of NoData.
  EXPECT_EQ(Load(2, TGraphInfo::States, TGraphAxis::Even, day, day).Outcome, TGraphOutcome::Failed);
}

TEST(GraphRules, ColoursTitlesColumnsAndLabelSteps) {
  const QDateTime t(QDate(2026, 1, 5), QTime(8, 15));
  // A code outside 1 ... 5 keeps the colour of the point before it; a first one the line's colour.
  const TGraph g = BuildGraph(3, "Бронхи", TGraphAxis::Even, {{t, -1}, {t, 2}, {t, 0}, {t, 5}, {t, 7}});
  ASSERT_EQ(g.Points.size(), 5);
  EXPECT_EQ(g.Points[0].Colour, GraphLook::Line);
  EXPECT_EQ(g.Points[1].Colour, QColor(255, 128, 0));
  EXPECT_EQ(g.Points[2].Colour, QColor(255, 128, 0));
  EXPECT_EQ(g.Points[3].Colour, QColor(0, 191, 0));
  EXPECT_EQ(g.Points[4].Colour, QColor(0, 191, 0));
  EXPECT_EQ(g.XMax, 6);

  // Column names follow RES_Y_n for states and RES_X_n for risks, for items 0 to 20; any item
  // outside that range gives an empty name.
  EXPECT_EQ(GraphColumn(0, TGraphInfo::States), "RES_Y_0");
  EXPECT_EQ(GraphColumn(20, TGraphInfo::Risks), "RES_X_20");
  EXPECT_EQ(GraphColumn(21, TGraphInfo::States), "");
  EXPECT_EQ(GraphColumn(-1, TGraphInfo::States), "");
  // Item 17 gets the organ title and item 18 the psycho-emotional one; item 19, used above, is
  // psycho-emotional too.
  EXPECT_EQ(GraphResetTitle(17), "График изменения состояний органа");
  EXPECT_EQ(GraphResetTitle(18), "График психоэмоционального состояния");
  EXPECT_FALSE(IsPsychoItem(17));
  EXPECT_TRUE(IsPsychoItem(20));

  // Four labels fit in 1000 px at 80 px each, and a single label needs no skipping, so both give
  // step 1.
  EXPECT_EQ(GraphLabelStep(4, 1000, 80), 1);
  EXPECT_EQ(GraphLabelStep(1, 10, 80), 1);
  // With 1000 labels on 1000 px the step is at least 40, leaving 1000 / 40 = 25 labels, plus one
  // for rounding.
  const int step = GraphLabelStep(1000, 1000, 80);
  EXPECT_GE(step, 40);  // at most about 25 labels on two rows
  EXPECT_LE(1000 / step, 1000 / 40 + 1);
  // A fourth argument of 1 (one row) gives 2 × step − 1, about half as many labels as two rows.
  EXPECT_EQ(GraphLabelStep(1000, 1000, 80, 1), 2 * step - 1);  // one row: half as many labels
  // These two values pin GraphTimeTicks at both ends of the range the tests use.
  EXPECT_EQ(GraphTimeTicks(100), 2);
  EXPECT_EQ(GraphTimeTicks(10000), 9);
}

}  // namespace
