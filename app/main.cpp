// sarvo: the program block. One instance per workstation; the users window is the main window.
#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/SingleInstance.h"
#include "device/MiPribor.h"
#include "store/DBMain.h"
#include "store/TavLogs.h"
#include "ui/Patients.h"
#include "ui/TavMsgDlgs.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <QApplication>
#include <QSocketNotifier>
#include <csignal>

namespace {
const QString kInstanceName = QStringLiteral("Mirel_Program");
const QString kAlreadyRunning = QStringLiteral("Данная программа уже запущена на вашем компьютере.");
constexpr int kLogQueueWaitMs = 10000;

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
}  // namespace

int main(int argc, char *argv[]) {
  BlockTerminateSignals();
  QApplication app(argc, argv);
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
  TPribor device;

  int code = 0;
  {
    TfdmMain dataModule;
    fdmMain = &dataModule;
    if (dataModule.Start() && !dataModule.Terminated()) {
      TfPatients patients(&dataModule, &device);
      QObject::connect(&device, &TPribor::startRequested, &patients,
                       [&patients] { TfPatients::DeliverStartRequest(&patients); });
      CloseOnTerminate(&patients);
      patients.Start();
      patients.show();
      code = app.exec();
    }
    fdmMain = nullptr;
  }

  WaitForEmptyLogQueue(kLogQueueWaitMs);
  StopLogWriter();
  SetDialogService(nullptr);
  return code;
}
