/*
 * Runs the user window: a start page with one button per stored user plus "add" buttons, and a
 * user page with the chosen profile and its test and analysis buttons. Every command is a QAction
 * that holds its caption, shortcuts, enabled state and a "shown" property; BindButton mirrors each
 * action onto push buttons, and SelectionChanged recomputes enabling from the patient list and the
 * device's readiness. Start must run first: it opens the list, looks for the device and builds the
 * buttons. Later edits, imports, deletions, tests and backups reopen the list and then rebuild or
 * patch the buttons. Outside dialogs are reached through the TPatientsHooks function members, and
 * the device's start button arrives as a posted custom event.
 */
#include "ui/Patients.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "common/MidasRegistration.h"
#include "common/PasswordHash.h"
#include "common/SxSettings.h"
#include "device/MiPribor.h"
#include "store/DBMain.h"
#include "store/ExportFolders.h"
#include "store/TavLogs.h"
#include "ui/AddPatient.h"
#include "ui/Backups.h"
#include "ui/DlgMeasuring.h"
#include "ui/EntryPoints.h"
#include "ui/PatientsRules.h"
#include "ui/PortSetupDialog.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// Both captions keep a CR LF pair; ButtonText drops the CR, so a push button breaks the caption
// into two lines at the LF. actExchange switches between these two captions as the page changes.
const QString kImportCaption = QStringLiteral("Импорт\r\nданных");
const QString kExportCaption = QStringLiteral("Экспорт\r\nданных");
// Shown in the right-hand panel in place of the instruction whenever the device is not ready (see
// SetReady).
const QString kNotice = QStringLiteral(
    "Выйдите из программы. (Пере-) Подключите прибор.\r\nЗайдите в программу. Начните тестирование.");
const QString kMsgWrongPassword = QStringLiteral("Неверный пароль.");
const QString kMsgDeleteQuestion =
    QStringLiteral("Вы действительно хотите удалить данного пользователя и все его тестирования?");
const QString kMsgDeleteFailed = QStringLiteral("Не удалось удалить пользователя!");
const QString kMsgTestFinished = QStringLiteral("Тестирование закончено. Необходимо снять прибор с руки.");
const QString kMsgMidasStart = QStringLiteral(
    "Ошибка запуска программы.\r\nОна уже исправлена. Просто перезапустите программу.\r\n"
    "Если это сообщение повторяется, обратитесь в техподдержку.");
const QString kMsgShowMainFailed = QStringLiteral("Не удалось показать окно анализа данных: ");
// How long closing the window waits for the log writer to empty its queue.
constexpr int kLogQueueWaitMs = 10000;
// Passed to ShowMeasuring as the number of tests in one session.
constexpr int kTestsPerSession = 3;

// Returns a copy with every CR removed and the caption left as it is, e.g. "Импорт\r\nданных"
// becomes "Импорт\nданных".
QString ButtonText(const QString &caption) {
  QString text = caption;
  return text.remove(QLatin1Char('\r'));
}

// The picture of the device's start button in the instruction.
QPixmap DeviceButtonPicture() {
  // A 40×40 transparent picture: a grey disc from 3 to 37 px and a green disc from 11 to 29 px,
  // both centred at 20 px.
  QPixmap pixmap(40, 40);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(60, 60, 60), 2));
  painter.setBrush(QColor(200, 200, 200));
  painter.drawEllipse(QRectF(3, 3, 34, 34));
  painter.setBrush(QColor(46, 139, 87));
  painter.drawEllipse(QRectF(11, 11, 18, 18));
  return pixmap;
}

