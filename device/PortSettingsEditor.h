// TPortSettingsEditor: the port setup form as the device link sees it (TPribor::ShowSetupDialog);
// the window layer implements it with a dialog (ui/PortSetupDialog.h, TfPortSetup).
#pragma once

#include "device/PriborPort.h"

class TPortSettingsEditor {
public:
  virtual ~TPortSettingsEditor() = default;
  // Shows the settings (port name, speed, data bits, stop bits, parity, flow control) for editing;
  // true when the operator confirmed them, with the edited values in settings.
  virtual bool Execute(TPortSettings &settings) = 0;
};
