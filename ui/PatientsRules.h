// The users window's rules that need no window: the button list, the fatigue rule, the export folder.
#pragma once

#include <QDateTime>
#include <QString>

namespace PatientsRules {

// At least this many buttons on the start page.
constexpr int kMinButtons = 7;
// Minutes that must lie between two tests of one user.
constexpr int kFatigueMinutes = 20;

// Add-buttons after `users` user buttons: enough to make kMinButtons, and at least one.
int AddButtonCount(int users);

// True when fewer than kFatigueMinutes whole minutes lie between lastMeas and now,
// in either direction (a clock set back puts lastMeas in the future).
bool IsFatigued(const QDateTime &lastMeas, const QDateTime &now);

// The warning shown when IsFatigued is true; it always names the full 20 minutes.
QString FatigueText();

// The information shown before a user's first test.
QString FirstTestText();

}  // namespace PatientsRules
