// The results window's mail against a real SMTP relay on loopback (STARTTLS, AUTH, a test CA), on a
// real database with the scripted dialogs: the typed address and its rule, the mailing after a
// session to the stored address, the delivered single and multi views byte for byte, the label
// while a mail is on its way, the failures; and sarvo-db mail (its --dry-run body is the window's).
#include "common/AppPaths.h"
#include "engine/OrganNames.h"
#include "mail/MailAccount.h"
#include "results/MailBody.h"
#include "results/MeasuresModel.h"
#include "results/ResultsMailer.h"
#include "results/ResultsView.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "tests/mail/MailTestRelay.h"
#include "tests/support/ResultRows.h"
#include "tests/support/TestDb.h"
#include "tests/support/TestDialogs.h"
#include "ui/Conclusions.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <tuple>

namespace {

const QDateTime kMailT0 = QDateTime::currentDateTime().addDays(-10);
const QString kStored = QStringLiteral("anna@example.test");

QString Organ(int item) { return QString::fromStdString(OrganNames[item]); }

// The shown text of a stored code: the single view shows nothing for 0 and negative codes; the
// multi view nothing for a negative code and a blank for a risk of 0.
QString SingleText(int code) { return code > 0 ? QString::number(code) : QString(); }
QString MultiText(int code, bool risk) {
  if (code < 0) return QString();
  return code == 0 && risk ? QStringLiteral(" ") : QString::number(code);
}

class ConclusionsMailTest : public TMailRelayTest {
protected:
  void SetUp() override {
    TMailRelayTest::SetUp();
    SetAppDirForTesting(FDb.Dir());
    QDir(FDb.Dir()).mkpath(QStringLiteral("Data"));
    TDbSettings settings;
    settings.Path = FDb.Path();
    settings.Password.clear();
    ASSERT_TRUE(FDm.Start(settings));
    FUser.Name = QStringLiteral("Петрова Анна");
    FUser.BirthDay = QDate::currentDate().addYears(-40).addDays(-3);
    FUser.Sex = false;
    FUser.Email = kStored;
    FUser.Id = AddTestUser(FDm, FUser.Name, FUser.BirthDay, 0, FUser.Email);
    FAccountFile = TMailAccount::DefaultFile();
    WriteAccount(FRelay->Port());
    FMailer.SetAccountFile(FAccountFile);
    FMailer.SetTimeouts(5000, 20000);
    FPreviousMailer = SetProgramMailer(&FMailer);
  }
  void TearDown() override {
    FWindow.reset();
    SetProgramMailer(FPreviousMailer);
    SetAppDirForTesting(QString());
    EXPECT_TRUE(FDialogs.allAnswersUsed());
  }

  void WriteAccount(quint16 port, const QString &file = QString()) {
    TMailAccount account;
    account.Host = QStringLiteral("localhost");
    account.Port = port;
    account.Sender = kTestSender;
    account.Password = kTestPassword;
    account.CaFile = RelayPki().CaCert;
    ASSERT_TRUE(account.Save(file.isEmpty() ? FAccountFile : file));
  }

  // Two results a day apart with every kind of cell: grades 1 ... 5, a risk not computed (-1) and a
  // risk of 0, the prostate not applicable (-1). Equal organ sums: no inconsistency warning.
  void AddResults() {
    TResultRow older;
    older.Created = kMailT0;
    older.Y = {5, 4, 3, 2, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, -1, 3, 3, 2, 4, 5};
    older.X = {1, 2, 4, 5};
    older.Val = 2;
    older.Tag = 5;
    TResultRow newer;
    newer.Created = kMailT0.addDays(1);
    newer.Y = {1, 2, 3, 4, 5, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, -1, 3, 3, 3, 3, 1};
    newer.X = {5, 4, 3, 2, 1, -1, 0};
    newer.Val = 4;
    newer.Tag = 3;
    for (TResultRow *row : {&older, &newer}) {
      while (row->X.size() < 21) row->X << row->FillX;
      FRows << *row;
      FIds << AddTestResult(FDm, FUser.Id, *row);
    }
  }

  // The single view of the newer result as the window shows it, written out from the stored codes.
  TSingleMailView ExpectedSingle() const {
    const TResultRow &r = FRows[1];
    TSingleMailView view;
    view.Info = QStringLiteral("Петрова Анна. Возраст: 40");
    view.Time = TMeasuresModel::TimeText(r.Created);
    view.Score = 4;
    for (int i = 0; i < 18; ++i)
      if (r.Y[i] >= 0) view.Organs << QStringList{Organ(i), SingleText(r.Y[i]), SingleText(r.X[i])};
    for (int i = 18; i < 21; ++i) view.Psycho << QStringList{Organ(i), SingleText(r.Y[i])};
    return view;
  }

