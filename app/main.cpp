// sarvo: the program block. One instance per workstation; the users window is the main window.
//
// Start-up, in order:
// 1. The widget dialog service (TTavMsgDlgs) is installed; Qt's own texts and the date widgets
//    speak Russian whatever the system's locale (ui/ProgramLocale.h).
// 2. Single instance: when "Mirel_Program" is held by another process, the information
//    "Данная программа уже запущена на вашем компьютере." is shown and the program ends.
// 3. Application name "SARVO"; program-wide objects: the log writer on Logs/ beside the program,
//    the device object TPribor and the mail worker with its mailer (account in Data/mail.ini).
// 4. The data module (TfdmMain::Start with Data/database.ini): a missing or unwritable database is
//    reported and logged by the data module, and the program ends.
// 5. The users window TfPatients is the main window: Start() lists the users and finds the device;
//    the device's start request is delivered to the active window. Once it is shown, the database
//    is backed up in the background when the newest backup in Backups/ is a day old (a failure is
//    told once); the window is usable meanwhile.
// 6. On exit the users window waits for the log queue to empty; a backup still running is waited
//    for; the log writer is stopped.
#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/SingleInstance.h"
#include "device/MiPribor.h"
#include "mail/MailSender.h"
#include "results/ResultsMailer.h"
#include "store/BackupKeeper.h"
#include "store/DBMain.h"
#include "store/TavLogs.h"
#include "ui/Backups.h"
#include "ui/Patients.h"
#include "ui/ProgramLocale.h"
#include "ui/TavMsgDlgs.h"

#include <QApplication>

#if defined(Q_OS_LINUX)
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <csignal>
#endif

namespace {
const QString kInstanceName = QString::fromLatin1(kProgramInstanceName);
const QString kAlreadyRunning = QStringLiteral("Данная программа уже запущена на вашем компьютере.");
constexpr int kLogQueueWaitMs = 10000;

#if defined(Q_OS_LINUX)
// SIGTERM, SIGINT and SIGHUP close the users window as Выход does. They are blocked in every
// thread (BlockTerminateSignals runs before any thread starts) and read from a signal descriptor,
// so no thread of the database engine is ever interrupted by them; the engine's own handlers
// would otherwise leave the program running.
sigset_t TerminateSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, sig);
  return set;
}

void BlockTerminateSignals() {
  const sigset_t set = TerminateSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void CloseOnTerminate(QWidget *window) {
  const sigset_t set = TerminateSignals();
  const int fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) return;
  auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, window);
  QObject::connect(notifier, &QSocketNotifier::activated, window, [window, fd] {
    signalfd_siginfo info;
    while (::read(fd, &info, sizeof info) == sizeof info) {}
    window->close();
  });
}
#else
// Elsewhere the system closes the program through the window's own close request.
void BlockTerminateSignals() {}
void CloseOnTerminate(QWidget *) {}
#endif
}  // namespace

int main(int argc, char *argv[]) {
  BlockTerminateSignals();
  QApplication app(argc, argv);
  const QStringList missingTranslations = InstallProgramLocale(app);
  TTavMsgDlgs dialogs;
  SetDialogService(&dialogs);

  if (IsAlreadyRunning(kInstanceName)) {
    TavMessageDlg(DlgTitles::Information, kAlreadyRunning, mtInformation, mbOK, DlgCaptions::OK);
    SetDialogService(nullptr);
    return 0;
  }
  QApplication::setApplicationName(QStringLiteral("SARVO"));

  // program-wide objects, created before any window and kept until the program ends
  StartLogWriter(LogsDir());
  if (!missingTranslations.isEmpty())
    AddToLog(
        QStringLiteral("Нет перевода Qt на русский язык: ") + missingTranslations.join(QStringLiteral(", ")),
        rtError);
  TPribor device;
  TMailSender mailSender;
  TResultsMailer mailer(mailSender,
                        [](const QString &text, bool error) { AddToLog(text, error ? rtError : rtOther); });
  SetProgramMailer(&mailer);

  int code = 0;
  {
    TfdmMain dataModule;
    fdmMain = &dataModule;
    if (dataModule.Start() && !dataModule.Terminated()) {
      TBackupKeeper backups(dataModule.DB()->Path(),
                            {dataModule.Connection().UserName(), dataModule.Connection().Password()});
      TBackupKeeper::SetProgram(&backups);
      TfPatients patients(&dataModule, &device);
      TellBackupFailureOnce(&backups, &patients);
      QObject::connect(&device, &TPribor::startRequested, &patients,
                       [&patients] { TfPatients::DeliverStartRequest(&patients); });
      CloseOnTerminate(&patients);
      patients.Start();
      patients.show();
      backups.StartIfDue();
      code = app.exec();
    }
    fdmMain = nullptr;
  }
  SetProgramMailer(nullptr);

  WaitForEmptyLogQueue(kLogQueueWaitMs);
  StopLogWriter();
  SetDialogService(nullptr);
  return code;
}
