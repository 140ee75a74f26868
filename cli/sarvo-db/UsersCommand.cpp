// sarvo-db users PATH [--json]: the users as the users window lists them (in the order of their
// keys) with the number each is known by (the --user of export and results).
#include "cli/sarvo-db/DbCommands.h"

#include "common/DisplayFormats.h"
#include "store/DBMain.h"
#include "store/PatientList.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// A name on one line of the table: tabs and line breaks become blanks.
QString OneLine(QString text) {
  for (QChar &c : text)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return text;
}

QString SexText(bool male) { return male ? QStringLiteral("Мужчина") : QStringLiteral("Женщина"); }

// The time of the last test, in the program's format; none for a user never tested.
QString LastTestText(const TPatientRow &row) {
  if (row.Cnt <= 0 || !row.LastMeas.isValid()) return QString();
  return row.LastMeas.toString(DateDisplayFormat() + QLatin1Char(' ') + ShortTimeDisplayFormat());
}

}  // namespace

int RunUsers(const QStringList &args) {
  QStringList positional;
  bool json = false;
  for (const QString &arg : args) {
    if (arg == QLatin1String("--json"))
      json = true;
    else if (arg.startsWith(QLatin1String("--")))
      return DbCommandError(QStringLiteral("неизвестный параметр ") + arg);
    else
      positional << arg;
  }
  if (positional.size() != 1)
    return DbCommandError(QStringLiteral("использование: sarvo-db users БАЗА [--json]"));
  TfdmMain dm;
  QString error;
  if (!OpenDbModule(dm, positional[0], error)) return DbCommandError(error);
  TPatientList users(&dm);
  if (!users.Open())
    return DbCommandError(QStringLiteral("список пользователей не прочитан: ") + users.LastError());

  if (json) {
    nlohmann::json rows = nlohmann::json::array();
    for (const TPatientRow &row : users.Rows()) {
      const QString last = LastTestText(row);
      rows.push_back({{"id", row.Data.Id},
                      {"name", Utf8(row.Data.Name)},
                      {"birth_day", Utf8(row.Data.BirthDay.toString(Qt::ISODate))},
                      {"birth_day_text", Utf8(row.Data.BirthDay.toString(DateDisplayFormat()))},
                      {"sex", row.Data.Sex ? "male" : "female"},
                      {"email", Utf8(row.Data.Email)},
                      {"password", !row.Data.Pass.isEmpty()},
                      {"tests", row.Cnt},
                      {"last_test", last.isEmpty() ? nlohmann::json(nullptr) : nlohmann::json(Utf8(last))}});
    }
    std::printf("%s\n", nlohmann::json({{"users", rows}}).dump(2).c_str());
    return 0;
  }
  if (users.Count() == 0) {
    std::printf("Пользователей нет.\n");
    return 0;
  }
  std::printf("Номер\tИмя\tДата рождения\tПол\tТестирований\tПоследнее тестирование\n");
  for (const TPatientRow &row : users.Rows())
    std::printf("%d\t%s\t%s\t%s\t%d\t%s\n", row.Data.Id, Utf8(OneLine(row.Data.Name)).c_str(),
                Utf8(row.Data.BirthDay.toString(DateDisplayFormat())).c_str(),
                Utf8(SexText(row.Data.Sex)).c_str(), row.Cnt,
                LastTestText(row).isEmpty() ? "-" : Utf8(LastTestText(row)).c_str());
  return 0;
}
