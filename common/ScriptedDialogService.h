// A dialog service for tests: records every dialog and answers from queues.
// A dialog nobody queued an answer for is an unexpected dialog: it is recorded, reported through
// onUnexpected (tests install a handler that fails the test) and answered with mrNone / cancel.
#pragma once

#include "common/DialogService.h"

#include <QQueue>
#include <functional>

class TScriptedDialogService : public TDialogService {
public:
  struct Record {
    bool isInput = false;
    TMessageDlgRequest message;  // for a message dialog
    TInputQueryRequest input;    // for an input prompt
    QStringList buttonCaptions;  // the captions the buttons would show, in order
  };

  TScriptedDialogService();            // installs itself as the current service
  ~TScriptedDialogService() override;  // restores the previous service

  void answer(uint8_t modalResult) { FAnswers.enqueue(modalResult); }
  void answerInput(const QString &text) { FInputs.enqueue({true, text}); }
  void cancelInput() { FInputs.enqueue({false, QString()}); }

  const QList<Record> &records() const { return FRecords; }
  QStringList texts() const;  // the text of every dialog, in order
  const Record &last() const { return FRecords.last(); }
  int unexpectedCount() const { return FUnexpected; }
  bool allAnswersUsed() const { return FAnswers.isEmpty() && FInputs.isEmpty(); }
  void clear();

  std::function<void(const QString &what)> onUnexpected;

  uint8_t messageDlg(const TMessageDlgRequest &request) override;
  bool inputQuery(const TInputQueryRequest &request, QString &value) override;

private:
  QList<Record> FRecords;
  QQueue<uint8_t> FAnswers;
  QQueue<QPair<bool, QString>> FInputs;
  int FUnexpected = 0;
  TDialogService *FPrevious = nullptr;
};
