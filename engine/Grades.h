// Grades, codes and colours of the results: coefficient -> grade -> code, the semaphore level with its
// physical shift, and the overall level. Each rule is one table in Grades.cpp; the functions look it up.
//
// Result codes: 1 (worst, red), 2 (orange), 3 (yellow), 4 (light green), 5 (best, dark green); a negative
// code means not computed or not applicable. Grades are 0 ... 5 on the state scale and on the risk scale.
#pragma once

#include <string>

// A display colour (red, green, blue).
struct TRgb {
  int r = 0;
  int g = 0;
  int b = 0;
  bool operator==(const TRgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// The result of the overall-level rules.
struct TOverallLevel {
  bool ok = false;  // false when no rule but the fallback matched
  int code = 3;
  int level = 4;
  TRgb colour;
};

// State grade of a coefficient in percent: exactly 0 -> 0; above 0 up to 50 -> 1; up to 65 -> 2;
// up to 75 -> 3; up to 90 -> 4; above 90, below 0 (or NaN) -> 5.
int GetColor1ByCoeff(double coeff);
// Risk grade: 0 up to 33 -> 0; above 33 up to 50 -> 1; up to 65 -> 2; up to 75 -> 3; up to 90 -> 4;
// above 90, below 0 (or NaN) -> 5.
int GetColor2ByCoeff(double coeff);
// Grade of a risk entry's coefficient, used to aggregate an organ's risks: the risk bands, with every
// value up to 33 (negative ones too) in grade 0.
int GetColorByCoeff(double coeff);

// State grade -> code: 0 -> 2, 1 -> 5, 2 -> 4, 3 -> 3, 4 -> 2, any other -> 1.
int GetCode1ByColor(int grade);
// Risk grade -> code: 0 -> 5, 1 -> 4, 2 -> 3, 3 -> 2, any other -> 1.
int GetCode2ByColor(int grade);
// Code -> grade, the inverses of the two above for the codes 1 ... 5 (code -> grade -> code gives the
// code back): state codes 2, 5, 4, 3 -> 0, 1, 2, 3, any other -> 5; risk codes 5, 4, 3, 2 -> 0, 1, 2, 3,
// any other -> 4.
int GetColor1ByMirelCoeff(int code);
int GetColor2ByMirelCoeff(int code);
// Keeps a code inside 1 ... 5 after an adjustment.
int FixInt(int v);
// The integer between the first "(" and the first ")" of a result cell such as "3(68)"; throws
// EConvertError.
int GetSarvoCoeffFromCell(const std::string &cellText);
// Display colour of a code; anything outside 1 ... 5 is red.
TRgb CodeColour(int code);

// Semaphore level 1 ... 7 of a value: 14 up to 28 -> 1; up to 41 -> 2; up to 50 -> 3; up to 56 -> 4;
// up to 62 -> 5; up to 80 -> 6; below 14, above 80 (or NaN) -> 7.
int SemaphoreLevel(double x);
// Physical level 1 ... 7 of r = (mean normalised value) / 47 in single precision: below 0.5 -> 7;
// below 0.75 -> 3; below 0.92 -> 2; up to 1.08 -> 1; up to 1.25 -> 4; up to 1.5 -> 5; above (or NaN) -> 6.
int PhisLevel(float r);
// Shift of the semaphore value for level row 1 ... 7 and physical level column 1 ... 7, the row's extra
// shift included; 0 outside the table.
int SemaphoreShift(int level, int phisLevel);

// Overall level from the count of organs at risk, the device's two bytes and the age in years: the first
// matching rule of the table wins; none matching gives code 3, level 4 and ok false. A person of exactly 55
// falls between the rule for the younger ("below 55") and the rules from 56 on; 55 goes with the younger
// rule (orange, level 5).
TOverallLevel GetOverallLevel(int sum12, int ResOrgan, int ResNos, int age);
