// Runs sarvo-analyze on generated tests: one analysis, a session of three, and bad input.
#include "engine/SessionRules.h"
#include "engine/sarvo_core.h"
#include "tests/engine/TempDir.h"
#include "tests/engine/ToolRun.h"
#include "tools/sample-series/SampleSignal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

// Runs a command line with its standard error in the test's folder.
TToolRun RunIn(const TTempDir &dir, const std::string &command) {
  // The captured error text comes back in r.err, which the checks below use for failure messages.
  return RunTool(command, dir.File("stderr.txt"));
}

// Make generates four measurements of the given kind and seed and returns the file's path. A
// failed generation is only an EXPECT, so the later analysis of the missing file is what stops the
// test.
std::string Make(const TTempDir &dir, const std::string &kind, int seed, const std::string &name) {
  const std::string path = dir.File(name);
  const TToolRun r = RunIn(dir, kMakeSample + " --kind " + kind + " --count 4 --seed " +
                                    std::to_string(seed) + " " + Quoted(path));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return path;
}

nlohmann::json Json(const TToolRun &r) {
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // If standard output is not JSON, parse throws and the test fails there.
  return nlohmann::json::parse(r.out);
}

TEST(AnalyzeExpertCli, OneAnalysisMatchesTheEngineAndEveryInputKind) {
  TTempDir dir;
  const std::string brt3 = Make(dir, "brt3", 8, "t.brt3");
  const std::string stored = Make(dir, "stored", 8, "t.txt");
  // Female maps to sex 1, and the device answer 0,1 appears below as ResOrgan 0 and ResNos 1.
  const std::string opts = " --sex female --age 44 --device-answer 0,1 --json";
  nlohmann::json fromFile = Json(RunIn(dir, kAnalyze + " " + Quoted(brt3) + opts));
  nlohmann::json fromText = Json(RunIn(dir, kAnalyze + " --stored " + Quoted(stored) + opts));
  EXPECT_EQ(fromFile["input"], brt3);
  // The input path is the one field that differs between the binary and stored readings, so it is
  // dropped before the whole documents are compared.
  fromFile.erase("input");
  fromText.erase("input");
  EXPECT_EQ(fromFile, fromText);

  // The same as the engine in-process for the same signals.
  TSarvoCore core(GetSessionMode(), 1, 44);
  std::vector<int> res1;
  std::vector<int> res2;
  const std::string text = core.ProcessData(MakeSyntheticSeries(8, 4), res1, res2);
  EXPECT_EQ(fromFile["process_text"], text);
  EXPECT_EQ(fromFile["mode"], "session");
  EXPECT_EQ(fromFile["sex"], 1);
  EXPECT_EQ(fromFile["age"], 44);
  EXPECT_EQ(fromFile["measurements"].size(), 4u);
  // Entries are reached by array position. Their id and slot fields need not equal that position:
  // position 41 holds id 42, and position 42 holds slot 44.
  ASSERT_EQ(fromFile["entries"].size(), 74u);
  EXPECT_EQ(fromFile["entries"][41]["id"], 42);
  EXPECT_EQ(fromFile["entries"][42]["slot"], 44);
  EXPECT_EQ(fromFile["entries"][73]["name"], "Semaphore4");
  EXPECT_EQ(fromFile["entries"][0]["partial"], core.ExpSys()->Slot(0)->partialCoeff);
  EXPECT_EQ(fromFile["entries"][0]["coeff"].get<double>(), core.ExpSys()->Slot(0)->coeff);
  // The semaphore object is keyed by the text "100" and must equal Calculatesemaphore(100) of the
  // in-process core.
  EXPECT_EQ(fromFile["semaphore"]["100"], core.Calculatesemaphore(100));
  EXPECT_EQ(fromFile["sum12"], core.GetSumOneTwo());
  EXPECT_EQ(fromFile["device"], (nlohmann::json{{"ok", true}, {"ResOrgan", 0}, {"ResNos", 1}}));
  EXPECT_EQ(fromFile["overall"], (nlohmann::json{{"ok", true}, {"code", 2}, {"level", 5}}));
  // The device's ResNos shifts the risk codes, so compare with an answering device.
  struct TDev : IDeviceFunction {
    // TDev answers the same two bytes as --device-answer 0,1, so withDevice reproduces the CLI's
    // res1 and res2.
    bool DeviceFuncion(const std::vector<uint8_t> &, uint8_t &r1, uint8_t &r2) override {
      r1 = 0;
      r2 = 1;
      return true;
    }
    bool Connected() const override { return true; }
  } device;
  TSarvoCore withDevice(GetSessionMode(), 1, 44, &device);
  withDevice.ProcessData(MakeSyntheticSeries(8, 4), res1, res2);
  EXPECT_EQ(fromFile["res1"].get<std::vector<int>>(), res1);
  EXPECT_EQ(fromFile["res2"].get<std::vector<int>>(), res2);
  EXPECT_EQ(fromFile["organ_rows"].size(), 17u);  // female: no prostate
  // The three state rows are present because age 44 is inside their age limits in session mode.
  EXPECT_EQ(fromFile["state_rows"].size(), 3u);
  EXPECT_EQ(fromFile["matrix"].size(), 17u);
  EXPECT_EQ(fromFile["matrix"][0].size(), 8u);
  EXPECT_EQ(fromFile["process_text"].get<std::string>().find("\r\n") > 0, true);

  // Without a device the device data fail and the overall level is rule 1.
  const nlohmann::json plain = Json(RunIn(dir, kAnalyze + " " + Quoted(brt3) + " --json"));
  EXPECT_EQ(plain["device"]["ok"], false);
  EXPECT_EQ(plain["overall"], (nlohmann::json{{"ok", true}, {"code", 1}, {"level", 6}}));
  EXPECT_EQ(plain["sex"], 0);
  EXPECT_EQ(plain["age"], 30);
}