  // The multi view of both results, oldest first.
  TMultiMailView ExpectedMulti() const {
    const QString c1 = TResultsView::ResultCaption(FRows[0].Created);
    const QString c2 = TResultsView::ResultCaption(FRows[1].Created);
    TMultiMailView view;
    view.Info = QStringLiteral("Петрова Анна. Возраст: 40");
    view.Scores = QStringLiteral("24");
    view.Left.Captions = {QStringLiteral("Органы и системы"), c1, c2};
    view.Right.Captions = {c1, c2};
    view.Psycho.Captions = {QStringLiteral("Психоэмоциональные состояния"), c1, c2};
    for (int i = 0; i < 18; ++i) {
      if (FRows[0].Y[i] < 0) continue;
      view.Left.Rows << QStringList{Organ(i), MultiText(FRows[0].Y[i], false),
                                    MultiText(FRows[1].Y[i], false)};
      view.Right.Rows << QStringList{MultiText(FRows[0].X[i], true), MultiText(FRows[1].X[i], true)};
    }
    for (int i = 18; i < 21; ++i)
      view.Psycho.Rows << QStringList{Organ(i), MultiText(FRows[0].Y[i], false),
                                      MultiText(FRows[1].Y[i], false)};
    return view;
  }

  // The window as ShowConclusions makes it, with the real mail parts; shown and opened.
  TfConclusions &Open(bool afterSession = false) {
    FWindow = std::make_unique<TfConclusions>(&FDm, FUser, afterSession);
    FWindow->Hooks().ShowBadMsg = [](const QString &, int, int, QWidget *) { ADD_FAILURE() << "warning"; };
    FWindow->show();
    QCoreApplication::processEvents();
    return *FWindow;
  }

  // "Отправить по почте" with the typed answer (a null text: the prompt is cancelled).
  void MailTo(const QString &typed) {
    if (typed.isNull())
      FDialogs.cancelInput();
    else
      FDialogs.answerInput(typed);
    FWindow->actSendMail->trigger();
  }

  // Waits for the mailer's result; the event loop runs meanwhile.
  TMailOutcome WaitForMail(QSignalSpy &spy) {
    if (spy.isEmpty() && !spy.wait(30000)) {
      ADD_FAILURE() << "no mail result";
      return TMailOutcome();
    }
    return spy.takeFirst().at(0).value<TMailOutcome>();
  }

  void ClickCheck(int row) {
    QTableView *list = FWindow->gMeasures;
    const QRect cell = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  }

  // Runs a sarvo-db binary as SYSDBA; the exit code, stdout and stderr.
  static std::tuple<int, QByteArray, QString> Tool(const QStringList &args,
                                                   const QString &binary = QStringLiteral(SARVO_BINARY_DIR
                                                                                          "/sarvo-db")) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ISC_USER", "SYSDBA");
    env.insert("ISC_PASSWORD", "");
    tool.setProcessEnvironment(env);
    tool.start(binary, args);
    EXPECT_TRUE(tool.waitForFinished(120000));
    const int code = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return {code, tool.readAllStandardOutput(), QString::fromUtf8(tool.readAllStandardError())};
  }

  // A copy of sarvo-db in a folder of its own, with the relay's account in Data/mail.ini beside it.
  QString ToolWithAccount(quint16 port) {
    const QString binary = FToolDir.filePath(QStringLiteral("sarvo-db"));
    if (!QFile::exists(binary)) {
      EXPECT_TRUE(QFile::copy(QStringLiteral(SARVO_BINARY_DIR "/sarvo-db"), binary));
      QDir(FToolDir.path()).mkpath(QStringLiteral("Data"));
    }
    WriteAccount(port, FToolDir.filePath(QStringLiteral("Data/mail.ini")));
    return binary;
  }

  TTestDb FDb;
  TfdmMain FDm;
  TTestDialogs FDialogs;
  TPatientData FUser;
  QVector<TResultRow> FRows;
  QVector<qint64> FIds;
  QString FAccountFile;
  QStringList FLog;
  TMailSender FSender;
  TResultsMailer FMailer{FSender, [this](const QString &text, bool error) {
                           FLog << (error ? QStringLiteral("E ") : QStringLiteral("I ")) + text;
                         }};
  TResultsMailer *FPreviousMailer = nullptr;
  std::unique_ptr<TfConclusions> FWindow;
  QTemporaryDir FToolDir;
};

