// TfPatients: the users window, the program's main window (842 × 502, "SARVO. Пользователи"): the
// start page of user buttons and add-buttons, the user page, every action with its caption, hint
// and shortcut, and the device's readiness (the instruction, or the notice with its offer to check
// the link, which opens the port setup with the check running).
//
// Entering a protected profile asks for the password and checks it against the stored hash.
// Editing renames the user's export folder; deleting removes the profile from the database only,
// or with its export files. Тестирование keeps the fatigue rule and gives the first-test
// information, then runs the measuring session (ShowMeasuring, ui/DlgMeasuring.h) with the window's
// device and database. A finished session (1) tells the user to take the device off and opens the
// results window after the session; a lost device (3) makes the window not ready; so does a session
// that ended otherwise while the device's port closed under it (an unplugged adapter), so that the
// notice says what to do instead of a button that does nothing. After a session that ended early
// the user list is read again as after a finished one, since each test a session finished has
// stamped LAST_MEAS, which the fatigue rule and an edit of the profile must see. Closing waits for
// the log queue.
#pragma once

#include "store/PatientData.h"
#include "store/PatientList.h"

#include <QDateTime>
#include <QEvent>
#include <QList>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class TPribor;
class TfdmMain;

// The device's start request, posted to the active window (the users window answers it).
constexpr QEvent::Type kStartRequestEvent = static_cast<QEvent::Type>(QEvent::User + 1024);

// What the users window opens and which clock it reads; tests replace them.
struct TPatientsHooks {
  std::function<bool(TPatientData &, QWidget *)> EditPatient;
  std::function<void(const TPatientData &, bool afterSession, QWidget *)> ShowResults;
  std::function<void(const TPatientData &, QWidget *)> ShowExport;
  std::function<void(QWidget *)> RunImport;
  std::function<void(QWidget *)> ShowAbout;
  std::function<void(QWidget *)> ShowEngineering;
  std::function<bool(QWidget *)> ShowBackups;  // true when the database was restored
  std::function<QDateTime()> Now;
  TPatientsHooks();  // the program's windows and the system clock
};

class TfPatients : public QWidget {
  Q_OBJECT
public:
  static constexpr int kClientWidth = 842;
  static constexpr int kClientHeight = 502;
  static constexpr int kButtonHeight = 54;
  static constexpr int kButtonSpacing = 4;

  // `dataModule` holds the user list (see TPatientList); `device` is the program's device object
  // (may be null: no device at all).
  TfPatients(TfdmMain *dataModule, TPribor *device, QWidget *parent = nullptr);
  ~TfPatients() override;

  // The window's start-up: opens the user list, finds the device and builds the buttons.
  // The device is searched on the port remembered in Data/sx.dat first. A missing file is created
  // with the port found (or an empty port); when the device answers on another port than the
  // remembered one, that port is written back. A settings file that exists but cannot be read as a
  // settings document is never written, at start-up or after F12 (TSxSettings::RememberPort); the
  // failure is logged.
  void Start();

  // Hands the device's start request to the active window (the active modal window first);
  // when no window of the program is active, nothing is delivered.
  static void DeliverStartRequest(TfPatients *patients);

  TPatientsHooks &Hooks() { return FHooks; }
  TPatientList &Patients() { return FPatients; }
  // The program's device object (null: no device at all).
  TPribor *Device() const { return FDevice; }

  bool IsUserPage() const;
  bool Ready() const { return FReady; }
  void SetReady(bool ready);

  // The start page's buttons, top to bottom (user buttons, then add-buttons). Each spans the list's
  // width; a name too long for it is shortened with "…" and shown whole in the tool tip.
  QList<QPushButton *> ListButtons() const;
  // The scrolling view of the list.
  QScrollArea *ListArea() const { return FScroll; }
  // Clicks the user button of a user (the way the operator enters a profile).
  bool ClickUserButton(int patientId);

  // Runs the selection handler (after the user list opens and after every move).
  void SelectionChanged();

  QAction *actEnter = nullptr;
  QAction *actAdd = nullptr;
  QAction *actEdit = nullptr;
  QAction *actDelete = nullptr;
  QAction *actExchange = nullptr;
  QAction *actMeasure = nullptr;
  QAction *actAnalysis = nullptr;
  QAction *actSettings = nullptr;
  QAction *actAbout = nullptr;
  QAction *actClose = nullptr;
  QAction *actMidasClear = nullptr;
  QAction *actShowMain = nullptr;
  QAction *actProfileExit = nullptr;
  QAction *actBackups = nullptr;  // "Резервные копии…", on the start page

  QLabel *lName = nullptr;
  QLabel *lBirthDay = nullptr;
  QLabel *lSex = nullptr;
  QLabel *lEmail = nullptr;
  QWidget *pInstruction = nullptr;
  QLabel *lNotice = nullptr;
  // Beside the notice: the port setup with the check of the link running at once.
  QPushButton *bCheckLink = nullptr;

protected:
  bool event(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  void CreateActions();
  void CreateLayout();
  QPushButton *BindButton(QAction *action, QWidget *parent);
  void SetActionShown(QAction *action, bool shown);

  void ConnectDevice();
  // Writes the port into Data/sx.dat (a failure is logged).
  void RememberPort(const QString &port);
  void BuildList();
  void ClearList(bool userButtonsToo);
  QPushButton *NewUserButton(const TPatientRow &row);
  QPushButton *NewAddButton();
  void EnableFirstAddButton();
  void ScrollListTo(bool last);

  void EnterProfile(int patientId);
  void ShowUserPage();
  void FillUserPage();
  void LeaveProfile();
  void AddPatient();
  void EditProfile();
  void DeleteProfile();
  void Exchange();
  void Measure();
  void Analysis();
  // F12: the port setup; where Data/sx.dat exists the chosen port is remembered there and the
  // readiness follows the connection. checkLink starts the setup's check of the link at once.
  void Settings(bool checkLink = false);
  // The backups window; after a restore the list is read again as after an import.
  void Backups();
  void ShowMain();
  bool ReopenAndLocate(int patientId);
  QDateTime Now() const;

  TPribor *FDevice = nullptr;
  TfdmMain *FDataModule = nullptr;
  TPatientList FPatients;
  TPatientsHooks FHooks;
  bool FReady = true;
  bool FAfterSession = false;
  bool FInMeasure = false;
  QList<QPushButton *> FButtons;
  QStackedWidget *FPages = nullptr;
  QWidget *FStartPage = nullptr;
  QWidget *FUserPage = nullptr;
  QScrollArea *FScroll = nullptr;
  QVBoxLayout *FListLayout = nullptr;
  QWidget *FEmailRow = nullptr;
  QList<QPair<QAction *, QPushButton *>> FBound;
};
