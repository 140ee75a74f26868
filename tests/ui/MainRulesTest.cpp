// The engineering window's rules without widgets, as tables.
#include "engine/EngineErrors.h"
#include "ui/MainRules.h"

#include <gtest/gtest.h>

using namespace MainRules;

// The legend rows' state and risk bounds become ranges, and LegendIndex returns the row whose
// range holds the value. The first row is closed at both ends and later rows are open below. For
// state, 0 gives row 0 and 0.5 gives row 1. For risk, 33 stays in row 0 and 33.5 goes to row 1. 50
// stays in row 1 on both, and 50.01 moves to row 2. 1001 and -1 lie in no row and give -1.
TEST(MainRules, LegendRangesFirstClosedLaterOpenBelow) {
  std::vector<TRange> state;
  std::vector<TRange> risk;
  for (const TLegendRow &r : LegendRows()) {
    state.push_back({true, r.stateLower, r.stateUpper});
    risk.push_back({true, r.riskLower, r.riskUpper});
  }
  struct Row {
    double value;
    int state;
    int risk;
  };
  const Row rows[] = {{0, 0, 0},     {0.5, 1, 0},    {33, 1, 0},  {33.5, 1, 1}, {50, 1, 1},
                      {50.01, 2, 2}, {65, 2, 2},     {75, 3, 3},  {90, 4, 4},   {90.5, 5, 5},
                      {1000, 5, 5},  {1001, -1, -1}, {-1, -1, -1}};
  for (const Row &r : rows) {
    EXPECT_EQ(LegendIndex(r.value, state), r.state) << r.value;
    EXPECT_EQ(LegendIndex(r.value, risk), r.risk) << r.value;
  }
  // A comma decimal is accepted. A bound that is not a number makes the range invalid, and an
  // invalid range matches no value, not even one inside its numeric bound.
  EXPECT_TRUE(ParseRange(QStringLiteral("0,5"), QStringLiteral("1000")).valid);
  EXPECT_FALSE(ParseRange(QStringLiteral("x"), QStringLiteral("1")).valid);
  EXPECT_EQ(LegendIndex(5, {ParseRange(QStringLiteral("x"), QStringLiteral("9"))}), -1);
}

// One row per semaphore level gives the large colour, the small colour, blinking and label. Levels
// 6 and 7 both show red "1" and differ only in blinking. Level 0 is grey and leaves the label
// unset, which is why setsLabel is false there.
TEST(MainRules, SemaphorePanelAndOverallLevel) {
  struct Row {
    int level;
    TRgb large, small;
    bool blinking;
    const char *label;
  };
  const Row rows[] = {{1, Green, Green, false, "5"},       {2, Green, Green, true, "5"},
                      {3, LightGreen, Yellow, false, "4"}, {4, Yellow, Yellow, true, "3"},
                      {5, Orange, Fuchsia, false, "2"},    {6, Red, Red, true, "1"},
                      {7, Red, Red, false, "1"},           {0, Grey, Grey, false, nullptr}};
  for (const Row &r : rows) {
    const TSemaphoreLook l = SemaphoreLook(r.level);
    EXPECT_EQ(l.large, r.large) << r.level;
    EXPECT_EQ(l.small, r.small) << r.level;
    EXPECT_EQ(l.blinking, r.blinking) << r.level;
    EXPECT_EQ(l.setsLabel, r.label != nullptr) << r.level;
    if (r.label) {
      EXPECT_EQ(l.label, QString::fromUtf8(r.label));
    }
  }
  // SemaphoreLevelColour is defined for levels 0 to 8, and both ends are black.
  const TRgb labels[] = {Black, Green, Green, LightGreen, Yellow, Orange, Red, Red, Black};
  for (int level = 0; level <= 8; ++level) EXPECT_EQ(SemaphoreLevelColour(level), labels[level]) << level;
  EXPECT_EQ(OverallColour(GetOverallLevel(0, 0, 0, 30)), Red);            // rule 1
  EXPECT_EQ(OverallColour(GetOverallLevel(0, 1, 2, 30)), Green);          // rule 7: dark green drawn green
  EXPECT_EQ(OverallColour(GetOverallLevel(0, 2, 2, 30)), Black);          // no rule
  EXPECT_EQ(OverallColour(GetOverallLevel(0, 0, 2, 30)), CodeColour(4));  // rule 3
}

