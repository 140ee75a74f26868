/*
 * Reads SQL text without looking inside strings, quoted identifiers or comments; SkipNonCode is
 * the one place that recognises them. ParseSqlParams turns :NAME parameters into positional "?"
 * marks. SplitSqlScript cuts a script into statements and follows SET TERM. SqlHeadWords reads
 * leading keywords. DecodeScriptFile turns file bytes into text, and SplitUpgradeScript cuts an
 * upgrade script into parts at lines that mention commit.
 */
#include "store/SqlText.h"

#include "common/Cp1251.h"

#include <QStringDecoder>
#include <utility>

namespace {

// Only ASCII letters and the underscore count. IsIdentChar also allows digits and "$".
bool IsIdentStart(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}
bool IsIdentChar(QChar c) {
  return IsIdentStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

// An opening bracket of a q-string closes with its partner, and any other delimiter closes with
// itself, so q'!a!' ends at "!'".
QChar ClosingQuote(QChar open) {
  switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return open;
  }
}

// If a string, quoted identifier or comment starts at i, returns the index just past it;
// otherwise returns i. A line comment ends before its line break.
int SkipNonCode(const QString &s, int i) {
  const int n = s.size();
  const QChar c = s[i];
  // The q must not end a longer word, so in "xq'a'" the quote starts an ordinary string. For
  // q'[it's]' the search starts after "[" and ends just past "]'".
  if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && s[i + 1] == QLatin1Char('\'') &&
      (i == 0 || !IsIdentChar(s[i - 1]))) {
    const QChar close = ClosingQuote(s[i + 2]);
    for (int j = i + 3; j + 1 < n; ++j)
      if (s[j] == close && s[j + 1] == QLatin1Char('\'')) return j + 2;
    return n;
  }
  // A doubled quote stays inside, so 'it''s' is one string. An unclosed one runs to the end of the
  // text.
  if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
    int j = i + 1;
    while (j < n) {
      if (s[j] == c) {
        if (j + 1 < n && s[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return n;
  }
  // The line break stays outside the comment, so callers copy it as code and the statement keeps
  // its line structure.
  if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
    const int j = s.indexOf(QLatin1Char('\n'), i);
    return j < 0 ? n : j;
  }
  if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
    const int j = s.indexOf(QLatin1String("*/"), i + 2);
    return j < 0 ? n : j + 2;
  }
  return i;
}

// If a string, quoted identifier or comment starts at i, appends it to out, moves i past it and
// returns true.
bool CopyNonCode(const QString &s, int &i, QString &out) {
  const int end = SkipNonCode(s, i);
  if (end == i) return false;
  out += s.mid(i, end - i);
  i = end;
  return true;
}

// Index of the first character of code (not blank, not a comment) from i on.
int SkipBlanksAndComments(const QString &s, int i) {
  const int n = s.size();
  while (i < n) {
    if (s[i].isSpace()) {
      ++i;
      continue;
    }
    // Only "-" and "/" can open a comment here. A quote ends the skip, because strings are code.
    if (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('/')) {
      const int j = SkipNonCode(s, i);
      if (j != i) {
        i = j;
        continue;
      }
    }
    break;
  }
  return i;
}

// Reads a word at i (identifier characters); returns it upper-cased and moves i past it.
QString ReadWord(const QString &s, int &i) {
  const int start = i;
  while (i < s.size() && IsIdentChar(s[i])) ++i;
  return s.mid(start, i - start).toUpper();
}

// Range [begin, end) of the input parameter list of an "execute block" (empty when it has none),
// or {-1,-1} for any other statement.
std::pair<int, int> ExecuteBlockParams(const QString &s) {
  int i = SkipBlanksAndComments(s, 0);
  // ReadWord upper-cases, so "Execute Block" matches too.
  if (ReadWord(s, i) != QLatin1String("EXECUTE")) return {-1, -1};
  i = SkipBlanksAndComments(s, i);
  if (ReadWord(s, i) != QLatin1String("BLOCK")) return {-1, -1};
  i = SkipBlanksAndComments(s, i);
  if (i >= s.size() || s[i] != QLatin1Char('(')) return {i, i};  // a block without input parameters
  // Counting depth keeps brackets in parameter types, such as numeric(10,2), from ending the list
  // early. Brackets inside strings and comments are not counted. An unclosed list runs to the end.
  int depth = 0;
  for (int j = i; j < s.size();) {
    const int k = SkipNonCode(s, j);
    if (k != j) {
      j = k;
      continue;
    }
    if (s[j] == QLatin1Char('('))
      ++depth;
    else if (s[j] == QLatin1Char(')') && --depth == 0)
      return {i, j + 1};
    ++j;
  }
  return {i, static_cast<int>(s.size())};
}

}  // namespace

