#include "common/ConsoleDialogService.h"

#include <cstdio>

uint8_t TConsoleDialogService::messageDlg(const TMessageDlgRequest &request) {
  QString text = request.text;
  text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  const QByteArray line = (request.caption + QStringLiteral(": ") + text).toUtf8();
  std::fprintf(stderr, "%s\n", line.constData());
  std::fflush(stderr);
  if (!FAnswers.isEmpty()) return FAnswers.dequeue();
  const auto buttons = DlgButtons::InOrder(request.buttons);
  return buttons.empty() ? uint8_t(mrNone) : DlgButtons::ModalResult(buttons.front());
}

bool TConsoleDialogService::inputQuery(const TInputQueryRequest &request, QString &value) {
  if (FInputs.isEmpty()) {
    const QByteArray line = (request.caption + QStringLiteral(": ") + request.prompt).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    return false;
  }
  value = FInputs.dequeue();
  return true;
}
