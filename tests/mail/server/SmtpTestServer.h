// Test helpers of the mail tests: certificates from a test CA (the openssl command) and an SMTP
// relay on loopback (smtp_server.py, aiosmtpd) whose delivered messages the test reads back.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A CA and a server certificate it issued for one host name, in FOLDER: ca.crt, server.crt,
// server.key. Throws std::runtime_error when openssl fails.
struct TTestPki {
  QString CaCert;
  QString ServerCert;
  QString ServerKey;
  static TTestPki Make(const QString &folder, const QString &caName, const QString &dnsName = "localhost");
};

// The certificates of this test process, made on first use in a temporary folder: the test
// relay's CA with its certificate for "localhost", and another CA with one for "localhost" too.
const TTestPki &RelayPki();
const TTestPki &OtherPki();

// One message as the relay stored it.
struct TDeliveredMail {
  QByteArray Raw;  // the bytes after DATA
  QString MailFrom;
  QStringList RcptTos;
  bool Tls = false;  // the session was encrypted
  QString Login;     // the account that logged in

  // Headers unfolded, by name; the body (base64 decoded); the subject with its encoded words decoded.
  QMap<QByteArray, QByteArray> Headers() const;
  QByteArray Body() const;
  QString Subject() const;
  // The longest line of the raw message, in bytes (CR LF not counted).
  int LongestLine() const;
};

class TSmtpTestServer {
public:
  struct Options {
    TTestPki Pki;          // the certificate it shows on STARTTLS
    bool StartTls = true;  // false: offers no STARTTLS (and takes AUTH in clear)
    QString User = "sender@sarvo.test";
    QString Password = "test-password";
    QString RefuseSuffix;  // recipients ending with this text are refused (550)
  };

  explicit TSmtpTestServer(const Options &options);
  ~TSmtpTestServer();  // stops it
  TSmtpTestServer(const TSmtpTestServer &) = delete;
  TSmtpTestServer &operator=(const TSmtpTestServer &) = delete;

  bool IsRunning() const { return FPort != 0; }
  QString Error() const { return FError; }
  quint16 Port() const { return FPort; }
  void Stop();

  QList<TDeliveredMail> Messages() const;  // in the order of delivery
  QStringList AuthLog() const;             // one line per login attempt: "MECH login ok|fail tls=0|1"
  void Clear();                            // forgets the messages and login attempts

private:
  QTemporaryDir FOut;
  std::unique_ptr<QProcess> FProcess;
  quint16 FPort = 0;
  QString FError;
};

// A free loopback port nobody listens on (connections to it are refused).
quint16 ClosedLoopbackPort();
