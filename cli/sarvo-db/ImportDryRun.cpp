// sarvo-db import ... --dry-run: what an import of a file would do, read through the import's own
// reading and matching steps (TDataExchange::PlanImport), with nothing written to the database.
#include "cli/sarvo-db/DbCommands.h"

#include "store/DataExchange.h"
#include "store/TavDataBase.h"

#include <QFileInfo>
#include <cstdio>

namespace {

void Print(const QString &line) { std::printf("%s\n", line.toUtf8().constData()); }

QString LayoutName(TSxpLayout layout) {
  switch (layout) {
    case TSxpLayout::V3: return QStringLiteral("версия 3");
    case TSxpLayout::V2: return QStringLiteral("версия 2");
    case TSxpLayout::Old: return QStringLiteral("старый формат без версии");
  }
  return QString();
}

QString Ids(const QList<qint64> &ids) {
  QStringList list;
  for (qint64 id : ids) list << QString::number(id);
  return list.join(QStringLiteral(", "));
}

// One line of what happens to a record.
QString RecordLine(const TImportPlanRecord &r) {
  QString what;
  switch (r.Kind) {
    case TImportPlanRecord::New: what = QStringLiteral("новая"); break;
    case TImportPlanRecord::Identical:
      what = r.Results.isEmpty()
                 ? QStringLiteral("такая же, как запись %1 файла: обновится на месте").arg(r.SameAsRecord)
                 : QStringLiteral("такая же, как %1 %2: обновится на месте")
                       .arg(r.Results.size() > 1 ? QStringLiteral("хранимые результаты")
                                                 : QStringLiteral("хранимый результат"),
                            Ids(r.Results));
      break;
    case TImportPlanRecord::Refused:
      what = QStringLiteral("отклонена: ") + TDataExchange::FaultText(r.Fault);
      break;
    case TImportPlanRecord::Unreadable:
      what = QStringLiteral("отклонена: файл кончается внутри записи");
      break;
  }
  if (r.AfterStop) what += QStringLiteral(" (после остановки: не загружается)");
  return QStringLiteral("запись %1%2: %3")
      .arg(r.Number)
      .arg(r.Created.isEmpty() ? QString() : QLatin1Char(' ') + r.Created, what);
}

}  // namespace

int RunImportDryRun(TTavDataBase &db, const QString &file, qint64 into, bool newUser) {
  TDataExchange exchange(db);
  const TImportPlan plan =
      exchange.PlanImport(file, newUser ? TImportChoice::NewUser : TImportChoice::FoundUser);
  if (!plan.Failure.isEmpty()) return DbCommandError(plan.Failure);
  if (into > 0 && into != plan.FoundUser)
    return DbCommandError(plan.FoundUser > 0
                              ? QStringLiteral("пользователь файла «%1» — это пользователь %2, а не %3")
                                    .arg(plan.UserName)
                                    .arg(plan.FoundUser)
                                    .arg(into)
                              : QStringLiteral("пользователю файла «%1» не соответствует ни один "
                                               "пользователь; загрузка создаст нового")
                                    .arg(plan.UserName));

  Print(QStringLiteral("файл: %1 (%2, объявлено записей: %3, в файле: %4)")
            .arg(QFileInfo(file).absoluteFilePath(), LayoutName(plan.Layout))
            .arg(plan.Announced)
            .arg(plan.Records.size()));
  Print(QStringLiteral("пользователь в файле: %1, %2, %3%4")
            .arg(plan.UserName, plan.Sex == 1 ? QStringLiteral("мужской") : QStringLiteral("женский"),
                 plan.BirthDay.toString(QStringLiteral("yyyy-MM-dd")),
                 plan.Email.isEmpty() ? QString() : QStringLiteral(", почта ") + plan.Email));
  if (plan.FoundUser == 0)
    Print(QStringLiteral("пользователь: совпадений нет; будет создан новый пользователь"));
  else if (plan.NewUser)
    Print(QStringLiteral("пользователь: совпадает с пользователем %1, но будет создан новый (--new-user)")
              .arg(plan.FoundUser));
  else
    Print(QStringLiteral("пользователь: совпадает с пользователем %1; результаты добавятся к нему%2")
              .arg(plan.FoundUser)
              .arg(into > 0 ? QString()
                            : QStringLiteral(" (--into %1; --new-user создаёт нового)").arg(plan.FoundUser)));

  for (const TImportPlanRecord &r : plan.Records) {
    Print(RecordLine(r));
    if (r.Number == plan.StopsAt)
      Print(QStringLiteral(
                "  загрузка остановится здесь с сообщением «%1»; записи до неё останутся сохранёнными")
                .arg(QString(plan.StopMessage).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
  }
  const int stored =
      plan.Count(TImportPlanRecord::New, true) + plan.Count(TImportPlanRecord::Identical, true);
  Print(QStringLiteral("итого: новых %1, таких же (обновятся на месте) %2, отклонённых %3; будет сохранено "
                       "записей: %4 из %5")
            .arg(plan.Count(TImportPlanRecord::New, true))
            .arg(plan.Count(TImportPlanRecord::Identical, true))
            .arg(plan.Count(TImportPlanRecord::Refused, false) +
                 plan.Count(TImportPlanRecord::Unreadable, false))
            .arg(stored)
            .arg(plan.Records.size()));
  Print(QStringLiteral("пробный запуск: ничего не записано"));
  return 0;
}
