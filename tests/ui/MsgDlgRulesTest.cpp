#include "ui/MsgDlgRules.h"

#include <gtest/gtest.h>

using namespace MsgDlgRules;

TEST(MsgDlgRules, RoundHalfEven) {
  const std::pair<double, int> cases[] = {{0.5, 0},  {1.5, 2},  {2.5, 2},   {2.51, 3},
                                          {3.49, 3}, {-0.5, 0}, {-1.5, -2}, {7.0, 7}};
  for (auto [in, out] : cases) EXPECT_EQ(RoundHalfEven(in), out) << in;
}

TEST(MsgDlgRules, ButtonWidthFromMeasuredWidths) {
  struct Case {
    std::vector<int> measured;
    int platform;
    int expected;
  } cases[] = {
      {{40}, 75, 75},                               // 50 or less keeps the platform's width
      {{50}, 75, 75},     {{51}, 75, 64},           // above 50: the measured width + 13, even when narrower
      {{70}, 75, 83},     {{30, 90, 60}, 75, 103},  // every button gets the widest need
      {{20, 30}, 40, 40},
  };
  for (const Case &c : cases) EXPECT_EQ(CommonButtonWidth(c.measured, c.platform), c.expected);
  EXPECT_EQ(NeededButtonWidth(51, 10), 64);
}

TEST(MsgDlgRules, ButtonRowLayout) {
  struct Case {
    int count;
    int width;
    int dialog;
    bool custom;
    int dialogOut;
    std::vector<int> lefts;
  } cases[] = {
      {1, 75, 300, true, 300, {112}},            // centred: (300 - 75) / 2
      {2, 75, 300, true, 300, {72, 152}},        // row 155
      {3, 100, 300, true, 364, {27, 132, 237}},  // row 310 + 54 > 300: widened
      {2, 100, 259, true, 259, {27, 132}},       // exactly row + 54: centred at 27
      {2, 63, 300, false, 300, {}},              // 63 or less: platform layout
  };
  for (const Case &c : cases) {
    const TButtonRow row = LayoutButtonRow(c.count, c.width, c.dialog);
    EXPECT_EQ(row.custom, c.custom);
    EXPECT_EQ(row.dialogWidth, c.dialogOut);
    EXPECT_EQ(row.lefts, c.lefts);
  }
}

TEST(MsgDlgRules, CaptionLinesAreCentredWithSpaces) {
  auto width = [](const QString &s) { return int(s.size()) * 10; };  // 10 px a character
  struct Case {
    const char *in;
    const char *out;
    int space;
  } cases[] = {
      {"Да", "Да", 4},                                       // one line: unchanged
      {"abcd\nab", "abcd\n  ab", 5},                         // (40 - 20) / 5 / 2 = 2
      {"abc\na", "abc\n a", 8},                              // 1.25 -> 1
      {"abcde\nab", "abcde\n ab", 20},                       // 0.75 -> 1
      {"abcdef\nabcd", "abcdef\nabcd", 40},                  // 0.25 -> 0
      {"a\nab", "a\nab", 10},                                // 0.5 -> 0 (halves to even)
      {"a\nabcd", "  a\nabcd", 10},                          // 1.5 -> 2
      {"abcd\nab\nabcd", "abcd\n ab\nabcd", 10},             // three lines
      {"ab\nabcdef", "  ab\nabcdef", 10},                    // second line longer: only the first moves
      {"Да\nДа, конечно", "           Да\nДа, конечно", 4},  // (110 - 20) / 4 / 2 = 11.25 -> 11
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CenterCaptionLines(QString::fromUtf8(c.in), width, c.space), QString::fromUtf8(c.out));
  }
}

