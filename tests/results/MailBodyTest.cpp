// The mail body of the single and the multi view, the colours, the address rule and the subject.
#include "results/MailBody.h"

#include "tests/results/MailBodyExamples.h"

#include <gtest/gtest.h>

namespace {

TEST(MailBodyTest, SingleViewLineByLine) {
  // The lines are compared first so that a failure shows which line differs; the whole string is
  // then compared to catch any difference in separators.
  const QString body = BuildSingleMailBody(MailExamples::SingleView());
  EXPECT_EQ(body.split("\r\n"), MailExamples::SingleBody().split("\r\n"));
  EXPECT_EQ(body, MailExamples::SingleBody());
  EXPECT_FALSE(body.endsWith("\r\n"));
}

TEST(MailBodyTest, MultiViewLineByLine) {
  // The multi body is checked the same way; the CRLF inside the date captions splits both sides
  // alike.
  const QString body = BuildMultiMailBody(MailExamples::MultiView());
  EXPECT_EQ(body.split("\r\n"), MailExamples::MultiBody().split("\r\n"));
  EXPECT_EQ(body, MailExamples::MultiBody());
  EXPECT_FALSE(body.endsWith("\r\n"));
}

TEST(MailBodyTest, ColourNamesOfTheGrades) {
  // Only grades 1 to 5 have their own colour; 0, 6 and -1 all give White.
  const std::pair<int, const char *> cases[] = {{1, "Red"},     {2, "Orange"}, {3, "Yellow"}, {4, "Lime"},
                                                {5, "#00BF00"}, {0, "White"},  {6, "White"},  {-1, "White"}};
  for (const auto &[code, name] : cases) EXPECT_EQ(MailColourName(code), name) << code;
}

TEST(MailBodyTest, StoredTextsAreEscaped) {
  const QString markup = QStringLiteral("<b onclick=\"x\">Иван</b> & Co");
  // The expected text replaces <, >, ", & with their HTML entities, while the Cyrillic letters
  // pass unchanged.
  const QString escaped = QStringLiteral("&lt;b onclick=&quot;x&quot;&gt;Иван&lt;/b&gt; &amp; Co");

  TSingleMailView single = MailExamples::SingleView();
  single.Info = markup;
  single.Organs[0][0] = markup;
  single.Psycho[0][0] = markup;
  const QString singleBody = BuildSingleMailBody(single);
  EXPECT_FALSE(singleBody.contains(markup));
  EXPECT_TRUE(singleBody.startsWith("<p>" + escaped + "</p>\r\n"));
  // Each check names the cell that follows, which shows where the escaped text was placed: the
  // organ row before the Lime cell, and the psycho row before the Yellow width-10% cell.
  EXPECT_TRUE(singleBody.contains("<tr><td>" + escaped + "</td><td bgcolor=\"Lime\""));
  EXPECT_TRUE(singleBody.contains("<tr><td>" + escaped +
                                  "</td><td bgcolor=\"Yellow\" align=\"center\" width=\"10%\">"));

  TMultiMailView multi = MailExamples::MultiView();
  multi.Info = markup;
  multi.Left.Rows[0][0] = markup;
  multi.Left.Captions[1] = markup;
  multi.Psycho.Captions[0] = markup;
  const QString multiBody = BuildMultiMailBody(multi);
  EXPECT_FALSE(multiBody.contains(markup));
  EXPECT_TRUE(multiBody.contains("<tr><td>" + escaped + "</td>"));
  EXPECT_TRUE(multiBody.contains("<td align=\"center\"><b>" + escaped + "</b></td>\r\n"));
  EXPECT_TRUE(multiBody.contains("<td width=\"70%\" bgcolor=\"#DFDFDF\" align=\"center\"><b>" + escaped));
}

TEST(MailBodyTest, MissingScoreDigitsAndOddGradesStayWhite) {
  TMultiMailView multi = MailExamples::MultiView();
  // With only one digit for two columns, the second score cell is White and empty instead of a
  // failure or a stray colour.
  multi.Scores = QStringLiteral("4");  // one light for two columns
  EXPECT_TRUE(
      BuildMultiMailBody(multi).contains("<td bgcolor=\"Lime\" align=\"center\">4</td>\r\n"
                                         "<td bgcolor=\"White\" align=\"center\"></td>\r\n</tr>"));
  TSingleMailView single = MailExamples::SingleView();
  // In the single view a score of 0 still prints its digit but in a White cell.
  single.Score = 0;
  EXPECT_TRUE(BuildSingleMailBody(single).contains("<td bgcolor=\"White\" align=\"center\">0</td></tr>"));
}

TEST(MailBodyTest, AddressAcceptanceRule) {
  // In every case the position of the first "@" is counted from 1. Each accepted case has that "@"
  // at position 2 or later with at least four characters after it; a later "@" does not affect the
  // result.
  const std::pair<const char *, bool> cases[] = {
      {"a@bcde", true},   // one character before "@", four after
      {"a@bcd", false},   // only three after
      {"@bcdef", false},  // starts with "@"
      {"ivan@mail.ru", true},
      {"ivanmail.ru", false},  // no "@"
      {"", false},
      {"ab@c@de", true},  // the first "@" counts: position 3, length 7
      {"a@b@c", false},   // position 2, length 5 < 6
  };
  for (const auto &[address, accepted] : cases)
    EXPECT_EQ(IsAcceptedMailAddress(address), accepted) << address;
}

TEST(MailBodyTest, SubjectNamesTheUser) {
  // The subject is a fixed prefix followed by the user's name exactly as given.
  EXPECT_EQ(MailSubject(QStringLiteral("Иванов Иван")), QStringLiteral("Тестирование от Иванов Иван"));
}

}  // namespace
