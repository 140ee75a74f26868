// sarvo-analyze FILE [--stored] [--json]: reads measurements and prints their values and spectrum summary.
#include <iostream>
#include <string>

#include "cli/sarvo-analyze/AnalyzeReport.h"

namespace {

const char *kUsage =
    "usage: sarvo-analyze FILE [--stored] [--json]\n"
    "  FILE     a .brt or .brt2 (one measurement) or .brt3 (a series) measurement file;\n"
    "  --stored FILE holds a stored measurement text (the DATA of a measuring, no header);\n"
    "  --json   print {\"input\", \"measurements\": [{\"valuePhis\", \"spectrum_sum\", \"spectrum_max\",\n"
    "           \"spectrum_argmax\"}]} instead of text.\n";

// One line on stderr: the first line of the message.
int Fail(const std::string &message, int code) {
  std::string line = message.substr(0, message.find('\n'));
  std::cerr << "sarvo-analyze: " << line << "\n";
  return code;
}

}  // namespace

int main(int argc, char **argv) {
  std::string file;
  bool stored = false, json = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--stored") {
      stored = true;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (!a.empty() && a[0] == '-') {
      return Fail("неизвестный параметр " + a + " (см. --help)", 2);
    } else if (file.empty()) {
      file = a;
    } else {
      return Fail("указано больше одного файла (см. --help)", 2);
    }
  }
  if (file.empty()) return Fail("не указан файл (см. --help)", 2);

  try {
    const TAnalyzeInputKind kind = InputKindOf(file, stored);
    const TMeasExpArray meases = LoadAnalyzeInput(file, kind);
    if (json)
      std::cout << DumpJson17(AnalysisJson(file, meases)) << "\n";
    else
      std::cout << AnalysisText(file, meases);
  } catch (const std::exception &e) {
    return Fail(e.what(), 1);
  }
  return 0;
}