TEST_F(ConclusionsMailTest, TypedAddressGetsTheSingleThenTheMultiViewByteForByte) {
  AddResults();
  TfConclusions &w = Open();
  QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
  EXPECT_TRUE(w.FReceiver.isEmpty());

  // The single view of the newest result.
  MailTo(QStringLiteral("ivan@example.test"));
  EXPECT_EQ(w.FReceiver, "ivan@example.test");
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_TRUE(FDialogs.last().isInput);
  EXPECT_EQ(FDialogs.last().input.caption, "Ввод адреса получателя");
  EXPECT_EQ(FDialogs.last().input.prompt, "Введите адрес получателя");
  EXPECT_EQ(FDialogs.last().input.defaultValue, "");
  EXPECT_TRUE(WaitForMail(finished).Sent);
  EXPECT_FALSE(w.lMailSending->isVisible());

  // The multi view of both, to a newly typed address.
  ClickCheck(1);
  ASSERT_EQ(w.View().Kind(), TViewKind::Multi);
  MailTo(QStringLiteral("petr@example.test"));
  EXPECT_TRUE(WaitForMail(finished).Sent);
  EXPECT_EQ(w.FReceiver, "petr@example.test");

  const QList<TDeliveredMail> mails = FRelay->Messages();
  ASSERT_EQ(mails.size(), 2);
  const QString expected[] = {BuildSingleMailBody(ExpectedSingle()), BuildMultiMailBody(ExpectedMulti())};
  const QByteArray receivers[] = {"ivan@example.test", "petr@example.test"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto headers = mails[i].Headers();
    EXPECT_EQ(headers.value("From"), kTestSender.toUtf8());
    EXPECT_EQ(headers.value("To"), receivers[i]);
    EXPECT_EQ(mails[i].RcptTos, QStringList{QString::fromUtf8(receivers[i])});
    EXPECT_EQ(mails[i].Subject(), "Тестирование от Петрова Анна");
    EXPECT_EQ(headers.value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_TRUE(mails[i].Tls);
    EXPECT_EQ(mails[i].Body(), expected[i].toUtf8());
  }
  // A few lines as they stand, read from the delivered bytes.
  const QStringList single = QString::fromUtf8(mails[0].Body()).split("\r\n");
  EXPECT_EQ(single[0], "<p>Петрова Анна. Возраст: 40</p>");
  EXPECT_TRUE(
      single[1].startsWith("<p>Тестирование от " + TMeasuresModel::TimeText(FRows[1].Created) + "</p>"));
  EXPECT_EQ(single[3], "<td bgcolor=\"Lime\" align=\"center\">4</td></tr>");
  EXPECT_EQ(single[7],
            "<tr><td>Иммунная система</td><td bgcolor=\"Red\" align=\"center\">1</td>"
            "<td bgcolor=\"#00BF00\" align=\"center\">5</td></tr>");
  EXPECT_EQ(single[12],
            "<tr><td>Бронхи</td><td bgcolor=\"Yellow\" align=\"center\">3</td>"
            "<td bgcolor=\"White\" align=\"center\"></td></tr>");
  EXPECT_EQ(single.size(), 7 + 17 + 2 + 3 + 1);  // no prostate for her
  // (the measurement captions carry a line break of their own)
  const QString multi = QString::fromUtf8(mails[1].Body());
  EXPECT_TRUE(
      multi.contains("</tr><tr><td width=\"65%\">Общий уровень здоровья</td>\r\n"
                     "<td bgcolor=\"Orange\" align=\"center\">2</td>\r\n"
                     "<td bgcolor=\"Lime\" align=\"center\">4</td>\r\n</tr></tbody></table>\r\n"));
  EXPECT_TRUE(
      multi.contains("\r\n<tr><td>Бронхи</td><td bgcolor=\"Yellow\" align=\"center\">3</td>"
                     "<td bgcolor=\"Yellow\" align=\"center\">3</td><td bgcolor=\"Yellow\" "
                     "align=\"center\">3</td><td></td></tr>\r\n"
                     "<tr><td>Лёгкие</td><td bgcolor=\"Yellow\" align=\"center\">3</td>"
                     "<td bgcolor=\"Yellow\" align=\"center\">3</td><td bgcolor=\"Yellow\" "
                     "align=\"center\">3</td><td> </td></tr>\r\n"));
  EXPECT_TRUE(FLog.isEmpty());
  EXPECT_EQ(FDialogs.records().size(), 2);  // the two prompts, nothing else
}

TEST_F(ConclusionsMailTest, AddressesTheRuleRefusesAreIgnoredWithoutAWord) {
  AddResults();
  TfConclusions &w = Open();
  QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
  for (const QString &typed : {QString(), QStringLiteral(""), QStringLiteral("@bcdef.ru"),
                               QStringLiteral("a@bcd"), QStringLiteral("ivan.example.test")}) {
    SCOPED_TRACE(typed.toStdString());
    MailTo(typed);
    EXPECT_FALSE(w.tSendMail->isActive());
    EXPECT_TRUE(w.FReceiver.isEmpty());
  }
  QTest::qWait(300);
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_FALSE(w.lMailSending->isVisible());
  EXPECT_EQ(FDialogs.records().size(), 5);  // only the prompts
  EXPECT_TRUE(FRelay->AuthLog().isEmpty());
  // One character before "@" and four after it are enough.
  MailTo(QStringLiteral("a@bcde"));
  EXPECT_TRUE(WaitForMail(finished).Sent);
  ASSERT_EQ(FRelay->Messages().size(), 1);
  EXPECT_EQ(FRelay->Messages()[0].RcptTos, QStringList{"a@bcde"});
}

TEST_F(ConclusionsMailTest, WithNothingCheckedTheActionAsksToChooseTests) {
  AddResults();
  TfConclusions &w = Open();
  ClickCheck(0);  // unchecks the newest: nothing checked, the empty single view
  ASSERT_TRUE(w.Measures().CheckedIds().isEmpty());
  ASSERT_TRUE(w.actSendMail->isEnabled());
  FDialogs.answer(mrOk);
  w.actSendMail->trigger();
  ASSERT_EQ(FDialogs.records().size(), 1);
  EXPECT_FALSE(FDialogs.last().isInput);
  EXPECT_EQ(FDialogs.last().message.caption, "Информация");
  EXPECT_EQ(FDialogs.last().message.text, "Выберите одно или несколько тестирований.");
  EXPECT_FALSE(w.tSendMail->isActive());
  // The trend view and the graphic view offer no mail at all.
  ClickCheck(0);
  ClickCheck(1);
  w.actTends->trigger();
  EXPECT_FALSE(w.actSendMail->isEnabled());
  w.actGraphic->trigger();
  EXPECT_FALSE(w.actSendMail->isEnabled());
  w.actSendMail->trigger();
  EXPECT_EQ(FDialogs.records().size(), 1);
}

TEST_F(ConclusionsMailTest, AfterASessionTheStoredAddressGetsTheNewestResultOnce) {
  AddResults();
  {
    TfConclusions &w = Open(true);
    QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
    EXPECT_TRUE(WaitForMail(finished).Sent);
    EXPECT_EQ(w.FReceiver, kStored);
    QTest::qWait(300);
    EXPECT_TRUE(finished.isEmpty());  // once
    // A typed address takes its place for the rest of the window's life.
    MailTo(QStringLiteral("ivan@example.test"));
    EXPECT_TRUE(WaitForMail(finished).Sent);
  }
  // The next opening after a session mails to the stored address again.
  Open(true);
  QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
  EXPECT_TRUE(WaitForMail(finished).Sent);
  const QList<TDeliveredMail> mails = FRelay->Messages();
  ASSERT_EQ(mails.size(), 3);
  EXPECT_EQ(mails[0].RcptTos, QStringList{kStored});
  EXPECT_EQ(mails[1].RcptTos, QStringList{"ivan@example.test"});
  EXPECT_EQ(mails[2].RcptTos, QStringList{kStored});
  EXPECT_EQ(mails[0].Body(), BuildSingleMailBody(ExpectedSingle()).toUtf8());
  EXPECT_EQ(mails[0].Subject(), "Тестирование от Петрова Анна");
  EXPECT_TRUE(FLog.isEmpty());
  EXPECT_EQ(FDialogs.records().size(), 1);  // the one prompt
}

TEST_F(ConclusionsMailTest, AfterASessionWithoutAStoredAddressNothingIsSentOrSaid) {
  FUser.Email.clear();
  AddResults();
  TfConclusions &w = Open(true);
  QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
  QTest::qWait(400);
  EXPECT_FALSE(w.tSendMail->isActive());
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_TRUE(w.FReceiver.isEmpty());
  EXPECT_FALSE(w.lMailSending->isVisible());
  EXPECT_TRUE(FRelay->AuthLog().isEmpty());
  EXPECT_TRUE(FLog.isEmpty());
  EXPECT_TRUE(FDialogs.records().isEmpty());
}

TEST_F(ConclusionsMailTest, RelayDownIsLoggedAndShownAndTheWindowStaysUsable) {
  AddResults();
  WriteAccount(ClosedLoopbackPort());
  TfConclusions &w = Open();
  QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
  FDialogs.answer(mrOk);
  MailTo(QStringLiteral("ivan@example.test"));
  const TMailOutcome outcome = WaitForMail(finished);
  EXPECT_EQ(outcome.Error, TMailErrorKind::Connect);
  ASSERT_EQ(FLog.size(), 1);
  EXPECT_TRUE(FLog[0].startsWith("E Ошибка отправки письма: Не удалось подключиться к почтовому серверу ("))
      << FLog[0].toStdString();
  const QString error = FLog[0].mid(2 + MailTexts::ErrorLogPrefix.size());
  ASSERT_EQ(FDialogs.records().size(), 2);
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
  EXPECT_EQ(FDialogs.last().message.dlgType, mtError);
  EXPECT_EQ(FDialogs.last().message.text, "Ошибка отправки письма!\r\n\r\n" + error);
  EXPECT_FALSE(w.lMailSending->isVisible());
  EXPECT_TRUE(FRelay->Messages().isEmpty());

  // The window goes on: another view, and with the relay back the same address gets the mail.
  ClickCheck(1);
  EXPECT_EQ(w.View().Kind(), TViewKind::Multi);
  EXPECT_TRUE(w.actSendMail->isEnabled());
  WriteAccount(FRelay->Port());
  MailTo(QStringLiteral("ivan@example.test"));
  EXPECT_TRUE(WaitForMail(finished).Sent);
  ASSERT_EQ(FRelay->Messages().size(), 1);
  EXPECT_EQ(FRelay->Messages()[0].Body(), BuildMultiMailBody(ExpectedMulti()).toUtf8());
}

TEST_F(ConclusionsMailTest, TheLabelShowsWhileASilentRelayKeepsTheMailAndTheWindowAnswers) {
  AddResults();
  // Listening without ever accepting: the connection is made, the greeting never comes.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  WriteAccount(silent.serverPort());
  FMailer.SetTimeouts(1500, 3000);
  TfConclusions &w = Open();
  EXPECT_FALSE(w.lMailSending->isVisible());
  EXPECT_EQ(w.lMailSending->text(), "Отправка писем...");
  const QRect header = w.lPatientInfo->geometry();
  QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
  FDialogs.answer(mrOk);
  MailTo(QStringLiteral("ivan@example.test"));
  QTest::qWait(300);
  EXPECT_TRUE(FMailer.Sending());
  EXPECT_TRUE(w.lMailSending->isVisible());
  EXPECT_EQ(w.lPatientInfo->geometry(), header);  // the header stays where it was
  // Meanwhile the window works: a second check mark gives the multi view.
  ClickCheck(1);
  EXPECT_EQ(w.View().Kind(), TViewKind::Multi);
  EXPECT_TRUE(w.lMailSending->isVisible());
  EXPECT_TRUE(finished.isEmpty());
  EXPECT_EQ(WaitForMail(finished).Error, TMailErrorKind::Timeout);
  EXPECT_FALSE(w.lMailSending->isVisible());
  ASSERT_EQ(FLog.size(), 1);
  EXPECT_TRUE(FLog[0].startsWith("E Ошибка отправки письма: Почтовый сервер не ответил вовремя"));
  EXPECT_EQ(FDialogs.last().message.caption, "Ошибка!");
}

TEST_F(ConclusionsMailTest, DryRunPrintsTheBodyTheWindowMails) {
  AddResults();
  Open();
  QSignalSpy finished(&FMailer, &TResultsMailer::Finished);
  MailTo(QStringLiteral("ivan@example.test"));
  ASSERT_TRUE(WaitForMail(finished).Sent);
  ClickCheck(1);
  MailTo(QStringLiteral("ivan@example.test"));
  ASSERT_TRUE(WaitForMail(finished).Sent);
  const QList<TDeliveredMail> mails = FRelay->Messages();
  ASSERT_EQ(mails.size(), 2);
  FWindow.reset();
  FDm.Connection().Close();  // the tool opens the file itself

  const QString ids[] = {QString::number(FIds[1]), QStringLiteral("%1,%2").arg(FIds[1]).arg(FIds[0])};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const auto [code, out, err] =
        Tool({"mail", FDb.Path(), "--result", ids[i], "--to", "ivan@example.test", "--dry-run"});
    EXPECT_EQ(code, 0) << err.toStdString();
    EXPECT_EQ(out, mails[i].Body());
    EXPECT_TRUE(err.contains("Тестирование от Петрова Анна")) << err.toStdString();
  }
  EXPECT_EQ(FRelay->Messages().size(), 2);  // nothing more was sent
}

