// TResultsMailer against a real relay: the delivered single and multi view, the account check, an
// empty address, and the failures' log record and error dialog.
#include "results/ResultsMailer.h"

#include "common/ScriptedDialogService.h"
#include "mail/MailAccount.h"
#include "results/MailBody.h"
#include "tests/mail/MailTestRelay.h"
#include "tests/results/MailBodyExamples.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The first test expects the relay's decoded subject to end with this name, so Send builds the
// subject from the user name it is given.
const QString kUserName = QStringLiteral("Иванов Иван");

// Each test gets a fresh mailer wired to a log callback and to SendingChanged, and both write into
// FEvents. That one list then shows "sending", "log" and "done" in the order they happened.
class ResultsMailerTest : public TMailRelayTest {
protected:
  void SetUp() override {
    TMailRelayTest::SetUp();
    // Any dialog that no test has scripted with answer or answerInput fails the test through this
    // callback.
    FDialogs.onUnexpected = [](const QString &what) { ADD_FAILURE() << what.toStdString(); };
    FAccountFile = FTmp.filePath("Data/mail.ini");
    // The failure cases rewrite this file after SetAccountFile has been called and expect the new
    // password or port to take effect. The mailer is therefore expected to read the file on each
    // Send.
    WriteAccount(kTestPassword, FRelay->Port());
    FMailer.SetAccountFile(FAccountFile);
    FMailer.SetTimeouts(5000, 20000);
    // A true argument is recorded as "sending" and a false one as "done". A test can then check
    // that a failed send logs before the flag drops.
    QObject::connect(&FMailer, &TResultsMailer::SendingChanged, [this](bool sending) {
      FEvents << (sending ? QStringLiteral("sending") : QStringLiteral("done"));
    });
  }

  // Writes a complete account for the relay. CaFile comes from the relay's own PKI, and the first
  // test requires the delivery to run over TLS. A failing ASSERT_TRUE here returns only from this
  // helper, as gtest does for fatal assertions in void functions.
  void WriteAccount(const QString &password, quint16 port) {
    TMailAccount account;
    account.Host = QStringLiteral("localhost");
    account.Port = port;
    account.Sender = kTestSender;
    account.Password = password;
    account.CaFile = RelayPki().CaCert;
    ASSERT_TRUE(account.Save(FAccountFile));
  }

  // Sends and waits for the result (the event loop runs meanwhile).
  TMailOutcome SendAndWait(const QString &body, const QString &receiver) {
    // The spy exists before Send is called, so a Finished emitted at any point after the call is
    // still caught.
    QSignalSpy spy(&FMailer, &TResultsMailer::Finished);
    // msStarted means the work goes on after Send returns, so Sending() must already be true here.
    EXPECT_EQ(FMailer.Send(body, receiver, kUserName), TResultsMailer::msStarted);
    EXPECT_TRUE(FMailer.Sending());
    // wait runs the event loop for up to 30000 ms and returns false if Finished never arrives. The
    // helper then returns a default outcome.
    if (!spy.wait(30000)) {
      ADD_FAILURE() << "no result";
      return TMailOutcome();
    }
    EXPECT_FALSE(FMailer.Sending());
    // Reads the first argument of the first Finished emission.
    return spy.at(0).at(0).value<TMailOutcome>();
  }

  TScriptedDialogService FDialogs;
  QTemporaryDir FTmp;
  QString FAccountFile;
  QStringList FLog;
  QStringList FEvents;
  TMailSender FSender;
  // Declared after FSender, FLog and FEvents. Members are built in declaration order and destroyed
  // in reverse, so the mailer and its callback never outlive them.
  TResultsMailer FMailer{FSender, [this](const QString &text, bool error) {
                           // The prefix is always two characters ("E " or "I "). The failure test
                           // strips exactly two characters before the error prefix.
                           FLog << (error ? "E " : "I ") + text;
                           FEvents << QStringLiteral("log");
                         }};
};

