#include "cli/sarvo-analyze/ExpertReport.h"

#include <cstdio>
#include <memory>

#include "engine/Grades.h"
#include "engine/OrganNames.h"
#include "engine/SharedRoutines.h"
#include "engine/TestAnalysis.h"
#include "engine/sarvo_core.h"

namespace {

std::string Padded(const std::string &text, size_t width) {
  // Width in characters of UTF-8 text (continuation bytes do not count).
  size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
  return chars >= width ? text + " " : text + std::string(width - chars, ' ');
}

std::string CodeOrDash(int code) { return code < 0 ? "-" : std::to_string(code); }

const TCoeffRow *FindRow(const std::vector<TCoeffRow> &rows, const std::string &name) {
  for (const auto &r : rows)
    if (r.name == name) return &r;
  return nullptr;
}

nlohmann::json IntArray(const std::vector<int> &v) {
  nlohmann::json a = nlohmann::json::array();
  for (int x : v) a.push_back(x);
  return a;
}

bool ParseByte(const std::string &text, uint8_t &value) {
  if (text.empty() || text.size() > 3) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return false;
  value = static_cast<uint8_t>(v);
  return true;
}

}  // namespace

bool TFixedAnswerDevice::DeviceFuncion(const std::vector<uint8_t> &, uint8_t &res1, uint8_t &res2) {
  ++FExchanges;
  res1 = FResOrgan;
  res2 = FResNos;
  return true;
}

bool ParseDeviceAnswer(const std::string &text, uint8_t &resOrgan, uint8_t &resNos) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  return ParseByte(text.substr(0, comma), resOrgan) && ParseByte(text.substr(comma + 1), resNos);
}

TTestAnalysis AnalyseInput(const std::string &fileName, const TExpertOptions &options) {
  TExpMode mode = options.engineering ? GetExprtSysMode(TExprtSysModeControls{}) : GetSessionMode();
  if (options.noAgeLimits) mode.ageCondition = true;
  std::unique_ptr<TFixedAnswerDevice> device;
  if (options.hasDevice) device = std::make_unique<TFixedAnswerDevice>(options.resOrgan, options.resNos);

  TMeasExpArray meases = LoadAnalyzeInput(fileName, InputKindOf(fileName, options.stored));
  TTestAnalysis result;
  nlohmann::json &doc = result.doc;
  doc = AnalysisJson(fileName, meases);
  const std::string measurementText = AnalysisText(fileName, meases);

  // The analysis itself, in the order the measuring session uses too.
  TSarvoCore core(mode, options.sex, options.age, device.get());
  TTestResult analysis = AnalyseTest(core, std::move(meases), options.age);
  const std::string &processText = analysis.processText;
  const std::vector<int> &res1 = analysis.res1;
  const std::vector<int> &res2 = analysis.res2;
  const TGridView &matrix = analysis.matrix;
  const bool deviceOk = analysis.deviceOk;
  const uint8_t resOrgan = analysis.resOrgan;
  const uint8_t resNos = analysis.resNos;
  const TOverallLevel &overall = analysis.overall;
  result.columns = analysis.columns;
  result.vectors = analysis.vectors;
  // Further views of the same analysis, for the report only.
  const std::vector<TCoeffRow> organRows = core.GetCoeffs(TSarvoCore::OrganIds(), false);
  const std::vector<TCoeffRow> stateRows = core.GetCoeffs(TSarvoCore::StateIds(), true);
  TExprtSys &sys = *core.ExpSys();

  doc["mode"] = options.engineering ? "engineering" : "session";
  doc["sex"] = options.sex;
  doc["age"] = options.age;
  doc["process_text"] = processText;
  nlohmann::json entries = nlohmann::json::array();
  for (int slot = 0; slot < TExprtSys::SlotCount; ++slot) {
    const TNosology *n = sys.Slot(slot);
    if (!n) continue;
    entries.push_back({{"slot", slot},
                       {"id", n->id},
                       {"name", n->name},
                       {"parent", n->parentId},
                       {"sex", n->sex},
                       {"fromAge", n->fromAge},
                       {"coeff", n->coeff},
                       {"partial", n->partialCoeff},
                       {"prakt", n->practFreqCoeff},
                       {"teor", n->teorFreqCoeff}});
  }
  doc["entries"] = entries;
  nlohmann::json semaphore = nlohmann::json::object();
  for (int id = 100; id <= 104; ++id) semaphore[std::to_string(id)] = sys.GetSemaphore(id, 1000);
  doc["semaphore"] = semaphore;
  doc["sum12"] = analysis.sum12;
  doc["device"] = {{"ok", deviceOk}, {"ResOrgan", resOrgan}, {"ResNos", resNos}};
  doc["overall"] = {{"ok", overall.ok}, {"code", overall.code}, {"level", overall.level}};
  auto rowsJson = [](const std::vector<TCoeffRow> &rows) {
    nlohmann::json a = nlohmann::json::array();
    for (const auto &r : rows) a.push_back({{"name", r.name}, {"coeff1", r.coeff1}, {"coeff2", r.coeff2}});
    return a;
  };
  doc["organ_rows"] = rowsJson(organRows);
  doc["state_rows"] = rowsJson(stateRows);
  doc["res1"] = IntArray(res1);
  doc["res2"] = IntArray(res2);
  nlohmann::json rows = nlohmann::json::array();
  for (int r = 2; r < matrix.RowCount(); ++r) rows.push_back(matrix.Rows()[static_cast<size_t>(r)]);
  doc["matrix"] = rows;

  // Readable tables.
  std::string &t = result.text;
  t = measurementText;
  char line[512];
  std::snprintf(line, sizeof line, "Режим: %s; пол: %s; возраст: %d%s\n",
                options.engineering ? "инженерный" : "сеанс", options.sex == 0 ? "мужской" : "женский",
                options.age, options.noAgeLimits ? " (без учёта возраста)" : "");
  t += line;
  t += "\n" + Padded("Орган или система", 42) + Padded("Состояние", 12) + Padded("Риск", 10) +
       Padded("Res1", 6) + "Res2\n";
  for (int i = 0; i < kFirstPsychoIndex; ++i) {
    const TCoeffRow *row = FindRow(organRows, OrganNames[static_cast<size_t>(i)]);
    t += Padded(OrganNames[static_cast<size_t>(i)], 42) + Padded(row ? row->coeff1 : "-", 12) +
         Padded(row ? row->coeff2 : "-", 10) + Padded(CodeOrDash(res1[static_cast<size_t>(i)]), 6) +
         CodeOrDash(res2[static_cast<size_t>(i)]) + "\n";
  }
  t += "\nПсихоэмоциональные состояния\n";
  for (int i = kFirstPsychoIndex; i < kOrganCount; ++i) {
    const TCoeffRow *row = FindRow(stateRows, OrganNames[static_cast<size_t>(i)]);
    t += "  " + CodeOrDash(res1[static_cast<size_t>(i)]) + "  " + OrganNames[static_cast<size_t>(i)] +
         (row ? "" : " (не применяется)") + "\n";
  }
  std::snprintf(line, sizeof line, "\nСветофор: %d (Semaphore1…4: %d %d %d %d)\n",
                semaphore["100"].get<int>(), semaphore["101"].get<int>(), semaphore["102"].get<int>(),
                semaphore["103"].get<int>(), semaphore["104"].get<int>());
  t += line;
  std::snprintf(line, sizeof line, "Органов в зоне риска: %d\n", analysis.sum12);
  t += line;
  if (deviceOk)
    std::snprintf(line, sizeof line, "Прибор: ResOrgan %d, ResNos %d\n", resOrgan, resNos);
  else
    std::snprintf(line, sizeof line, "Прибор: нет ответа (ResOrgan 0, ResNos 0)\n");
  t += line;
  std::snprintf(line, sizeof line, "Общий уровень: %d, код %d%s\n", overall.level, overall.code,
                overall.ok ? "" : " (ни одно правило не подошло)");
  t += line;
  return result;
}

