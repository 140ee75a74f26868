// The users window's rules without a window: how many add-buttons, and the fatigue rule.
#include "ui/PatientsRules.h"

#include <gtest/gtest.h>

namespace {

TEST(PatientsRules, AddButtonsMakeSevenButtonsAndAtLeastOneAddButton) {
  const struct {
    int users;
    int addButtons;
  } cases[] = {{0, 7}, {1, 6}, {2, 5}, {6, 1}, {7, 1}, {8, 1}, {40, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.users);
    EXPECT_EQ(PatientsRules::AddButtonCount(c.users), c.addButtons);
  }
}

TEST(PatientsRules, FatigueCountsWholeMinutesInEitherDirection) {
  const QDateTime now(QDate(2026, 12, 13), QTime(12, 0, 0));
  const struct {
    const char *what;
    qint64 secondsBefore;
    bool fatigued;
  } cases[] = {
      {"19:59 ago", 19 * 60 + 59, true},
      {"20:00 ago", 20 * 60, false},
      {"a day ago", 86400, false},
      {"just now", 0, true},
      {"10 minutes in the future", -10 * 60, true},
      {"19:59 in the future", -(19 * 60 + 59), true},
      {"20:00 in the future", -20 * 60, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PatientsRules::IsFatigued(now.addSecs(-c.secondsBefore), now), c.fatigued);
  }
  // a new profile carries 2000-01-01 and can be tested at once
  EXPECT_FALSE(PatientsRules::IsFatigued(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), now));
}

TEST(PatientsRules, MessagesKeepTheirExactText) {
  EXPECT_EQ(PatientsRules::FatigueText(),
            QStringLiteral("ВНИМАНИЕ! \r\nНеобходимо отложить тестирование на 20 минут, поскольку "
                           "наблюдается УСТАЛОСТЬ тестируемой точки.\r\nПолученные данные будут "
                           "некорректны."));
  EXPECT_TRUE(PatientsRules::FirstTestText().startsWith(
      QStringLiteral("Для увеличения достоверности результатов будет проведено 3 теста.\r\n")));
  EXPECT_TRUE(PatientsRules::FirstTestText().endsWith(
      QStringLiteral("  4. Закройте это сообщение. Сейчас начнётся тестирование.")));
}

}  // namespace
