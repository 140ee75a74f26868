// sarvo-db export / import: the exchange window's export and import with the answers on the
// command line. The messages of the exchange appear on stderr as "caption: text". With --dry-run
// the import only tells what it would do (ImportDryRun.cpp).
#include "cli/sarvo-db/DbCommands.h"

#include "common/ConsoleDialogService.h"
#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "store/DataExchange.h"
#include "store/FbConnection.h"
#include "store/TavDataBase.h"

#include <QDateTime>
#include <QFileInfo>
#include <cstdio>

namespace {

// "2024-05-01", "2024-05-01 13:45", "2024-05-01T13:45:10"; a date alone is the day's first
// second for --from and its last for --to. Years 1900 to 9999 only (the database and the file
// hold no others; a minus sign is no year).
bool ParseMoment(const QString &text, bool endOfDay, QDateTime &out) {
  const QString t = text.trimmed();
  out = QDateTime();
  for (const char *f :
       {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm"}) {
    out = QDateTime::fromString(t, QString::fromLatin1(f));
    if (out.isValid()) break;
  }
  if (!out.isValid()) {
    const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return false;
    out = QDateTime(d, endOfDay ? QTime(23, 59, 59) : QTime(0, 0));
  }
  return out.date().year() >= 1900 && out.date().year() <= 9999;
}

// Options "--name value" and flags "--name" after the positional arguments.
struct TExchangeOptions {
  QStringList positional;
  QMap<QString, QString> values;
  QStringList flags;
  QString error;
};

TExchangeOptions ParseOptions(const QStringList &args, const QStringList &withValue,
                              const QStringList &flags) {
  TExchangeOptions o;
  for (int i = 0; i < args.size(); ++i) {
    const QString &a = args[i];
    if (withValue.contains(a)) {
      if (i + 1 >= args.size()) {
        o.error = a + QStringLiteral(": нужно значение");
        return o;
      }
      if (o.values.contains(a)) {
        o.error = a + QStringLiteral(" указан дважды");
        return o;
      }
      o.values[a] = args[++i];
    } else if (flags.contains(a)) {
      o.flags << a;
    } else if (a.startsWith(QLatin1String("--"))) {
      o.error = QStringLiteral("неизвестный параметр ") + a;
      return o;
    } else {
      o.positional << a;
    }
  }
  return o;
}

bool ParseId(const QString &text, qint64 &id) {
  bool ok = false;
  id = text.toLongLong(&ok);
  return ok && id > 0;
}

bool Open(TTavDataBase &db, const QString &path, QString &error) {
  if (!QFileInfo::exists(path) && !path.contains(QLatin1Char(':'))) {
    error = QStringLiteral("нет такой базы данных: ") + path;
    return false;
  }
  QString user, password;
  DbCredentials(user, password);
  db.SetPath(path);
  if (db.Connect(user, password, false)) return true;
  error = DbOpenError(path, db);
  return false;
}

}  // namespace

QString ImportTargetRefusal(const QString &name, qint64 found, qint64 into, bool newUser) {
  if (found <= 0)
    return newUser ? QString()
                   : QStringLiteral(
                         "пользователю файла «%1» не соответствует ни один пользователь; укажите "
                         "--new-user")
                         .arg(name);
  if (into > 0 && into != found)
    return QStringLiteral("пользователь файла «%1» — это пользователь %2, а не %3")
        .arg(name)
        .arg(found)
        .arg(into);
  if (into <= 0 && !newUser)
    return QStringLiteral("пользователь файла «%1» — это пользователь %2: укажите --into %2 или --new-user")
        .arg(name)
        .arg(found);
  return QString();
}

int RunExport(const QStringList &args) {
  const TExchangeOptions o = ParseOptions(args, {"--user", "--from", "--to", "--out"}, {});
  if (!o.error.isEmpty()) return DbCommandError(o.error);
  if (o.positional.size() != 1 || o.values.size() != 4)
    return DbCommandError(QStringLiteral(
        "использование: sarvo-db export БАЗА --user НОМЕР --from ВРЕМЯ --to ВРЕМЯ --out ФАЙЛ"));
  qint64 id = 0;
  if (!ParseId(o.values["--user"], id))
    return DbCommandError(QStringLiteral("--user: нужен номер пользователя больше 0 (см. sarvo-db users)"));
  QDateTime from, to;
  if (!ParseMoment(o.values["--from"], false, from) || !ParseMoment(o.values["--to"], true, to))
    return DbCommandError(
        QStringLiteral("--from и --to: время в виде гггг-ММ-дд[ ЧЧ:мм[:сс]], год от 1900 до 9999"));
  if (from > to) {
    const QString format = DateDisplayFormat() + QLatin1Char(' ') + LongTimeDisplayFormat();
    return DbCommandError(QStringLiteral("период задан наоборот: начало (--from %1) позже конца (--to %2)")
                              .arg(from.toString(format), to.toString(format)));
  }

  TFbConnection connection;
  TTavDataBase db(&connection);
  QString error;
  if (!Open(db, o.positional[0], error)) return DbCommandError(error);
  if (!db.ExecSQLRes(QStringLiteral("select PATIENT_NAME, BIRTH_DAY, SEX, RECEIVER_EMAIL from PATIENTS "
                                    "where ID_PATIENT=:ID_PATIENT"),
                     {id}) ||
      db.QueryResCount() == 0) {
    db.QueryResClose();
    return DbCommandError(
        QStringLiteral("в %2 нет пользователя %1 (см. sarvo-db users)").arg(id).arg(o.positional[0]));
  }
  TExchangeUser user;
  user.Id = id;
  user.Name = db.QueryResField(QStringLiteral("PATIENT_NAME")).toString();
  user.BirthDay = db.QueryResField(QStringLiteral("BIRTH_DAY")).toDate();
  user.Sex = db.QueryResField(QStringLiteral("SEX")).toInt();
  user.Email = db.QueryResField(QStringLiteral("RECEIVER_EMAIL")).toString();
  db.QueryResClose();

  auto *console = dynamic_cast<TConsoleDialogService *>(&CurrentDialogService());
  if (!console) return DbCommandError(QStringLiteral("нет службы сообщений консоли"));
  TConsoleDialogService &dialogs = *console;
  dialogs.answer(mrNo);  // an existing file is never overwritten from here
  dialogs.answer(mrOk);
  TDataExchange exchange(db);
  const QString out = o.values["--out"];
  switch (exchange.Export(user, from, to, out)) {
    case TExchangeOutcome::Done:
      std::printf("%s\n", QFileInfo(exchange.ExportedFile()).absoluteFilePath().toLocal8Bit().constData());
      return 0;
    case TExchangeOutcome::NothingToExport: {
      // The exchange leaves an empty file, as the program does; here it was made for nothing.
      QFile::remove(QFileInfo(out).absoluteFilePath());
      const QString format = DateDisplayFormat() + QLatin1Char(' ') + LongTimeDisplayFormat();
      return DbCommandError(QStringLiteral("у пользователя %1 нет тестирований с %2 по %3; файл не создан")
                                .arg(id)
                                .arg(from.toString(format), to.toString(format)));
    }
    case TExchangeOutcome::Cancelled:
      return DbCommandError(QStringLiteral("файл %1 уже есть, он не перезаписан").arg(out));
    case TExchangeOutcome::Failed: break;
  }
  return 1;
}

int RunImport(const QStringList &args) {
  const TExchangeOptions o = ParseOptions(args, {"--into"}, {"--new-user", "--dry-run"});
  if (!o.error.isEmpty()) return DbCommandError(o.error);
  const bool intoGiven = o.values.contains("--into"), newUser = o.flags.contains("--new-user");
  if (o.positional.size() != 2 || (intoGiven && newUser))
    return DbCommandError(
        QStringLiteral("использование: sarvo-db import БАЗА ФАЙЛ [--into НОМЕР | --new-user] [--dry-run]"));
  qint64 into = 0;
  if (intoGiven && !ParseId(o.values["--into"], into))
    return DbCommandError(QStringLiteral("--into: нужен номер пользователя больше 0 (см. sarvo-db users)"));

  TFbConnection connection;
  TTavDataBase db(&connection);
  QString error;
  if (!Open(db, o.positional[0], error)) return DbCommandError(error);
  const QString file = o.positional[1];
  if (o.flags.contains("--dry-run")) return RunImportDryRun(db, file, into, newUser);
  auto *console = dynamic_cast<TConsoleDialogService *>(&CurrentDialogService());
  if (!console) return DbCommandError(QStringLiteral("нет службы сообщений консоли"));
  TConsoleDialogService &dialogs = *console;
  TDataExchange exchange(db);

  qint64 found = 0;
  QString name;
  if (exchange.FindUserOfFile(file, found, &name)) {
    // the answer to the import's question: "Добавить" / "Новый" with a match, "&Да" without
    const QString refusal = ImportTargetRefusal(name, found, into, newUser);
    if (!refusal.isEmpty()) return DbCommandError(refusal);
    dialogs.answer(found > 0 && newUser ? mrNo : mrYes);
  }
  dialogs.answer(mrOk);
  if (exchange.Import(file) != TExchangeOutcome::Done) return 1;
  // the user's number last, as scripts read it
  std::printf("Загружено результатов: %d (новых %d, уже сохранённых %d), пользователь %lld\n",
              exchange.ImportedCount(), exchange.AddedCount(),
              exchange.ImportedCount() - exchange.AddedCount(),
              static_cast<long long>(exchange.ImportedInto()));
  return 0;
}
