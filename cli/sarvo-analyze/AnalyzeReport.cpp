#include "cli/sarvo-analyze/AnalyzeReport.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/EngineErrors.h"
#include "engine/SharedRoutines.h"

namespace {

std::string LowerExtension(const std::string &fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = fileName.substr(dot + 1);
  for (char &c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string ReadText(const std::string &fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw EInOutError("Не удалось открыть файл «" + fileName + "»");
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw EInOutError("Не удалось прочитать файл «" + fileName + "»");
  return ss.str();
}

std::string Number17(double v) {
  if (!std::isfinite(v)) return "null";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 17);
  return std::string(buf, r.ptr);
}

void Dump(const nlohmann::json &j, int indent, int level, std::string &out);

// An object (members with their keys) or an array between its brackets, one item a line when indenting.
void DumpContainer(const nlohmann::json &j, const char *brackets, int indent, int level, std::string &out) {
  out += brackets[0];
  if (!j.empty()) {
    const std::string pad =
        indent > 0 ? "\n" + std::string(static_cast<size_t>(indent * (level + 1)), ' ') : "";
    bool first = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (!first) out += ',';
      first = false;
      out += pad;
      if (j.is_object()) {
        out += nlohmann::json(it.key()).dump();
        out += indent > 0 ? ": " : ":";
      }
      Dump(it.value(), indent, level + 1, out);
    }
    if (indent > 0) out += "\n" + std::string(static_cast<size_t>(indent * level), ' ');
  }
  out += brackets[1];
}

void Dump(const nlohmann::json &j, int indent, int level, std::string &out) {
  switch (j.type()) {
    case nlohmann::json::value_t::object: DumpContainer(j, "{}", indent, level, out); return;
    case nlohmann::json::value_t::array: DumpContainer(j, "[]", indent, level, out); return;
    case nlohmann::json::value_t::number_float: out += Number17(j.get<double>()); return;
    default: out += j.dump();
  }
}

}  // namespace

TAnalyzeInputKind InputKindOf(const std::string &fileName, bool stored) {
  if (stored) return TAnalyzeInputKind::StoredText;
  const std::string ext = LowerExtension(fileName);
  if (ext == "brt" || ext == "brt2") return TAnalyzeInputKind::SingleFile;
  if (ext == "brt3") return TAnalyzeInputKind::SeriesFile;
  throw std::invalid_argument(
      "«" + fileName +
      "»: неизвестный вид файла (ожидается .brt, .brt2 или .brt3; сохранённый текст — с --stored)");
}

TMeasExpArray LoadAnalyzeInput(const std::string &fileName, TAnalyzeInputKind kind) {
  switch (kind) {
    case TAnalyzeInputKind::SingleFile: {
      TMeasExpArray result;
      result.push_back(LoadMeasureFile(fileName, nullptr, nullptr));
      return result;
    }
    case TAnalyzeInputKind::SeriesFile: return LoadSeriesFile(fileName, nullptr, nullptr);
    case TAnalyzeInputKind::StoredText: {
      TMeasExpArray result = GetSignalResult(ReadText(fileName));
      for (size_t i = 0; i < result.size(); ++i)
        result[i]->source = "Файл «" + fileName + "», измерение " + std::to_string(i + 1);
      return result;
    }
  }
  throw std::logic_error("неизвестный вид входных данных");
}

TSpectrumSummary SummarizeSpectrum(const TExpMeas &meas) {
  TSpectrumSummary s;
  const std::vector<double> &d = meas.point.spectr.dataSpectr;
  for (size_t i = 0; i < d.size(); ++i) {
    s.sum += d[i];
    if (i == 0 || d[i] > s.max) {
      s.max = d[i];
      s.argmax = static_cast<int>(i);
    }
  }
  return s;
}

nlohmann::json MeasurementJson(const TExpMeas &meas) {
  const TSpectrumSummary s = SummarizeSpectrum(meas);
  nlohmann::json j = nlohmann::json::object();
  j["valuePhis"] = meas.point.valuePhis;
  j["spectrum_sum"] = s.sum;
  j["spectrum_max"] = s.max;
  j["spectrum_argmax"] = s.argmax;
  return j;
}

nlohmann::json AnalysisJson(const std::string &input, const TMeasExpArray &meases) {
  nlohmann::json doc = nlohmann::json::object();
  doc["input"] = input;
  doc["measurements"] = nlohmann::json::array();
  for (const auto &m : meases) doc["measurements"].push_back(MeasurementJson(*m));
  return doc;
}

std::string AnalysisText(const std::string &input, const TMeasExpArray &meases) {
  std::string out =
      input + ": " + std::to_string(meases.size()) + " " +
      PluralWord(static_cast<int64_t>(meases.size()), "измерение", "измерения", "измерений", false) + "\n";
  for (size_t i = 0; i < meases.size(); ++i) {
    const TSpectrumSummary s = SummarizeSpectrum(*meases[i]);
    char line[256];
    std::snprintf(
        line, sizeof line, "  %zu: valuePhis %d; спектр: сумма %.6g, максимум %.6g в точке %d (%.2f Гц)\n",
        i + 1, meases[i]->point.valuePhis, s.sum, s.max, s.argmax, s.argmax * meases[i]->point.spectr.delta);
    out += line;
  }
  return out;
}

std::string DumpJson17(const nlohmann::json &doc, int indent) {
  std::string out;
  Dump(doc, indent, 0, out);
  return out;
}
