// The analysis vocabulary shared by the whole system: signal constants, analysis modes and their parts,
// signal and frequency containers, the person of the engineering window, the engine's sex codes, and the
// two standard modes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Signal constants
// ---------------------------------------------------------------------------------------------

constexpr int kSamplesPerMeasurement = 65536;         // one TSignalArray
constexpr int kAdcBits = 12;                          // converter resolution
constexpr int kAdcReferenceMv = 4096;                 // sample values 0 ... 4095
constexpr double kSamplingRate = 6553.0799475753604;  // samples per second
constexpr int kStandardPeriodMks = 1526;              // sampling period the device reports
// Frequency step of the spectrum bins: sampling rate / transform length (0.09999206462975098 Hz).
constexpr double kSpectrumStep = kSamplingRate / kSamplesPerMeasurement;

// ---------------------------------------------------------------------------------------------
// Analysis modes
// ---------------------------------------------------------------------------------------------

enum TExpSysAnalyseSpectrMode : uint8_t { AvgMode = 0, SeparateMode = 1 };

// How neighbouring spectrum values become deltas (see TSpectr::CalculateDelts).
enum TTypeCalculateDelts : uint8_t {
  Absolut = 0,
  Relative = 1,
  AbsCoridor = 2,
  RelCoridor = 3,
  WindowsCalc = 4
};

// Five band bounds and weights that turn a relative amplitude change into an integer weight.
// A value not above `green` weighs 1; above green and not above yellow `greenW`; ...; above maroon `maroonW`.
struct TWeightBound {
  double green = 0;
  double yellow = 0;
  double pink = 0;
  double red = 0;
  double maroon = 0;
  int greenW = 0;
  int yellowW = 0;
  int pinkW = 0;
  int redW = 0;
  int maroonW = 0;
};

// Parameters of one analysis run; copied by value into every engine object.
struct TExpMode {
  TExpSysAnalyseSpectrMode modeSpectr = AvgMode;  // carried unchanged
  TTypeCalculateDelts modeDelts = RelCoridor;     // formula of the main delta set
  double coridorNorm = 0;                         // corridor half-width, percent
  double freqDelt = 0;      // window half-width around a frequency, thousandths of a hertz
  TWeightBound wightBound;  // weight bands
  bool withWeghts = true;
  int windowSize = 0;                    // carried unchanged
  int windowCalcMode = 0;                // carried unchanged
  double windowCalcParam = 0;            // carried unchanged
  bool isFast = false;                   // carried unchanged
  double tresholdDelta = 0;              // a delta above this counts as a hit
  bool onlyRelativeInSemaphore = false;  // main semaphore entry uses relative deltas, threshold 0.004
  bool dispersion = false;               // carried unchanged
  bool ageCondition = false;             // true: age limits of the knowledge table are ignored
};

// One delta of a spectrum.
struct TWeightDelta {
  double delta = 0;
  double weightCoeff = 0;
};
// A delta set: as many entries as the spectrum has points.
using TWeightDeltas = std::vector<TWeightDelta>;

// One recorded signal; a series of signals.
using TSignalArray = std::array<uint16_t, kSamplesPerMeasurement>;
using TSignalArrays = std::vector<TSignalArray>;

// One frequency of a knowledge-table entry and the counts accumulated for it over an analysis.
struct TFreq {
  double freq = 0;         // hertz
  double prakt = 0;        // window bins whose delta was a hit
  double teor = 0;         // window bins examined
  double praktWeight = 0;  // sum of the weights of the hit bins
  double teorWeight = 0;   // sum of the weights of all examined bins
};
using TFreqs = std::vector<TFreq>;

// The person shown in the engineering window.
struct TPatient {
  std::string name;
  std::string surname;
  std::string lastname;
  std::string birth;  // date text in the system short date format
  int sex = 0;        // 0 male, 1 female
  std::string id_pat;
  std::string idPatBigSarvo;
};

// Engine sex codes (the database stores 1 male, 0 female; callers convert).
constexpr int kSexMale = 0;
constexpr int kSexFemale = 1;
constexpr int kSexAny = 2;  // knowledge table only

// ---------------------------------------------------------------------------------------------
// Standard modes
// ---------------------------------------------------------------------------------------------

// green 3, yellow 6, pink 9, red 18, maroon 100; weights 2, 3, 4, 5, 6.
TWeightBound GetDefaultWeightBound();

// The fixed mode of every analysis of a measuring session.
TExpMode GetSessionMode();

// The engineering window's controls that make up its analysis mode, as typed.
struct TExprtSysModeControls {
  std::string coridorNorm = "7";        // "КорN для ОтноКор (%)"   (settings key coridorNorm)
  std::string tresholdDelta = "0,001";  // "Уровень значимости"     (settings key freqDelt)
  std::string freqDelt = "20";  // "Дельта по частоте"      (settings key freqDeltRange)
  bool semaphoreDelts = false;  // "Относит дельты"         -> onlyRelativeInSemaphore
  bool age = false;             // "Без учета возраста"     -> ageCondition
};

// The engineering mode built from the window's controls. Numbers are accepted with a decimal
// comma or point; a text that is not a number throws EConvertError naming the field.
TExpMode GetExprtSysMode(const TExprtSysModeControls &controls);

// Parses a number typed by the operator (decimal comma or point, blanks around it allowed).
// Throws EConvertError whose message names `fieldCaption` and the text. The C locale plays no part, so a
// program that sets it does not change what is accepted.
double ParseOperatorNumber(const std::string &text, const std::string &fieldCaption);
