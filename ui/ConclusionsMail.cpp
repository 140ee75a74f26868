// The results window's mail: "Отправить по почте" asks for the address, tSendMail mails the view on
// the screen through the program's mailer. The mail goes out on the mailer's worker thread, so the
// window stays responsive; lMailSending shows while mails are on their way.
#include "common/DialogService.h"
#include "results/ResultsMailer.h"
#include "results/ViewMail.h"
#include "ui/Conclusions.h"
#include "ui/ConclusionsParts.h"

#include <QCheckBox>
#include <QLabel>
#include <QTimer>

namespace {

const QString kSendingWatch = QStringLiteral("mailSendingWatch");

// lMailSending follows the mailer from the window's first mailing until the window goes.
void FollowMailer(TfConclusions &window, TResultsMailer &mailer) {
  if (window.findChild<QObject *>(kSendingWatch, Qt::FindDirectChildrenOnly)) return;
  auto *watch = new QObject(&window);
  watch->setObjectName(kSendingWatch);
  QLabel *label = window.lMailSending;
  QObject::connect(&mailer, &TResultsMailer::SendingChanged, watch,
                   [label](bool sending) { label->setVisible(sending); });
}

}  // namespace

void AskConclusionsMail(TfConclusions &window) {
  const qsizetype checked = window.Measures().CheckedIds().size();
  if (window.cbShowGraphic->isChecked() || checked == 0 || (checked > 1 && window.cbShowTrend->isChecked())) {
    ShowInfoMsg(MailTexts::ChooseTests, &window);
    return;
  }
  // An empty answer or an address the rule refuses: nothing happens.
  const QString receiver = TResultsMailer::AskReceiver();
  if (receiver.isEmpty()) return;
  window.FReceiver = receiver;
  window.tSendMail->start();
}

void SendConclusionsMail(TfConclusions &window) {
  window.lMailSending->show();
  const QString body = ViewMailBody(window.View());
  // The first mailing without a typed address goes to the user's stored one, and keeps it.
  if (window.FReceiver.isEmpty()) window.FReceiver = window.Patient().Email;
  TResultsMailer *mailer = ProgramMailer();
  if (mailer && !body.isEmpty()) {
    FollowMailer(window, *mailer);
    // No receiver or no account: nothing is sent (the missing account is logged by the mailer).
    if (mailer->Send(body, window.FReceiver, window.Patient().Name, &window) == TResultsMailer::msStarted)
      return;
  }
  window.lMailSending->setVisible(mailer && mailer->Sending());
}
