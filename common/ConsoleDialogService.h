// The dialog service of the command-line tools: every dialog is one line on stderr.
// Questions take the answers queued beforehand (from the tool's options), else the first button.
#pragma once

#include "common/DialogService.h"

#include <QQueue>

class TConsoleDialogService : public TDialogService {
public:
  void answer(uint8_t modalResult) { FAnswers.enqueue(modalResult); }
  void answerInput(const QString &text) { FInputs.enqueue(text); }

  uint8_t messageDlg(const TMessageDlgRequest &request) override;
  bool inputQuery(const TInputQueryRequest &request, QString &value) override;

private:
  QQueue<uint8_t> FAnswers;
  QQueue<QString> FInputs;
};
