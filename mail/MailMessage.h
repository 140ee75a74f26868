// The message that goes to the relay: recipients from an address text, the headers and the body.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The addresses of a recipient text: entries separated by "," or ";", each either a bare address
// or "Name <address>" (separators inside quotes or angle brackets do not count); blanks around
// them and empty entries are dropped. Throws EMailError(BadAddress) when an entry is not an
// address (no "@" with text on both sides, a blank, a control character or an angle bracket
// inside) or when the text holds no address at all.
QStringList ParseMailRecipients(const QString &receiver);

// Checks a single address (the sender) by the same rule; throws EMailError(BadAddress).
void CheckMailAddress(const QString &address);

// The Subject header's value: RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75
// characters, split between characters and folded onto continuation lines (CR LF + blank);
// empty for an empty subject.
QByteArray EncodeMailSubject(const QString &subject);

// The whole message as it goes after DATA: Date, From, To, Subject, Message-ID, MIME-Version,
// Content-Type "text/html; charset=utf-8" and Content-Transfer-Encoding base64, a blank line and
// the UTF-8 bytes of the text in base64 lines of 76 characters. Base64 carries the text byte for
// byte (its CR LF, no line break at its end) and keeps every line far below SMTP's 998-character
// limit, however long the text's own lines are. Every line ends with CR LF.
QByteArray BuildMailMessage(const QString &text, const QString &sender, const QStringList &recipients,
                            const QString &subject, const QDateTime &date);

extern const char *const kMailContentType;  // "text/html; charset=utf-8"
extern const char *const kMailCharset;      // "UTF-8"
