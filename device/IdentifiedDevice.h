// TIdentifiedDevice: the program's device object as an analysis sees it, there only when the device has
// identified itself. A search that found no device may leave its last port open (TPribor::Connected is
// then true); asking the device function there would make every analysis wait its 5 seconds for an
// answer that cannot come.
#pragma once

#include "engine/DeviceFunction.h"

class TPribor;

class TIdentifiedDevice : public IDeviceFunction {
public:
  explicit TIdentifiedDevice(TPribor &pribor) : FPribor(pribor) {}
  bool DeviceFuncion(const std::vector<uint8_t> &data, uint8_t &res1, uint8_t &res2) override;
  // The port is open and an identity answer has come.
  bool Connected() const override;

private:
  TPribor &FPribor;
};