// A button of the list: as wide as the list whatever the text, which is shortened with "…" when
// it does not fit; the whole text is then in the tool tip above the hint.
class TListButton : public QPushButton {
public:
  // The full text and hint are kept so that ShowText can elide again after each resize. The
  // Ignored horizontal policy lets the list's layout give the button the list's width.
  TListButton(const QString &text, const QString &hint) : FText(text), FHint(hint) {
    setFont(QFont(QStringLiteral("Verdana"), 12));
    setFixedHeight(TfPatients::kButtonHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAccessibleName(text);
    ShowText();
  }
  // the list's width decides, never the text's
  QSize sizeHint() const override { return QSize(kNarrowest, TfPatients::kButtonHeight); }
  QSize minimumSizeHint() const override { return sizeHint(); }

protected:
  // The width available for text changes with the button's width, so the elided text and its tool
  // tip are rebuilt after every resize.
  void resizeEvent(QResizeEvent *event) override {
    QPushButton::resizeEvent(event);
    ShowText();
  }

private:
  static constexpr int kNarrowest = 80;
  static constexpr int kTextPadding = 12;  // on each side, inside the button's frame

  // room is the style's contents width less the padding on both sides, e.g. 300 px of contents
  // gives 276 px. It is clamped at zero so a very narrow button elides to nothing instead of
  // passing a negative width.
  void ShowText() {
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room =
        style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width() - 2 * kTextPadding;
    const QString shown = fontMetrics().elidedText(FText, Qt::ElideRight, std::max(room, 0));
    // an ampersand of the name is shown, not taken for an accelerator
    setText(QString(shown).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // shown is compared before the ampersands are doubled, so only real elision switches to the
    // long tool tip. Both parts are HTML-escaped because the tool tip is read as rich text.
    if (shown == FText)
      setToolTip(FHint);
    else  // rich text, so that a long name wraps in the tool tip
      setToolTip(QStringLiteral("<p>%1</p><p>%2</p>").arg(FText.toHtmlEscaped(), FHint.toHtmlEscaped()));
  }

  QString FText;
  QString FHint;
};

}  // namespace

// Each hook defaults to the real window or dialog. The form calls a hook only when it is set, so
// any of them can be replaced or cleared.
TPatientsHooks::TPatientsHooks()
    : EditPatient(&TfAddPatient::Execute),
      ShowResults(&ShowConclusions),
      ShowExport(&ShowExchangeExport),
      RunImport(&RunExchangeImport),
      ShowAbout(&ShowAboutWindow),
      ShowEngineering(&ShowEngineeringWindow),
      ShowBackups(&ShowBackupsWindow),
      Now([] { return QDateTime::currentDateTime(); }) {}

// The window has a fixed size and no maximise button. Actions are created before the layout
// because CreateLayout binds its buttons to them.
TfPatients::TfPatients(TfdmMain *dataModule, TPribor *device, QWidget *parent)
    : QWidget(parent), FDevice(device), FDataModule(dataModule), FPatients(dataModule) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("SARVO. Пользователи"));
  setFixedSize(kClientWidth, kClientHeight);
  CreateActions();
  CreateLayout();
  // The patient list calls this whenever its current row changes, which keeps the enabled state of
  // the actions in step.
  FPatients.OnSelection = [this] { SelectionChanged(); };
  // a device whose line dies while the program runs: the notice, as at start-up without a device
  if (FDevice)
    connect(FDevice, &TPribor::linkLost, this, [this] {
      // The signal may arrive after the port has been reopened, so the loss is logged and the
      // notice shown only while the device is still disconnected.
      if (FDevice->Connected()) return;  // the port was opened again meanwhile
      AddToLog(QStringLiteral("Связь с прибором потеряна (порт %1)").arg(FDevice->GetComPort()), rtError);
      SetReady(false);
    });
  // until the list is built the start page holds the design-time buttons: seven add-buttons
  for (int i = 0; i < PatientsRules::kMinButtons; ++i) NewAddButton()->setEnabled(false);
}

// The callback captures this; clearing it keeps the patient list from calling into the window
// while its members are torn down.
TfPatients::~TfPatients() { FPatients.OnSelection = nullptr; }

void TfPatients::CreateActions() {
  // Each action is added to the window with WindowShortcut context, so its keys work anywhere in
  // the window even when its button is hidden. "shown" starts true and is read by BindButton's
  // sync.
  auto make = [this](const QString &name, const QString &caption, const QString &hint,
                     const QList<QKeySequence> &keys) {
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    action->setProperty("shown", true);
    addAction(action);
    return action;
  };
  actEnter = make(QStringLiteral("actEnter"), QString(), QStringLiteral("Войти в программу"), {});
  actAdd = make(QStringLiteral("actAdd"), QStringLiteral("Добавить пользователя"),
                QStringLiteral("Добавить нового пользователя"),
                {QKeySequence(Qt::Key_Insert), QKeySequence(Qt::CTRL | Qt::Key_N)});
  actEdit = make(QStringLiteral("actEdit"), QStringLiteral("Изменить профиль"),
                 QStringLiteral("Изменить данные профиля пользователя"),
                 {QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::Key_F2)});
  actDelete = make(QStringLiteral("actDelete"), QStringLiteral("Удалить профиль"),
                   QStringLiteral("Удалить профиль пользователя"), {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
  // Starts with the import caption because the start page is shown first; ShowUserPage and
  // LeaveProfile switch the caption.
  actExchange = make(QStringLiteral("actExchange"), kImportCaption,
                     QStringLiteral("Импорт/Экспорт данных тестов"), {QKeySequence(Qt::CTRL | Qt::Key_L)});
  actMeasure = make(QStringLiteral("actMeasure"), QStringLiteral("Тестирование"),
                    QStringLiteral("Провести тестирование"), {QKeySequence(Qt::CTRL | Qt::Key_M)});
  actAnalysis = make(QStringLiteral("actAnalysis"), QStringLiteral("Анализ тестов"),
                     QStringLiteral("Анализ тестов"), {QKeySequence(Qt::CTRL | Qt::Key_D)});
  actSettings = make(QStringLiteral("actSettings"), QStringLiteral("Настройки"), QString(),
                     {QKeySequence(Qt::Key_F12)});
  actAbout = make(QStringLiteral("actAbout"), QStringLiteral("О программе"), QStringLiteral("О программе"),
                  {QKeySequence(Qt::Key_F1)});
  actClose = make(QStringLiteral("actClose"), QStringLiteral("Выход"), QStringLiteral("Выйти из программы"),
                  {QKeySequence(Qt::CTRL | Qt::Key_Q)});
  // This and actShowMain have no caption and are bound to no button; they are reached only through
  // their three-modifier shortcuts.
  actMidasClear = make(QStringLiteral("actMidasClear"), QString(), QString(),
                       {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_M)});
  actShowMain = make(QStringLiteral("actShowMain"), QString(), QString(),
                     {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_F11)});
  // Escape leaves the entered profile.
  actProfileExit = make(QStringLiteral("actProfileExit"), QStringLiteral("Выход из профиля"),
                        QStringLiteral("Выход из текущего пофиля"), {QKeySequence(Qt::Key_Escape)});

  actBackups = make(QStringLiteral("actBackups"), QStringLiteral("Резервные копии…"),
                    QStringLiteral("Резервные копии базы данных: создать копию, восстановить базу"), {});
  // Shortcuts fire on either page, so every handler below checks for itself which page it works
  // on.
  connect(actBackups, &QAction::triggered, this, [this] { Backups(); });
  connect(actAdd, &QAction::triggered, this, [this] { AddPatient(); });
  connect(actEdit, &QAction::triggered, this, [this] { EditProfile(); });
  connect(actDelete, &QAction::triggered, this, [this] { DeleteProfile(); });
  connect(actExchange, &QAction::triggered, this, [this] { Exchange(); });
  connect(actMeasure, &QAction::triggered, this, [this] { Measure(); });
  connect(actAnalysis, &QAction::triggered, this, [this] { Analysis(); });
  connect(actSettings, &QAction::triggered, this, [this] { Settings(); });
  connect(actAbout, &QAction::triggered, this, [this] {
    if (FHooks.ShowAbout) FHooks.ShowAbout(this);
  });
  // Closing goes through closeEvent, which waits for the log queue first.
  connect(actClose, &QAction::triggered, this, &QWidget::close);
  connect(actMidasClear, &QAction::triggered, this, [] { PurgeMidasRegistration(); });
  connect(actShowMain, &QAction::triggered, this, [this] { ShowMain(); });
  connect(actProfileExit, &QAction::triggered, this, [this] { LeaveProfile(); });
}

