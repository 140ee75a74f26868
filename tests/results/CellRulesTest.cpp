// The display text, colour and font of every kind of grade cell, as tables of cases.
#include "results/CellRules.h"

#include <gtest/gtest.h>

namespace {

using G = TGridKind;

// One row of the table: the grid kind, trend mode and column, the raw cell text, and the text,
// fill and dominant flag expected for it.
struct TCase {
  G grid;
  bool trend;
  int column;
  const char *raw;
  const char *shown;
  QColor fill;  // invalid: not coloured
  bool dominant;
};

// A default QColor is invalid, which marks a cell expected to have no fill.
const QColor kNone;

TEST(CellRulesTest, DisplayTextColourAndFontOfGradeCells) {
  using namespace ResultColours;
  const TCase cases[] = {
      // single organ grid: codes through the state (coeff1) and the risk (coeff2) scale
      {G::SingleOrgans, false, 1, "1", "1", Red, false},
      {G::SingleOrgans, false, 1, "2", "2", Orange, false},
      {G::SingleOrgans, false, 1, "3", "3", Yellow, false},
      {G::SingleOrgans, false, 1, "4", "4", LightGreen, false},
      {G::SingleOrgans, false, 1, "5", "5", Green, false},
      {G::SingleOrgans, false, 3, "1", "1", Red, false},
      {G::SingleOrgans, false, 3, "2", "2", Orange, false},
      {G::SingleOrgans, false, 3, "5", "5", Green, false},
      // not computed and zero: empty, white, never "-1"
      {G::SingleOrgans, false, 3, "-1", "", kNone, false},
      {G::SingleOrgans, false, 1, "0", "", kNone, false},
      {G::SingleOrgans, false, 3, "", "", kNone, false},
      // any other digit is red
      {G::SingleOrgans, false, 1, "7", "7", Red, false},
      {G::SingleOrgans, false, 3, "9", "9", Red, false},
      // multi view: "0" shown uncoloured on the left, as a blank on the right; negative empty
      {G::MultiLeft, false, 1, "0", "0", kNone, false},
      {G::MultiLeft, false, 2, "4", "4", LightGreen, false},
      {G::MultiLeft, false, 3, "-1", "", kNone, false},
      {G::MultiRight, false, 0, "0", " ", kNone, false},
      {G::MultiRight, false, 0, "2", "2", Orange, false},
      {G::MultiRight, false, 4, "-1", "", kNone, false},
      {G::Psycho, false, 1, "3", "3", Yellow, false},
      {G::Psycho, false, 2, "-1", "", kNone, false},
      // trend view: the column's colour; "0" a coloured blank; a dominant count without its minus
      {G::MultiLeft, true, 1, "0", " ", Red, false},
      {G::MultiLeft, true, 3, "-3", "3", Yellow, true},
      {G::MultiLeft, true, 5, "2", "2", Green, false},
      {G::MultiRight, true, 0, "1", "1", Red, false},
      {G::MultiRight, true, 4, "-2", "2", Green, true},
      {G::Psycho, true, 2, "1", "1", Orange, false},
  };
  // Each case checks both the display text and the look from the same raw value.
  for (const TCase &c : cases) {
    SCOPED_TRACE(QStringLiteral("grid %1 trend %2 column %3 raw '%4'")
                     .arg(int(c.grid))
                     .arg(c.trend)
                     .arg(c.column)
                     .arg(QLatin1String(c.raw))
                     .toStdString());
    EXPECT_EQ(CellDisplayText(c.grid, c.trend, c.column, QLatin1String(c.raw)), QLatin1String(c.shown));
    const TCellLook look = CellLookOf(c.grid, c.trend, c.column, QLatin1String(c.raw));
    // A fill must be present exactly when the expected colour is valid, and the colours are
    // compared only when both exist.
    EXPECT_EQ(look.fill.has_value(), c.fill.isValid());
    if (look.fill && c.fill.isValid()) {
      // rgb() always sets alpha to 255, so only the red, green and blue parts decide the match.
      EXPECT_EQ(look.fill->rgb(), c.fill.rgb());
    }
    EXPECT_EQ(look.dominant, c.dominant);
  }
}

// In the single organ grid, column 0 holds the name and columns 2 and 4 are panes. The right multi
// grid has a grade already in column 0.
TEST(CellRulesTest, NameAndPaneCellsAreNeverColouredAndShowTheirText) {
  EXPECT_EQ(CellRoleOf(G::SingleOrgans, 0), TCellRole::Name);
  EXPECT_EQ(CellRoleOf(G::SingleOrgans, 2), TCellRole::Pane);
  EXPECT_EQ(CellRoleOf(G::SingleOrgans, 4), TCellRole::Pane);
  EXPECT_EQ(CellRoleOf(G::MultiRight, 0), TCellRole::Grade);
  EXPECT_EQ(CellRoleOf(G::Psycho, 0), TCellRole::Name);
  // Even in trend mode, a name cell's text comes back unchanged, markup and "-1" included, while
  // in a grade column "-3" loses its minus.
  const QString markup = QStringLiteral("<b>Печень</b> -1");
  EXPECT_EQ(CellDisplayText(G::MultiLeft, true, 0, markup), markup);
  EXPECT_FALSE(CellLookOf(G::MultiLeft, true, 0, markup).fill.has_value());
  EXPECT_FALSE(CellLookOf(G::SingleOrgans, false, 2, QStringLiteral("5")).fill.has_value());
}

TEST(CellRulesTest, GradeColourTablesAndTrendColumns) {
  using namespace ResultColours;
  // Grades 0 and 6 lie outside 1 … 5. The state table gives Orange for 0 and Red for 5 and 6, and
  // the risk table is Red from 4 up.
  const QColor state[] = {Orange, Green, LightGreen, Yellow, Orange, Red, Red};
  const QColor risk[] = {Green, LightGreen, Yellow, Orange, Red, Red, Red};
  for (int grade = 0; grade <= 6; ++grade) {
    EXPECT_EQ(StateGrade(grade), state[grade]) << grade;
    EXPECT_EQ(RiskGrade(grade), risk[grade]) << grade;
  }
  EXPECT_EQ(Code(1), QColor(255, 0, 0));
  EXPECT_EQ(Code(5), QColor(0, 191, 0));
  EXPECT_EQ(NameColumn, QColor(212, 208, 200));
  // Code 1 maps to column 1 in the left grid but to column 0 in the right grid. Psycho column 0
  // and right column 5 carry no code, so -1 comes back.
  EXPECT_EQ(TrendColumnOfCode(G::MultiLeft, 1), 1);
  EXPECT_EQ(TrendColumnOfCode(G::MultiRight, 1), 0);
  EXPECT_EQ(TrendCodeOfColumn(G::Psycho, 0), -1);
  EXPECT_EQ(TrendCodeOfColumn(G::MultiRight, 5), -1);
  // A blank cell has no code and yields -1; a digit yields its own value.
  EXPECT_EQ(CellCode(QStringLiteral(" ")), -1);
  EXPECT_EQ(CellCode(QStringLiteral("4")), 4);
}

}  // namespace
