// Statement texts without a database: named parameters, script splitting, upgrade-script parts.
#include "store/SqlText.h"

#include <gtest/gtest.h>

namespace {

struct ParamCase {
  const char *sql;
  const char *expected;
  QStringList names;
  QVector<int> occurrences;
};

TEST(SqlTextTest, NamedParametersOutsideStringsCommentsAndBlockBodies) {
  // Each name is listed once, in first-seen order, and occurrences holds one index into names per
  // "?". For example, "X=:X ... ID=:ID ... Y=:X" gives names {"X", "ID"} and occurrences {0, 1,
  // 0}.
  const ParamCase cases[] = {
      {"select * from T where A=:A and B=:b", "select * from T where A=? and B=?", {"A", "B"}, {0, 1}},
      {"update T set X=:X where ID=:ID and Y=:X",
       "update T set X=? where ID=? and Y=?",
       {"X", "ID"},
       {0, 1, 0}},
      {"select ':NOT', \"A:B\" from T where C=:C -- :D\n/* :E */",
       "select ':NOT', \"A:B\" from T where C=? -- :D\n/* :E */",
       {"C"},
       {0}},
      {"select 'it''s :X' from T where Y=:Y", "select 'it''s :X' from T where Y=?", {"Y"}, {0}},
      {"select q'{a :Q}' from T where Z=:Z", "select q'{a :Q}' from T where Z=?", {"Z"}, {0}},
      {"execute block(ID UID = :ID, I INTGR = :I) returns(K INTGR) as begin while (:i<=5) do i=:i+1; K=:ID; "
       "suspend; end",
       "execute block(ID UID = ?, I INTGR = ?) returns(K INTGR) as begin while (:i<=5) do i=:i+1; K=:ID; "
       "suspend; "
       "end",
       {"ID", "I"},
       {0, 1}},
      {"  /* c */ EXECUTE  BLOCK returns(K INTGR) as begin K=:K; suspend; end",
       "  /* c */ EXECUTE  BLOCK returns(K INTGR) as begin K=:K; suspend; end",
       {},
       {}},
      {"select :~0 from T where A=:A_1", "select :~0 from T where A=?", {"A_1"}, {0}},
      {"insert into T (A) values (:A) returning ID", "insert into T (A) values (?) returning ID", {"A"}, {0}},
  };
  // The input statement is streamed after each expectation so that a failing case can be told
  // apart in the output.
  for (const ParamCase &c : cases) {
    const TParsedSql parsed = ParseSqlParams(QString::fromUtf8(c.sql));
    EXPECT_EQ(parsed.sql, QString::fromUtf8(c.expected)) << c.sql;
    EXPECT_EQ(parsed.names, c.names) << c.sql;
    EXPECT_EQ(parsed.occurrences, c.occurrences) << c.sql;
  }
}

TEST(SqlTextTest, ScriptSplitsOnTerminatorsAndSetTerm) {
  // The script checks several things. A comment after a terminator travels with the next
  // statement, and a ";" inside a string or a comment does not split. The "set term" lines,
  // together with the comment before the first one, produce no statement. The procedure body keeps
  // its inner ";" while "^" is the terminator. The whitespace-only piece is dropped, and the last
  // statement needs no terminator.
  const QString script = QStringLiteral(
      "create table A (X integer); -- a; comment\n"
      "insert into A values (';');\n"
      "/* ; */ set term ^ ;\n"
      "create procedure P as begin insert into A values (1); end^\n"
      "set term ; ^\n"
      "commit work;\n"
      "  \n"
      "select 1 from rdb$database");
  const QStringList statements = SplitSqlScript(script);
  // Five pieces means the two "set term" lines and the blank line were not counted; the joined
  // list shows what came back if the count differs.
  ASSERT_EQ(statements.size(), 5) << statements.join("|").toStdString();
  EXPECT_EQ(statements[0], QStringLiteral("create table A (X integer)"));
  EXPECT_EQ(statements[1], QStringLiteral("-- a; comment\ninsert into A values (';')"));
  EXPECT_EQ(statements[2], QStringLiteral("create procedure P as begin insert into A values (1); end"));
  EXPECT_EQ(statements[3], QStringLiteral("commit work"));
  EXPECT_EQ(statements[4], QStringLiteral("select 1 from rdb$database"));
}

TEST(SqlTextTest, UpgradeScriptParts) {
  // A "--i:" line gives the part's Info, trimmed, and a second one before any statement replaces
  // it. Flag lines between parts ("e" for IgnoreErrors, "r" for DoReconnect, in any order) apply
  // to the part that follows. Each part's Script runs up to and including a commit line, matched
  // without regard to case and also as "COMMIT WORK", and keeps its CRLF line ends. Text after the
  // last commit forms no part.
  const QString text = QStringLiteral(
      "--i: first part \r\n"
      "create table A (X integer);\r\n"
      "commit;\r\n"
      "--er--\r\n"
      "--i:second\r\n"
      "--i:  second, replaced  \r\n"
      "insert into A values (1);\r\n"
      "COMMIT WORK;\r\n"
      "--r-- reconnect only\r\n"
      "--x-- not a flag line\r\n"
      "xxe--\r\n"
      "Commit;\r\n"
      "after the last part\r\n");
  const QVector<TParts> parts = SplitUpgradeScript(text);
  ASSERT_EQ(parts.size(), 3);
  EXPECT_EQ(parts[0].Info, QStringLiteral("first part"));
  EXPECT_EQ(parts[0].Script, QStringLiteral("create table A (X integer);\r\ncommit;\r\n"));
  EXPECT_FALSE(parts[0].IgnoreErrors);
  EXPECT_FALSE(parts[0].DoReconnect);
  EXPECT_EQ(parts[1].Info, QStringLiteral("second, replaced"));
  EXPECT_EQ(parts[1].Script, QStringLiteral("insert into A values (1);\r\nCOMMIT WORK;\r\n"));
  EXPECT_TRUE(parts[1].IgnoreErrors);
  EXPECT_TRUE(parts[1].DoReconnect);
  // The first two characters of a flag line are not examined ("xxe--" sets the flag too).
  EXPECT_TRUE(parts[2].IgnoreErrors);
  EXPECT_TRUE(parts[2].DoReconnect);
  EXPECT_EQ(parts[2].Script, QStringLiteral("--x-- not a flag line\r\nCommit;\r\n"));

  // Text with no marker lines gives an empty list rather than one unnamed part.
  EXPECT_TRUE(SplitUpgradeScript(QStringLiteral("create table A (X integer);\n")).isEmpty());
}

// Four inputs are covered: a UTF-8 byte-order mark, a UTF-16LE one, plain UTF-8, and bytes that
// are not valid UTF-8, which are read as Windows-1251.
TEST(SqlTextTest, ScriptFileEncodings) {
  const QString text = QStringLiteral("-- Комментарий\n");
  EXPECT_EQ(DecodeScriptFile("\xEF\xBB\xBF" + text.toUtf8()), text);
  // UTF-16LE is built by hand: the FF FE mark, then each code unit as its low byte followed by its
  // high byte. Every character here fits in one unit.
  QByteArray utf16le("\xFF\xFE", 2);
  for (QChar c : text) {
    utf16le.append(char(c.unicode() & 0xFF));
    utf16le.append(char(c.unicode() >> 8));
  }
  EXPECT_EQ(DecodeScriptFile(utf16le), text);
  EXPECT_EQ(DecodeScriptFile(text.toUtf8()), text);
  // "Комментарий" in Windows-1251, no byte-order mark.
  EXPECT_EQ(DecodeScriptFile(QByteArray::fromHex("2d2d20caeeecece5edf2e0f0e8e90a")), text);
}

}  // namespace
