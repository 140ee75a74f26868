// The one rule by which every date field reads what was typed into it.
#include "common/TypedDate.h"

#include <gtest/gtest.h>

namespace {

TEST(TypedDate, ADateIsReadInTheFieldsOrderWithAnySeparatorsOrRefused) {
  const struct {
    const char *format;
    const char *typed;
    QDate date;  // invalid: no date
  } cases[] = {
      {"dd.MM.yyyy", "15.03.1985", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "15/03/1985", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "15 03 1985", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "15-03-1985", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "15,03,1985", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "15. 03. 1985", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "  15.03.1985 ", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "15031985", QDate(1985, 3, 15)},
      {"dd.MM.yyyy", "1.3.1985", QDate(1985, 3, 1)},
      {"dd.MM.yyyy", "01.3.1985", QDate(1985, 3, 1)},
      {"dd.MM.yyyy", "29.02.2000", QDate(2000, 2, 29)},
      {"dd.MM.yyyy", "29.02.1900", QDate()},  // not a leap year
      {"dd.MM.yyyy", "31.04.1985", QDate()},
      {"dd.MM.yyyy", "15.13.1985", QDate()},
      {"dd.MM.yyyy", "00.03.1985", QDate()},
      {"dd.MM.yyyy", "15.03.0000", QDate()},
      {"dd.MM.yyyy", "15.03.85", QDate()},  // two-digit year: the century would be a guess
      {"dd.MM.yyyy", "150385", QDate()},
      {"dd.MM.yyyy", "15.03.985", QDate()},
      {"dd.MM.yyyy", "15.03.19850", QDate()},
      {"dd.MM.yyyy", "015.03.1985", QDate()},
      {"dd.MM.yyyy", "1531985", QDate()},  // seven digits: which is the month?
      {"dd.MM.yyyy", "15.03.", QDate()},
      {"dd.MM.yyyy", "15.03", QDate()},
      {"dd.MM.yyyy", ".15.03.1985", QDate()},
      {"dd.MM.yyyy", "15.03.1985.", QDate()},
      {"dd.MM.yyyy", "15.03.1985.1", QDate()},
      {"dd.MM.yyyy", "", QDate()},
      {"dd.MM.yyyy", "   ", QDate()},
      {"dd.MM.yyyy", "15ю03ю1985", QDate()},  // a Russian keyboard's letters where the dots are
      {"dd.MM.yyyy", "15.1O.1985", QDate()},  // a letter O for a zero
      {"dd.MM.yyyy", "15.03.1985г", QDate()},
      {"dd.MM.yyyy", "１５.03.1985", QDate()},  // digits of another script
      {"dd.MM.yyyy", "15.03.1985 10:00", QDate()},
      // the field's order: month first, year first
      {"M/d/yyyy", "3/15/1985", QDate(1985, 3, 15)},
      {"M/d/yyyy", "03151985", QDate(1985, 3, 15)},
      {"M/d/yyyy", "15/3/1985", QDate()},
      {"yyyy-MM-dd", "1985-03-15", QDate(1985, 3, 15)},
      {"yyyy-MM-dd", "19850315", QDate(1985, 3, 15)},
      {"yyyy-MM-dd", "15.03.1985", QDate()},
      // a format with the month in words still reads numbers, and its own text
      {"d MMM yyyy", "15 03 1985", QDate(1985, 3, 15)},
      {"d MMMM yyyy", "15 марта 1985", QDate(1985, 3, 15)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.format) + " | " + c.typed);
    EXPECT_EQ(ReadTypedDate(QString::fromUtf8(c.typed), QString::fromLatin1(c.format))
                  .toString(Qt::ISODate)
                  .toStdString(),
              c.date.toString(Qt::ISODate).toStdString());
  }
}

TEST(TypedDate, AMomentIsADateAndATimeOfDay) {
  const QString format = QStringLiteral("dd.MM.yyyy HH:mm:ss");
  EXPECT_TRUE(FormatHasTime(format));
  EXPECT_FALSE(FormatHasTime(QStringLiteral("dd.MM.yyyy")));
  EXPECT_FALSE(FormatHasTime(QStringLiteral("dd.MM.yyyy 'H'")));
  const struct {
    const char *typed;
    QDateTime moment;  // invalid: no moment
  } cases[] = {
      {"15.03.2024 09:05:30", QDateTime(QDate(2024, 3, 15), QTime(9, 5, 30))},
      {"15/03/2024 9-5-30", QDateTime(QDate(2024, 3, 15), QTime(9, 5, 30))},
      {"15.03.2024 09:05", QDateTime(QDate(2024, 3, 15), QTime(9, 5))},
      {"15032024 090530", QDateTime(QDate(2024, 3, 15), QTime(9, 5, 30))},
      {"15032024 0905", QDateTime(QDate(2024, 3, 15), QTime(9, 5))},
      {"15.03.2024 0905", QDateTime(QDate(2024, 3, 15), QTime(9, 5))},
      {"1.3.2024 0:0:0", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
      {"15.03.2024 23:59:59", QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59))},
      {"15.03.2024", QDateTime()},  // a date without its time
      {"15.03.2024 9", QDateTime()},
      {"15.03.2024 24:00:00", QDateTime()},
      {"15.03.2024 10:60", QDateTime()},
      {"15.03.2024 10:00:60", QDateTime()},
      {"15.03.2024 10:00:00:00", QDateTime()},
      {"15.03.2024 100:00", QDateTime()},
      {"15.03.2024 090", QDateTime()},
      {"15.03.24 09:05:30", QDateTime()},
      {"15032024090530", QDateTime()},
      {"15.03.2024 09:05 PM", QDateTime()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ReadTypedDateTime(QString::fromUtf8(c.typed), format).toString(Qt::ISODate).toStdString(),
              c.moment.toString(Qt::ISODate).toStdString());
  }
}

}  // namespace