nlohmann::json SessionRowJson(const TSessionRow &row) {
  return {{"NUM", row.NUM},
          {"SEM", row.SEM},
          {"O_T", row.O_T},
          {"ADD_OR", row.ADD_OR},
          {"ADD_NO", row.ADD_NO},
          {"VAL", row.VAL},
          {"TAG", row.TAG},
          {"RES_0", IntArray(row.RES_0)},
          {"RES_1", IntArray(row.RES_1)},
          {"RES_X", IntArray(row.RES_X)},
          {"RES_Y", IntArray(row.RES_Y)}};
}

std::string SessionRowText(const TSessionRow &row) {
  char line[256];
  std::snprintf(line, sizeof line, "SEM %d, O_T %d, ADD_OR %d, ADD_NO %d, VAL %d, TAG %d\n", row.SEM, row.O_T,
                row.ADD_OR, row.ADD_NO, row.VAL, row.TAG);
  std::string t =
      "Результат сеанса (" + PluralWord(row.NUM, " тест", " теста", " тестов", true) + "): " + line;
  t += Padded("Орган или система", 42) + Padded("RES_0", 7) + Padded("RES_1", 7) + Padded("RES_X", 7) +
       "RES_Y\n";
  for (int i = 0; i < kOrganCount; ++i) {
    const size_t k = static_cast<size_t>(i);
    t += Padded(OrganNames[k], 42) + Padded(CodeOrDash(row.RES_0[k]), 7) +
         Padded(CodeOrDash(row.RES_1[k]), 7) + Padded(CodeOrDash(row.RES_X[k]), 7) +
         CodeOrDash(row.RES_Y[k]) + "\n";
  }
  return t;
}
