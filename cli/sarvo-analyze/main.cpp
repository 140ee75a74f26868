// sarvo-analyze: analyses a measurement file, a stored measurement text or a session of three tests.
#include <iostream>
#include <string>
#include <vector>

#include "cli/sarvo-analyze/AnalyzeReport.h"
#include "cli/sarvo-analyze/ExpertReport.h"

namespace {

const char *kUsage =
    "использование: sarvo-analyze [параметры] ФАЙЛ                 один анализ\n"
    "               sarvo-analyze --session [параметры] Т1 Т2 Т3   три теста, проанализированные и "
    "сведённые\n"
    "  ФАЙЛ, Т1..Т3  файл измерений .brt или .brt2 (одно измерение) или .brt3 (серия)\n"
    "                (тест — это .brt3 из четырёх измерений)\n"
    "  --stored                     в файлах сохранённые тексты измерений (без заголовка)\n"
    "  --mode session|engineering   режим сеанса (по умолчанию) или начальный режим\n"
    "                               инженерного окна\n"
    "  --sex male|female            пол, по умолчанию male (мужской)\n"
    "  --age N                      полных лет, по умолчанию 30\n"
    "  --no-age-limits              не учитывать возрастные границы таблицы знаний\n"
    "  --device-answer R,N          каждый обмен с функцией прибора отвечает ResOrgan=R,\n"
    "                               ResNos=N; без него прибора нет\n"
    "  --json                       вывести JSON вместо таблиц\n";

// One line on stderr: the first line of the message.
int Fail(const std::string &message, int code) {
  std::string line = message.substr(0, message.find('\n'));
  std::cerr << "sarvo-analyze: " << line << "\n";
  return code;
}

bool ParseAge(const std::string &text, int &age) {
  if (text.empty() || text.size() > 3) return false;
  age = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    age = age * 10 + (c - '0');
  }
  return age <= 255;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> files;
  bool json = false;
  bool session = false;
  TExpertOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&](std::string &value) {
      if (i + 1 >= argc) return false;
      value = argv[++i];
      return true;
    };
    std::string value;
    if (a == "--stored") {
      options.stored = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--session") {
      session = true;
    } else if (a == "--no-age-limits") {
      options.noAgeLimits = true;
    } else if (a == "--mode") {
      if (!next(value) || (value != "session" && value != "engineering"))
        return Fail("--mode: ожидается session или engineering", 2);
      options.engineering = value == "engineering";
    } else if (a == "--sex") {
      if (!next(value) || (value != "male" && value != "female"))
        return Fail("--sex: ожидается male или female", 2);
      options.sex = value == "male" ? 0 : 1;
    } else if (a == "--age") {
      if (!next(value) || !ParseAge(value, options.age))
        return Fail("--age: ожидается целое число лет от 0 до 255", 2);
    } else if (a == "--device-answer") {
      if (!next(value) || !ParseDeviceAnswer(value, options.resOrgan, options.resNos))
        return Fail("--device-answer: ожидается R,N (два числа от 0 до 255)", 2);
      options.hasDevice = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Fail("неизвестный параметр " + a + " (см. --help)", 2);
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return Fail("не указан файл (см. --help)", 2);
  if (session && files.size() != 3) return Fail("для --session нужны ровно три файла тестов (см. --help)", 2);
  if (!session && files.size() > 1) return Fail("указано больше одного файла (см. --help)", 2);

  try {
    if (!session) {
      const TTestAnalysis analysis = AnalyseInput(files[0], options);
      std::cout << (json ? DumpJson17(analysis.doc) + "\n" : analysis.text);
      return 0;
    }
    std::vector<TTestAnalysis> tests;
    for (const std::string &f : files) tests.push_back(AnalyseInput(f, options));
    std::vector<TTestVectors> vectors;
    std::vector<TOrganStateColumns> columns;
    for (const auto &t : tests) {
      vectors.push_back(t.vectors);
      columns.push_back(t.columns);
    }
    // A session of three tests takes no earlier stored rows into its averages.
    const TSessionRow row = TSessionRules::Combine(vectors, columns, {});
    if (json) {
      nlohmann::json doc = nlohmann::json::object();
      doc["tests"] = nlohmann::json::array();
      for (const auto &t : tests) doc["tests"].push_back(t.doc);
      doc["session"] = SessionRowJson(row);
      std::cout << DumpJson17(doc) << "\n";
    } else {
      std::string out;
      for (size_t i = 0; i < tests.size(); ++i)
        out += "=== Тест " + std::to_string(i + 1) + " ===\n" + tests[i].text + "\n";
      std::cout << out << SessionRowText(row);
    }
  } catch (const std::exception &e) {
    return Fail(e.what(), 1);
  }
  return 0;
}
