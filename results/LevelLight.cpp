/*
 * Builds overall-level lights: from a result's stored grade and level, or from GetOverallLevel
 * applied to its counts and age. It also averages a list of results into the trend view's one
 * light. Each averaged input takes the rule only when both stored values are 0.
 */
#include "results/LevelLight.h"

#include "engine/Grades.h"
#include "engine/SharedRoutines.h"
#include "results/CellRules.h"

QColor TLevelLight::Colour() const { return ResultColours::Code(ColourCode); }

TLevelLight StoredLevelLight(int grade, int level, const QString &label) {
  TLevelLight light;
  light.Grade = grade;
  light.Level = level;
  // A grade of 0 or outside 1 ... 5 is kept in Grade but coloured as code 3.
  light.ColourCode = grade >= 1 && grade <= 5 ? grade : 3;
  light.Label = label;
  return light;
}

TLevelLight CalculatedLevelLight(int oT, int addOr, int addNo, int age, const QString &label) {
  const TOverallLevel overall = GetOverallLevel(oT, addOr, addNo, age);
  TLevelLight light;
  light.Grade = overall.code;
  light.Level = overall.level;
  light.ColourCode = overall.code;
  // The rule's failure to match a case shows only as the thick outline; the code it returned is
  // still used.
  light.ThickOutline = !overall.ok;
  light.Label = label;
  return light;
}

TLevelLight ResultLevelLight(const TLevelInputs &in, int age, const QString &label) {
  // Both stored values must be positive: Val 4 with Tag 0 falls back to the rule.
  if (in.Val > 0 && in.Tag > 0) return StoredLevelLight(in.Val, in.Tag, label);
  return CalculatedLevelLight(in.OT, in.AddOr, in.AddNo, age, label);
}

TLevelLight AveragedLevelLight(const QVector<TLevelInputs> &results, int age) {
  if (results.isEmpty()) return StoredLevelLight(0, 0, QString());
  double grades = 0;
  double levels = 0;
  for (const TLevelInputs &in : results) {
    int grade = in.Val;
    int level = in.Tag;
    // Unlike ResultLevelLight, the rule is used only when both values are 0. Two results with
    // grades 4 and 5 sum to 9 and divide to 4.5 before RoundValue.
    if (grade == 0 && level == 0) {
      const TOverallLevel overall = GetOverallLevel(in.OT, in.AddOr, in.AddNo, age);
      grade = overall.code;
      level = overall.level;
    }
    grades += grade;
    levels += level;
  }
  const double n = results.size();
  return StoredLevelLight(int(RoundValue(grades / n)), int(RoundValue(levels / n)), QString());
}
