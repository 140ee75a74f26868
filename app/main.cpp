// sarvo: the program block. One instance per workstation; the users window is the main window.
#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/SingleInstance.h"
#include "device/MiPribor.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"
#include "store/TavLogs.h"
#include "ui/Patients.h"
#include "ui/TavMsgDlgs.h"

#include <QApplication>

namespace {
const QString kInstanceName = QStringLiteral("Mirel_Program");
const QString kAlreadyRunning = QStringLiteral("Данная программа уже запущена на вашем компьютере.");
constexpr int kLogQueueWaitMs = 10000;
}  // namespace

int main(int argc, char *argv[]) {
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
    TDbSettings settings;
    settings.Load(TDbSettings::DefaultFile());
    if (dataModule.Start(settings) && !dataModule.Terminated()) {
      TfPatients patients(&device);
      QObject::connect(&device, &TPribor::startRequested, &patients,
                       [&patients] { TfPatients::DeliverStartRequest(&patients); });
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
