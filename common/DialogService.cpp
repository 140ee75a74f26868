#include "common/DialogService.h"

#include "common/ConsoleDialogService.h"

namespace {
TDialogService *g_service = nullptr;

struct ButtonInfo {
  TMsgDlgBtn button;
  const char *caption;
  uint8_t result;
};

const ButtonInfo kButtons[] = {
    {mbYes, "&Да", mrYes},
    {mbNo, "&Нет", mrNo},
    {mbOK, "&O\u041a", mrOk},  // Latin O, Cyrillic К
    {mbCancel, "&Отмена", mrCancel},
    {mbAbort, "&Прервать", mrAbort},
    {mbRetry, "П&овторить", mrRetry},
    {mbIgnore, "П&ропустить", mrIgnore},
    {mbAll, "&Все", mrAll},
    {mbNoToAll, "Н&ет для всех", mrNoToAll},
    {mbYesToAll, "Д&а для всех", mrYesToAll},
    {mbHelp, "&Справка", mrNone},
    {mbClose, "&Закрыть", mrClose},
};
}  // namespace

TDialogService &CurrentDialogService() {
  static TConsoleDialogService console;
  return g_service ? *g_service : console;
}

TDialogService *SetDialogService(TDialogService *service) {
  TDialogService *previous = g_service;
  g_service = service;
  return previous;
}

namespace DlgButtons {
std::vector<TMsgDlgBtn> InOrder(TMsgDlgButtons buttons) {
  std::vector<TMsgDlgBtn> out;
  for (const auto &b : kButtons)
    if (buttons & b.button) out.push_back(b.button);
  return out;
}

QString RussianCaption(TMsgDlgBtn button) {
  for (const auto &b : kButtons)
    if (b.button == button) return QString::fromUtf8(b.caption);
  return QString();
}

uint8_t ModalResult(TMsgDlgBtn button) {
  for (const auto &b : kButtons)
    if (b.button == button) return b.result;
  return mrNone;
}
}  // namespace DlgButtons

namespace DlgCaptions {
const QStringList OK = {QString::fromUtf8("&O\u041a")};
const QStringList OKCancel = {QString::fromUtf8("&O\u041a"), QString::fromUtf8("&Отмена")};
const QStringList YesNo = {QString::fromUtf8("&Да"), QString::fromUtf8("&Нет")};
const QStringList YesNoCancel = {QString::fromUtf8("&Да"), QString::fromUtf8("&Нет"),
                                 QString::fromUtf8("&Отмена")};
const QStringList YesYesToAllNoNoToAllCancel = {QString::fromUtf8("&Да"), QString::fromUtf8("Д&а для всех"),
                                                QString::fromUtf8("&Нет"), QString::fromUtf8("Н&ет для всех"),
                                                QString::fromUtf8("&Отмена")};
const QStringList AbortIgnore = {QString::fromUtf8("&Прервать"), QString::fromUtf8("П&ропустить")};
const QStringList AbortRetry = {QString::fromUtf8("&Прервать"), QString::fromUtf8("П&овторить")};
const QStringList AbortRetryIgnore = {QString::fromUtf8("&Прервать"), QString::fromUtf8("П&овторить"),
                                      QString::fromUtf8("П&ропустить")};
}  // namespace DlgCaptions

namespace DlgTitles {
const QString Error = QString::fromUtf8("Ошибка!");
const QString Information = QString::fromUtf8("Информация");
const QString Question = QString::fromUtf8("Вопрос");
const QString Warning = QString::fromUtf8("Внимание!");
}  // namespace DlgTitles

QString ReplaceDlgPlaceholders(QString text, const QVariantList &values) {
  for (int i = 0; i < values.size(); ++i)
    text.replace(QStringLiteral("%") + QString::number(i), values[i].toString());
  return text;
}

uint8_t TavMessageDlg(const QString &caption, const QString &text, TMsgDlgType dlgType,
                      TMsgDlgButtons buttons, const QStringList &captions, uint8_t focusButton, QObject *form,
                      uint16_t timerSec, uint8_t timerButton, uint16_t fadeSec, uint8_t fadeAlpha,
                      TTimerEvent timerEvent, const std::optional<TDlgFont> &font) {
  const TMessageDlgRequest request{caption,  text,        dlgType, buttons,   captions,   focusButton, form,
                                   timerSec, timerButton, fadeSec, fadeAlpha, timerEvent, font};
  return CurrentDialogService().messageDlg(request);
}

uint8_t TavMessageDlg(const QString &caption, const QString &text, const QVariantList &values,
                      TMsgDlgType dlgType, TMsgDlgButtons buttons, const QStringList &captions,
                      uint8_t focusButton, QObject *form, uint16_t timerSec, uint8_t timerButton,
                      uint16_t fadeSec, uint8_t fadeAlpha, TTimerEvent timerEvent,
                      const std::optional<TDlgFont> &font) {
  return TavMessageDlg(caption, ReplaceDlgPlaceholders(text, values), dlgType, buttons, captions, focusButton,
                       form, timerSec, timerButton, fadeSec, fadeAlpha, timerEvent, font);
}

bool TavInputQuery(const QString &caption, const QString &prompt, const QString &defaultValue, QString &value,
                   QChar passwordChar, const std::optional<TDlgFont> &font, const QString &cancelValue) {
  const TInputQueryRequest request{caption, prompt, defaultValue, passwordChar, font, cancelValue};
  QString edited = defaultValue;
  if (CurrentDialogService().inputQuery(request, edited)) {
    value = edited;
    return true;
  }
  value = cancelValue;
  return false;
}

void ShowErrorMsg(const QString &text, QObject *form) {
  TavMessageDlg(DlgTitles::Error, text, mtError, mbOK, DlgCaptions::OK, 0, form);
}

void ShowInfoMsg(const QString &text, QObject *form) {
  TavMessageDlg(DlgTitles::Information, text, mtInformation, mbOK, DlgCaptions::OK, 0, form);
}

void ShowWarningMsg(const QString &text, QObject *form) {
  TavMessageDlg(DlgTitles::Warning, text, mtWarning, mbOK, DlgCaptions::OK, 0, form);
}

bool AskYesNo(const QString &text, uint8_t focusButton, QObject *form) {
  return TavMessageDlg(DlgTitles::Question, text, mtConfirmation, mbYes | mbNo, DlgCaptions::YesNo,
                       focusButton, form) == mrYes;
}