// The button's object name is "b" plus the action's name without its first three letters, e.g.
// actMeasure becomes bMeasure. Buttons take no focus, so keyboard focus stays where it was.
QPushButton *TfPatients::BindButton(QAction *action, QWidget *parent) {
  auto *button = new QPushButton(ButtonText(action->text()), parent);
  button->setObjectName(QStringLiteral("b") + action->objectName().mid(3));
  button->setToolTip(action->toolTip());
  button->setFocusPolicy(Qt::NoFocus);
  // QAction::changed does not fire for a dynamic property, so SetActionShown also sets visibility
  // itself. sync still rereads "shown", so a later enable or caption change cannot make a hidden
  // button reappear.
  auto sync = [action, button] {
    button->setText(ButtonText(action->text()));
    button->setToolTip(action->toolTip());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->property("shown").toBool());
  };
  // The connection uses button as its context, so it ends when the button is destroyed.
  connect(action, &QAction::changed, button, sync);
  connect(button, &QPushButton::clicked, action, &QAction::trigger);
  FBound.append({action, button});
  // One call at creation, so a new button matches its action before any change signal.
  sync();
  return button;
}

// Hides or shows the buttons of an action; the action itself stays, so its shortcut still works
// (each handler checks the page it belongs to).
void TfPatients::SetActionShown(QAction *action, bool shown) {
  // The property is stored first so that the next sync of any bound button keeps the same
  // visibility.
  action->setProperty("shown", shown);
  for (const auto &pair : FBound)
    if (pair.first == action) pair.second->setVisible(shown);
}

