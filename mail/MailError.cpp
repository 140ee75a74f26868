/*
 * Gives each mail error kind a short fixed name and builds EMailError's what() text from that name
 * and the detail, while keeping kind and detail apart for callers.
 */
#include "mail/MailError.h"

const char *MailErrorKindName(TMailErrorKind kind) {
  switch (kind) {
    case TMailErrorKind::None: return "none";
    case TMailErrorKind::BadAddress: return "bad-address";
    case TMailErrorKind::BadHost: return "bad-host";
    case TMailErrorKind::Resolve: return "resolve";
    case TMailErrorKind::Connect: return "connect";
    case TMailErrorKind::Timeout: return "timeout";
    case TMailErrorKind::Tls: return "tls";
    case TMailErrorKind::Certificate: return "certificate";
    case TMailErrorKind::Login: return "login";
    case TMailErrorKind::Sender: return "sender";
    case TMailErrorKind::Recipient: return "recipient";
    case TMailErrorKind::Rejected: return "rejected";
    case TMailErrorKind::Transfer: return "transfer";
    case TMailErrorKind::Aborted: return "aborted";
    case TMailErrorKind::Other: return "other";
  }
  // Reached only for a value outside the enumerators, such as a cast from a stray byte, which then
  // reads as "other".
  return "other";
}

// A Resolve error with detail "x" gives what() "resolve: x"; the detail is converted as UTF-8.
EMailError::EMailError(TMailErrorKind kind, const QString &detail)
    : std::runtime_error(std::string(MailErrorKindName(kind)) + ": " + detail.toStdString()),
      FKind(kind),
      FDetail(detail) {}
