// The device function as the analysis sees it: send the analysis summary, get two correction bytes.
#pragma once

#include <cstdint>
#include <vector>

class IDeviceFunction {
public:
  virtual ~IDeviceFunction() = default;
  // Sends data and receives the two bytes; false when no answer came. The spelling is the documented one.
  virtual bool DeviceFuncion(const std::vector<uint8_t> &data, uint8_t &res1, uint8_t &res2) = 0;
  virtual bool Connected() const = 0;
};
