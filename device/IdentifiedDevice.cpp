/*
 * Passes device-function calls to TPribor and reports connected only once a nonzero serial number
 * is known.
 */
#include "device/IdentifiedDevice.h"

#include "device/MiPribor.h"

bool TIdentifiedDevice::DeviceFuncion(const std::vector<uint8_t> &data, uint8_t &res1, uint8_t &res2) {
  return FPribor.DeviceFuncion(data, res1, res2);
}

bool TIdentifiedDevice::Connected() const { return FPribor.Connected() && FPribor.SN() != 0; }
