// Statement texts without a database: named parameters, script splitting, upgrade-script parts,
// the first words.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// A statement text with its named parameters (":NAME") turned into positional markers ("?").
// Names are recognised outside strings, quoted identifiers and comments; in "execute block" only
// in the input parameter list after "block", never in the block's body (its ":var" are PSQL
// variables). A name that occurs twice is one parameter bound at both places.
struct TParsedSql {
  QString sql;               // the text with "?" in place of every recognised ":NAME"
  QStringList names;         // the distinct parameter names (upper case), in first-appearance order
  QVector<int> occurrences;  // for each "?" in order, the index of its name in names
};
TParsedSql ParseSqlParams(const QString &sql);

// Splits a Firebird script into its statements as isql reads them: ";" ends a statement until
// "set term X ;" changes the terminator; strings, quoted identifiers and comments are skipped.
// The statements come back without their terminators and trimmed; empty ones are left out.
QStringList SplitSqlScript(const QString &script);

// One part of an upgrade script.
struct TParts {
  QString Script;  // the part's statements, lines joined with CR LF
  QString Info;    // the part's description ("--i:" line)
  bool IgnoreErrors = false;
  bool DoReconnect = false;
};
// The parts of an upgrade script's text (lines ending with LF or CR LF): each part ends with a
// line containing "commit"; "--i:" lines describe a part, "--e--", "--r--" and "--er--" lines set
// its IgnoreErrors and DoReconnect flags (the first two characters of such a line are not
// examined). A text without a "commit" line has no parts.
QVector<TParts> SplitUpgradeScript(const QString &text);

// The text of a script file: a byte-order mark selects UTF-8 or UTF-16; without one, text that is
// valid UTF-8 is read as UTF-8, anything else as Windows-1251.
QString DecodeScriptFile(const QByteArray &bytes);

// The first count words of a statement (comments and blanks skipped), upper case; fewer when the
// statement has fewer words before its first other character.
QStringList SqlHeadWords(const QString &sql, int count);
