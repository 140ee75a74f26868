// The expert-system part of sarvo-analyze: one analysis of an input, a session of three tests,
// their JSON documents and text tables.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/sarvo-analyze/AnalyzeReport.h"
#include "engine/DeviceFunction.h"
#include "engine/SessionRules.h"

struct TExpertOptions {
  bool stored = false;       // inputs are stored measurement texts
  bool engineering = false;  // GetExprtSysMode with the window's initial values, else GetSessionMode
  int sex = 0;               // engine code: 0 male, 1 female
  int age = 30;              // whole years
  bool noAgeLimits = false;  // ageCondition
  bool hasDevice = false;    // a device answers every device-function exchange
  uint8_t resOrgan = 0;      // its answer
  uint8_t resNos = 0;
};

// A device function that always answers the same two bytes (the tool has no real device).
class TFixedAnswerDevice : public IDeviceFunction {
public:
  TFixedAnswerDevice(uint8_t resOrgan, uint8_t resNos) : FResOrgan(resOrgan), FResNos(resNos) {}
  bool DeviceFuncion(const std::vector<uint8_t> &data, uint8_t &res1, uint8_t &res2) override;
  bool Connected() const override { return true; }
  int Exchanges() const { return FExchanges; }

private:
  uint8_t FResOrgan;
  uint8_t FResNos;
  int FExchanges = 0;
};

// Everything one analysis reports.
struct TTestAnalysis {
  nlohmann::json doc;          // the JSON document of one analysis
  std::string text;            // the readable tables
  TTestVectors vectors;        // A, B, C, X, Y of the test
  TOrganStateColumns columns;  // of the organ matrix
};

// Analyses one input (engine errors and unreadable files throw; nothing is reported then).
TTestAnalysis AnalyseInput(const std::string &fileName, const TExpertOptions &options);

// {"NUM", "SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG", "RES_0", "RES_1", "RES_X", "RES_Y"}.
nlohmann::json SessionRowJson(const TSessionRow &row);
std::string SessionRowText(const TSessionRow &row);

// Parses "R,N" of --device-answer (two bytes 0 ... 255); false when it is not that.
bool ParseDeviceAnswer(const std::string &text, uint8_t &resOrgan, uint8_t &resNos);