// A 3×8 grid whose row 0 holds headers split over neighbouring cells. MatrixCell joins such pieces
// with one space and marks the cell as a header. With the psych flag, cell (0,0) becomes the
// psycho-emotional title.
TEST(MainRules, MatrixHeadersAndEmptyCells) {
  TGridView g;
  g.Reset(3, 8);
  g.SetCell(0, 1, "Функциональное");
  g.SetCell(0, 2, "состояние");
  g.SetCell(0, 4, "Нагрузки, симптомы неблагополучия и риски");
  g.SetCell(0, 5, "заболеваний");
  g.SetCell(2, 0, "@Печень");
  g.SetCell(2, 1, "68");
  EXPECT_EQ(MatrixCell(g, 0, 1, false, 0, 0).text, QStringLiteral("Функциональное состояние"));
  EXPECT_EQ(MatrixCell(g, 0, 4, false, 0, 0).text,
            QStringLiteral("Нагрузки, симптомы неблагополучия и риски заболеваний"));
  EXPECT_TRUE(MatrixCell(g, 0, 4, false, 0, 0).header);
  EXPECT_EQ(MatrixCell(g, 0, 0, true, 0, 0).text, kPsychMatrixTitle);
  const TCellLook name = MatrixCell(g, 2, 0, false, 0, 0);
  EXPECT_EQ(name.text, QStringLiteral("Печень"));  // the first "@" is not drawn
  EXPECT_TRUE(name.grey);
  // A state value of 68 is drawn as its code with the value in brackets, "3(68)", on yellow.
  EXPECT_EQ(MatrixCell(g, 2, 1, false, 0, 0).text, QStringLiteral("3(68)"));
  EXPECT_EQ(MatrixCell(g, 2, 1, false, 0, 0).colour, Yellow);
  EXPECT_FALSE(MatrixCell(g, 2, 2, false, 0, 0).coloured);  // empty
  TOrganGrades grades;
  // OrganRowGrades refuses a row whose column 3 is empty, and it refuses header rows.
  EXPECT_FALSE(OrganRowGrades(g, 2, 0, 0, grades));  // no code in column 3
  EXPECT_FALSE(OrganRowGrades(g, 1, 0, 0, grades));  // a header row
}

// 65536 points, whose y values stay within 0…4095 by the modulo, are reduced to at most 4096. x
// must stay strictly increasing, and the planted peak of 5000 and dip of -3 at 40000/40001 must
// survive the reduction. An input already under the limit keeps its size.
TEST(MainRules, EnvelopeKeepsEveryExtremeInOrder) {
  std::vector<TChartPoint> points;
  for (int i = 0; i < 65536; ++i) points.push_back({double(i), double((i * 7919) % 4096)});
  points[40000].y = 5000;
  points[40001].y = -3;
  const std::vector<TChartPoint> e = Envelope(points, 4096);
  EXPECT_LE(e.size(), 4096u);
  double hi = 0;
  double lo = 0;
  for (size_t i = 0; i < e.size(); ++i) {
    hi = std::max(hi, e[i].y);
    lo = std::min(lo, e[i].y);
    if (i > 0) {
      EXPECT_LT(e[i - 1].x, e[i].x);
    }
  }
  EXPECT_EQ(hi, 5000);
  EXPECT_EQ(lo, -3);
  EXPECT_EQ(Envelope(std::vector<TChartPoint>(10), 4096).size(), 10u);
}

TEST(MainRules, ConsoleNumbers) {
  // The maximum is 32 steps per measurement plus 3 per pause between measurements: 3 measurements
  // give 32·3 + 3·2 = 102, and 1 gives 32.
  EXPECT_EQ(SeriesProgressMaximum(3), 102);
  EXPECT_EQ(SeriesProgressMaximum(1), 32);
  // Surrounding spaces are trimmed. Empty input, zero, negative numbers, words and fractions all
  // throw EConvertError.
  EXPECT_EQ(ParseMeasCount(QStringLiteral(" 4 ")), 4);
  for (const char *bad : {"", "0", "-2", "три", "2,5"})
    EXPECT_THROW(ParseMeasCount(QString::fromUtf8(bad)), EConvertError) << bad;
  EXPECT_EQ(ParseFluctuation(QStringLiteral("20")), 20);
  // A comma decimal is read and rounded: "19,5" gives 20. Non-numbers and negative values throw.
  EXPECT_EQ(ParseFluctuation(QStringLiteral("19,5")), 20);
  EXPECT_THROW(ParseFluctuation(QStringLiteral("x")), EConvertError);
  EXPECT_THROW(ParseFluctuation(QStringLiteral("-1")), EConvertError);
  // "2047.99" with either decimal sign has 7 characters; a group separator would make 8.
  EXPECT_EQ(NumberLocale().toString(2047.994, 'f', 2).size(), 7);  // no group separator
}