// At age 2 the session mode drops the three states, leaving res1[18] at -1. --no-age-limits brings
// them back, and the engineering mode changes the analysis text.
TEST(AnalyzeExpertCli, ModesAndAgeLimits) {
  TTempDir dir;
  const std::string brt3 = Make(dir, "brt3", 9, "t.brt3");
  const nlohmann::json session = Json(RunIn(dir, kAnalyze + " --age 2 --json " + Quoted(brt3)));
  const nlohmann::json noLimits =
      Json(RunIn(dir, kAnalyze + " --age 2 --no-age-limits --json " + Quoted(brt3)));
  const nlohmann::json engineering =
      Json(RunIn(dir, kAnalyze + " --mode engineering --json " + Quoted(brt3)));
  EXPECT_EQ(session["state_rows"].size(), 0u);
  EXPECT_EQ(session["res1"][18], -1);
  EXPECT_EQ(noLimits["state_rows"].size(), 3u);
  EXPECT_NE(noLimits["res1"][18], -1);
  EXPECT_EQ(engineering["mode"], "engineering");
  EXPECT_NE(engineering["process_text"], session["process_text"]);
}

TEST(AnalyzeExpertCli, SessionOfThreeGeneratedTests) {
  TTempDir dir;
  std::vector<std::string> files;
  for (int t = 0; t < 3; ++t) files.push_back(Make(dir, "brt3", 30 + t, "t" + std::to_string(t) + ".brt3"));
  const std::string args = Quoted(files[0]) + " " + Quoted(files[1]) + " " + Quoted(files[2]);
  // --session takes exactly three files; two files fail with exit code 2 in the bad-input test
  // below.
  const nlohmann::json doc = Json(RunIn(dir, kAnalyze + " --session --json --age 50 " + args));
  ASSERT_EQ(doc["tests"].size(), 3u);
  const nlohmann::json &s = doc["session"];
  EXPECT_EQ(s["NUM"], 3);
  // Each RES array has 21 values, the same positions as res1: 18 organs, then 3 states.
  for (const char *key : {"RES_0", "RES_1", "RES_X", "RES_Y"}) EXPECT_EQ(s[key].size(), 21u) << key;

  // The same combination in-process from the three documents.
  std::vector<TTestVectors> tests;
  std::vector<TOrganStateColumns> columns;
  for (int t = 0; t < 3; ++t) {
    TSarvoCore core(GetSessionMode(), 0, 50);
    std::vector<int> r1;
    std::vector<int> r2;
    core.ProcessData(MakeSyntheticSeries(30 + t, 4), r1, r2);
    columns.push_back(TSessionRules::OrganStateColumns(core));
    tests.push_back(TSessionRules::TestVectors(core, r1, r2, 50));
    EXPECT_EQ(doc["tests"][t]["res1"].get<std::vector<int>>(), r1);
  }
  const TSessionRow row = TSessionRules::Combine(tests, columns, {});
  EXPECT_EQ(s["SEM"], row.SEM);
  EXPECT_EQ(s["O_T"], row.O_T);
  // VAL and TAG are fixed by seeds 30 to 32 rather than recomputed from the in-process row.
  EXPECT_EQ(s["VAL"], 1);
  EXPECT_EQ(s["TAG"], 6);
  EXPECT_EQ(s["RES_X"].get<std::vector<int>>(), row.RES_X);
  EXPECT_EQ(s["RES_0"].get<std::vector<int>>(), row.RES_0);

  const TToolRun text = RunIn(dir, kAnalyze + " --session " + args);
  EXPECT_EQ(text.exitCode, 0) << text.err;
  // The text form is checked only for its session heading and the overall level and code.
  EXPECT_NE(text.out.find("Результат сеанса (3 теста)"), std::string::npos);
  EXPECT_NE(text.out.find("Общий уровень: 6, код 1"), std::string::npos);
}

