// sarvo-db: makes, upgrades and exchanges SARVO databases and shows what they hold. Every text it
// prints is Russian; dates are in the program's display formats.
#include "cli/sarvo-db/DbCommands.h"

#include "common/AppPaths.h"
#include "common/ConsoleDialogService.h"
#include "common/DialogService.h"
#include "store/DbSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

namespace {

const TDbCommand kCommands[] = {
    {"init", "БАЗА", "создать новый файл базы данных по схеме (встроенный сервер Firebird, без службы)",
     RunInit},
    {"upgrade", "БАЗА СКРИПТ", "выполнить скрипт обновления (части, которые кончаются commit) на базе данных",
     RunUpgrade},
    {"users", "БАЗА [--json]",
     "пользователи и их номера (номер нужен для --user) в порядке добавления, число результатов и тестов, "
     "последнее тестирование",
     RunUsers},
    {"export", "БАЗА --user НОМЕР --from ВРЕМЯ --to ВРЕМЯ --out ФАЙЛ",
     "выгрузить результаты пользователя за период (гггг-ММ-дд[ ЧЧ:мм[:сс]]) в файл .sxp", RunExport},
    {"import", "БАЗА ФАЙЛ [--into НОМЕР | --new-user] [--dry-run]",
     "загрузить результаты файла .sxp: к совпавшему пользователю НОМЕР или новому пользователю; --dry-run "
     "только показывает, что будет сделано (пользователь найден или создан, результаты новые, такие же или "
     "отклонённые), и ничего не записывает",
     RunImport},
    {"results", "БАЗА --user НОМЕР [--csv | --json]",
     "результаты пользователя, новые первыми (номер, время, дневник; --csv/--json: все оценки по органам, "
     "общий уровень и его входные данные, комментарий)",
     RunResults},
    {"show", "БАЗА --result НОМЕР[,НОМЕР...] [--trend] [--json]",
     "вид окна результатов для одного–пяти результатов: один, рядом или тренды", RunShow},
    {"report",
     "БАЗА --result НОМЕР[,НОМЕР...] [--bw] --pdf ФАЙЛ | БАЗА --user НОМЕР --graph ПУНКТ[,ПУНКТ...] "
     "--from ДАТА --to ДАТА [--risks] [--by-time] [--sheets] --pdf ФАЙЛ",
     "печатный отчёт окна результатов в PDF: один результат, два–пять рядом или до трёх графиков "
     "(пункты 0 ... 20) за период (гггг-ММ-дд) на одном листе или на разных (--sheets)",
     RunReport},
    {"mail", "БАЗА --result НОМЕР[,НОМЕР...] --to АДРЕС [--dry-run]",
     "отправить сводку результатов по почте, как окно результатов (--dry-run: только показать письмо)",
     RunMail},
    {"backup", "БАЗА [--to ПАПКА]",
     "резервная копия базы средствами Firebird (база может быть открыта) в ПАПКУ (по умолчанию "
     "Backups/ рядом с программой), в имени дата и время",
     RunBackup},
    {"restore", "КОПИЯ БАЗА [--replace]",
     "восстановить БАЗУ из КОПИИ; существующую базу только с --replace и никогда, пока она открыта",
     RunRestore},
    {"export-edf", "БАЗА (--measuring НОМЕР | --result НОМЕР) --out ФАЙЛ [--with-name] [--force]",
     "записи измерения или тестов, давших результат, в файл EDF+ (имя пользователя только с --with-name; "
     "существующий файл заменяется только с --force)",
     RunExportEdf},
};

int Usage(FILE *out) {
  std::fprintf(out, "использование: sarvo-db КОМАНДА АРГУМЕНТЫ...\n");
  for (const TDbCommand &c : kCommands)
    std::fprintf(out, "  sarvo-db %s %s\n      %s\n", c.name, c.usage, c.summary);
  std::fprintf(out,
               "Имя пользователя и пароль базы данных берутся из Data/database.ini рядом с программой,\n"
               "если он есть (иначе SYSDBA и пароль по умолчанию); ISC_USER и ISC_PASSWORD их заменяют.\n"
               "Даты выводятся в формате программы.\n");
  return out == stdout ? 0 : 2;
}

}  // namespace

void DbCredentials(QString &user, QString &password) {
  TDbSettings settings;
  if (QFileInfo::exists(TDbSettings::DefaultFile())) settings.Load(TDbSettings::DefaultFile());
  user = qEnvironmentVariable("ISC_USER", settings.User);
  password = qEnvironmentVariable("ISC_PASSWORD", settings.Password);
}

int DbCommandError(const QString &text) {
  std::fprintf(stderr, "sarvo-db: %s\n", text.toLocal8Bit().constData());
  return 1;
}

int main(int argc, char **argv) {
  // A report lays out text and pictures, which takes Qt's GUI half (offscreen unless a platform is
  // given); the other commands stay without it.
  const bool gui = argc > 1 && qstrcmp(argv[1], "report") == 0;
  if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const std::unique_ptr<QCoreApplication> app =
      gui ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
  TConsoleDialogService dialogs;
  SetDialogService(&dialogs);
  QStringList args = QCoreApplication::arguments().mid(1);
  if (args.isEmpty()) return Usage(stderr);
  const QString name = args.takeFirst();
  if (name == QLatin1String("-h") || name == QLatin1String("--help") || name == QLatin1String("help"))
    return Usage(stdout);
  for (const TDbCommand &c : kCommands)
    if (name == QLatin1String(c.name)) return c.run(args);
  DbCommandError(QStringLiteral("неизвестная команда: ") + name);
  return Usage(stderr);
}
