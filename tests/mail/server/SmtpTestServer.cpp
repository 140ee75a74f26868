/*
 * Builds the test certificates with the openssl command, runs the relay script as a child process,
 * and reads what the relay stored back from files. TTestPki::Make writes two openssl config files,
 * then issues a CA and a server certificate that the CA signs; RelayPki and OtherPki each make one
 * such set on first use, under one process-wide temporary folder. TSmtpTestServer hands its own
 * temporary folder to the script and waits for a "READY <port>" line on standard output. Messages
 * and AuthLog later read the files the relay left in that folder, and Clear deletes them between
 * tests. TDeliveredMail takes one stored message apart into headers, base64 body and decoded
 * subject.
 */
#include "tests/mail/server/SmtpTestServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>

#include <stdexcept>

namespace {

// Throws when the file cannot be opened or written, so Make stops at the first config file it
// cannot create.
void WriteText(const QString &file, const QString &text) {
  QFile f(file);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
    throw std::runtime_error("cannot write " + file.toStdString());
}

// Merging both output channels puts openssl's own diagnostics into the exception text. A 60 s
// timeout, a crash or a nonzero exit code all throw.
void OpenSsl(const QStringList &args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("openssl"), args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error("openssl " + args.join(' ').toStdString() + ": " + p.readAll().toStdString());
}

// A missing or unreadable file gives empty bytes, so Messages and AuthLog see nothing instead of
// failing.
QByteArray ReadAll(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Both keys are P-256 EC keys written without a passphrase (-nodes), so the relay can load its key
// unattended, and both certificates are valid for 2 days. The CA is self-signed with CA:TRUE. The
// [v3_server] section takes effect only in the final signing step through -extensions. It adds the
// subjectAltName DNS entry that host-name checks are matched against.
TTestPki TTestPki::Make(const QString &folder, const QString &caName, const QString &dnsName) {
  QDir().mkpath(folder);
  const QDir dir(folder);
  const QString caCnf = dir.filePath("ca.cnf"), serverCnf = dir.filePath("server.cnf");
  WriteText(caCnf, QStringLiteral("[req]\ndistinguished_name = dn\nprompt = no\nx509_extensions = v3_ca\n"
                                  "[dn]\nCN = %1\n"
                                  "[v3_ca]\nbasicConstraints = critical, CA:TRUE\n"
                                  "keyUsage = critical, keyCertSign, cRLSign\nsubjectKeyIdentifier = hash\n")
                       .arg(caName));
  WriteText(serverCnf, QStringLiteral("[req]\ndistinguished_name = dn\nprompt = no\n"
                                      "[dn]\nCN = %1\n"
                                      "[v3_server]\nbasicConstraints = critical, CA:FALSE\n"
                                      "keyUsage = critical, digitalSignature, keyEncipherment\n"
                                      "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:%1\n"
                                      "authorityKeyIdentifier = keyid\n")
                           .arg(dnsName));
  TTestPki pki;
  pki.CaCert = dir.filePath("ca.crt");
  pki.ServerCert = dir.filePath("server.crt");
  pki.ServerKey = dir.filePath("server.key");
  const QString caKey = dir.filePath("ca.key"), csr = dir.filePath("server.csr");
  const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
  // Step one makes the self-signed CA certificate and its key.
  OpenSsl(QStringList{"req", "-x509", "-new"} + ec +
          QStringList{"-keyout", caKey, "-out", pki.CaCert, "-days", "2", "-config", caCnf});
  // Step two makes the server key and a signing request, without extensions yet.
  OpenSsl(QStringList{"req", "-new"} + ec +
          QStringList{"-keyout", pki.ServerKey, "-out", csr, "-config", serverCnf});
  // Step three has the CA sign the request. -CAcreateserial writes a serial file beside ca.crt.
  OpenSsl({"x509", "-req", "-in", csr, "-CA", pki.CaCert, "-CAkey", caKey, "-CAcreateserial", "-out",
           pki.ServerCert, "-days", "2", "-extfile", serverCnf, "-extensions", "v3_server"});
  return pki;
}

namespace {
// The function-local static directory is created on the first call and removed at program exit.
// Both PKI sets therefore share one root that lives as long as the process.
QString PkiFolder(const QString &name) {
  static QTemporaryDir root;
  return QDir(root.path()).filePath(name);
}
}  // namespace

const TTestPki &RelayPki() {
  // Make runs only on the first call, so every test after it reuses the same files.
  static const TTestPki pki = TTestPki::Make(PkiFolder("relay"), "SARVO test relay CA");
  return pki;
}

const TTestPki &OtherPki() {
  static const TTestPki pki = TTestPki::Make(PkiFolder("other"), "Some other CA");
  return pki;
}

// The head ends at the first blank line, or covers all of Raw if there is none. Lines are split on
// LF with a trailing CR removed. A line that starts with a blank is appended to the previous
// header's value, blank included: "Subject: a" followed by " b" gives "a b". A later header with
// the same name replaces the earlier value.
QMap<QByteArray, QByteArray> TDeliveredMail::Headers() const {
  QMap<QByteArray, QByteArray> headers;
  const qsizetype end = Raw.indexOf("\r\n\r\n");
  const QByteArray head = Raw.left(end < 0 ? Raw.size() : end);
  QByteArray name;
  for (const QByteArray &line : head.split('\n')) {
    const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
    if (!l.isEmpty() && (l[0] == ' ' || l[0] == '\t')) {
      headers[name] += l;  // a continuation line: unfolding keeps its leading blank
    } else {
      const qsizetype colon = l.indexOf(':');
      name = l.left(colon).trimmed();
      headers[name] = l.mid(colon + 1).trimmed();
    }
  }
  return headers;
}

// Without a blank line there is no body. The encoded body is wrapped over CR LF lines, so the line
// breaks are removed before the base64 decoding.
QByteArray TDeliveredMail::Body() const {
  const qsizetype end = Raw.indexOf("\r\n\r\n");
  if (end < 0) return QByteArray();
  QByteArray encoded = Raw.mid(end + 4);
  encoded.replace("\r\n", "");
  return QByteArray::fromBase64(encoded, QByteArray::AbortOnBase64DecodingErrors);
}

// Every =?UTF-8?B?...?= word is matched regardless of letter case, and the decoded bytes of all
// the words are joined before one UTF-8 conversion. A multi-byte character split across two words
// therefore still decodes. Text outside the words, including the blanks between them, is dropped.
QString TDeliveredMail::Subject() const {
  const QString value = QString::fromLatin1(Headers().value("Subject"));
  static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="),
                                       QRegularExpression::CaseInsensitiveOption);
  QByteArray bytes;
  auto it = word.globalMatch(value);
  while (it.hasNext()) bytes += QByteArray::fromBase64(it.next().captured(1).toLatin1());
  return QString::fromUtf8(bytes);
}

// Lines are split on LF and a trailing CR is not counted: "abc\r\n" measures 3.
int TDeliveredMail::LongestLine() const {
  int longest = 0;
  for (const QByteArray &line : Raw.split('\n'))
    longest = qMax(longest, static_cast<int>(line.endsWith('\r') ? line.size() - 1 : line.size()));
  return longest;
}

// The relay writes into FOut, a temporary directory owned by this object, so each server instance
// has its own message store. With StartTls on, the certificate and key paths come from
// options.Pki; otherwise Pki is not used.
TSmtpTestServer::TSmtpTestServer(const Options &options) {
  QStringList args = {QStringLiteral(SARVO_SMTP_SERVER_SCRIPT),
                      "--user",
                      options.User,
                      "--password",
                      options.Password,
                      "--out",
                      FOut.path()};
  if (options.StartTls)
    args << "--cert" << options.Pki.ServerCert << "--key" << options.Pki.ServerKey;
  else
    args << "--no-starttls";
  if (!options.RefuseSuffix.isEmpty()) args << "--refuse" << options.RefuseSuffix;
  FProcess = std::make_unique<QProcess>();
  // Standard error goes through to the test's output, while standard output is kept for reading
  // the READY line.
  FProcess->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  FProcess->start(QStringLiteral(SARVO_PYTHON3), args);
  QByteArray line;
  while (!line.contains('\n') && FProcess->waitForReadyRead(20000)) line += FProcess->readAll();
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("READY (\\d+)")).match(QString::fromLatin1(line));
  if (m.hasMatch()) {
    FPort = static_cast<quint16>(m.captured(1).toUInt());
  } else {
    FError = QStringLiteral("the test relay did not start: ") + QString::fromLocal8Bit(line) +
             FProcess->errorString();
    Stop();
  }
}

