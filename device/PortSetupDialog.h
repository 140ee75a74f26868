// The port setup dialog as the device link sees it; the window layer provides the widget form.
#pragma once

#include "device/PriborPort.h"

class TPortSetupDialog {
public:
  virtual ~TPortSetupDialog() = default;
  // Shows the settings (port name, speed, data bits, stop bits, parity, flow control) for editing;
  // true when the operator confirmed them, with the edited values in settings.
  virtual bool Execute(TPortSettings &settings) = 0;
};
