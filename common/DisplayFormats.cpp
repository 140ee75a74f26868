#include "common/DisplayFormats.h"

#include <QLocale>

namespace {
bool IsDateLetter(QChar c) {
  const QChar l = c.toLower();
  return l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y');
}

bool IsTimeLetter(QChar c) {
  const QChar l = c.toLower();
  return l == QLatin1Char('h') || l == QLatin1Char('m') || l == QLatin1Char('s');
}

// Removes AM/PM and time-zone markers outside quoted literals, with the blanks around them.
QString WithoutMarkers(const QString &format, bool *hadAmPm = nullptr) {
  QString out;
  bool quoted = false;
  bool amPm = false;
  for (int i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && (c == QLatin1Char('a') || c == QLatin1Char('A') || c == QLatin1Char('p') ||
                    c == QLatin1Char('P') || c == QLatin1Char('t'))) {
      if (c != QLatin1Char('t')) amPm = true;
      while (out.endsWith(QLatin1Char(' '))) out.chop(1);
      while (i + 1 < format.size() && format[i + 1] == QLatin1Char(' ')) ++i;
      continue;
    }
    out += c;
  }
  if (hadAmPm) *hadAmPm = amPm;
  return out.trimmed();
}

QString ReplaceNonLetters(const QString &format, bool (*isLetter)(QChar), const QString &sep, int howMany) {
  QString out;
  int replaced = 0;
  for (const QChar c : format) {
    if (!isLetter(c) && (howMany < 0 || replaced < howMany)) {
      out += sep;
      ++replaced;
    } else {
      out += c;
    }
  }
  return out;
}

QString FirstSeparator(const QString &format, const QString &fallback) {
  bool quoted = false;
  for (const QChar c : format) {
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (!quoted && !c.isLetter() && !c.isSpace()) return QString(c);
  }
  return fallback;
}
}  // namespace

QString WithFourDigitYear(const QString &format) {
  QString out;
  for (int i = 0; i < format.size();) {
    if (format[i].toLower() != QLatin1Char('y')) {
      out += format[i++];
      continue;
    }
    int end = i;
    while (end < format.size() && format[end].toLower() == QLatin1Char('y')) ++end;
    out += end - i == 4 ? format.mid(i, 4) : QStringLiteral("yyyy");
    i = end;
  }
  return out;
}

TDisplayFormats MakeDisplayFormats(const TLocaleFormats &locale) {
  TDisplayFormats f;
  f.date = WithFourDigitYear(ReplaceNonLetters(locale.shortDate, IsDateLetter, locale.dateSeparator, -1));
  f.shortTime = ReplaceNonLetters(WithoutMarkers(locale.shortTime), IsTimeLetter, locale.timeSeparator, 1);
  f.longTime = ReplaceNonLetters(WithoutMarkers(locale.longTime), IsTimeLetter, locale.timeSeparator, 2);
  if (!locale.amDesignator.isEmpty() || !locale.pmDesignator.isEmpty()) {
    f.shortTime += QStringLiteral(" AP");
    f.longTime += QStringLiteral(" AP");
  }
  f.dayMonth = f.date;
  if (!locale.dateSeparator.isEmpty()) {
    f.dayMonth.replace(locale.dateSeparator + QLatin1Char('y'), QString(), Qt::CaseInsensitive);
    f.dayMonth.replace(QLatin1Char('y') + locale.dateSeparator, QString(), Qt::CaseInsensitive);
  }
  f.dayMonth.remove(QLatin1Char('y'), Qt::CaseInsensitive);
  return f;
}

QLocale ProgramLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }

TLocaleFormats LocaleFormats(const QLocale &locale) {
  const QLocale sys = locale.language() == QLocale::C ? ProgramLocale() : locale;
  TLocaleFormats l;
  l.shortDate = sys.dateFormat(QLocale::ShortFormat);
  l.shortTime = sys.timeFormat(QLocale::ShortFormat);
  l.longTime = sys.timeFormat(QLocale::LongFormat);
  l.dateSeparator = FirstSeparator(l.shortDate, QStringLiteral("/"));
  l.timeSeparator = FirstSeparator(l.shortTime, QStringLiteral(":"));
  bool amPm = false;
  WithoutMarkers(l.shortTime, &amPm);
  if (amPm) {
    l.amDesignator = sys.amText();
    l.pmDesignator = sys.pmText();
  }
  return l;
}

TLocaleFormats SystemLocaleFormats() { return LocaleFormats(QLocale::system()); }

namespace {
const TDisplayFormats &SystemFormats() {
  static const TDisplayFormats formats = MakeDisplayFormats(SystemLocaleFormats());
  return formats;
}
}  // namespace

const QString &DateDisplayFormat() { return SystemFormats().date; }
const QString &ShortTimeDisplayFormat() { return SystemFormats().shortTime; }
const QString &LongTimeDisplayFormat() { return SystemFormats().longTime; }
const QString &DayMonthDisplayFormat() { return SystemFormats().dayMonth; }
