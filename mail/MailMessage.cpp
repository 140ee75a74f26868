/*
 * Turns the caller's texts into what the SMTP exchange needs. ParseMailRecipients splits a
 * recipient text into checked bare addresses, and CheckMailAddress applies the same test to the
 * sender. BuildMailMessage assembles the headers, with the subject from EncodeMailSubject, and a
 * base64 body. Bad addresses surface as EMailError(BadAddress) before any message is built.
 */
#include "mail/MailMessage.h"

#include "mail/MailError.h"

#include <QUuid>

const char *const kMailContentType = "text/html; charset=utf-8";
const char *const kMailCharset = "UTF-8";

namespace {

const int kBase64LineLength = 76;
// "=?UTF-8?B?" + "?=" leave 63 characters of a 75-character word: 45 bytes make 60. The first
// word shares its line with "Subject: ": 39 bytes (52 characters) keep that line within 78.
const int kSubjectChunkBytes = 45;
const int kFirstSubjectChunkBytes = 39;

bool IsUsableAddress(const QString &address) {
  const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
  // The last "@" counts, so "a@b@c" passes; "@x" and "x@" fail.
  if (at <= 0 || at == address.size() - 1) return false;
  for (const QChar c : address)
    if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('<') || c == QLatin1Char('>'))
      return false;
  return true;
}

QString AddressOfEntry(const QString &entry) {
  const QString trimmed = entry.trimmed();
  const qsizetype open = trimmed.lastIndexOf(QLatin1Char('<'));
  if (open >= 0 && trimmed.endsWith(QLatin1Char('>')))
    return trimmed.mid(open + 1, trimmed.size() - open - 2).trimmed();
  return trimmed;
}

QByteArray Base64Lines(const QByteArray &bytes) {
  const QByteArray encoded = bytes.toBase64();
  QByteArray out;
  // Room for the encoded text plus a CR LF for each 76-character line.
  out.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2 + 2);
  for (qsizetype i = 0; i < encoded.size(); i += kBase64LineLength) {
    out += encoded.mid(i, kBase64LineLength);
    out += "\r\n";
  }
  return out;
}

}  // namespace

void CheckMailAddress(const QString &address) {
  if (!IsUsableAddress(address))
    throw EMailError(TMailErrorKind::BadAddress,
                     QStringLiteral("not an e-mail address: \"%1\"").arg(address));
}

QStringList ParseMailRecipients(const QString &receiver) {
  QStringList entries;
  QString current;
  bool quoted = false;
  int angle = 0;
  // A quote toggles quoting and angle brackets count only outside quotes, so in "\"Doe, J\" <j@x>;
  // k@y" only the ";" splits.
  for (const QChar c : receiver) {
    if (c == QLatin1Char('"'))
      quoted = !quoted;
    else if (!quoted && c == QLatin1Char('<'))
      ++angle;
    else if (!quoted && c == QLatin1Char('>') && angle > 0)
      --angle;
    // The separator itself goes into neither entry.
    if (!quoted && angle == 0 && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
      entries << current;
      current.clear();
    } else {
      current += c;
    }
  }
  // The text after the last separator is the final entry; "a@x;" leaves an empty one, which the
  // loop below skips.
  entries << current;

  QStringList addresses;
  for (const QString &entry : entries) {
    if (entry.trimmed().isEmpty()) continue;
    const QString address = AddressOfEntry(entry);
    CheckMailAddress(address);
    addresses << address;
  }
  // Text of only separators and blanks, such as " ; ,", ends here.
  if (addresses.isEmpty())
    throw EMailError(TMailErrorKind::BadAddress,
                     QStringLiteral("no recipient address in \"%1\"").arg(receiver));
  return addresses;
}

QByteArray EncodeMailSubject(const QString &subject) {
  // Chunks end between characters: a UTF-8 continuation byte (10xxxxxx) never starts one.
  const QByteArray bytes = subject.toUtf8();
  QByteArrayList words;
  qsizetype start = 0;
  while (start < bytes.size()) {
    const int chunk = start == 0 ? kFirstSubjectChunkBytes : kSubjectChunkBytes;
    qsizetype end = qMin(start + chunk, bytes.size());
    while (end < bytes.size() && end > start + 1 && (static_cast<uchar>(bytes[end]) & 0xC0) == 0x80) --end;
    words << "=?UTF-8?B?" + bytes.mid(start, end - start).toBase64() + "?=";
    start = end;
  }
  // Each word after the first goes on a continuation line; an empty subject yields no words and an
  // empty value.
  return words.join("\r\n ");
}

QByteArray BuildMailMessage(const QString &text, const QString &sender, const QStringList &recipients,
                            const QString &subject, const QDateTime &date) {
  const QString domain = sender.mid(sender.lastIndexOf(QLatin1Char('@')) + 1);
  QByteArray message;
  message += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
  message += "From: " + sender.toUtf8() + "\r\n";
  // One recipient a line, so a long list never makes an over-long header line.
  message += "To: " + recipients.join(QStringLiteral(",\r\n ")).toUtf8() + "\r\n";
  message += "Subject: " + EncodeMailSubject(subject) + "\r\n";
  message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" +
             domain.toUtf8() + ">\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += QByteArray("Content-Type: ") + kMailContentType + "\r\n";
  message += "Content-Transfer-Encoding: base64\r\n";
  message += "\r\n";
  // Base64Lines ends every line, the last included, with CR LF, so the message ends in CR LF.
  message += Base64Lines(text.toUtf8());
  return message;
}
