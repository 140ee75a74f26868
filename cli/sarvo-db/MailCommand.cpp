// sarvo-db mail: mails the results window's summary of one to five results (the single view, or
// the multi view side by side) to an address, through the account of Data/mail.ini beside the
// tool; --dry-run prints the body instead and sends nothing.
#include "cli/sarvo-db/DbCommands.h"

#include "mail/MailAccount.h"
#include "mail/MailMessage.h"
#include "mail/MailSender.h"
#include "results/MailBody.h"
#include "results/MeasuresModel.h"
#include "results/ResultsMailer.h"
#include "results/ResultsView.h"
#include "results/ViewMail.h"
#include "store/DBMain.h"

#include <QFileInfo>
#include <cstdio>

namespace {

const QString kMailUsage = QStringLiteral("mail PATH --result ID[,ID...] --to ADDRESS [--dry-run]");

struct TMailArgs {
  QString path;
  QVector<qint64> ids;
  QString receiver;
  bool dryRun = false;
};

// The arguments; an empty text when they are sound, else what is wrong.
QString ParseArgs(const QStringList &args, TMailArgs &out) {
  QStringList positional;
  QString results;
  bool haveResults = false, haveReceiver = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    if (arg == QLatin1String("--result") || arg == QLatin1String("--to")) {
      bool &seen = arg == QLatin1String("--result") ? haveResults : haveReceiver;
      if (seen || i + 1 >= args.size())
        return QStringLiteral("%1 нужно указать один раз со значением").arg(arg);
      seen = true;
      (arg == QLatin1String("--result") ? results : out.receiver) = args[++i];
    } else if (arg == QLatin1String("--dry-run")) {
      out.dryRun = true;
    } else if (arg.startsWith(QLatin1String("--"))) {
      return QStringLiteral("неизвестный параметр ") + arg;
    } else {
      positional << arg;
    }
  }
  if (positional.size() != 1 || !haveResults || !haveReceiver)
    return QStringLiteral("использование: sarvo-db ") + kMailUsage;
  out.path = positional[0];
  for (const QString &part : results.split(QLatin1Char(','))) {
    bool ok = false;
    const qint64 id = part.trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
      return QStringLiteral("--result: нужны номера результатов больше 0, а не \"%1\"").arg(part);
    if (!out.ids.contains(id)) out.ids << id;
  }
  if (out.ids.size() > TMeasuresModel::kMaxChecked)
    return QStringLiteral("за один раз можно отправить не больше %1 результатов")
        .arg(TMeasuresModel::kMaxChecked);
  // The results window's rule for a typed address, then the message's own check of every address.
  if (!IsAcceptedMailAddress(out.receiver))
    return QStringLiteral("адрес получателя не принят: \"%1\"").arg(out.receiver);
  try {
    ParseMailRecipients(out.receiver);
  } catch (const EMailError &e) {
    return QStringLiteral("адрес получателя не принят: \"%1\" (%2)").arg(out.receiver, e.Detail());
  }
  return QString();
}

// The view of the results as the results window shows them when they are checked: one result the
// single view, several side by side, oldest first. An empty text on success, else what is wrong.
QString ShowResults(TfdmMain &dm, const QVector<qint64> &wanted, TResultsView &view) {
  QVector<qint64> ids = wanted;
  qint64 owner = 0;
  QString error;
  if (!OrderResultsOfOneUser(dm, ids, owner, error)) return error;
  TPatientData patient;
  if (!ReadPatient(dm, owner, patient)) return QStringLiteral("нет пользователя %1").arg(owner);
  view.SetPatient(patient);
  const QVector<qint64> missing = ids.size() == 1 ? view.ShowSingle(ids.first()) : view.ShowMulti(ids);
  if (!missing.isEmpty()) return QStringLiteral("нет результата %1").arg(missing.first());
  return QString();
}

}  // namespace

int RunMail(const QStringList &args) {
  TMailArgs a;
  const QString wrong = ParseArgs(args, a);
  if (!wrong.isEmpty()) return DbCommandError(wrong);
  TfdmMain dm;
  QString error;
  if (!OpenDbModule(dm, a.path, error)) return DbCommandError(error);

  TResultsView view(&dm);
  try {
    const QString wrong = ShowResults(dm, a.ids, view);
    if (!wrong.isEmpty()) return DbCommandError(wrong);
  } catch (const TDbError &e) {
    return DbCommandError(e.message());
  }
  const QString body = ViewMailBody(view);
  const QString subject = MailSubject(view.Patient().Name);
  if (a.dryRun) {
    std::fprintf(stderr, "Пробный запуск, письмо не отправлено. Получатель: %s. Тема: %s\n",
                 a.receiver.toUtf8().constData(), subject.toUtf8().constData());
    std::fwrite(body.toUtf8().constData(), 1, size_t(body.toUtf8().size()), stdout);
    return 0;
  }

  TMailJob job;
  const QString accountFile = TMailAccount::DefaultFile();
  job.Account.Load(accountFile);
  if (!job.Account.IsSet()) return DbCommandError(MailTexts::AccountNotSet.arg(accountFile));
  job.Text = body;
  job.Receiver = a.receiver;
  job.Subject = subject;
  const TMailOutcome outcome = SendMailJob(job);
  if (outcome.Failed())
    return DbCommandError(MailTexts::ErrorLogPrefix + MailErrorText(outcome.Error, outcome.Detail));
  if (!outcome.Sent) return DbCommandError(QStringLiteral("письмо не отправлено: нечего отправлять"));
  std::printf("Письмо отправлено: %s\n", a.receiver.toUtf8().constData());
  return 0;
}
