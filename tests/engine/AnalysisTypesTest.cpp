// The standard analysis modes and the parsing of the numbers the operator types.
#include <gtest/gtest.h>

#include "engine/AnalysisTypes.h"
#include "engine/EngineErrors.h"

// GetSessionMode takes no input and returns fixed constants, so each field is pinned here and any
// change to them must be mirrored. The maroon bound of 100 matches the default weight bound
// checked in the next test.
TEST(AnalysisModes, SessionModeIsTheFixedOne) {
  const TExpMode m = GetSessionMode();
  EXPECT_EQ(m.modeSpectr, AvgMode);
  EXPECT_EQ(m.modeDelts, RelCoridor);
  EXPECT_DOUBLE_EQ(m.coridorNorm, 35);
  EXPECT_DOUBLE_EQ(m.freqDelt, 100);
  EXPECT_TRUE(m.withWeghts);
  EXPECT_EQ(m.windowSize, 10);
  EXPECT_EQ(m.windowCalcMode, 1);
  EXPECT_DOUBLE_EQ(m.windowCalcParam, 1.0);
  EXPECT_FALSE(m.isFast);
  EXPECT_DOUBLE_EQ(m.tresholdDelta, 0.001);
  EXPECT_TRUE(m.onlyRelativeInSemaphore);
  EXPECT_FALSE(m.dispersion);
  EXPECT_FALSE(m.ageCondition);
  EXPECT_DOUBLE_EQ(m.wightBound.maroon, 100);
}

// The bounds and their weights are compared as ordered vectors from green to maroon: bounds 3, 6,
// 9, 18 and 100 carry weights 2 to 6.
TEST(AnalysisModes, DefaultWeightBound) {
  const TWeightBound b = GetDefaultWeightBound();
  EXPECT_EQ((std::vector<double>{b.green, b.yellow, b.pink, b.red, b.maroon}),
            (std::vector<double>{3, 6, 9, 18, 100}));
  EXPECT_EQ((std::vector<int>{b.greenW, b.yellowW, b.pinkW, b.redW, b.maroonW}),
            (std::vector<int>{2, 3, 4, 5, 6}));
}

TEST(AnalysisModes, EngineeringModeFromInitialControls) {
  // A default-constructed TExprtSysModeControls holds the operator's initial text. These
  // expectations fix what that text parses to, with a window size of 0 and both check boxes off.
  const TExpMode m = GetExprtSysMode(TExprtSysModeControls{});
  EXPECT_EQ(m.modeDelts, RelCoridor);
  EXPECT_DOUBLE_EQ(m.coridorNorm, 7);
  EXPECT_DOUBLE_EQ(m.tresholdDelta, 0.001);  // "0,001" with a decimal comma
  EXPECT_DOUBLE_EQ(m.freqDelt, 20);
  EXPECT_EQ(m.windowSize, 0);
  EXPECT_FALSE(m.onlyRelativeInSemaphore);
  EXPECT_FALSE(m.ageCondition);
}

TEST(AnalysisModes, EngineeringModeCheckBoxes) {
  TExprtSysModeControls c;
  c.semaphoreDelts = true;
  c.age = true;
  const TExpMode m = GetExprtSysMode(c);
  EXPECT_TRUE(m.onlyRelativeInSemaphore);
  EXPECT_TRUE(m.ageCondition);
}

// ParseOperatorNumber accepts a decimal comma or point, surrounding spaces, a leading sign, an
// exponent and a missing integer part (",5" gives 0.5). The second argument is only a field label.
TEST(AnalysisModes, OperatorNumbers) {
  struct Case {
    const char *text;
    double value;
  };
  const Case cases[] = {{"7", 7},       {"0,001", 0.001}, {"0.001", 0.001}, {" 20 ", 20},
                        {"-3,5", -3.5}, {"+2", 2},        {"1e-3", 0.001},  {",5", 0.5}};
  for (const Case &c : cases) EXPECT_DOUBLE_EQ(ParseOperatorNumber(c.text, "поле"), c.value) << c.text;
}

TEST(AnalysisModes, TextThatIsNotANumberNamesTheField) {
  // Every rejected text must raise EConvertError whose message names the threshold field, so
  // GetExprtSysMode passes that label through. Repeated separators, inner spaces, suffixes,
  // doubled signs, nan and inf all count as not a number.
  const char *bad[] = {"", "abc", "1,2,3", "1.2.3", "7%", "0,00 1", "nan", "inf", "--1"};
  for (const char *text : bad) {
    TExprtSysModeControls c;
    c.tresholdDelta = text;
    try {
      GetExprtSysMode(c);
      ADD_FAILURE() << "accepted «" << text << "»";
    } catch (const EConvertError &e) {
      EXPECT_NE(std::string(e.what()).find("Уровень значимости"), std::string::npos) << e.what();
    }
  }
}
