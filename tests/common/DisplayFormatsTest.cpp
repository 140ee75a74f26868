#include "common/DisplayFormats.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {
struct FormatCase {
  const char *shortDate;
  const char *dateSep;
  const char *shortTime;
  const char *longTime;
  const char *timeSep;
  const char *am;
  const char *pm;
  const char *date;
  const char *dayMonth;
  const char *shortOut;
  const char *longOut;
};

const FormatCase kCases[] = {
    // Russian: 24 hours, no designators.
    {"dd.MM.yyyy", ".", "HH:mm", "HH:mm:ss", ":", "", "", "dd.MM.yyyy", "dd.MM", "HH:mm", "HH:mm:ss"},
    // US: AM/PM and a time zone in the locale's formats; the designator is appended once.
    {"M/d/yy", "/", "h:mm AP", "h:mm:ss AP t", ":", "AM", "PM", "M/d/yy", "M/d", "h:mm AP", "h:mm:ss AP"},
    // ISO-like order: the year comes first.
    {"yyyy-MM-dd", "-", "HH:mm", "HH:mm:ss", ":", "", "", "yyyy-MM-dd", "MM-dd", "HH:mm", "HH:mm:ss"},
    // Every non-date character becomes the separator.
    {"dd/MM/yyyy", ".", "H.mm", "H.mm.ss", ":", "", "", "dd.MM.yyyy", "dd.MM", "H:mm", "H:mm:ss"},
    // Year in the middle: separator-year and then year-separator both go, so both separators
    // around the year are removed.
    {"MM.yy.dd", ".", "HH:mm", "HH:mm:ss", ":", "", "", "MM.yy.dd", "MMdd", "HH:mm", "HH:mm:ss"},
    // Short time: only the first separator changes; long time: only the first two.
    {"d.M.yyyy", ".", "H-mm-ss", "H-mm-ss-zzz", ":", "", "", "d.M.yyyy", "d.M", "H:mm-ss", "H:mm:ss-zzz"},
    // Only one designator set still means a 12-hour clock; AM/PM in front is moved to the end.
    {"yyyy/M/d", "/", "AP h:mm", "AP h:mm:ss", ":", "", "PM", "yyyy/M/d", "M/d", "h:mm AP", "h:mm:ss AP"},
    // Upper-case year letters are removed too.
    {"dd.MM.YYYY", ".", "HH:mm", "HH:mm:ss", ":", "", "", "dd.MM.YYYY", "dd.MM", "HH:mm", "HH:mm:ss"},
};
}  // namespace

TEST(DisplayFormats, DerivedFromLocaleFormats) {
  for (const FormatCase &c : kCases) {
    SCOPED_TRACE(c.shortDate);
    TLocaleFormats l;
    l.shortDate = c.shortDate;
    l.dateSeparator = c.dateSep;
    l.shortTime = c.shortTime;
    l.longTime = c.longTime;
    l.timeSeparator = c.timeSep;
    l.amDesignator = c.am;
    l.pmDesignator = c.pm;
    const TDisplayFormats f = MakeDisplayFormats(l);
    EXPECT_EQ(f.date, QString(c.date));
    EXPECT_EQ(f.dayMonth, QString(c.dayMonth));
    EXPECT_EQ(f.shortTime, QString(c.shortOut));
    EXPECT_EQ(f.longTime, QString(c.longOut));
  }
}

TEST(DisplayFormats, SystemFormatsAreComputedOnceAndUsableByQt) {
  const TDisplayFormats expected = MakeDisplayFormats(SystemLocaleFormats());
  EXPECT_EQ(DateDisplayFormat(), expected.date);
  EXPECT_EQ(ShortTimeDisplayFormat(), expected.shortTime);
  EXPECT_EQ(LongTimeDisplayFormat(), expected.longTime);
  EXPECT_EQ(DayMonthDisplayFormat(), expected.dayMonth);
  EXPECT_EQ(&DateDisplayFormat(), &DateDisplayFormat());
  const QDateTime t(QDate(2024, 3, 25), QTime(17, 4, 9));
  EXPECT_TRUE(t.toString(DateDisplayFormat()).contains("25"));
  EXPECT_TRUE(t.toString(DayMonthDisplayFormat()).contains("25"));
  EXPECT_FALSE(t.toString(DayMonthDisplayFormat()).contains("24"));
  EXPECT_TRUE(t.toString(ShortTimeDisplayFormat()).contains("04"));
  EXPECT_TRUE(t.toString(LongTimeDisplayFormat()).contains("09"));
}
