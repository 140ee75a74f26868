// The message the relay gets: recipients of an address text, the encoded subject, the lines.
#include "mail/MailError.h"
#include "mail/MailMessage.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// ParseMailRecipients, EncodeMailSubject and BuildMailMessage are each checked on their output:
// addresses from free text or a BadAddress error, a subject split into encoded words that rejoin
// exactly, and a message whose lines all end in CR LF and stay short.
TEST(MailMessageTest, RecipientsOfAnAddressText) {
  struct Case {
    const char *text;
    QStringList addresses;
  } cases[] = {
      {"a@b.test", {"a@b.test"}},
      {"  a@b.test  ", {"a@b.test"}},
      {"a@b.test, c@d.test", {"a@b.test", "c@d.test"}},
      {"a@b.test;c@d.test;", {"a@b.test", "c@d.test"}},
      {"Иван Петров <ivan@b.test>", {"ivan@b.test"}},
      {"\"Петров, Иван\" <ivan@b.test>, c@d.test", {"ivan@b.test", "c@d.test"}},
      {"x@y", {"x@y"}},
  };
  // Commas and semicolons both separate addresses, and a trailing separator is ignored. Only the
  // part inside angle brackets is kept, even when a quoted display name contains a comma.
  for (const Case &c : cases)
    EXPECT_EQ(ParseMailRecipients(QString::fromUtf8(c.text)), c.addresses) << c.text;
}

TEST(MailMessageTest, TextsThatAreNoAddressesAreRefused) {
  // Each text must throw EMailError with BadAddress. This includes a line break followed by
  // another header line and an unclosed angle bracket.
  for (const char *text : {"", " , ; ", "ab.test", "@b.test", "a@", "a b@c.test", "a@b.test\r\nBcc: x@y.test",
                           "a@b.test, broken", "<a@b.test"}) {
    try {
      ParseMailRecipients(QString::fromUtf8(text));
      ADD_FAILURE() << "accepted: " << text;
    } catch (const EMailError &e) {
      EXPECT_EQ(e.Kind(), TMailErrorKind::BadAddress) << text;
    }
  }
}

TEST(MailMessageTest, SubjectIsEncodedInShortWordsSplitBetweenCharacters) {
  // The subject mixes 80 two-byte letters with a four-byte emoji, so the encoder has to split it
  // over several words without cutting a character.
  const QString subject =
      QStringLiteral("Тестирование от ") + QString(80, QChar(0x0416)) + QStringLiteral(" 😀 end");
  const QByteArray encoded = EncodeMailSubject(subject);
  QByteArray decoded;
  for (const QByteArray &line : encoded.split('\n')) {
    const QByteArray word = line.trimmed();
    ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
    EXPECT_LE(word.size(), 75);
    // "=?UTF-8?B?" is 10 characters and "?=" is 2, so mid(10, size - 12) is the base64 payload
    // alone.
    const QByteArray part = QByteArray::fromBase64(word.mid(10, word.size() - 12));
    // Each word must decode to whole UTF-8 characters on its own. A split inside one would show up
    // as a replacement character.
    EXPECT_FALSE(QString::fromUtf8(part).contains(QChar::ReplacementCharacter)) << "split inside a character";
    decoded += part;
  }
  EXPECT_EQ(QString::fromUtf8(decoded), subject);
  EXPECT_TRUE(EncodeMailSubject(QString()).isEmpty());
}

TEST(MailMessageTest, EveryLineEndsWithCrLfAndIsShort) {
  // 3000 two-byte letters give a 6000-byte body that must be wrapped.
  const QString text = QString(3000, QChar(0x044F)) + QStringLiteral("\r\n<p>конец</p>");
  const QByteArray message = BuildMailMessage(text, "s@x.test", {"a@b.test", "c@d.test"},
                                              QStringLiteral("Тема"), QDateTime::currentDateTime());
  ASSERT_TRUE(message.endsWith("\r\n"));
  // The final CR LF is cut off before splitting on LF. Every line except the last must keep its
  // CR, and its length counts that CR.
  const QByteArrayList lines = message.chopped(2).split('\n');
  for (const QByteArray &line : lines) {
    if (&line != &lines.last()) {
      ASSERT_TRUE(line.endsWith('\r'));
    }
    EXPECT_LE(line.size(), 77);
  }
  EXPECT_TRUE(message.contains("\r\nContent-Type: text/html; charset=utf-8\r\n"));
  EXPECT_TRUE(message.contains("\r\nContent-Transfer-Encoding: base64\r\n"));
  // The recipient list folds after the comma onto a continuation line that starts with a space.
  EXPECT_TRUE(message.contains("\r\nTo: a@b.test,\r\n c@d.test\r\n"));
  // The body begins after the first blank line. Qt's default base64 decoding skips the CR LF
  // between body lines.
  const qsizetype bodyAt = message.indexOf("\r\n\r\n") + 4;
  EXPECT_EQ(QByteArray::fromBase64(message.mid(bodyAt)), text.toUtf8());
}

}  // namespace
