// sarvo-db results --csv / --json: a user's results as a table (export/ResultTable): one row per
// result with its time, every grade code by organ name, the overall level and its inputs, the comment.
#include "cli/sarvo-db/DbCommands.h"

#include "export/ResultTable.h"
#include "results/MeasuresModel.h"

#include <QLocale>
#include <cstdio>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
// Negative codes mean no grade and become null; codes of 0 and above stay numbers.
json Code(int code) { return code < 0 ? json(nullptr) : json(code); }
}  // namespace

int PrintResultsTable(TfdmMain &dataModule, qint64 userId, bool csv) {
  const TResultTable table = ReadResultTable(dataModule, userId);
  if (csv) {
    // The CSV separator follows the system locale, and the bytes are written to stdout unchanged
    // with no trailing newline added.
    const QByteArray text = ResultTableCsv(table, CsvSeparator(QLocale()), false);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
  }
  json rows = json::array();
  for (const TResultTableRow &r : table.Rows) {
    json grades = json::object();
    // Each of the kOrganCount organs gets a functional code, and only the first kResultOrgans also
    // get an energy code, keyed by the organ's OrganNames entry.
    for (int i = 0; i < kOrganCount; ++i) {
      json g = {{"functional", Code(r.Functional[size_t(i)])}};
      if (i < kResultOrgans) g["energy"] = Code(r.Energy[size_t(i)]);
      grades[OrganNames[size_t(i)]] = g;
    }
    // "time" is the window's display format and "created" is ISO 8601; has_comment is true for any
    // non-empty comment.
    rows.push_back({{"id", r.Id},
                    {"time", TMeasuresModel::TimeText(r.Created).toStdString()},
                    {"created", r.Created.toString(Qt::ISODate).toStdString()},
                    {"has_comment", !r.Comment.isEmpty()},
                    {"comment", r.Comment.toStdString()},
                    {"grades", grades},
                    {"level",
                     {{"grade", r.Grade},
                      {"level", r.Level},
                      {"sem", r.Sem},
                      {"o_t", r.OT},
                      {"add_or", r.AddOr},
                      {"add_no", r.AddNo}}}});
  }
  // Rows keep the table's order, and the user object holds only the requested id and the table's
  // user name.
  const json out = {{"user", {{"id", userId}, {"name", table.UserName.toStdString()}}}, {"results", rows}};
  std::printf("%s\n", out.dump(2).c_str());
  return 0;
}