TEST(AnalyzeExpertCli, BadInputIsOneLineOnStderr) {
  TTempDir dir;
  const std::string good = Make(dir, "brt3", 5, "good.brt3");
  // A constant signal has an all-zero spectrum: the relative deltas cannot be formed.
  const std::string flat = dir.File("flat.brt3");
  // Two default TSignalArray values give a file of two measurements. The error surfaces with exit
  // code 1, also when the file is one of three in a session.
  WriteMeasureFile(flat, TSignalArrays(2, TSignalArray{}));
  struct TCase {
    std::string args;
    int code;
    const char *expected;
  };
  // Exit code 2 cases: the wrong number of files for --session, two files without --session, a
  // device answer of one value or above a byte, a negative or missing age, an unknown sex and an
  // unknown mode.
  const TCase cases[] = {
      {Quoted(flat) + " --json", 1, "Нулевое значение спектра"},
      {"--session " + Quoted(good) + " " + Quoted(flat) + " " + Quoted(good), 1, "Нулевое значение спектра"},
      {"--session " + Quoted(good) + " " + Quoted(dir.File("none.brt3")) + " " + Quoted(good), 1,
       "none.brt3"},
      {"--session " + Quoted(good) + " " + Quoted(good), 2, "ровно три"},
      {Quoted(good) + " " + Quoted(good), 2, "больше одного"},
      {"--device-answer 1 " + Quoted(good), 2, "--device-answer"},
      {"--device-answer 1,300 " + Quoted(good), 2, "--device-answer"},
      {"--age -3 " + Quoted(good), 2, "--age"},
      {"--age", 2, "--age"},
      {"--sex m " + Quoted(good), 2, "--sex"},
      {"--mode fast " + Quoted(good), 2, "--mode"},
  };
  for (const TCase &c : cases) {
    const TToolRun r = RunIn(dir, kAnalyze + " " + c.args);
    EXPECT_EQ(r.exitCode, c.code) << c.args;
    EXPECT_TRUE(r.out.empty()) << c.args << ": " << r.out.substr(0, 200);
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.args << ": " << r.err;
    // Exactly one newline: the whole error is a single terminated line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

}  // namespace
