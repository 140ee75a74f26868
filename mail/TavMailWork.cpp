/*
 * Sends one message over SMTP with libcurl's easy interface. SendEMail checks inputs, host and CA
 * file before touching libcurl, builds the message, then sets up a single transfer whose callbacks
 * share one TTransfer. ReadMessage feeds the message bytes, KeepReply keeps the relay's last reply
 * line and CheckCancel polls the caller's flag. A failed transfer is mapped by KindOf to a
 * TMailErrorKind and thrown as EMailError with libcurl's message and, for refusals, the relay's
 * reply.
 */
#include "mail/TavMailWork.h"

#include "mail/MailMessage.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct TCurlDeleter {
  void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct TSlistDeleter {
  void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// What one transfer reads from and reports to.
struct TTransfer {
  QByteArray Message;
  // How many bytes of Message have gone to libcurl so far.
  qsizetype Offset = 0;
  QByteArray LastReply;  // the relay's last reply line (never a command of ours: no secrets)
  const std::atomic_bool *Cancel = nullptr;
};

size_t ReadMessage(char *buffer, size_t size, size_t count, void *user) {
  auto *transfer = static_cast<TTransfer *>(user);
  const qsizetype left = transfer->Message.size() - transfer->Offset;
  // Copies at most what libcurl's buffer holds; once Offset reaches the end it returns 0, which
  // ends the upload.
  const qsizetype n = qMin<qsizetype>(left, static_cast<qsizetype>(size * count));
  std::memcpy(buffer, transfer->Message.constData() + transfer->Offset, static_cast<size_t>(n));
  transfer->Offset += n;
  return static_cast<size_t>(n);
}

int KeepReply(CURL *, curl_infotype type, char *data, size_t size, void *user) {
  // Only lines received from the relay are kept; the commands sent, the login among them, come as
  // other info types and are skipped.
  if (type == CURLINFO_HEADER_IN) {
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
    if (!line.isEmpty()) static_cast<TTransfer *>(user)->LastReply = line;
  }
  return 0;
}

int CheckCancel(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic_bool *cancel = static_cast<TTransfer *>(user)->Cancel;
  // A nonzero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which KindOf maps to
  // Aborted.
  return cancel && cancel->load() ? 1 : 0;
}

TMailErrorKind KindOf(CURLcode code, const char *message) {
  switch (code) {
    case CURLE_URL_MALFORMAT: return TMailErrorKind::BadHost;
    case CURLE_COULDNT_RESOLVE_HOST: return TMailErrorKind::Resolve;
    case CURLE_COULDNT_CONNECT: return TMailErrorKind::Connect;
    case CURLE_OPERATION_TIMEDOUT: return TMailErrorKind::Timeout;
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR: return TMailErrorKind::Tls;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return TMailErrorKind::Certificate;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR: return TMailErrorKind::Login;
    case CURLE_ABORTED_BY_CALLBACK: return TMailErrorKind::Aborted;
    case CURLE_SEND_ERROR:
      // libcurl reports the relay's refusals of the envelope as send errors; its message tells
      // which command was refused.
      if (std::strncmp(message, "MAIL failed", 11) == 0) return TMailErrorKind::Sender;
      if (std::strncmp(message, "RCPT failed", 11) == 0) return TMailErrorKind::Recipient;
      if (std::strncmp(message, "DATA failed", 11) == 0) return TMailErrorKind::Rejected;
      return TMailErrorKind::Transfer;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING: return TMailErrorKind::Transfer;
    default: return TMailErrorKind::Other;
  }
}

void EnsureCurlInit() {
  static std::once_flag once;
  // curl_global_init is not thread-safe; call_once runs it exactly once even when two threads send
  // at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

bool TTavMailWork::SendEMail(const QString &AText, const QString &ASender, const QString &APassword,
                             const QString &AReceiver, const QString &ASubject, const QString &AHost,
                             uint16_t APort, const TMailTransport &ATransport) {
  // Checked before parsing, so an empty field returns false rather than throwing BadAddress.
  if (AText.isEmpty() || ASender.isEmpty() || APassword.isEmpty() || AReceiver.isEmpty() ||
      ASubject.isEmpty() || AHost.isEmpty() || APort == 0)
    return false;

  const QStringList recipients = ParseMailRecipients(AReceiver);
  CheckMailAddress(ASender);

  QUrl url;
  url.setScheme(QStringLiteral("smtp"));
  // In StrictMode a host that does not parse marks the URL invalid, which throws BadHost below.
  url.setHost(AHost, QUrl::StrictMode);
  url.setPort(APort);
  if (!url.isValid() || url.host().isEmpty())
    throw EMailError(TMailErrorKind::BadHost, QStringLiteral("not a host name: \"%1\"").arg(AHost));
  // A missing CA file is reported as Certificate before any connection rather than as a handshake
  // failure later.
  if (!ATransport.CaFile.isEmpty() && !QFileInfo(ATransport.CaFile).isFile())
    throw EMailError(TMailErrorKind::Certificate,
                     QStringLiteral("CA file not found: %1").arg(ATransport.CaFile));

  EnsureCurlInit();
  std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
  if (!curl) throw EMailError(TMailErrorKind::Other, QStringLiteral("libcurl could not start"));

  TTransfer transfer;
  transfer.Message = BuildMailMessage(AText, ASender, recipients, ASubject, QDateTime::currentDateTime());
  transfer.Cancel = ATransport.Cancel;

  std::unique_ptr<curl_slist, TSlistDeleter> rcpt;
  for (const QString &address : recipients) {
    // Each recipient goes in angle brackets, "<a@x>", as RCPT takes it; curl_slist_append copies
    // the string, so the temporary may go.
    curl_slist *next = curl_slist_append(rcpt.get(), ("<" + address + ">").toUtf8().constData());
    if (!next) throw EMailError(TMailErrorKind::Other, QStringLiteral("out of memory"));
    // For an existing list the head returned is the same pointer, so releasing first keeps reset
    // from freeing the list it is about to hold again.
    rcpt.release();
    rcpt.reset(next);
  }

  const QByteArray urlText = url.toString(QUrl::FullyEncoded).toUtf8();
  const QByteArray from = ("<" + ASender + ">").toUtf8();
  const QByteArray user = ASender.toUtf8();
  const QByteArray password = APassword.toUtf8();
  const QByteArray caFile = ATransport.CaFile.toLocal8Bit();
  // Must stay alive through curl_easy_perform, because libcurl writes its failure text into it.
  char error[CURL_ERROR_SIZE] = {};

  CURL *c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, urlText.constData());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
  // Keeps libcurl from using signals for its timeouts, which a worker thread needs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  // Encryption: STARTTLS or nothing, TLS 1.2 at least, the certificate and the host name checked.
  curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
  // qMax(1, ...) turns a zero or negative timeout into 1 ms, since 0 would mean no timeout to
  // libcurl.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(qMax(1, ATransport.ConnectTimeoutMs)));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(qMax(1, ATransport.TotalTimeoutMs)));
  curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
  curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadMessage);
  curl_easy_setopt(c, CURLOPT_READDATA, &transfer);
  // The relay's replies are kept for the error text; libcurl's own trace is never printed.
  curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, KeepReply);
  curl_easy_setopt(c, CURLOPT_DEBUGDATA, &transfer);
  // The debug callback is called only with VERBOSE on; with DEBUGFUNCTION set, the trace goes to
  // KeepReply instead of stderr.
  curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
  // Progress reporting must be on for the xferinfo callback, which carries cancellation, to run.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, CheckCancel);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(c);
  if (code == CURLE_OK) return true;

  // The error buffer's specific text comes first; when libcurl wrote nothing there, the generic
  // text of the code is used.
  const char *message = error[0] ? error : curl_easy_strerror(code);
  const TMailErrorKind kind = KindOf(code, message);
  QString detail = QString::fromUtf8(message).trimmed();
  // Only kinds where the relay answered a command get its reply, so the detail reads as libcurl's
  // message followed by that reply in parentheses; Timeout or Connect detail stays libcurl's
  // message alone.
  if (!transfer.LastReply.isEmpty() &&
      (kind == TMailErrorKind::Login || kind == TMailErrorKind::Sender || kind == TMailErrorKind::Recipient ||
       kind == TMailErrorKind::Rejected || kind == TMailErrorKind::Tls))
    detail += QStringLiteral(" (%1)").arg(QString::fromUtf8(transfer.LastReply));
  throw EMailError(kind, detail);
}
