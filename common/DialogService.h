// The message-dialog service: every message, question and input prompt of the system goes through it.
// Code below ui/ calls TavMessageDlg / TavInputQuery; the program installs the widget implementation,
// tests a scripted one (ScriptedDialogService), command-line tools a console one (ConsoleDialogService).
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>
#include <optional>
#include <vector>

// Dialog kinds; the kind selects the icon.
enum TMsgDlgType : uint8_t {
  mtWarning = 0,
  mtError = 1,
  mtInformation = 2,
  mtConfirmation = 3,
  mtCustom = 4
};

// Button bits, in the fixed order in which a dialog creates its buttons.
enum TMsgDlgBtn : uint16_t {
  mbYes = 1,
  mbNo = 2,
  mbOK = 4,
  mbCancel = 8,
  mbAbort = 16,
  mbRetry = 32,
  mbIgnore = 64,
  mbAll = 128,
  mbNoToAll = 256,
  mbYesToAll = 512,
  mbHelp = 1024,
  mbClose = 2048
};
using TMsgDlgButtons = uint16_t;

// Modal results of the buttons (a closed dialog without a button gives mrNone).
enum TModalResult : uint8_t {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrAll = 8,
  mrNoToAll = 9,
  mrYesToAll = 10,
  mrClose = 11
};

// What a countdown does when it runs out.
enum TTimerEvent : uint8_t { teClick = 0, teEnable = 1 };

// Font of a whole dialog; an empty name keeps the platform's font name.
struct TDlgFont {
  QString name;
  QString color;  // a colour name Qt understands ("#800000", "red"); empty keeps the default
  int pointSize = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// One message dialog as asked by the caller (placeholders already replaced). TavMessageDlg fills
// it in the order of the fields.
struct TMessageDlgRequest {
  QString caption;
  QString text;
  TMsgDlgType dlgType = mtInformation;
  TMsgDlgButtons buttons = mbOK;
  QStringList captions;     // captions of the first buttons, by position
  uint8_t focusButton = 0;  // position of the focused button
  QObject *form = nullptr;  // a QWidget to centre on, or none (centre on the screen)
  uint16_t timerSec = 0;    // countdown length; a countdown runs only from 3 seconds on
  uint8_t timerButton = 0;  // position of the countdown button
  uint16_t fadeSec = 0;
  uint8_t fadeAlpha = 0;
  TTimerEvent timerEvent = teClick;
  std::optional<TDlgFont> font;
};

// One input prompt (TavInputQuery fills it in the order of the fields).
struct TInputQueryRequest {
  QString caption;
  QString prompt;
  QString defaultValue;
  QChar passwordChar;  // a null QChar shows the text
  std::optional<TDlgFont> font;
  QString cancelValue;  // what Value becomes when the dialog is not confirmed
  int maxLength = 255;  // characters the edit holds
};

class TDialogService {
public:
  virtual ~TDialogService() = default;
  // Shows a message dialog; returns the pressed button's modal result.
  virtual uint8_t messageDlg(const TMessageDlgRequest &request) = 0;
  // Shows the input dialog; returns true and the edited text on OK, false otherwise.
  virtual bool inputQuery(const TInputQueryRequest &request, QString &value) = 0;
};

// The current service. Without one installed, a console service is used.
TDialogService &CurrentDialogService();
// Installs a service (not owned); nullptr restores the console default. Returns the previous one.
TDialogService *SetDialogService(TDialogService *service);

// The fixed button order, the Russian captions and the modal results.
namespace DlgButtons {
std::vector<TMsgDlgBtn> InOrder(TMsgDlgButtons buttons);  // the set's buttons in creation order
QString RussianCaption(TMsgDlgBtn button);
uint8_t ModalResult(TMsgDlgBtn button);  // mrNone for Help
}  // namespace DlgButtons

// Caption sets offered to callers.
namespace DlgCaptions {
extern const QStringList OK;
extern const QStringList OKCancel;
extern const QStringList YesNo;
extern const QStringList YesNoCancel;
extern const QStringList YesYesToAllNoNoToAllCancel;
extern const QStringList AbortIgnore;
extern const QStringList AbortRetry;
extern const QStringList AbortRetryIgnore;
}  // namespace DlgCaptions

// Conventional captions of the system's messages.
namespace DlgTitles {
extern const QString Error;        // "Ошибка!"
extern const QString Information;  // "Информация"
extern const QString Question;     // "Вопрос"
extern const QString Warning;      // "Внимание!"
}  // namespace DlgTitles

// Replaces every "%0" by values[0], then every "%1" by values[1], and so on.
QString ReplaceDlgPlaceholders(QString text, const QVariantList &values);

uint8_t TavMessageDlg(const QString &caption, const QString &text, TMsgDlgType dlgType,
                      TMsgDlgButtons buttons, const QStringList &captions, uint8_t focusButton = 0,
                      QObject *form = nullptr, uint16_t timerSec = 0, uint8_t timerButton = 0,
                      uint16_t fadeSec = 0, uint8_t fadeAlpha = 0, TTimerEvent timerEvent = teClick,
                      const std::optional<TDlgFont> &font = std::nullopt);

// The form with values for the "%0", "%1", ... placeholders of the text.
uint8_t TavMessageDlg(const QString &caption, const QString &text, const QVariantList &values,
                      TMsgDlgType dlgType, TMsgDlgButtons buttons, const QStringList &captions,
                      uint8_t focusButton = 0, QObject *form = nullptr, uint16_t timerSec = 0,
                      uint8_t timerButton = 0, uint16_t fadeSec = 0, uint8_t fadeAlpha = 0,
                      TTimerEvent timerEvent = teClick, const std::optional<TDlgFont> &font = std::nullopt);

// Value starts as Default; on OK it becomes the edited text, otherwise CancelValue.
// Returns true when confirmed.
bool TavInputQuery(const QString &caption, const QString &prompt, const QString &defaultValue, QString &value,
                   QChar passwordChar = QChar(), const std::optional<TDlgFont> &font = std::nullopt,
                   const QString &cancelValue = QString());

// Shorthands for the system's usual messages (no countdown, no fading).
void ShowErrorMsg(const QString &text, QObject *form = nullptr);    // "Ошибка!", error, OK
void ShowInfoMsg(const QString &text, QObject *form = nullptr);     // "Информация", information, OK
void ShowWarningMsg(const QString &text, QObject *form = nullptr);  // "Внимание!", warning, OK
bool AskYesNo(const QString &text, uint8_t focusButton = 0, QObject *form = nullptr);  // "Вопрос"