// The root grid holds the page stack at row 0, column 0, the bottom panel at row 1, column 0, and
// the right-hand panel in column 1 across both rows.
void TfPatients::CreateLayout() {
  auto *root = new QGridLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // centre: the two pages
  FPages = new QStackedWidget(this);
  // The list of user and add-buttons sits in a vertical scroll area. Its layout ends in a stretch,
  // so buttons stack at the top and every new button is inserted at count() - 1, just before the
  // stretch.
  FStartPage = new QWidget;
  FStartPage->setObjectName(QStringLiteral("Start"));
  auto *startLayout = new QVBoxLayout(FStartPage);
  startLayout->setContentsMargins(8, 8, 8, 8);
  FScroll = new QScrollArea(FStartPage);
  FScroll->setWidgetResizable(true);
  FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FScroll->setFrameShape(QFrame::NoFrame);
  auto *listHost = new QWidget;
  FListLayout = new QVBoxLayout(listHost);
  FListLayout->setContentsMargins(0, 0, 4, 0);
  FListLayout->setSpacing(kButtonSpacing);
  FListLayout->addStretch(1);
  FScroll->setWidget(listHost);
  startLayout->addWidget(FScroll);

  FUserPage = new QWidget;
  FUserPage->setObjectName(QStringLiteral("User"));
  auto *userLayout = new QVBoxLayout(FUserPage);
  userLayout->setContentsMargins(24, 20, 24, 16);
  userLayout->setSpacing(10);
  QFont nameFont(QStringLiteral("Verdana"), 16, QFont::Bold);
  QFont rowFont(QStringLiteral("Verdana"), 12);
  lName = new QLabel(FUserPage);
  lName->setObjectName(QStringLiteral("lName"));
  lName->setFont(nameFont);
  lName->setWordWrap(true);
  lBirthDay = new QLabel(FUserPage);
  lBirthDay->setObjectName(QStringLiteral("lBirthDay"));
  lSex = new QLabel(FUserPage);
  lSex->setObjectName(QStringLiteral("lSex"));
  lEmail = new QLabel(FUserPage);
  lEmail->setObjectName(QStringLiteral("lEmail"));
  lEmail->setWordWrap(true);
  // FEmailRow is the same label as lEmail; FillUserPage hides it when the user has no address.
  FEmailRow = lEmail;
  for (QLabel *label : {lBirthDay, lSex, lEmail}) label->setFont(rowFont);
  // names and addresses are shown as typed, never read as markup
  for (QLabel *label : {lName, lBirthDay, lSex, lEmail}) label->setTextFormat(Qt::PlainText);
  for (QLabel *label : {lName, lBirthDay, lSex, lEmail}) userLayout->addWidget(label);
  userLayout->addStretch(1);
  auto *userButtons = new QHBoxLayout;
  QFont bigFont(QStringLiteral("Verdana"), 12);
  // The test and analysis buttons of the user page; their enabled state follows SelectionChanged.
  for (QAction *action : {actMeasure, actAnalysis}) {
    QPushButton *button = BindButton(action, FUserPage);
    button->setFont(bigFont);
    button->setMinimumHeight(kButtonHeight);
    userButtons->addWidget(button);
  }
  userLayout->addLayout(userButtons);

  FPages->addWidget(FStartPage);
  FPages->addWidget(FUserPage);
  root->addWidget(FPages, 0, 0);

  // right-hand panel: the instruction or the notice, and Выход
  auto *right = new QFrame(this);
  right->setObjectName(QStringLiteral("pRight"));
  right->setFixedWidth(200);
  right->setFrameShape(QFrame::StyledPanel);
  auto *rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(10, 16, 10, 10);
  pInstruction = new QWidget(right);
  pInstruction->setObjectName(QStringLiteral("pInstruction"));
  auto *instr = new QVBoxLayout(pInstruction);
  instr->setContentsMargins(0, 0, 0, 0);
  instr->setSpacing(6);
  QFont instrFont(QStringLiteral("Verdana"), 11);
  auto addText = [&](const QString &text, bool bold) {
    auto *label = new QLabel(text, pInstruction);
    QFont font = instrFont;
    font.setBold(bold);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    instr->addWidget(label);
  };
  addText(QStringLiteral("Для осуществления "), false);
  addText(QStringLiteral("измерения"), true);
  addText(QStringLiteral("нажмите кнопку "), false);
  auto *picture = new QLabel(pInstruction);
  picture->setPixmap(DeviceButtonPicture());
  picture->setAlignment(Qt::AlignHCenter);
  instr->addWidget(picture);
  addText(QStringLiteral("на приборе"), false);
  // The text is built once from actMeasure's caption and does not follow later changes to it.
  addText(QStringLiteral("или \"") + actMeasure->text() + QStringLiteral("\""), false);
  rightLayout->addWidget(pInstruction);
  // The notice's CR LF pairs become plain line breaks for the label.
  lNotice = new QLabel(QString(kNotice).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), right);
  lNotice->setObjectName(QStringLiteral("lNotice"));
  lNotice->setFont(instrFont);
  lNotice->setWordWrap(true);
  lNotice->setAlignment(Qt::AlignHCenter);
  lNotice->setStyleSheet(QStringLiteral("color: #a00000;"));
  lNotice->hide();
  rightLayout->addWidget(lNotice);
  // Shown only when the device is not ready and a device object exists. It opens the port dialog
  // with the link check run on showing.
  bCheckLink = new QPushButton(QStringLiteral("Проверить связь"), right);
  bCheckLink->setObjectName(QStringLiteral("bCheckLink"));
  bCheckLink->setToolTip(QStringLiteral("Узнать, почему прибор не найден"));
  bCheckLink->setMinimumHeight(36);
  bCheckLink->hide();
  connect(bCheckLink, &QPushButton::clicked, this, [this] { Settings(true); });
  rightLayout->addWidget(bCheckLink);
  rightLayout->addStretch(1);
  QPushButton *close = BindButton(actClose, right);
  close->setMinimumHeight(40);
  rightLayout->addWidget(close);
  root->addWidget(right, 0, 1, 2, 1);

  // bottom panel
  auto *bottom = new QFrame(this);
  bottom->setObjectName(QStringLiteral("pBottom"));
  bottom->setFrameShape(QFrame::StyledPanel);
  bottom->setFixedHeight(64);
  auto *bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->setContentsMargins(8, 6, 8, 6);
  // The bottom row in order: about, edit, delete, exchange, backups, leave profile. Edit, delete
  // and leave profile are shown only on the user page, and backups only on the start page.
  for (QAction *action : {actAbout, actEdit, actDelete, actExchange, actBackups, actProfileExit}) {
    QPushButton *button = BindButton(action, bottom);
    button->setMinimumHeight(48);
    bottomLayout->addWidget(button);
  }
  bottomLayout->addStretch(1);
  root->addWidget(bottom, 1, 0);

  // The window starts on the start page with the profile-only actions hidden.
  SetActionShown(actEdit, false);
  SetActionShown(actDelete, false);
  SetActionShown(actProfileExit, false);
  FPages->setCurrentWidget(FStartPage);
}

