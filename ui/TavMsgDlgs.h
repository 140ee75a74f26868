// TTavMsgDlgs: the widget implementation of the dialog service (message dialogs with countdown
// buttons and the one-line input dialog). The program installs it with SetDialogService.
#pragma once

#include "common/DialogService.h"

class TTavMsgDlgs : public TDialogService {
public:
  uint8_t messageDlg(const TMessageDlgRequest &request) override;
  bool inputQuery(const TInputQueryRequest &request, QString &value) override;
};
