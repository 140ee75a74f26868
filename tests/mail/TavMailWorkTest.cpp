// TTavMailWork::SendEMail against a real SMTP relay on loopback: what arrives, and every failure
// with its kind.
#include "mail/TavMailWork.h"

#include "tests/mail/MailTestRelay.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <functional>

namespace {

class TavMailWorkTest : public TMailRelayTest {
protected:
  // When port is 0, the shared relay's port is used. Each test can then change only the host,
  // password, transport or port while keeping the suite's account and subject.
  bool Send(const QString &text, const QString &receiver, const QString &host = QStringLiteral("localhost"),
            const QString &password = kTestPassword, const TMailTransport &transport = Transport(),
            quint16 port = 0) {
    return TTavMailWork::SendEMail(text, kTestSender, password, receiver, QStringLiteral("Тема"), host,
                                   port ? port : FRelay->Port(), transport);
  }

  // Runs SEND, which must throw EMailError of KIND; returns the error's detail.
  static QString ExpectFailure(const std::function<void()> &send, TMailErrorKind kind) {
    try {
      send();
    } catch (const EMailError &e) {
      // The kinds are compared by name, so a mismatch prints readable names, and e.what() adds the
      // full message.
      EXPECT_EQ(MailErrorKindName(e.Kind()), std::string(MailErrorKindName(kind))) << e.what();
      EXPECT_FALSE(e.Detail().isEmpty());
      return e.Detail();
    }
    // Reached only when send returned without throwing; the empty detail it returns makes the
    // callers' own checks fail too.
    ADD_FAILURE() << "no error, expected " << MailErrorKindName(kind);
    return QString();
  }
};

// The letter U+044F takes 2 UTF-8 bytes, so the long line is 3000 bytes. Even so, every raw line
// must stay within 78 bytes, while the base64-decoded body must equal the UTF-8 text exactly, CR
// LF and the leading dot included.
TEST_F(TavMailWorkTest, DeliversTheTextByteForByteWithItsHeadersOverStartTls) {
  // CR LF inside, a line far longer than SMTP allows, a line starting with a dot, markup, no line
  // break at the end.
  const QString text = QStringLiteral("<p>Иванов Иван. Возраст: 40</p>\r\n") + QString(1500, QChar(0x044F)) +
                       QStringLiteral("\r\n.точка в начале строки\r\n<b>a &amp; b</b>");
  const QString subject =
      QStringLiteral("Тестирование от Константинопольский-Длинноимённый Константин Константинович");
  // The receiver list mixes a display name in angle brackets with a semicolon separator. The
  // envelope recipients must be the bare addresses, and the To header must join them with ", ".
  ASSERT_TRUE(TTavMailWork::SendEMail(text, kTestSender, kTestPassword,
                                      QStringLiteral("Иван <ivan@example.test>; second@example.test"),
                                      subject, QStringLiteral("localhost"), FRelay->Port(), Transport()));

  const QList<TDeliveredMail> mails = FRelay->Messages();
  ASSERT_EQ(mails.size(), 1);
  const TDeliveredMail &mail = mails[0];
  EXPECT_TRUE(mail.Tls);
  EXPECT_EQ(mail.Login, kTestSender);
  EXPECT_EQ(mail.MailFrom, kTestSender);
  EXPECT_EQ(mail.RcptTos, QStringList({"ivan@example.test", "second@example.test"}));

  const auto headers = mail.Headers();
  EXPECT_EQ(headers.value("From"), kTestSender.toUtf8());
  EXPECT_EQ(headers.value("To"), QByteArray("ivan@example.test, second@example.test"));
  EXPECT_EQ(headers.value("Content-Type"), QByteArray("text/html; charset=utf-8"));
  EXPECT_EQ(headers.value("MIME-Version"), QByteArray("1.0"));
  // The subject goes out as UTF-8 base64 encoded words, and Subject() must decode them back to the
  // original text.
  EXPECT_TRUE(headers.value("Subject").startsWith("=?UTF-8?B?"));
  EXPECT_TRUE(headers.contains("Date"));
  EXPECT_EQ(mail.Subject(), subject);
  EXPECT_EQ(mail.Body(), text.toUtf8());
  EXPECT_LE(mail.LongestLine(), 78);
  // The password may appear neither in the stored message nor in more than the one logged login.
  EXPECT_FALSE(mail.Raw.contains(kTestPassword.toUtf8()));
  EXPECT_EQ(FRelay->AuthLog().size(), 1);
}

// Each call leaves exactly one argument empty, or sets the port to 0. It must return false without
// throwing, and without any login or delivery at the relay.
TEST_F(TavMailWorkTest, EmptyTextsOrPortZeroSendNothing) {
  const QString a = QStringLiteral("<p>x</p>"), s = kTestSender, p = kTestPassword,
                r = QStringLiteral("a@b.test"), t = QStringLiteral("Тема"), h = QStringLiteral("localhost");
  const quint16 port = FRelay->Port();
  const TMailTransport tr = Transport();
  EXPECT_FALSE(TTavMailWork::SendEMail("", s, p, r, t, h, port, tr));
  EXPECT_FALSE(TTavMailWork::SendEMail(a, "", p, r, t, h, port, tr));
  EXPECT_FALSE(TTavMailWork::SendEMail(a, s, "", r, t, h, port, tr));
  EXPECT_FALSE(TTavMailWork::SendEMail(a, s, p, "", t, h, port, tr));
  EXPECT_FALSE(TTavMailWork::SendEMail(a, s, p, r, "", h, port, tr));
  EXPECT_FALSE(TTavMailWork::SendEMail(a, s, p, r, t, "", port, tr));
  EXPECT_FALSE(TTavMailWork::SendEMail(a, s, p, r, t, h, 0, tr));
  EXPECT_TRUE(FRelay->Messages().isEmpty());
  EXPECT_TRUE(FRelay->AuthLog().isEmpty());
}

// This second relay shows a certificate signed by OtherPki's CA.
TEST_F(TavMailWorkTest, CertificateFromAnotherCaIsRefused) {
  TSmtpTestServer::Options options;
  options.Pki = OtherPki();
  options.User = kTestSender;
  options.Password = kTestPassword;
  TSmtpTestServer other(options);
  ASSERT_TRUE(other.IsRunning()) << other.Error().toStdString();
  // The relay's own CA is trusted, the other one is not: neither as the CA file nor by the system.
  ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "localhost", kTestPassword, Transport(), other.Port()); },
                TMailErrorKind::Certificate);
  // With the CA file cleared, only the system trust store is used, and that store does not know
  // the test CA either.
  TMailTransport systemStore = Transport();
  systemStore.CaFile.clear();
  ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "localhost", kTestPassword, systemStore, other.Port()); },
                TMailErrorKind::Certificate);
  // The handshake fails before AUTH, so the other relay sees neither a login nor a message.
  EXPECT_TRUE(other.Messages().isEmpty());
  EXPECT_TRUE(other.AuthLog().isEmpty());
}

