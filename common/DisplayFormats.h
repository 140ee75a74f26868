// The four display formats of dates and times, derived once from the system locale, and the
// locale of the program's own texts (month and day names of its date widgets).
#pragma once

#include <QLocale>
#include <QString>

// What the formats are derived from: the locale's short date, short and long time formats
// (Qt format letters), its date and time separators and its morning/afternoon designators
// (both empty for a 24-hour locale).
struct TLocaleFormats {
  QString shortDate;
  QString shortTime;
  QString longTime;
  QString dateSeparator;
  QString timeSeparator;
  QString amDesignator;
  QString pmDesignator;
};

// The display formats, in Qt format letters (QDate/QTime/QDateTime::toString).
struct TDisplayFormats {
  QString date;       // every character that is not d/m/y (any case) becomes the date separator
  QString shortTime;  // the first character that is not h/m/s (any case) becomes the time separator
  QString longTime;   // the first two such characters become the time separator
  QString dayMonth;   // the date format without its year
};

// The derivation rules. A year is always shown and read with four digits: a year of any other
// width in the short date format ("yy" in "M/d/yy") becomes "yyyy". Before the time rules, Qt's AM/PM markers
// ("AP", "ap", "A", "a") and time-zone markers ("t") are taken out of the time formats with their surrounding
// blanks; when either designator is non-empty, " AP" (Qt's AM/PM marker) is appended to both time formats.
// Minutes are "mm" in Qt as in the locale's formats, so no letter needs translating.
TDisplayFormats MakeDisplayFormats(const TLocaleFormats &locale);

// FORMAT with every run of year letters (any case) that is not four long written "yyyy".
QString WithFourDigitYear(const QString &format);

// A locale's formats: its short date and time formats and long time format; the separators are
// the first non-letter characters of the date and the time format ("/" and ":" when there are
// none); the designators are the locale's AM/PM texts when its time format shows them, else empty
// (Qt always has some AM/PM text, even for 24-hour locales). A locale of no language (C, POSIX:
// what a fresh system runs under when nobody chose a locale) stands for the program's own,
// ProgramLocale(): its short format "d MMM yyyy" would show English month names.
TLocaleFormats LocaleFormats(const QLocale &locale);
// LocaleFormats(QLocale::system()).
TLocaleFormats SystemLocaleFormats();

// The locale of the program's texts, Russian: the month and day names of its calendars and date
// fields, whatever the system's locale. Numbers keep the system's format.
QLocale ProgramLocale();

// Computed from the system locale on the first call and kept for the whole run.
const QString &DateDisplayFormat();
const QString &ShortTimeDisplayFormat();
const QString &LongTimeDisplayFormat();
const QString &DayMonthDisplayFormat();
