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
                 ? QStringLiteral("такая же, как запись %1 файла: не добавится").arg(r.SameAsRecord)
                 : QStringLiteral("такая же, как %1 %2: не добавится")
                       .arg(r.Results.size() > 1 ? QStringLiteral("хранимые результаты")
                                                 : QStringLiteral("хранимый результат"),
                            Ids(r.Results));
      if (!r.Changed.isEmpty()) what += QStringLiteral("; обновятся ") + r.Changed.join(QStringLiteral(", "));
      break;
    case TImportPlanRecord::Refused:
      what = QStringLiteral("отклонена: ") + TDataExchange::FaultText(r.Fault);
      break;
    case TImportPlanRecord::Unreadable:
      what = QStringLiteral("отклонена: файл кончается внутри записи");
      break;
    case TImportPlanRecord::Missing: what = QStringLiteral("нет: файл кончается перед первой записью"); break;
  }
  if (r.AfterStop) what += QStringLiteral(" (после остановки: не загружается)");
  return QStringLiteral("запись %1%2: %3")
      .arg(r.Number)
      .arg(r.Created.isEmpty() ? QString() : QLatin1Char(' ') + r.Created, what);
}

QString MessageOnOneLine(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")); }

}  // namespace

int RunImportDryRun(TTavDataBase &db, const QString &file, qint64 into, bool newUser) {
  TDataExchange exchange(db);
  const TImportPlan plan =
      exchange.PlanImport(file, newUser ? TImportChoice::NewUser : TImportChoice::FoundUser);
  if (!plan.Failure.isEmpty()) return DbCommandError(plan.Failure);
  // the same refusals as the import's
  const QString refusal = ImportTargetRefusal(plan.UserName, plan.FoundUser, into, newUser);
  if (!refusal.isEmpty()) return DbCommandError(refusal);
  const int inFile = int(plan.Records.size()) - plan.Count(TImportPlanRecord::Missing, false);

  Print(QStringLiteral("файл: %1 (%2, объявлено записей: %3, в файле: %4)")
            .arg(QFileInfo(file).absoluteFilePath(), LayoutName(plan.Layout))
            .arg(plan.Announced)
            .arg(inFile));
  Print(QStringLiteral("пользователь в файле: %1, %2, %3%4")
            .arg(plan.UserName, plan.Sex == 1 ? QStringLiteral("мужской") : QStringLiteral("женский"),
                 plan.BirthDay.toString(QStringLiteral("yyyy-MM-dd")),
                 plan.Email.isEmpty() ? QString() : QStringLiteral(", почта ") + plan.Email));
  const QString noNewUser =
      QStringLiteral("новый пользователь не будет создан: ни одна запись не сохранится");
  if (plan.FoundUser == 0)
    Print(QStringLiteral("пользователь: совпадений нет; ") +
          (plan.CreatesUser() ? QStringLiteral("будет создан новый пользователь") : noNewUser));
  else if (plan.NewUser)
    Print(QStringLiteral("пользователь: совпадает с пользователем %1, но ").arg(plan.FoundUser) +
          (plan.CreatesUser() ? QStringLiteral("будет создан новый (--new-user)")
                              : QStringLiteral("(--new-user) ") + noNewUser));
  else
    Print(QStringLiteral("пользователь: совпадает с пользователем %1; результаты добавятся к нему")
              .arg(plan.FoundUser));

  for (const TImportPlanRecord &r : plan.Records) {
    Print(RecordLine(r));
    if (r.Number == plan.StopsAt)
      Print(QStringLiteral("  загрузка остановится здесь с сообщением «%1»; %2")
                .arg(MessageOnOneLine(plan.StopMessage),
                     plan.Taken() > 0 ? QStringLiteral("записи до неё останутся сохранёнными")
                                      : QStringLiteral("ничего не будет сохранено")));
  }
  int changed = 0;
  for (const TImportPlanRecord &r : plan.Records)
    if (r.Kind == TImportPlanRecord::Identical && !r.AfterStop && !r.Changed.isEmpty()) ++changed;
  Print(QStringLiteral("итого: новых %1, уже сохранённых %2 (из них обновятся %3), отклонённых %4; загрузка "
                       "примет записей: %5 из %6, добавит результатов: %1")
            .arg(plan.Count(TImportPlanRecord::New, true))
            .arg(plan.Count(TImportPlanRecord::Identical, true))
            .arg(changed)
            .arg(plan.Count(TImportPlanRecord::Refused, false) +
                 plan.Count(TImportPlanRecord::Unreadable, false))
            .arg(plan.Taken())
            .arg(inFile));
  Print(QStringLiteral("пробный запуск: ничего не записано"));
  // the import's exit status: 0 only when it stores every record of the file
  if (plan.StopsAt != 0)
    return DbCommandError(QStringLiteral("загрузка остановится на записи %1: %2")
                              .arg(plan.StopsAt)
                              .arg(MessageOnOneLine(plan.StopMessage)));
  return 0;
}