// In an execute block only the parameter list is rewritten, so body references such as :ID_M stay
// for the PSQL engine. For RecentNeighbour, names are ID_PATIENT and ID_MEASURE, occurrences are
// 0, 1, 1, and three "?" replace the three marks.
TParsedSql ParseSqlParams(const QString &sql) {
  TParsedSql out;
  // Where names are looked for: the whole text, or the input parameter list of an execute block.
  int from = 0;
  int to = sql.size();
  const auto block = ExecuteBlockParams(sql);
  if (block.first >= 0) {
    from = block.first;
    to = block.second;
  }
  QString text;
  text.reserve(sql.size());
  text += sql.left(from);
  int i = from;
  while (i < to) {
    if (CopyNonCode(sql, i, text)) continue;
    // Names are upper-cased before lookup, so :id and :ID share one entry. A colon that is not
    // followed by a letter or underscore, as in ":1", is copied unchanged.
    if (sql[i] == QLatin1Char(':') && i + 1 < to && IsIdentStart(sql[i + 1])) {
      int k = i + 1;
      const QString name = ReadWord(sql, k);
      int index = out.names.indexOf(name);
      if (index < 0) {
        out.names << name;
        index = out.names.size() - 1;
      }
      out.occurrences << index;
      text += QLatin1Char('?');
      i = k;
      continue;
    }
    text += sql[i];
    ++i;
  }
  text += sql.mid(to);
  out.sql = text;
  return out;
}

// The terminator starts as ";" and is matched without regard to case, only in code. "SET TERM ^ ;"
// ends at ";", leaves "SET TERM ^", and sets the terminator to "^". "SET TERM ; ^" then ends at
// "^" and sets it back to ";". SET TERM statements are never returned.
QStringList SplitSqlScript(const QString &script) {
  QStringList out;
  QString term = QStringLiteral(";");
  QString current;
  const int n = script.size();
  int i = 0;
  auto finish = [&]() {
    const QString statement = current.trimmed();
    current.clear();
    const QStringList head = SqlHeadWords(statement, 2);
    if (head.size() == 2 && head[0] == QLatin1String("SET") && head[1] == QLatin1String("TERM")) {
      int k = SkipBlanksAndComments(statement, 0);
      ReadWord(statement, k);
      k = SkipBlanksAndComments(statement, k);
      ReadWord(statement, k);
      const QString newTerm = statement.mid(k).trimmed();
      if (!newTerm.isEmpty()) term = newTerm;
      return;
    }
    // A statement of nothing but comments is left out.
    if (SkipBlanksAndComments(statement, 0) < statement.size()) out << statement;
  };
  while (i < n) {
    if (CopyNonCode(script, i, current)) continue;
    if (script.mid(i, term.size()).compare(term, Qt::CaseInsensitive) == 0) {
      i += term.size();
      finish();
      continue;
    }
    current += script[i];
    ++i;
  }
  // Text after the last terminator forms a final statement. If it is empty or holds only comments,
  // it is dropped.
  finish();
  return out;
}

// Stops early at the first thing that does not start a word, such as "(" or a string. The words
// come back upper-cased.
QStringList SqlHeadWords(const QString &sql, int count) {
  QStringList words;
  int i = 0;
  while (words.size() < count) {
    i = SkipBlanksAndComments(sql, i);
    if (i >= sql.size() || !IsIdentStart(sql[i])) break;
    words << ReadWord(sql, i);
  }
  return words;
}

// Byte order marks are checked first and removed. Without one, the bytes are taken as UTF-8 when
// they decode without error, and otherwise as cp1251.
QString DecodeScriptFile(const QByteArray &bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(QStringDecoder::Utf16BE);
    return decoder(bytes.mid(2));
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  if (!utf8.hasError()) return text;
  return FromCp1251(bytes);
}

// There are as many parts as lines containing "commit" anywhere, in any case. The line with
// "commit" closes its part, and lines after the last one are dropped. Kept lines are stored ending
// in CRLF.
QVector<TParts> SplitUpgradeScript(const QString &text) {
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString &line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  auto hasCommit = [](const QString &line) {
    return line.contains(QLatin1String("commit"), Qt::CaseInsensitive);
  };
  int count = 0;
  for (const QString &line : lines)
    if (hasCommit(line)) ++count;
  QVector<TParts> parts(count);
  if (count == 0) return parts;
  int current = 0;
  for (const QString &line : lines) {
    TParts &part = parts[current];
    bool flagLine = false;
    // A later "--i:" line in the same part replaces the earlier Info.
    if (line.startsWith(QLatin1String("--i:"))) {
      part.Info = line.mid(4).trimmed();
      flagLine = true;
    } else {
      // The two characters at the start are skipped whatever they are. The text up to the next
      // "--" must consist only of e and r. For example, "--er--" sets both IgnoreErrors and
      // DoReconnect. Flags add up within a part, and flag lines do not go into Script.
      const QString rest = line.mid(2);
      const int end = rest.indexOf(QLatin1String("--"));
      const QString flags = end < 0 ? QString() : rest.left(end);
      bool onlyFlags = !flags.isEmpty();
      for (QChar c : flags)
        if (c != QLatin1Char('e') && c != QLatin1Char('r')) {
          onlyFlags = false;
          break;
        }
      if (onlyFlags) {
        part.IgnoreErrors = part.IgnoreErrors || flags.contains(QLatin1Char('e'));
        part.DoReconnect = part.DoReconnect || flags.contains(QLatin1Char('r'));
        flagLine = true;
      }
    }
    if (!flagLine) part.Script += line + QStringLiteral("\r\n");
    if (hasCommit(line)) {
      if (++current >= count) break;
    }
  }
  return parts;
}