TEST_F(ConclusionsMailTest, SarvoDbMailDeliversToTheRelay) {
  AddResults();
  FDm.Connection().Close();  // the tool opens the file itself
  const QString tool = ToolWithAccount(FRelay->Port());
  const auto [code, out, err] =
      Tool({"mail", FDb.Path(), "--result", QStringLiteral("%1,%2").arg(FIds[0]).arg(FIds[1]), "--to",
            "ivan@example.test"},
           tool);
  EXPECT_EQ(code, 0) << err.toStdString();
  EXPECT_EQ(out, "Письмо отправлено: ivan@example.test\n");
  const QList<TDeliveredMail> mails = FRelay->Messages();
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(mails[0].RcptTos, QStringList{"ivan@example.test"});
  EXPECT_EQ(mails[0].Subject(), "Тестирование от Петрова Анна");
  EXPECT_EQ(mails[0].Headers().value("From"), kTestSender.toUtf8());
  EXPECT_TRUE(mails[0].Tls);
  EXPECT_EQ(mails[0].Body(), BuildMultiMailBody(ExpectedMulti()).toUtf8());
}

TEST_F(ConclusionsMailTest, SarvoDbMailRefusesAndReportsInRussian) {
  AddResults();
  FDm.Connection().Close();  // the tool opens the file itself
  const QString result = QString::number(FIds[1]);
  struct Case {
    const char *name;
    quint16 port;  // 0: the account beside the tool is left empty
    QStringList args;
    QString error;
  };
  const Case cases[] = {
      {"no account",
       0,
       {"mail", FDb.Path(), "--result", result, "--to", "ivan@example.test"},
       "sarvo-db: Письма не отправляются: не настроена почтовая учётная запись ("},
      {"relay down",
       ClosedLoopbackPort(),
       {"mail", FDb.Path(), "--result", result, "--to", "ivan@example.test"},
       "sarvo-db: Ошибка отправки письма: Не удалось подключиться к почтовому серверу ("},
      {"recipient refused",
       FRelay->Port(),
       {"mail", FDb.Path(), "--result", result, "--to", "nobody" + kRefusedDomain},
       "sarvo-db: Ошибка отправки письма: Почтовый сервер отклонил адрес получателя ("},
      {"address rule",
       FRelay->Port(),
       {"mail", FDb.Path(), "--result", result, "--to", "a@bcd"},
       "sarvo-db: адрес получателя не принят: \"a@bcd\""},
      {"no such result",
       FRelay->Port(),
       {"mail", FDb.Path(), "--result", "999999", "--to", "ivan@example.test"},
       "sarvo-db: нет результата 999999"},
      {"six results",
       FRelay->Port(),
       {"mail", FDb.Path(), "--result", "1,2,3,4,5,6", "--to", "ivan@example.test"},
       "sarvo-db: за один раз можно отправить не больше 5 результатов"},
      {"no address",
       FRelay->Port(),
       {"mail", FDb.Path(), "--result", result},
       "sarvo-db: использование: sarvo-db mail PATH --result ID[,ID...] --to ADDRESS [--dry-run]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString tool = ToolWithAccount(c.port);
    if (c.port == 0) {
      ASSERT_TRUE(TMailAccount().Save(FToolDir.filePath("Data/mail.ini")));
    }
    const auto [code, out, err] = Tool(c.args, tool);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.startsWith(c.error)) << err.toStdString();
    EXPECT_FALSE(err.contains(kTestPassword));
  }
  EXPECT_TRUE(FRelay->Messages().isEmpty());
}

}  // namespace
