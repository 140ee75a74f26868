#include "common/ScriptedDialogService.h"

#include <QDebug>

TScriptedDialogService::TScriptedDialogService() { FPrevious = SetDialogService(this); }

TScriptedDialogService::~TScriptedDialogService() { SetDialogService(FPrevious); }

QStringList TScriptedDialogService::texts() const {
  QStringList out;
  for (const auto &r : FRecords) out << (r.isInput ? r.input.prompt : r.message.text);
  return out;
}

void TScriptedDialogService::clear() {
  FRecords.clear();
  FAnswers.clear();
  FInputs.clear();
  FUnexpected = 0;
}

uint8_t TScriptedDialogService::messageDlg(const TMessageDlgRequest &request) {
  Record rec;
  rec.message = request;
  int pos = 0;
  for (TMsgDlgBtn b : DlgButtons::InOrder(request.buttons)) {
    rec.buttonCaptions << (pos < request.captions.size() ? request.captions[pos]
                                                         : DlgButtons::RussianCaption(b));
    ++pos;
  }
  FRecords.append(rec);
  if (FAnswers.isEmpty()) {
    ++FUnexpected;
    const QString what = QStringLiteral("unexpected dialog \"%1\": %2").arg(request.caption, request.text);
    if (onUnexpected)
      onUnexpected(what);
    else
      qWarning().noquote() << what;
    return mrNone;
  }
  return FAnswers.dequeue();
}

bool TScriptedDialogService::inputQuery(const TInputQueryRequest &request, QString &value) {
  Record rec;
  rec.isInput = true;
  rec.input = request;
  FRecords.append(rec);
  if (FInputs.isEmpty()) {
    ++FUnexpected;
    const QString what =
        QStringLiteral("unexpected input prompt \"%1\": %2").arg(request.caption, request.prompt);
    if (onUnexpected)
      onUnexpected(what);
    else
      qWarning().noquote() << what;
    return false;
  }
  auto a = FInputs.dequeue();
  if (a.first) value = a.second;
  return a.first;
}
