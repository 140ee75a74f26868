// The overall-level lights of the results window: grade, level, colour and label of each light,
// from a result's stored values or from the overall level rule.
#pragma once

#include <QColor>
#include <QString>
#include <QVector>

// The stored inputs of a result's light (SEM, O_T, ADD_OR, ADD_NO, VAL, TAG; NULL read as 0).
struct TLevelInputs {
  int Sem = 0;
  int OT = 0;
  int AddOr = 0;
  int AddNo = 0;
  int Val = 0;  // stored grade 1 ... 5; 0 none
  int Tag = 0;  // stored level 1 ... 6; 0 none
};

struct TLevelLight {
  int Grade = 0;              // 1 ... 5 (FScore once added)
  int Level = 0;              // 1 ... 6, handed to the organ-state window
  int ColourCode = 3;         // 1 red ... 5 green: the fill and the level texts
  bool ThickOutline = false;  // the rule matched none of its cases (outline 3 pixels)
  QString Label;              // the text under the light
  QColor Colour() const;
};

// A light of a stored grade and level: the colour of the grade; 0 or anything outside 1 ... 5 is
// yellow.
TLevelLight StoredLevelLight(int grade, int level, const QString &label);
// A light of the overall level rule for the count of organs at risk, the device's two bytes and the
// age in whole years.
TLevelLight CalculatedLevelLight(int oT, int addOr, int addNo, int age, const QString &label);
// A result's light: the stored grade and level when both are above 0, else the rule.
TLevelLight ResultLevelLight(const TLevelInputs &in, int age, const QString &label);
// The trend view's one light: each result's stored grade and level (from the rule when both are 0),
// summed and divided by the number of results, each rounded with RoundValue. An empty list gives
// the light of grade 0 (yellow).
TLevelLight AveragedLevelLight(const QVector<TLevelInputs> &results, int age);