TEST(MsgDlgRules, CountdownAndAcceleratorTexts) {
  EXPECT_EQ(CountdownCaption(QString::fromUtf8("&OК"), 10), QString::fromUtf8("&OК (10)"));
  EXPECT_EQ(WithoutAccelerator("&Yes && no"), QString("Yes & no"));
  EXPECT_EQ(WithoutAccelerator(QString::fromUtf8("П&овторить")), QString::fromUtf8("Повторить"));
  EXPECT_EQ(ExtraButtonHeight(1, 16), 0);
  EXPECT_EQ(ExtraButtonHeight(2, 16), 15);
  EXPECT_EQ(ExtraButtonHeight(3, 16), 30);
}

TEST(MsgDlgRules, FadeStep) {
  struct Case {
    uint16_t fade;
    uint16_t timer;
    uint8_t alpha;
    uint8_t start;
    uint8_t step;
  } cases[] = {
      {3, 10, 0, 3, 5},      // 255 / 50 = 5.1
      {1, 10, 0, 1, 15},     // 255 / 16.67 = 15.3
      {20, 5, 0, 5, 3},      // cut to the countdown: 255 / 83.3 = 3.06
      {2, 10, 200, 2, 2},    // 55 / 33.3 = 1.65
      {10, 10, 255, 10, 0},  // nothing to fade
      {0, 10, 0, 0, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FadeStartSec(c.fade, c.timer), c.start);
    EXPECT_EQ(FadeStep(c.fade, c.timer, c.alpha), c.step) << c.fade << " " << c.timer;
  }
  EXPECT_EQ(NextOpacity(255, 5), 250);
  EXPECT_EQ(NextOpacity(3, 5), 0);
}

TEST(MsgDlgRules, CaseChange) {
  struct Case {
    const char *in;
    const char *upper;
    const char *lower;
  } cases[] = {
      {"ёлка Tree", "ЁЛКА TREE", "ёлка tree"},
      {"АбВгДеЖз ЯяЁё", "АБВГДЕЖЗ ЯЯЁЁ", "абвгдежз яяёё"},
      {"abc-XYZ 123 !?", "ABC-XYZ 123 !?", "abc-xyz 123 !?"},
      {"ßüΩ ґєї", "ßüΩ ґєї", "ßüΩ ґєї"},  // outside the covered letters: unchanged
      {"", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(ChangeCase(QString::fromUtf8(c.in), true), QString::fromUtf8(c.upper));
    EXPECT_EQ(ChangeCase(QString::fromUtf8(c.in), false), QString::fromUtf8(c.lower));
  }
}

TEST(MsgDlgRules, InputDialogGeometry) {
  // cx 8, cy 16: client width 480, label at 13/16, buttons 112 x 28 at 60 and 320.
  TInputGeometry g = InputDialogGeometry(8, 16, 100, 16, 24, 50);
  EXPECT_EQ(g.clientWidth, 480);
  EXPECT_EQ(g.label, QRect(13, 16, 464, 16));
  EXPECT_EQ(g.edit, QRect(13, 37, 464, 24));
  EXPECT_EQ(g.ok, QRect(60, 71, 112, 28));
  EXPECT_EQ(g.cancel, QRect(320, 71, 112, 28));
  EXPECT_EQ(g.clientHeight, 109);
  // A long prompt widens the window; the edit grows with it.
  g = InputDialogGeometry(8, 16, 700, 16, 24, 50);
  EXPECT_EQ(g.clientWidth, 700 + 26 + 15);
  EXPECT_EQ(g.edit.width(), 464 + (741 - 480));
  EXPECT_EQ(g.clientHeight, 109);  // the height never changes
  // A long pre-filled text widens it up to 600 pixels only.
  EXPECT_EQ(InputDialogGeometry(8, 16, 10, 16, 24, 560).clientWidth, 600);
  EXPECT_EQ(InputDialogGeometry(8, 16, 10, 16, 24, 5000).clientWidth, 600);
  EXPECT_EQ(InputDialogGeometry(8, 16, 10, 16, 24, 500).clientWidth, 541);
}