TEST_F(ResultsMailerTest, SingleAndMultiViewArriveByteForByte) {
  const QString receiver = QStringLiteral("ivan@example.test");
  const QString bodies[] = {BuildSingleMailBody(MailExamples::SingleView()),
                            BuildMultiMailBody(MailExamples::MultiView())};
  const QString expected[] = {MailExamples::SingleBody(), MailExamples::MultiBody()};
  for (int i = 0; i < 2; ++i) {
    // Clear empties the relay, so the check that exactly one message arrived holds for each of the
    // two rounds.
    FRelay->Clear();
    const TMailOutcome outcome = SendAndWait(bodies[i], receiver);
    EXPECT_TRUE(outcome.Sent);
    const QList<TDeliveredMail> mails = FRelay->Messages();
    ASSERT_EQ(mails.size(), 1);
    const TDeliveredMail &mail = mails[0];
    const auto headers = mail.Headers();
    EXPECT_EQ(headers.value("From"), kTestSender.toUtf8());
    EXPECT_EQ(headers.value("To"), receiver.toUtf8());
    // The subject is a UTF-8 base64 encoded-word. mail.Subject() decodes it for the next
    // comparison.
    EXPECT_TRUE(headers.value("Subject").startsWith("=?UTF-8?B?"));
    EXPECT_EQ(mail.Subject(), QStringLiteral("Тестирование от Иванов Иван"));
    EXPECT_EQ(headers.value("Content-Type"), QByteArray("text/html; charset=utf-8"));
    // The body must match the example byte for byte after UTF-8 encoding.
    EXPECT_EQ(mail.Body(), expected[i].toUtf8());
    EXPECT_TRUE(mail.Tls);
    EXPECT_EQ(mail.Login, kTestSender);
  }
  EXPECT_TRUE(FLog.isEmpty());
  EXPECT_TRUE(FDialogs.records().isEmpty());
  // Two sending/done pairs and no "log" entry: a successful send writes nothing to the log.
  EXPECT_EQ(FEvents, QStringList({"sending", "done", "sending", "done"}));
}

TEST_F(ResultsMailerTest, WithoutAnAccountNothingIsSentAndTheLogSaysSoOnce) {
  ASSERT_TRUE(TMailAccount().Save(FAccountFile));  // the defaults: no host, sender or password
  // Both attempts are refused, yet the log gains only one line. A repeated attempt without an
  // account does not log again.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(FMailer.Send("<p>x</p>", "ivan@example.test", kUserName), TResultsMailer::msNoAccount);
  ASSERT_EQ(FLog.size(), 1);
  EXPECT_EQ(FLog[0], "E " + MailTexts::AccountNotSet.arg(FAccountFile));
  EXPECT_FALSE(FMailer.Sending());
  EXPECT_TRUE(FDialogs.records().isEmpty());
  // An empty AuthLog shows the relay saw no login, so the mailer stopped before connecting.
  EXPECT_TRUE(FRelay->AuthLog().isEmpty());
}

TEST_F(ResultsMailerTest, EmptyReceiverSendsNothingAndSaysNothing) {
  EXPECT_EQ(FMailer.Send("<p>x</p>", "", kUserName), TResultsMailer::msNoReceiver);
  // A receiver of blanks only counts as empty, like "".
  EXPECT_EQ(FMailer.Send("<p>x</p>", "  ", kUserName), TResultsMailer::msNoReceiver);
  EXPECT_FALSE(FMailer.Sending());
  EXPECT_TRUE(FLog.isEmpty());
  EXPECT_TRUE(FDialogs.records().isEmpty());
  // No events at all means SendingChanged never fired for a refused receiver.
  EXPECT_TRUE(FEvents.isEmpty());
  EXPECT_TRUE(FRelay->AuthLog().isEmpty());
}

