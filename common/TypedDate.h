// What a date, or a date and time, typed into a date field means: one rule for every date field
// of the program, whatever separators the person uses.
//
// A field shows FORMAT (Qt format letters, the year with four digits). Its text is read so:
// - a date is the day, the month and the year in the order of FORMAT, either as three numbers
//   with separators between them ("15.03.1985", "15/03/1985", "15 03 1985", "1.3.1985") or as
//   eight digits in a row (two for the day, two for the month, four for the year: "15031985");
// - the year always has four digits: "15.03.85" or "150385" is no date, as the century would be a
//   guess;
// - a date and time (FORMAT shows hours) is the date, then hours, minutes and optional seconds
//   of a 24-hour clock, as numbers of one or two digits with separators ("15.03.1985 9:05",
//   "15.03.1985 09:05:30") or as four or six digits in a row ("15031985 090530"); a date without
//   its time is no moment;
// - a separator is any run of characters that are neither digits nor letters; blanks around the
//   text do not count. A letter anywhere makes the text no date: an "O" typed for a zero would
//   otherwise pass for a separator and shift the numbers after it. So do digits of other
//   scripts;
// - a text written in FORMAT itself is read as well, also when FORMAT names the month in words.
// A text that is not a whole, valid calendar date (and time of day) reads as an invalid value;
// nothing is ever filled in or carried over.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

QDate ReadTypedDate(const QString &text, const QString &format);
QDateTime ReadTypedDateTime(const QString &text, const QString &format);

// Whether FORMAT shows a time of day (hours outside quoted text).
bool FormatHasTime(const QString &format);
