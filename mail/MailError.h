// Typed errors of sending a mail: a kind the caller turns into words, and the technical detail.
#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

enum class TMailErrorKind : uint8_t {
  None = 0,     // no error
  BadAddress,   // the sender or the recipient text holds no usable address
  BadHost,      // the relay's host name is not a host name
  Resolve,      // the relay's host name is not known
  Connect,      // the relay cannot be reached or refuses the connection
  Timeout,      // no answer within the connect or the total timeout
  Tls,          // the relay offers no STARTTLS or the TLS handshake fails (nothing goes in clear)
  Certificate,  // the relay's certificate does not verify (issuer, host name, CA file)
  Login,        // the relay refuses the account
  Sender,       // the relay refuses the sender address
  Recipient,    // the relay refuses a recipient
  Rejected,     // the relay refuses the message itself
  Transfer,     // the connection broke while talking to the relay
  Aborted,      // sending was cancelled (the program is ending)
  Other         // anything else libcurl reports
};

// A short English name of the kind ("connect", "certificate", ...), for logs and tests.
const char *MailErrorKindName(TMailErrorKind kind);

// What TTavMailWork::SendEMail throws. Detail() is libcurl's message with the relay's last reply
// when there was one; it never holds the password.
class EMailError : public std::runtime_error {
public:
  EMailError(TMailErrorKind kind, const QString &detail);
  TMailErrorKind Kind() const { return FKind; }
  const QString &Detail() const { return FDetail; }

private:
  TMailErrorKind FKind;
  QString FDetail;
};
