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
    case TSxpLayout::V3: return QStringLiteral("version 3");
    case TSxpLayout::V2: return QStringLiteral("version 2");
    case TSxpLayout::Old: return QStringLiteral("older layout without version");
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
    case TImportPlanRecord::New: what = QStringLiteral("new"); break;
    case TImportPlanRecord::Identical:
      what = r.Results.isEmpty()
                 ? QStringLiteral("identical to record %1 of the file: updated in place").arg(r.SameAsRecord)
                 : QStringLiteral("identical to stored result%1 %2: updated in place")
                       .arg(r.Results.size() > 1 ? QStringLiteral("s") : QString(), Ids(r.Results));
      break;
    case TImportPlanRecord::Refused:
      what = QStringLiteral("refused: ") + TDataExchange::FaultText(r.Fault);
      break;
    case TImportPlanRecord::Unreadable:
      what = QStringLiteral("refused: the file ends inside the record");
      break;
  }
  if (r.AfterStop) what += QStringLiteral(" (after the stop: not imported)");
  return QStringLiteral("record %1%2: %3")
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
    return DbCommandError(plan.FoundUser > 0 ? QStringLiteral("the file's user \"%1\" is user %2, not %3")
                                                   .arg(plan.UserName)
                                                   .arg(plan.FoundUser)
                                                   .arg(into)
                                             : QStringLiteral("no user matches the file's user \"%1\"; "
                                                              "an import would make a new user")
                                                   .arg(plan.UserName));

  Print(QStringLiteral("file: %1 (%2, %3 records announced, %4 in the file)")
            .arg(QFileInfo(file).absoluteFilePath(), LayoutName(plan.Layout))
            .arg(plan.Announced)
            .arg(plan.Records.size()));
  Print(QStringLiteral("user in the file: %1, %2, %3%4")
            .arg(plan.UserName, plan.Sex == 1 ? QStringLiteral("male") : QStringLiteral("female"),
                 plan.BirthDay.toString(QStringLiteral("yyyy-MM-dd")),
                 plan.Email.isEmpty() ? QString() : QStringLiteral(", e-mail ") + plan.Email));
  if (plan.FoundUser == 0)
    Print(QStringLiteral("user: no user matches; a new user would be created"));
  else if (plan.NewUser)
    Print(QStringLiteral("user: matches user %1, but a new user would be created (--new-user)")
              .arg(plan.FoundUser));
  else
    Print(QStringLiteral("user: matches user %1; the results would be added to it%2")
              .arg(plan.FoundUser)
              .arg(into > 0
                       ? QString()
                       : QStringLiteral(" (--into %1; --new-user makes a new one)").arg(plan.FoundUser)));

  for (const TImportPlanRecord &r : plan.Records) {
    Print(RecordLine(r));
    if (r.Number == plan.StopsAt)
      Print(QStringLiteral("  the import stops here with \"%1\"; the records before it stay stored")
                .arg(QString(plan.StopMessage).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
  }
  const int stored =
      plan.Count(TImportPlanRecord::New, true) + plan.Count(TImportPlanRecord::Identical, true);
  Print(QStringLiteral("summary: %1 new, %2 identical (updated in place), %3 refused; %4 of %5 records would "
                       "be stored")
            .arg(plan.Count(TImportPlanRecord::New, true))
            .arg(plan.Count(TImportPlanRecord::Identical, true))
            .arg(plan.Count(TImportPlanRecord::Refused, false) +
                 plan.Count(TImportPlanRecord::Unreadable, false))
            .arg(stored)
            .arg(plan.Records.size()));
  Print(QStringLiteral("dry run: nothing was written"));
  return 0;
}
