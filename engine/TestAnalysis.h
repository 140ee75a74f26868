// The analysis of one test in one call: the steps in their one order, the outcome as plain values.
//
// Order (the same for the measuring session and sarvo-analyze):
//   1. the facade processes the measurements (knowledge table, counts)
//   2. the two arrays of 21 codes (A: state, B: risk); they take the device's two correction bytes
//      into account, so the device data are asked here: one device-function exchange per analysis
//      (none without a connected device), reused by every later step
//   3. the organ-state matrix of the organ table (ids 0 ... 70, not the psycho-emotional variant)
//      and the four organ-state columns the trend rules read
//   4. the semaphore of entry 100, the count of organs at risk, the overall level from the age
//   5. the test's vectors A, B, C, X, Y
#pragma once

#include "engine/Grades.h"
#include "engine/GridView.h"
#include "engine/SessionRules.h"
#include "engine/meas_exp.h"

#include <cstdint>
#include <string>
#include <vector>

class TSarvoCore;

struct TTestResult {
  std::string processText;     // the expert system's result text
  std::vector<int> res1;       // A: state codes of the 21 items, -1 where not applicable
  std::vector<int> res2;       // B: risk codes
  TGridView matrix;            // the organ-state matrix (two header rows, then one row per organ)
  TOrganStateColumns columns;  // its four columns for the trend rules
  bool deviceOk = false;       // the device function answered
  uint8_t resOrgan = 0;        // its two bytes (0 when it did not)
  uint8_t resNos = 0;
  int deviceExchanges = 0;  // device-function exchanges this analysis made (1, or 0 without a device)
  int semaphore = 0;        // Calculatesemaphore(100)
  int sum12 = 0;            // organs at risk (GetSumOneTwo)
  TOverallLevel overall;    // from sum12, the device's bytes and the age
  TTestVectors vectors;     // A, B, C (SEM, O_T, ADD_OR, ADD_NO, VAL, TAG), X, Y
};

// Analyses the measurements of one test on a facade the caller made (its mode, the person's sex and
// the device); age is the person's age in whole years. The facade keeps the analysis, so the caller
// may read further views of it afterwards. Engine errors pass through (nothing is returned then).
TTestResult AnalyseTest(TSarvoCore &core, TMeasExpArray meases, int age);
// The same for recorded signals (the measuring session's four measurements).
TTestResult AnalyseTest(TSarvoCore &core, const TSignalArrays &series, int age);