TEST_F(ResultsMailerTest, FailuresAreLoggedAndShownThenTheLabelGoes) {
  struct Case {
    const char *name;
    std::function<void()> prepare;
    QString receiver;
    QString words;
    const char *detail;
  };
  // Each case has a prepare step, a receiver, the words the error must start with, and a fragment
  // it must contain. "onnect" matches both "Connect" and "connect".
  const Case cases[] = {
      {"refused recipient", [] {}, "nobody" + kRefusedDomain,
       QStringLiteral("Почтовый сервер отклонил адрес получателя"), "550"},
      {"wrong password", [this] { WriteAccount("wrong-password", FRelay->Port()); }, "ivan@example.test",
       QStringLiteral("Почтовый сервер не принял имя пользователя или пароль"), "535"},
      {"relay stopped", [this] { WriteAccount(kTestPassword, ClosedLoopbackPort()); }, "ivan@example.test",
       QStringLiteral("Не удалось подключиться к почтовому серверу"), "onnect"},
  };
  // The cases run in order on one fixture. The third case writes the correct password back, so its
  // failure comes from the closed port alone.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    FLog.clear();
    FEvents.clear();
    FDialogs.clear();
    // Scripts the single OK answer for the error dialog. Without it, onUnexpected would fail the
    // test.
    FDialogs.answer(mrOk);
    const TMailOutcome outcome = SendAndWait("<p>x</p>", c.receiver);
    EXPECT_TRUE(outcome.Failed());
    ASSERT_EQ(FLog.size(), 1);
    // If the error prefix has N characters, the error text starts at index N + 2. The next line
    // then checks that the log really begins with "E " and the prefix, which mid alone would not.
    const QString error = FLog[0].mid(2 + MailTexts::ErrorLogPrefix.size());
    EXPECT_EQ(FLog[0], "E " + MailTexts::ErrorLogPrefix + error);
    // The detail follows the words in parentheses, hence the " (" after them.
    EXPECT_TRUE(error.startsWith(c.words + " (")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.detail)) << error.toStdString();
    // The password written in the second case must not appear in the error text.
    EXPECT_FALSE(error.contains("wrong-password"));
    ASSERT_EQ(FDialogs.records().size(), 1);
    EXPECT_EQ(FDialogs.last().message.caption, QStringLiteral("Ошибка!"));
    EXPECT_EQ(FDialogs.last().message.dlgType, mtError);
    // The dialog shows a fixed line, a blank line and then the same error text as the log.
    EXPECT_EQ(FDialogs.last().message.text, "Ошибка отправки письма!\r\n\r\n" + error);
    // The log entry comes before "done", so the sending label is cleared only after the failure is
    // logged.
    EXPECT_EQ(FEvents, QStringList({"sending", "log", "done"}));
    EXPECT_TRUE(FRelay->Messages().isEmpty());
  }
}

TEST_F(ResultsMailerTest, AddressPromptTakesOnlyAcceptedAddresses) {
  // "a@bcde" is accepted and "a@bcd" is refused. The two differ only in the last letter after the
  // @. A refused, empty or cancelled entry all give an empty string.
  FDialogs.answerInput("a@bcde");
  EXPECT_EQ(TResultsMailer::AskReceiver(), "a@bcde");
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_TRUE(FDialogs.last().isInput);
  EXPECT_EQ(FDialogs.last().input.caption, QStringLiteral("Ввод адреса получателя"));
  EXPECT_EQ(FDialogs.last().input.prompt, QStringLiteral("Введите адрес получателя"));
  EXPECT_TRUE(FDialogs.last().input.defaultValue.isEmpty());
  FDialogs.answerInput("a@bcd");
  EXPECT_EQ(TResultsMailer::AskReceiver(), "");
  FDialogs.answerInput("");
  EXPECT_EQ(TResultsMailer::AskReceiver(), "");
  FDialogs.cancelInput();
  EXPECT_EQ(TResultsMailer::AskReceiver(), "");
  // Four prompts and no other dialog: a refusal is silent.
  EXPECT_EQ(FDialogs.records().size(), 4);  // a refused address brings no message
}

}  // namespace