// A failed Open does not stop the start: the device is still looked for and the list is built from
// whatever the patient list holds. An error mentioning midas.dll purges that registration and asks
// for a restart; any other error is logged and shown as it is.
void TfPatients::Start() {
  FPages->setCurrentWidget(FStartPage);
  actExchange->setText(kImportCaption);
  if (!FPatients.Open()) {
    const QString message = FPatients.LastError();
    if (message.toLower().contains(QStringLiteral("midas.dll"))) {
      AddToLog(QStringLiteral("Ошибка Midas.dll"), rtError);
      PurgeMidasRegistration();
      ShowErrorMsg(kMsgMidasStart, this);
    } else {
      AddToLog(QStringLiteral("Ошибка базы 2: ") + message, rtError);
      ShowErrorMsg(message, this);
    }
  }
  ConnectDevice();
  BuildList();
  if (QScreen *screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

// Finds the device on the remembered port (Data/sx.dat "port") or on any other. The file is
// created when it is missing, and the port is written back when the device answered elsewhere.
void TfPatients::ConnectDevice() {
  // exists is taken before Load, so a file missing at start is known even if Load creates nothing.
  const QString path = SxSettingsPath();
  const bool exists = QFileInfo::exists(path);
  TSxSettings settings;
  QString error;
  // a file that cannot be read is left as it is (see TSxSettings::RememberPort)
  const bool readable = settings.Load(path, &error);
  if (!readable) AddToLog(QStringLiteral("Файл настроек не прочитан: ") + error, rtError);
  QString port = settings.port;
  bool found = false;
  if (FDevice) {
    try {
      // AutoConnect starts from the remembered port; a thrown error is logged and counts as not
      // found.
      found = FDevice->AutoConnect(port);
    } catch (const std::exception &e) {
      AddToLog(QStringLiteral("Поиск прибора: ") + QString::fromUtf8(e.what()), rtError);
      found = false;
    }
  }
  if (!found)
    AddToLog(QStringLiteral("Прибор не найден (запомненный порт: %1)")
                 .arg(settings.port.isEmpty() ? QStringLiteral("не задан") : settings.port),
             rtError);
  SetReady(found);
  // found can be true only when FDevice is set, so GetComPort is never called on a null device.
  const QString foundPort = found ? FDevice->GetComPort() : QString();
  // The file is written only after a successful Load, and then only when it was missing or the
  // device answered on another port. For example, remembered COM3 and answer on COM5 writes COM5,
  // while an answer on COM3 writes nothing. A missing file with no device gets the port Load left.
  if (readable && (!exists || (found && foundPort != settings.port)))
    RememberPort(found ? foundPort : settings.port);
}

// Failure to store the port is only logged; the connection itself is not affected.
void TfPatients::RememberPort(const QString &port) {
  QString error;
  if (!TSxSettings::RememberPort(SxSettingsPath(), port, &error))
    AddToLog(QStringLiteral("Порт прибора не запомнен: ") + error, rtError);
}

// FReady decides whether actMeasure can be enabled, so SelectionChanged runs after every change of
// it.
void TfPatients::SetReady(bool ready) {
  FReady = ready;
  pInstruction->setVisible(ready);
  lNotice->setVisible(!ready);
  bCheckLink->setVisible(!ready && FDevice);
  SelectionChanged();
}

bool TfPatients::IsUserPage() const { return FPages->currentWidget() == FUserPage; }

// Edit and delete need at least one user; a test also needs a ready device; analysis needs tests
// of the current user. Exchange is always enabled on the start page (import) but on the user page
// only when the user has tests (export). For example, a user page with Cnt 0 disables both
// analysis and exchange.
void TfPatients::SelectionChanged() {
  const bool any = FPatients.Count() > 0;
  const TPatientRow *current = FPatients.Current();
  const bool hasTests = current && current->Cnt > 0;
  actEdit->setEnabled(any);
  actDelete->setEnabled(any);
  actMeasure->setEnabled(any && FReady);
  actAnalysis->setEnabled(any && hasTests);
  actExchange->setEnabled(hasTests || !IsUserPage());
}

// Returns a copy of the button list in layout order, add-buttons included.
QList<QPushButton *> TfPatients::ListButtons() const { return FButtons; }

// Only creates the button; the caller inserts it into the layout and into FButtons. The id is
// captured by value, so the button finds its user again after the list is reread.
QPushButton *TfPatients::NewUserButton(const TPatientRow &row) {
  auto *button = new TListButton(row.Data.Name, QStringLiteral("Войти в профиль"));
  button->setProperty("patientId", row.Data.Id);
  const int id = row.Data.Id;
  connect(button, &QPushButton::clicked, this, [this, id] { EnterProfile(id); });
  return button;
}

// patientId 0 marks an add-button everywhere in this class. It starts disabled until
// EnableFirstAddButton runs.
QPushButton *TfPatients::NewAddButton() {
  auto *button = new TListButton(actAdd->text(), actAdd->toolTip());
  button->setProperty("patientId", 0);
  button->setEnabled(false);
  connect(button, &QPushButton::clicked, actAdd, &QAction::trigger);
  FListLayout->insertWidget(FListLayout->count() - 1, button);  // before the closing stretch
  FButtons.append(button);
  return button;
}

// Only the first add-button in list order is enabled, and user buttons are skipped. For example,
// [user 5, add, add] enables only the first add.
void TfPatients::EnableFirstAddButton() {
  bool first = true;
  for (QPushButton *button : FButtons) {
    if (button->property("patientId").toInt() != 0) continue;
    button->setEnabled(first);
    first = false;
  }
}

// Walks backwards so removeAt does not shift entries not yet visited. With userButtonsToo false,
// only the add-buttons go. deleteLater is used because the button being removed may be the sender
// of the click now being handled; hide removes it from view at once.
void TfPatients::ClearList(bool userButtonsToo) {
  for (int i = FButtons.size() - 1; i >= 0; --i) {
    QPushButton *button = FButtons[i];
    if (!userButtonsToo && button->property("patientId").toInt() != 0) continue;
    FButtons.removeAt(i);
    FListLayout->removeWidget(button);
    button->deleteLater();
    button->hide();
  }
}

// Rebuilds everything: one button per row in the order of Rows(), then as many add-buttons as
// PatientsRules::AddButtonCount gives for the user count, with the first one enabled and the view
// scrolled to the top.
void TfPatients::BuildList() {
  ClearList(true);
  for (const TPatientRow &row : FPatients.Rows()) {
    QPushButton *button = NewUserButton(row);
    FListLayout->insertWidget(FListLayout->count() - 1, button);
    FButtons.append(button);
  }
  for (int i = PatientsRules::AddButtonCount(FPatients.Count()); i > 0; --i) NewAddButton();
  EnableFirstAddButton();
  ScrollListTo(false);
}

void TfPatients::ScrollListTo(bool last) {
  // The list takes its new height (and keeps the view's width) before it is scrolled.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Showing the last button and then setting the bar to its maximum leaves the end of the list in
  // view.
  if (last && !FButtons.isEmpty()) {
    FScroll->ensureWidgetVisible(FButtons.last(), 0, 0);
    FScroll->verticalScrollBar()->setValue(FScroll->verticalScrollBar()->maximum());
  } else {
    FScroll->verticalScrollBar()->setValue(0);
  }
}

// patientId 0 never matches, so an add-button is never clicked. The click goes through
// EnterProfile, password prompt included; false means no button has that id.
bool TfPatients::ClickUserButton(int patientId) {
  for (QPushButton *button : FButtons)
    if (button->property("patientId").toInt() == patientId && patientId != 0) {
      button->click();
      return true;
    }
  return false;
}

// Ignored on the user page or for an id the list cannot locate. A successful Locate makes that
// user current before the password check.
void TfPatients::EnterProfile(int patientId) {
  if (IsUserPage() || !FPatients.Locate(patientId)) return;
  const QString stored = FPatients.Current()->Data.Pass;  // dialogs below may re-read the list
  // An empty stored password enters without a prompt. Otherwise the typed text, echoed as '*', is
  // checked against the stored value by PasswordHash::Verify; cancelling the prompt or a wrong
  // password leaves the start page shown.
  if (!stored.isEmpty()) {
    QString typed;
    if (!TavInputQuery(QStringLiteral("Ввод пароля"), QStringLiteral("Введите пароль для входа"), QString(),
                       typed, QLatin1Char('*')))
      return;
    if (!PasswordHash::Verify(typed, stored)) {
      TavMessageDlg(DlgTitles::Information, kMsgWrongPassword, mtInformation, mbOK, DlgCaptions::OK, 0, this);
      return;
    }
  }
  ShowUserPage();
}

// Fills the labels from the current row; with no current row, the labels keep their old text. Sex
// true is shown as "Мужчина", false as "Женщина".
void TfPatients::FillUserPage() {
  const TPatientRow *row = FPatients.Current();
  if (!row) return;
  lName->setText(row->Data.Name);
  lBirthDay->setText(row->Data.BirthDay.toString(DateDisplayFormat()));
  lSex->setText(row->Data.Sex ? QStringLiteral("Мужчина") : QStringLiteral("Женщина"));
  lEmail->setText(row->Data.Email);
  FEmailRow->setVisible(!row->Data.Email.isEmpty());
}

// Switches to the profile commands: exchange becomes export, backups are hidden, and edit, delete
// and leave profile are shown.
void TfPatients::ShowUserPage() {
  FillUserPage();
  FPages->setCurrentWidget(FUserPage);
  actExchange->setText(kExportCaption);
  SetActionShown(actEdit, true);
  SetActionShown(actDelete, true);
  SetActionShown(actProfileExit, true);
  SetActionShown(actBackups, false);
  SelectionChanged();
}

// The current row stays current. The explicit enable is recomputed at once by SelectionChanged,
// which enables exchange on the start page anyway.
void TfPatients::LeaveProfile() {
  FPages->setCurrentWidget(FStartPage);
  actExchange->setText(kImportCaption);
  actExchange->setEnabled(true);
  SetActionShown(actEdit, false);
  SetActionShown(actDelete, false);
  SetActionShown(actProfileExit, false);
  SetActionShown(actBackups, true);
  SelectionChanged();
}

// Only on the start page. The hook fills an empty TPatientData; an id of zero or less from Insert
// means the row was not stored. If the new user cannot be located after the reread, the whole list
// is rebuilt instead.
void TfPatients::AddPatient() {
  if (IsUserPage()) return;
  TPatientData data;
  if (!FHooks.EditPatient || !FHooks.EditPatient(data, this)) return;
  const int id = FPatients.Insert(data);
  if (id <= 0) {
    AddToLog(QStringLiteral("Пользователь не добавлен: ") + FPatients.LastError(), rtError);
    ShowErrorMsg(QStringLiteral("Не удалось добавить пользователя!"), this);
    return;
  }
  ReopenAndLocate(id);
  const TPatientRow *row = FPatients.Current();
  if (!row || row->Data.Id != id) {
    BuildList();
    return;
  }
  // the first add-button becomes the new user's button; the next one is enabled
  int firstAdd = -1;
  for (int i = 0; i < FButtons.size(); ++i)
    if (FButtons[i]->property("patientId").toInt() == 0) {
      firstAdd = i;
      break;
    }
  QPushButton *userButton = NewUserButton(*row);
  if (firstAdd < 0) {
    FListLayout->insertWidget(FListLayout->count() - 1, userButton);
    FButtons.append(userButton);
  } else {
    QPushButton *old = FButtons[firstAdd];
    const int at = FListLayout->indexOf(old);
    FListLayout->insertWidget(at, userButton);
    FListLayout->removeWidget(old);
    old->hide();
    old->deleteLater();
    FButtons[firstAdd] = userButton;
  }
  // At least one add-button always remains; the first one is enabled and the view scrolls to the
  // end, where the new user is.
  bool addLeft = false;
  for (QPushButton *button : FButtons) addLeft |= button->property("patientId").toInt() == 0;
  if (!addLeft) NewAddButton();
  EnableFirstAddButton();
  ScrollListTo(true);
}

// Edits a copy of the current user's data; the row itself changes only through Update. After a
// successful update, the list is reread and rebuilt and the same user is made current again before
// the page is refilled.
void TfPatients::EditProfile() {
  if (!IsUserPage()) return;
  const TPatientRow *row = FPatients.Current();
  if (!row) return;
  TPatientData data = row->Data;
  const QString oldName = data.Name;
  if (!FHooks.EditPatient || !FHooks.EditPatient(data, this)) return;
  if (!FPatients.Update(data)) {
    AddToLog(QStringLiteral("Профиль не изменён: ") + FPatients.LastError(), rtError);
    ShowErrorMsg(QStringLiteral("Не удалось изменить профиль!"), this);
    return;
  }
  const int id = data.Id;
  FPatients.Open();
  BuildList();
  FPatients.Locate(id);
  FillUserPage();
  // a failed rename (also when the name did not change) is of no concern
  RenameExportFolder(oldName, data.Name, id);
}

// The three buttons map to mrYes (database only), mrNo (with the export folder) and mrCancel; any
// answer other than yes or no changes nothing. If the export folder cannot be removed, the
// database row is kept and the failure message is shown.
void TfPatients::DeleteProfile() {
  if (!IsUserPage()) return;
  const TPatientRow *row = FPatients.Current();
  if (!row) return;
  const int id = row->Data.Id;
  const QString name = row->Data.Name;
  const uint8_t answer =
      TavMessageDlg(DlgTitles::Question, kMsgDeleteQuestion, mtConfirmation, mbYes | mbNo | mbCancel,
                    {QStringLiteral("Удалить только из базы"),
                     QStringLiteral("Удалить вместе с файлами экспорта"), QStringLiteral("&Отмена")},
                    0, this);
  if (answer != mrYes && answer != mrNo) return;
  bool ok = true;
  if (answer == mrNo) {
    ok = RemoveExportFolder(name, id);
    if (!ok) AddToLog(QStringLiteral("Папка экспорта не удалена: ") + ExportFolder(name, id), rtError);
  }
  if (ok) {
    // The add-buttons and the user's own button are taken out before the row is removed. Whatever
    // the outcome, the window returns to the start page and the list is rebuilt.
    ClearList(false);
    for (int i = 0; i < FButtons.size(); ++i)
      if (FButtons[i]->property("patientId").toInt() == id) {
        QPushButton *button = FButtons.takeAt(i);
        FListLayout->removeWidget(button);
        button->hide();
        button->deleteLater();
        break;
      }
    ok = FPatients.Remove(id);
    if (!ok) AddToLog(QStringLiteral("Пользователь не удалён: ") + FPatients.LastError(), rtError);
    FPatients.Open();
  }
  if (!ok) ShowErrorMsg(kMsgDeleteFailed, this);
  LeaveProfile();
  BuildList();
}

// On the user page this exports the current user's data through the hook. On the start page it
// runs the import and then rereads the list.
void TfPatients::Exchange() {
  if (IsUserPage()) {
    const TPatientRow *row = FPatients.Current();
    if (row && FHooks.ShowExport) FHooks.ShowExport(row->Data, this);
    return;
  }
  // the list is read again (an import may bring a user, or results of a listed one: their counts);
  // the current user stays current
  const TPatientRow *current = FPatients.Current();
  // The id is copied before the import because the row pointer is not used after the list is
  // reopened; id 0 means no user was current.
  const int currentId = current ? current->Data.Id : 0;
  if (FHooks.RunImport) FHooks.RunImport(this);
  FPatients.Open();
  if (currentId != 0) FPatients.Locate(currentId);
  ClearList(false);
  BuildList();
}

// Every time check of the tests goes through here, so a replaced Now hook sets the clock that the
// fatigue rule sees.
QDateTime TfPatients::Now() const { return FHooks.Now ? FHooks.Now() : QDateTime::currentDateTime(); }

// Only on the user page with a connected device. FInMeasure refuses a second start while this
// one's dialogs run; the scope guard clears it on every return. id and tests are copied because
// the rereads below replace the row.
void TfPatients::Measure() {
  if (FInMeasure || !IsUserPage() || !FDevice || !FDevice->Connected()) return;
  const TPatientRow *row = FPatients.Current();
  if (!row) return;
  // a second start request while this one runs (its dialogs pump messages) changes nothing
  FInMeasure = true;
  const auto done = qScopeGuard([this] { FInMeasure = false; });
  const int id = row->Data.Id;
  const int tests = row->Cnt;
  // A user who is still fatigued by the rule's measure gets the warning and no session.
  if (PatientsRules::IsFatigued(row->LastMeas, Now())) {
    TavMessageDlg(DlgTitles::Warning, PatientsRules::FatigueText(), mtWarning, mbOK, DlgCaptions::OK, 0,
                  this);
    return;
  }
  if (tests <= 0)
    TavMessageDlg(DlgTitles::Information, PatientsRules::FirstTestText(), mtInformation, mbOK,
                  DlgCaptions::OK, 0, this);
  const int result =
      ShowMeasuring(id, kTestsPerSession, FDevice, FDataModule ? FDataModule->DB() : nullptr, this);
  if (result != 1) {
    // Every test a session finished has stamped the user's LAST_MEAS, also when the session
    // stopped early: the list is read again, so that the fatigue rule and an edit of the profile
    // (which writes LAST_MEAS back) see the stored time.
    ReopenAndLocate(id);
  }
  // Result 1 shows the finish message and, once the list is reread and analysis is enabled, opens
  // the analysis with FAfterSession set. Result 3, or a device that is no longer connected, marks
  // the device as not ready.
  if (result == 1) {
    TavMessageDlg(DlgTitles::Information, kMsgTestFinished, mtInformation, mbOK, DlgCaptions::OK, 0, this);
    if (ReopenAndLocate(id) && actAnalysis->isEnabled()) {
      FAfterSession = true;
      Analysis();
    }
  } else if (result == 3 || !FDevice->Connected()) {
    SetReady(false);
  }
}

// False when the reread fails or the id is no longer in the list; then Locate is not attempted.
bool TfPatients::ReopenAndLocate(int patientId) { return FPatients.Open() && FPatients.Locate(patientId); }

// FAfterSession is read and cleared before any check, so only the call made right after a session
// sees it as true. The list is reread afterwards with the same user current.
void TfPatients::Analysis() {
  const bool afterSession = FAfterSession;
  FAfterSession = false;
  if (!IsUserPage() || !actAnalysis->isEnabled()) return;
  const TPatientRow *row = FPatients.Current();
  if (!row) return;
  const TPatientData data = row->Data;
  if (FHooks.ShowResults) FHooks.ShowResults(data, afterSession, this);
  ReopenAndLocate(data.Id);
}

// Nothing without a device. The remembered port and the link-check flag are given to the dialog
// before it is shown.
void TfPatients::Settings(bool checkLink) {
  if (!FDevice) return;
  bool confirmed = false;
  try {
    TfPortSetup dialog(this);
    TSxSettings remembered;
    remembered.Load(SxSettingsPath());  // only read; a file that cannot be read remembers nothing
    dialog.SetRememberedPort(remembered.port);
    dialog.SetCheckOnShow(checkLink);
    // Init after the dialog may throw; whether the operator confirmed is known before
    const auto confirmedByDialog = qScopeGuard([&] { confirmed = dialog.result() == QDialog::Accepted; });
    FDevice->ShowSetupDialog(dialog);
  } catch (const EPriborPortError &e) {
    AddToLog(QStringLiteral("Порт прибора: ") + e.text(), rtError);
  } catch (const std::exception &e) {
    AddToLog(QStringLiteral("Порт прибора: ") + QString::fromUtf8(e.what()), rtError);
  }
  // Without confirmation, the device is marked not ready only if it was ready and the port is now
  // closed.
  if (!confirmed) {
    // Cancel changes nothing, unless the port could not be opened again
    if (FReady && !FDevice->Connected()) SetReady(false);
    return;
  }
  // the chosen port is remembered where a settings file exists
  if (QFileInfo::exists(SxSettingsPath())) {
    RememberPort(FDevice->GetComPort());
    SetReady(FDevice->Connected());
  }
}

// Only on the user page; an error thrown by the engineering window is shown with its text after
// the fixed prefix.
void TfPatients::ShowMain() {
  if (!IsUserPage()) return;
  try {
    if (FHooks.ShowEngineering) FHooks.ShowEngineering(this);
  } catch (const std::exception &e) {
    ShowErrorMsg(kMsgShowMainFailed + QString::fromUtf8(e.what()), this);
  }
}

void TfPatients::DeliverStartRequest(TfPatients *patients) {
  // The request goes to the active window only: with the program in the background, the device's
  // button starts nothing. A modal window (the measuring session) takes it and ignores it.
  Q_UNUSED(patients);
  // postEvent takes ownership of the event and delivers it later from the event loop; with no
  // active window, the request is dropped.
  QWidget *target = QApplication::activeModalWidget();
  if (!target) target = QApplication::activeWindow();
  if (target) QCoreApplication::postEvent(target, new QEvent(kStartRequestEvent));
}

// The start event is always consumed. On the start page it does nothing; on the user page it goes
// through actMeasure and so through all of Measure's checks.
bool TfPatients::event(QEvent *event) {
  if (event->type() == kStartRequestEvent) {
    // the device's start button: a test, when a profile is entered
    if (IsUserPage()) actMeasure->trigger();
    return true;
  }
  return QWidget::event(event);
}

// Only on the start page. The list is reread and rebuilt only when the backups window returns
// true.
void TfPatients::Backups() {
  if (IsUserPage() || !FHooks.ShowBackups) return;
  if (!FHooks.ShowBackups(this)) return;
  FPatients.Open();
  ClearList(false);
  BuildList();
}

// Log entries still queued get up to kLogQueueWaitMs before the default close handling runs.
void TfPatients::closeEvent(QCloseEvent *event) {
  WaitForEmptyLogQueue(kLogQueueWaitMs);
  QWidget::closeEvent(event);
}
