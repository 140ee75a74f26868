/*
 * Wraps a mail sender for the results. Send reads the account file afresh for each mail, fills a
 * job and hands it to the sender, keeping the returned id together with a guarded pointer to the
 * form. OnFinished, connected to the sender's Finished, handles only the ids this mailer started:
 * it logs and shows a failure, then drops the id. SendingChanged marks the start and end of a
 * batch, from the first pending mail to the last. The program-wide mailer is kept in a plain
 * global behind ProgramMailer and SetProgramMailer.
 */
#include "results/ResultsMailer.h"

#include "common/DialogService.h"
#include "mail/MailAccount.h"
#include "results/MailBody.h"

namespace MailTexts {
const QString ActionCaption = QStringLiteral("Отправить по почте");
const QString ActionHint = QStringLiteral("Отправить данные результаты по почте");
const QString ChooseTests = QStringLiteral("Выберите одно или несколько тестирований.");
const QString AddressCaption = QStringLiteral("Ввод адреса получателя");
const QString AddressPrompt = QStringLiteral("Введите адрес получателя");
const QString Sending = QStringLiteral("Отправка писем...");
const QString ErrorLogPrefix = QStringLiteral("Ошибка отправки письма: ");
const QString ErrorDialogPrefix = QStringLiteral("Ошибка отправки письма!\r\n\r\n");
const QString AccountNotSet =
    QStringLiteral("Письма не отправляются: не настроена почтовая учётная запись (%1).");
}  // namespace MailTexts

namespace {
// Starts as nullptr and changes only through SetProgramMailer. Nothing shown here deletes the
// object it points to.
TResultsMailer *g_programMailer = nullptr;
}  // namespace

TResultsMailer *ProgramMailer() { return g_programMailer; }

TResultsMailer *SetProgramMailer(TResultsMailer *mailer) {
  TResultsMailer *previous = g_programMailer;
  g_programMailer = mailer;
  return previous;
}

QString MailErrorText(TMailErrorKind kind, const QString &detail) {
  QString words;
  switch (kind) {
    case TMailErrorKind::None: words = QStringLiteral("Нет ошибки"); break;
    case TMailErrorKind::BadAddress: words = QStringLiteral("Неверный адрес электронной почты"); break;
    case TMailErrorKind::BadHost: words = QStringLiteral("Неверное имя почтового сервера"); break;
    case TMailErrorKind::Resolve: words = QStringLiteral("Почтовый сервер не найден"); break;
    case TMailErrorKind::Connect:
      words = QStringLiteral("Не удалось подключиться к почтовому серверу");
      break;
    case TMailErrorKind::Timeout: words = QStringLiteral("Почтовый сервер не ответил вовремя"); break;
    case TMailErrorKind::Tls:
      words = QStringLiteral("Не удалось установить защищённое соединение с почтовым сервером");
      break;
    case TMailErrorKind::Certificate:
      words = QStringLiteral("Сертификат почтового сервера не прошёл проверку");
      break;
    case TMailErrorKind::Login:
      words = QStringLiteral("Почтовый сервер не принял имя пользователя или пароль");
      break;
    case TMailErrorKind::Sender: words = QStringLiteral("Почтовый сервер отклонил адрес отправителя"); break;
    case TMailErrorKind::Recipient:
      words = QStringLiteral("Почтовый сервер отклонил адрес получателя");
      break;
    case TMailErrorKind::Rejected: words = QStringLiteral("Почтовый сервер отклонил письмо"); break;
    case TMailErrorKind::Transfer: words = QStringLiteral("Связь с почтовым сервером прервалась"); break;
    case TMailErrorKind::Aborted: words = QStringLiteral("Отправка письма прервана"); break;
    case TMailErrorKind::Other: words = QStringLiteral("Ошибка почты"); break;
  }
  // The detail is added in brackets only when it is non-empty. For example, Timeout with detail
  // "30 s" gives the timeout words followed by " (30 s)".
  return detail.isEmpty() ? words : words + QStringLiteral(" (") + detail + QStringLiteral(")");
}

TResultsMailer::TResultsMailer(TMailSender &sender, TLog log, QObject *parent)
    : QObject(parent), FSender(sender), FLog(std::move(log)), FAccountFile(TMailAccount::DefaultFile()) {
  connect(&FSender, &TMailSender::Finished, this, &TResultsMailer::OnFinished);
}

void TResultsMailer::SetTimeouts(int connectMs, int totalMs) {
  FConnectTimeoutMs = connectMs;
  FTotalTimeoutMs = totalMs;
}

QString TResultsMailer::AskReceiver() {
  QString address;
  if (!TavInputQuery(MailTexts::AddressCaption, MailTexts::AddressPrompt, QString(), address))
    return QString();
  return IsAcceptedMailAddress(address) ? address : QString();
}

TResultsMailer::TStart TResultsMailer::Send(const QString &body, const QString &receiver,
                                            const QString &userName, QObject *form) {
  // A blank or whitespace-only address returns before the account file is read, so it never
  // produces the account notice.
  if (receiver.trimmed().isEmpty()) return msNoReceiver;
  TMailJob job;
  job.Account.Load(FAccountFile);
  if (!job.Account.IsSet()) {
    // The flag is set even when there is no log function, so at most one notice per mailer reaches
    // the log.
    if (!FAccountNoticeLogged && FLog) FLog(MailTexts::AccountNotSet.arg(FAccountFile), true);
    FAccountNoticeLogged = true;
    return msNoAccount;
  }
  job.Text = body;
  job.Receiver = receiver;
  job.Subject = MailSubject(userName);
  job.ConnectTimeoutMs = FConnectTimeoutMs;
  job.TotalTimeoutMs = FTotalTimeoutMs;
  // Sending() must be read before the insert. After the insert it is always true, so reading it
  // then would emit SendingChanged(true) for every mail instead of only when none was pending.
  const bool wasSending = Sending();
  // The form is held as a QPointer. If the form is destroyed before the result comes in,
  // form.data() is null when the dialog is shown.
  FForms.insert(FSender.Send(job), QPointer<QObject>(form));
  if (!wasSending) emit SendingChanged(true);
  return msStarted;
}

void TResultsMailer::OnFinished(quint64 id, const TMailOutcome &outcome) {
  const auto it = FForms.find(id);
  if (it == FForms.end()) return;  // another user's mail on the same worker
  const QPointer<QObject> form = it.value();
  if (outcome.Failed()) {
    const QString error = MailErrorText(outcome.Error, outcome.Detail);
    if (FLog) FLog(MailTexts::ErrorLogPrefix + error, true);
    ShowErrorMsg(MailTexts::ErrorDialogPrefix + error, form.data());
  }
  // The id is removed before Sending() is checked, so SendingChanged(false) follows the last
  // pending mail. Finished is emitted after it, for failures and successes alike.
  FForms.remove(id);
  if (!Sending()) emit SendingChanged(false);
  emit Finished(outcome);
}
