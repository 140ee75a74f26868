// TTavMailWork: sends an HTML text as an e-mail through an SMTP relay (libcurl), knowing nothing of
// what the text holds.
#pragma once

#include "mail/MailError.h"

#include <QString>
#include <atomic>
#include <cstdint>

// How the connection to the relay is made. The connection is always encrypted: STARTTLS is
// required (a relay without it is refused, nothing goes in clear), TLS 1.2 or newer, and the
// relay's certificate and host name are verified.
struct TMailTransport {
  static constexpr int kDefaultConnectTimeoutMs = 15000;
  static constexpr int kDefaultTotalTimeoutMs = 60000;

  // A PEM file of certificate authorities to trust for the relay (a private relay's own CA). It
  // takes the place of the system's CA bundle file; libcurl's CA folder (/etc/ssl/certs on
  // Debian) stays trusted. Empty: the system's trust store alone.
  QString CaFile;
  // Up to the relay's greeting and the end of the TLS handshake.
  int ConnectTimeoutMs = kDefaultConnectTimeoutMs;
  // The whole exchange, connection included.
  int TotalTimeoutMs = kDefaultTotalTimeoutMs;
  // When set (from any thread) a transfer in progress stops with TMailErrorKind::Aborted
  // within about a second.
  const std::atomic_bool *Cancel = nullptr;
};

class TTavMailWork {
public:
  // Sends AText (HTML) from ASender to the addresses of AReceiver with the subject ASubject
  // through AHost:APort, logging in as ASender with APassword (the strongest method the relay
  // offers). Returns false at once, sending nothing, when any text is empty or APort is 0;
  // true when the relay has accepted the message. Any failure throws EMailError.
  static bool SendEMail(const QString &AText, const QString &ASender, const QString &APassword,
                        const QString &AReceiver, const QString &ASubject, const QString &AHost,
                        uint16_t APort, const TMailTransport &ATransport = TMailTransport());
};