TSmtpTestServer::~TSmtpTestServer() { Stop(); }

// Once FProcess has been reset, a second call returns at once, so the destructor may follow an
// earlier Stop.
void TSmtpTestServer::Stop() {
  if (!FProcess) return;
  if (FProcess->state() != QProcess::NotRunning) {
    FProcess->closeWriteChannel();  // the relay stops when its input closes
    // The relay gets 10 s to exit after its input closes, then it is killed.
    if (!FProcess->waitForFinished(10000)) {
      FProcess->kill();
      FProcess->waitForFinished(5000);
    }
  }
  FProcess.reset();
  FPort = 0;
}

// Files are listed sorted by name. Each message's metadata is in the file with the same name,
// where .json replaces .eml (chopped(4) removes ".eml"). When the metadata is missing, those
// fields stay empty.
QList<TDeliveredMail> TSmtpTestServer::Messages() const {
  QList<TDeliveredMail> mails;
  const QStringList files = QDir(FOut.path()).entryList({"msg-*.eml"}, QDir::Files, QDir::Name);
  for (const QString &file : files) {
    TDeliveredMail mail;
    mail.Raw = ReadAll(QDir(FOut.path()).filePath(file));
    const QJsonObject meta =
        QJsonDocument::fromJson(ReadAll(QDir(FOut.path()).filePath(file.chopped(4) + ".json"))).object();
    mail.MailFrom = meta.value("mail_from").toString();
    for (const QJsonValue &v : meta.value("rcpt_tos").toArray()) mail.RcptTos << v.toString();
    mail.Tls = meta.value("tls").toBool();
    mail.Login = meta.value("login").toString();
    mails << mail;
  }
  return mails;
}

QStringList TSmtpTestServer::AuthLog() const {
  // Each non-empty line of auth.log is one entry.
  return QString::fromUtf8(ReadAll(QDir(FOut.path()).filePath("auth.log"))).split('\n', Qt::SkipEmptyParts);
}

void TSmtpTestServer::Clear() {
  QDir dir(FOut.path());
  // The msg-* pattern removes both the .eml and the .json files, and other files in FOut stay.
  for (const QString &file : dir.entryList({"msg-*", "auth.log"}, QDir::Files)) dir.remove(file);
}

// Listening on port 0 makes the system pick a free port. Closing the server right away leaves that
// port with no listener.
quint16 ClosedLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}
