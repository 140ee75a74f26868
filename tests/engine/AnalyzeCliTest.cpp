// Runs sarvo-make-sample and sarvo-analyze themselves on generated files.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/MeasText.h"
#include "engine/meas_exp.h"
#include "tests/engine/TempDir.h"
#include "tests/engine/ToolRun.h"
#include "tools/sample-series/SampleSignal.h"

// For each input kind the generator writes a file with seed 42. The analyzer's JSON for that file
// is then compared with the engine run in-process on the same synthetic series.
TEST(AnalyzeCli, JsonForEveryKindOfGeneratedFile) {
  TTempDir dir;
  const std::string err = dir.File("stderr.txt");
  struct Case {
    const char *kind;
    const char *file;
    int count;
    bool stored;
  };
  // Only the stored text kind needs --stored. The others are told apart by their file extension.
  const Case cases[] = {{"brt", "a.brt", 1, false},
                        {"brt2", "Иванов_13.12.2026_10.15.30_М_45.brt2", 1, false},
                        {"brt3", "s.brt3", 4, false},
                        {"stored", "s.txt", 3, true}};
  for (const Case &c : cases) {
    const std::string path = dir.File(c.file);
    const TToolRun made = RunTool(kMakeSample + " --kind " + c.kind + " --count " + std::to_string(c.count) +
                                      " --seed 42 " + Quoted(path),
                                  err);
    // ReadAll(err) puts the captured standard error into the failure message, because a failed
    // tool otherwise leaves nothing visible in the test log.
    ASSERT_EQ(made.exitCode, 0) << c.kind << ": " << ReadAll(err);

    const TToolRun analyzed =
        RunTool(kAnalyze + " " + Quoted(path) + (c.stored ? " --stored" : "") + " --json", err);
    ASSERT_EQ(analyzed.exitCode, 0) << c.kind << ": " << ReadAll(err);
    const nlohmann::json doc = nlohmann::json::parse(analyzed.out);
    EXPECT_EQ(doc["input"], path);
    ASSERT_EQ(doc["measurements"].size(), static_cast<size_t>(c.count)) << c.kind;

    // The same numbers as the engine gives in-process for the same signals, to the last bit.
    const TSignalArrays series = MakeSyntheticSeries(42, c.count);
    const TMeasExpArray meases = GetSignalResult(series);
    for (int i = 0; i < c.count; ++i) {
      const nlohmann::json &m = doc["measurements"][static_cast<size_t>(i)];
      const std::vector<double> &d = meases[static_cast<size_t>(i)]->point.spectr.dataSpectr;
      // Sum, maximum and first index of the maximum are recomputed here. The strict > keeps the
      // first index on ties.
      double sum = 0;
      double max = d[0];
      int argmax = 0;
      for (size_t k = 0; k < d.size(); ++k) {
        sum += d[k];
        if (d[k] > max) max = d[k], argmax = static_cast<int>(k);
      }
      // valuePhis is compared with VeltaNormalize of the sample at index 65535 of each signal.
      EXPECT_EQ(m["valuePhis"].get<int>(), VeltaNormalize(series[static_cast<size_t>(i)][65535])) << c.kind;
      // EXPECT_EQ rather than EXPECT_DOUBLE_EQ: the printed JSON must round-trip the exact double.
      EXPECT_EQ(m["spectrum_sum"].get<double>(), sum) << c.kind;
      EXPECT_EQ(m["spectrum_max"].get<double>(), max) << c.kind;
      EXPECT_EQ(m["spectrum_argmax"].get<int>(), argmax) << c.kind;
      EXPECT_EQ(argmax, 11) << c.kind;  // the strongest sine, about 1.2 Hz, is bin 12
    }

    // Without --json the output is text. Only a zero exit and the presence of the valuePhis key
    // are checked.
    const TToolRun text = RunTool(kAnalyze + " " + Quoted(path) + (c.stored ? " --stored" : ""), err);
    EXPECT_EQ(text.exitCode, 0);
    EXPECT_NE(text.out.find("valuePhis"), std::string::npos) << text.out;
  }
}

TEST(AnalyzeCli, FloatsHaveSeventeenSignificantDigits) {
  TTempDir dir;
  const std::string err = dir.File("stderr.txt");
  const std::string path = dir.File("s.brt3");
  ASSERT_EQ(RunTool(kMakeSample + " --kind brt3 --count 1 " + Quoted(path), err).exitCode, 0);
  const TToolRun r = RunTool(kAnalyze + " " + Quoted(path) + " --json", err);
  ASSERT_EQ(r.exitCode, 0);
  const size_t at = r.out.find("\"spectrum_sum\": ");
  ASSERT_NE(at, std::string::npos) << r.out;
  // 16 is the length of the searched key text, a quote, spectrum_sum, a quote, a colon and a
  // space. The number runs up to the next comma or newline.
  const std::string number = r.out.substr(at + 16, r.out.find_first_of(",\n", at) - at - 16);
  size_t digits = 0;
  // Only mantissa digits are counted: anything after e or E is cut off, and a sign or a point is
  // not a digit.
  for (char ch : number.substr(0, number.find_first_of("eE"))) digits += (ch >= '0' && ch <= '9');
  EXPECT_GE(digits, 17u) << number;  // a sum of this size has no trailing zeros to drop
}

// Each bad input must give the listed exit code, an empty standard output and exactly one line on
// standard error containing the expected text. Code 1 covers unreadable or malformed files, code 2
// covers command-line errors.
TEST(AnalyzeCli, BadInputIsOneLineOnStderr) {
  TTempDir dir;
  const std::string err = dir.File("stderr.txt");
  const std::string bad = dir.File("bad.brt2");
  std::ofstream(bad, std::ios::binary) << "DATA:\r\nh0001hXYZ1\r\n";
  const std::string other = dir.File("notes.txt");
  std::ofstream(other, std::ios::binary) << "hello";
  struct Case {
    std::string args;
    int code;
    const char *expected;
  };
  // The same notes file fails as an unknown file kind without --stored. With --stored it fails as
  // text whose quoted piece starts at its second character.
  const Case cases[] = {
      {Quoted(dir.File("missing.brt3")), 1, "missing.brt3"},
      {Quoted(bad) + " --json", 1, "«XYZ1» не является шестнадцатеричным"},
      {Quoted(other), 1, "неизвестный вид файла"},
      {Quoted(other) + " --stored --json", 1, "«ello» не является шестнадцатеричным"},
      {"", 2, "не указан файл"},
      {"--frobnicate " + Quoted(bad), 2, "неизвестный параметр"},
  };
  for (const Case &c : cases) {
    const TToolRun r = RunTool(kAnalyze + " " + c.args, err);
    EXPECT_EQ(r.exitCode, c.code) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args << ": " << r.out;
    const std::string message = ReadAll(err);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.args << ": " << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  }
}