TEST_F(TavMailWorkTest, CertificateForAnotherHostNameIsRefused) {
  // The certificate names "localhost"; the same relay reached as 127.0.0.1 does not match.
  const QString detail =
      ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "127.0.0.1"); }, TMailErrorKind::Certificate);
  // The detail names the host that was dialled.
  EXPECT_TRUE(detail.contains("127.0.0.1")) << detail.toStdString();
  EXPECT_TRUE(FRelay->AuthLog().isEmpty());
  EXPECT_TRUE(FRelay->Messages().isEmpty());
}

TEST_F(TavMailWorkTest, WrongPasswordIsALoginError) {
  const QString detail = ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "localhost", "wrong-secret"); },
                                       TMailErrorKind::Login);
  // The relay answers 535, and the detail must carry that code without echoing the wrong password.
  EXPECT_TRUE(detail.contains("535")) << detail.toStdString();
  EXPECT_FALSE(detail.contains("wrong-secret"));
  EXPECT_TRUE(FRelay->Messages().isEmpty());
}

// One acceptable and one refused recipient: the whole message is withheld, not delivered to the
// first address only.
TEST_F(TavMailWorkTest, RecipientTheRelayRefusesIsARecipientError) {
  const QString detail = ExpectFailure([&] { Send("<p>x</p>", "a@b.test, nobody" + kRefusedDomain); },
                                       TMailErrorKind::Recipient);
  EXPECT_TRUE(detail.contains("550")) << detail.toStdString();
  EXPECT_TRUE(FRelay->Messages().isEmpty());
}

