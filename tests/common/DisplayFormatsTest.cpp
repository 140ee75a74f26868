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

const FormatCase kFormatCases[] = {
    // Russian: 24 hours, no designators.
    {"dd.MM.yyyy", ".", "HH:mm", "HH:mm:ss", ":", "", "", "dd.MM.yyyy", "dd.MM", "HH:mm", "HH:mm:ss"},
    // US: AM/PM and a time zone in the locale's formats; the designator is appended once.
    // The year is always shown with four digits.
    {"M/d/yy", "/", "h:mm AP", "h:mm:ss AP t", ":", "AM", "PM", "M/d/yyyy", "M/d", "h:mm AP", "h:mm:ss AP"},
    // ISO-like order: the year comes first.
    {"yyyy-MM-dd", "-", "HH:mm", "HH:mm:ss", ":", "", "", "yyyy-MM-dd", "MM-dd", "HH:mm", "HH:mm:ss"},
    // Every non-date character becomes the separator.
    {"dd/MM/yyyy", ".", "H.mm", "H.mm.ss", ":", "", "", "dd.MM.yyyy", "dd.MM", "H:mm", "H:mm:ss"},
    // Year in the middle: separator-year and then year-separator both go, so both separators
    // around the year are removed.
    {"MM.yy.dd", ".", "HH:mm", "HH:mm:ss", ":", "", "", "MM.yyyy.dd", "MMdd", "HH:mm", "HH:mm:ss"},
    // A year of one or three letters is widened as well.
    {"d.M.y", ".", "HH:mm", "HH:mm:ss", ":", "", "", "d.M.yyyy", "d.M", "HH:mm", "HH:mm:ss"},
    // Short time: only the first separator changes; long time: only the first two.
    {"d.M.yyyy", ".", "H-mm-ss", "H-mm-ss-zzz", ":", "", "", "d.M.yyyy", "d.M", "H:mm-ss", "H:mm:ss-zzz"},
    // Only one designator set still means a 12-hour clock; AM/PM in front is moved to the end.
    {"yyyy/M/d", "/", "AP h:mm", "AP h:mm:ss", ":", "", "PM", "yyyy/M/d", "M/d", "h:mm AP", "h:mm:ss AP"},
    // Upper-case year letters are removed too.
    {"dd.MM.YYYY", ".", "HH:mm", "HH:mm:ss", ":", "", "", "dd.MM.YYYY", "dd.MM", "HH:mm", "HH:mm:ss"},
};
}  // namespace

TEST(DisplayFormats, DerivedFromLocaleFormats) {
  for (const FormatCase &c : kFormatCases) {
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

TEST(DisplayFormats, LocalesGiveNumericDatesWithFourDigitYears) {
  // What the program shows under the locales a workstation runs: the C locale of a fresh system
  // (no locale chosen) stands for the program's Russian; the others keep their own order.
  const struct {
    QLocale locale;
    const char *date;
    const char *dayMonth;
    const char *shortTime;
    const char *shown;  // 2000-01-02 17:04:09 as date and short time
  } cases[] = {
      {QLocale::c(), "dd.MM.yyyy", "dd.MM", "HH:mm", "02.01.2000 17:04"},
      {QLocale(QLocale::Russian, QLocale::Russia), "dd.MM.yyyy", "dd.MM", "HH:mm", "02.01.2000 17:04"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "M/d/yyyy", "M/d", "h:mm AP", "1/2/2000 5:04 PM"},
      {QLocale(QLocale::German, QLocale::Germany), "dd.MM.yyyy", "dd.MM", "HH:mm", "02.01.2000 17:04"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), "dd/MM/yyyy", "dd/MM", "HH:mm", "02/01/2000 17:04"},
  };
  const QDateTime t(QDate(2000, 1, 2), QTime(17, 4, 9));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.locale.name().toStdString());
    const TDisplayFormats f = MakeDisplayFormats(LocaleFormats(c.locale));
    EXPECT_EQ(f.date, QString(c.date));
    EXPECT_EQ(f.dayMonth, QString(c.dayMonth));
    EXPECT_EQ(f.shortTime, QString(c.shortTime));
    EXPECT_EQ(t.toString(f.date + QLatin1Char(' ') + f.shortTime), QString(c.shown));
  }
}

TEST(DisplayFormats, NoLocaleShowsATwoDigitYearOrAMonthName) {
  // Every locale Qt knows: the date shows all four digits of the year and no month name.
  const QDate d(1910, 11, 12);
  for (const QLocale &locale :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const TDisplayFormats f = MakeDisplayFormats(LocaleFormats(locale));
    const QString shown = d.toString(f.date);
    EXPECT_TRUE(shown.contains(QStringLiteral("1910")))
        << locale.name().toStdString() << ": " << shown.toStdString();
    EXPECT_FALSE(f.date.contains(QStringLiteral("MMM")) || f.date.contains(QStringLiteral("ddd")))
        << locale.name().toStdString();
    EXPECT_EQ(QDate::fromString(shown, f.date), d) << locale.name().toStdString();
  }
}

TEST(DisplayFormats, TheProgramLocaleIsRussian) {
  EXPECT_EQ(ProgramLocale().language(), QLocale::Russian);
  EXPECT_EQ(ProgramLocale().monthName(1, QLocale::ShortFormat), QStringLiteral("янв."));
}
