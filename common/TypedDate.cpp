#include "common/TypedDate.h"

#include "common/DisplayFormats.h"

#include <QLocale>
#include <QStringList>
#include <QTime>
#include <algorithm>
#include <array>
#include <utility>

namespace {

// The runs of one format letter outside quoted text, in order: the letter and its count.
struct TFormatRun {
  QChar letter;
  int count;
};

QList<TFormatRun> FormatRuns(const QString &format) {
  QList<TFormatRun> runs;
  bool quoted = false;
  for (int i = 0; i < format.size();) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < format.size() && format[end] == c) ++end;
    if (!quoted && c.isLetter()) runs.append({c, end - i});
    i = end;
  }
  return runs;
}

// Which number is which in a typed date: the positions of day ('d'), month ('M') and year
// ('y') in FORMAT. The day is a run of one or two "d" ("ddd" names the weekday); a format that
// leaves one out gives the order day, month, year.
std::array<char, 3> DateOrder(const QString &format) {
  int day = -1, month = -1, year = -1, n = 0;
  for (const TFormatRun &run : FormatRuns(format)) {
    if (run.letter == QLatin1Char('d') && run.count <= 2 && day < 0) day = n;
    if (run.letter == QLatin1Char('M') && month < 0) month = n;
    if (run.letter == QLatin1Char('y') && year < 0) year = n;
    ++n;
  }
  if (day < 0 || month < 0 || year < 0) return {'d', 'M', 'y'};
  std::array<std::pair<int, char>, 3> parts{{{day, 'd'}, {month, 'M'}, {year, 'y'}}};
  std::sort(parts.begin(), parts.end());
  return {parts[0].second, parts[1].second, parts[2].second};
}

// Whether FORMAT writes the month or the weekday in words.
bool HasWords(const QString &format) {
  for (const TFormatRun &run : FormatRuns(format))
    if ((run.letter == QLatin1Char('M') || run.letter == QLatin1Char('d')) && run.count >= 3) return true;
  return false;
}

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// The numbers of TEXT in order, or false when it holds a letter or another script's digit, or
// does not begin and end with a number (blanks around it aside).
bool SplitNumbers(const QString &text, QStringList &numbers) {
  const QString t = text.trimmed();
  if (t.isEmpty() || !IsAsciiDigit(t.front()) || !IsAsciiDigit(t.back())) return false;
  QString run;
  for (const QChar c : t) {
    if (IsAsciiDigit(c)) {
      run += c;
      continue;
    }
    if (c.isLetterOrNumber() || c.isMark()) return false;
    if (!run.isEmpty()) numbers << run;
    run.clear();
  }
  numbers << run;
  return true;
}

// Reads the date that begins at numbers[at] (three numbers, or one of eight digits) and moves
// `at` past it.
QDate ReadDateNumbers(const QStringList &numbers, int &at, const std::array<char, 3> &order) {
  QString day, month, year;
  auto assign = [&](char part, const QString &digits) {
    (part == 'd' ? day : part == 'M' ? month : year) = digits;
  };
  if (at < numbers.size() && numbers[at].size() == 8) {
    int from = 0;
    for (char part : order) {
      const int width = part == 'y' ? 4 : 2;
      assign(part, numbers[at].mid(from, width));
      from += width;
    }
    at += 1;
  } else if (at + 3 <= numbers.size()) {
    for (char part : order) assign(part, numbers[at++]);
  } else {
    return QDate();
  }
  if (day.size() > 2 || month.size() > 2 || year.size() != 4) return QDate();
  return QDate(year.toInt(), month.toInt(), day.toInt());
}

// Reads the time of day that fills numbers[at ...] to the end: hours, minutes and optional
// seconds (two or three numbers of one or two digits, or one of four or six digits).
QTime ReadTimeNumbers(const QStringList &numbers, int at) {
  QStringList parts = numbers.mid(at);
  if (parts.size() == 1 && (parts[0].size() == 4 || parts[0].size() == 6)) {
    const QString digits = parts[0];
    parts.clear();
    for (int i = 0; i < digits.size(); i += 2) parts << digits.mid(i, 2);
  }
  if (parts.size() < 2 || parts.size() > 3) return QTime();
  for (const QString &part : parts)
    if (part.size() > 2) return QTime();
  const int h = parts[0].toInt(), m = parts[1].toInt(), s = parts.size() == 3 ? parts[2].toInt() : 0;
  if (h > 23 || m > 59 || s > 59) return QTime();
  return QTime(h, m, s);
}

}  // namespace

bool FormatHasTime(const QString &format) {
  for (const TFormatRun &run : FormatRuns(format))
    if (run.letter == QLatin1Char('H') || run.letter == QLatin1Char('h')) return true;
  return false;
}

QDate ReadTypedDate(const QString &text, const QString &format) {
  QStringList numbers;
  if (SplitNumbers(text, numbers)) {
    int at = 0;
    const QDate date = ReadDateNumbers(numbers, at, DateOrder(format));
    if (date.isValid() && at == numbers.size()) return date;
  }
  // the field's own text when it writes words
  if (HasWords(format)) return ProgramLocale().toDate(text.trimmed(), format);
  return QDate();
}

QDateTime ReadTypedDateTime(const QString &text, const QString &format) {
  QStringList numbers;
  if (SplitNumbers(text, numbers)) {
    int at = 0;
    const QDate date = ReadDateNumbers(numbers, at, DateOrder(format));
    const QTime time = date.isValid() ? ReadTimeNumbers(numbers, at) : QTime();
    if (time.isValid()) return QDateTime(date, time);
  }
  if (HasWords(format)) return ProgramLocale().toDateTime(text.trimmed(), format);
  return QDateTime();
}