TEST_F(TavMailWorkTest, StoppedRelayIsAConnectError) {
  // Nothing listens on this port, so the connection is refused and must be reported as Connect,
  // not Timeout.
  const quint16 port = ClosedLoopbackPort();
  ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "localhost", kTestPassword, Transport(), port); },
                TMailErrorKind::Connect);
}

TEST_F(TavMailWorkTest, RelayThatNeverAnswersTimesOut) {
  // Listening without ever accepting: the system completes the connection, nobody says hello.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  TMailTransport transport = Transport();
  // With 500 ms to connect and 1 s in total, the 5 s bound below leaves room for the timeout, yet
  // stays far below the usual 20 s.
  transport.ConnectTimeoutMs = 500;
  transport.TotalTimeoutMs = 1000;
  QElapsedTimer clock;
  clock.start();
  ExpectFailure(
      [&] { Send("<p>x</p>", "a@b.test", "localhost", kTestPassword, transport, silent.serverPort()); },
      TMailErrorKind::Timeout);
  EXPECT_LT(clock.elapsed(), 5000);
}

// This relay offers no STARTTLS and would accept AUTH in clear. The sender must stop with a Tls
// error before sending any credentials.
TEST_F(TavMailWorkTest, RelayWithoutStartTlsIsRefusedBeforeAnyLogin) {
  TSmtpTestServer::Options options;
  options.StartTls = false;
  options.User = kTestSender;
  options.Password = kTestPassword;
  TSmtpTestServer plain(options);
  ASSERT_TRUE(plain.IsRunning()) << plain.Error().toStdString();
  ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "localhost", kTestPassword, Transport(), plain.Port()); },
                TMailErrorKind::Tls);
  EXPECT_TRUE(plain.AuthLog().isEmpty());  // the password never went out in clear
  EXPECT_TRUE(plain.Messages().isEmpty());
}

// Each bad input must fail before any login. A missing CA file is a Certificate error, and a host
// with a blank and a slash is BadHost. Text with no address, only separators, or a CR LF that
// would add a Bcc header is BadAddress.
TEST_F(TavMailWorkTest, UnusableSettingsAndAddressesAreTypedErrors) {
  TMailTransport missingCa = Transport();
  missingCa.CaFile = "/nonexistent/ca.crt";
  ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "localhost", kTestPassword, missingCa); },
                TMailErrorKind::Certificate);
  ExpectFailure([&] { Send("<p>x</p>", "a@b.test", "bad host/x"); }, TMailErrorKind::BadHost);
  ExpectFailure([&] { Send("<p>x</p>", "not an address"); }, TMailErrorKind::BadAddress);
  ExpectFailure([&] { Send("<p>x</p>", " ; , "); }, TMailErrorKind::BadAddress);
  ExpectFailure([&] { Send("<p>x</p>", "a@b.test\r\nBcc: c@d.test"); }, TMailErrorKind::BadAddress);
  EXPECT_TRUE(FRelay->AuthLog().isEmpty());
  EXPECT_TRUE(FRelay->Messages().isEmpty());
}

// The flag is already set before the call. Without it, the silent server would hold the transfer
// until the timeout, so the error must be Aborted.
TEST_F(TavMailWorkTest, CancelFlagStopsATransferInProgress) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  std::atomic_bool cancel(true);
  TMailTransport transport = Transport();
  transport.Cancel = &cancel;
  ExpectFailure(
      [&] { Send("<p>x</p>", "a@b.test", "localhost", kTestPassword, transport, silent.serverPort()); },
      TMailErrorKind::Aborted);
}

}  // namespace
