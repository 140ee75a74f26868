// sarvo-db users PATH [--json]: the users as the users window lists them (in the order of their
// keys) with the number each is known by (the --user of export and results), the number of their
// results (one a session stores), of their tests (three a session) and the time of the last test.
#include "cli/sarvo-db/DbCommands.h"

#include "common/DisplayFormats.h"
#include "store/DBMain.h"
#include "store/PatientList.h"

#include <QHash>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

namespace {

// A name on one line of the table: tabs and line breaks become blanks.
QString OneLine(QString text) {
  for (QChar &c : text)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return text;
}

QString SexText(bool male) { return male ? QStringLiteral("Мужчина") : QStringLiteral("Женщина"); }

// A user's results: how many, and the newest one's time.
struct TResultsOfUser {
  int count = 0;
  QDateTime newest;
};

// The results of every user that has any, by key; false with the reason in error.
bool ReadResultsOfUsers(TfdmMain &dm, QHash<int, TResultsOfUser> &out, QString &error) {
  try {
    const TDbRows rows = dm.Open(QStringLiteral(
        "select ID_PATIENT, count(*) N, max(DT_CREATE) NEWEST from MEASURES group by ID_PATIENT"));
    for (int i = 0; i < rows.RowCount(); ++i)
      out.insert(
          rows.Value(i, QStringLiteral("ID_PATIENT")).toInt(),
          {rows.Value(i, QStringLiteral("N")).toInt(), rows.Value(i, QStringLiteral("NEWEST")).toDateTime()});
    return true;
  } catch (const std::exception &e) {
    error = QString::fromUtf8(e.what());
    return false;
  }
}

// The time of the last test, in the program's format; none for a user without results. Every test
// stamps LAST_MEAS; the newest result counts too, for users whose results came from a file before
// the import stamped it (such users kept the stamp of a new profile, 2000-01-01).
QString LastTestText(const TPatientRow &row, const TResultsOfUser &results) {
  if (results.count <= 0) return QString();
  QDateTime last = results.newest;
  if (row.LastMeas.isValid() && (!last.isValid() || row.LastMeas > last)) last = row.LastMeas;
  return last.toString(DateDisplayFormat() + QLatin1Char(' ') + ShortTimeDisplayFormat());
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
  QHash<int, TResultsOfUser> results;
  if (!ReadResultsOfUsers(dm, results, error))
    return DbCommandError(QStringLiteral("результаты пользователей не прочитаны: ") + error);

  if (json) {
    nlohmann::json rows = nlohmann::json::array();
    for (const TPatientRow &row : users.Rows()) {
      const TResultsOfUser own = results.value(row.Data.Id);
      const QString last = LastTestText(row, own);
      rows.push_back({{"id", row.Data.Id},
                      {"name", Utf8(row.Data.Name)},
                      {"birth_day", Utf8(row.Data.BirthDay.toString(Qt::ISODate))},
                      {"birth_day_text", Utf8(row.Data.BirthDay.toString(DateDisplayFormat()))},
                      {"sex", row.Data.Sex ? "male" : "female"},
                      {"email", Utf8(row.Data.Email)},
                      {"password", !row.Data.Pass.isEmpty()},
                      {"results", own.count},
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
  std::printf("Номер\tИмя\tДата рождения\tПол\tРезультатов\tТестов\tПоследнее тестирование\n");
  for (const TPatientRow &row : users.Rows()) {
    const TResultsOfUser own = results.value(row.Data.Id);
    const QString last = LastTestText(row, own);
    std::printf("%d\t%s\t%s\t%s\t%d\t%d\t%s\n", row.Data.Id, Utf8(OneLine(row.Data.Name)).c_str(),
                Utf8(row.Data.BirthDay.toString(DateDisplayFormat())).c_str(),
                Utf8(SexText(row.Data.Sex)).c_str(), own.count, row.Cnt,
                last.isEmpty() ? "—" : Utf8(last).c_str());
  }
  return 0;
}
