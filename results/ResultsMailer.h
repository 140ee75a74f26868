// TResultsMailer: mails a results body without widgets. Checks the account, hands the mail to the
// worker thread, and turns a failure into the log record and the error dialog; the results window
// and the command-line tool only wire it.
#pragma once

#include "mail/MailSender.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

namespace MailTexts {
extern const QString ActionCaption;  // "Отправить по почте"
extern const QString ActionHint;     // "Отправить данные результаты по почте"
extern const QString ChooseTests;  // "Выберите одно или несколько тестирований."
extern const QString AddressCaption;     // "Ввод адреса получателя"
extern const QString AddressPrompt;      // "Введите адрес получателя"
extern const QString Sending;            // "Отправка писем..."
extern const QString ErrorLogPrefix;     // "Ошибка отправки письма: "
extern const QString ErrorDialogPrefix;  // "Ошибка отправки письма!\r\n\r\n"
extern const QString AccountNotSet;  // "Письма не отправляются: не настроена почтовая учётная запись (%1)."
}  // namespace MailTexts

// The words for a failed mail: what went wrong in Russian, then the technical detail in brackets.
QString MailErrorText(TMailErrorKind kind, const QString &detail);

class TResultsMailer : public QObject {
  Q_OBJECT
public:
  enum TStart : uint8_t {
    msStarted,     // the mail is on its way; Finished follows
    msNoReceiver,  // no address: nothing sent, nothing said
    msNoAccount    // the account is not set: nothing sent; the log says so once per mailer
  };
  // Receives the log records: the text and whether it is an error record.
  using TLog = std::function<void(const QString &text, bool error)>;

  TResultsMailer(TMailSender &sender, TLog log, QObject *parent = nullptr);

  // The account file (default: TMailAccount::DefaultFile(), read at every mailing).
  void SetAccountFile(const QString &file) { FAccountFile = file; }
  void SetTimeouts(int connectMs, int totalMs);

  // The address prompt: the input dialog (starting empty); returns the typed address when the
  // acceptance rule takes it, else an empty text (a refused address is ignored without a word).
  static QString AskReceiver();

  // Sends BODY to RECEIVER with the subject of USERNAME. A failure is logged
  // (MailTexts::ErrorLogPrefix + the error) and shown in the error dialog centred on FORM
  // (MailTexts::ErrorDialogPrefix + the error) when the result comes in.
  TStart Send(const QString &body, const QString &receiver, const QString &userName, QObject *form = nullptr);
  bool Sending() const { return !FForms.isEmpty(); }

signals:
  // True when the first mail starts, false when the last one has been reported (after its dialog).
  void SendingChanged(bool sending);
  void Finished(const TMailOutcome &outcome);

private:
  void OnFinished(quint64 id, const TMailOutcome &outcome);

  TMailSender &FSender;
  TLog FLog;
  QString FAccountFile;
  int FConnectTimeoutMs = TMailTransport::kDefaultConnectTimeoutMs;
  int FTotalTimeoutMs = TMailTransport::kDefaultTotalTimeoutMs;
  bool FAccountNoticeLogged = false;
  QHash<quint64, QPointer<QObject>> FForms;  // mails on their way and the form of each
};

// The program's one mailer: created with its worker at start-up beside the other program-wide
// objects (so the missing account is logged once per run) and cleared before it goes; the
// results window mails through it. nullptr when none is set: nothing is mailed. Setting returns
// the one set before.
TResultsMailer *ProgramMailer();
TResultsMailer *SetProgramMailer(TResultsMailer *mailer);
