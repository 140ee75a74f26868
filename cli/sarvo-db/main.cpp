// sarvo-db: creates a SARVO database from the schema and runs upgrade scripts.
#include "cli/sarvo-db/DbCommands.h"

#include "common/AppPaths.h"
#include "common/ConsoleDialogService.h"
#include "common/DialogService.h"
#include "store/DbSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

namespace {

const TDbCommand kCommands[] = {
    {"init", "PATH", "create a new database file from the schema (embedded engine, no server)", RunInit},
    {"upgrade", "PATH SCRIPT", "run an upgrade script (parts ending with commit) on a database", RunUpgrade},
    {"export", "PATH --user ID --from DATETIME --to DATETIME --out FILE",
     "write the user's results of the period (yyyy-MM-dd[ HH:mm[:ss]]) into an .sxp file", RunExport},
    {"import", "PATH FILE [--into ID | --new-user]",
     "store an .sxp file's results: into the matching user ID, or a new user", RunImport},
    {"results", "PATH --user ID [--csv | --json]",
     "list a user's results, newest first (id, time, diary; --csv/--json: every grade, the level, the "
     "comment)",
     RunResults},
    {"show", "PATH --result ID[,ID...] [--trend] [--json]",
     "the results window's view of up to five results: single, side by side, or trends", RunShow},
    {"mail", "PATH --result ID[,ID...] --to ADDRESS [--dry-run]",
     "отправить сводку результатов по почте, как окно результатов (--dry-run: только показать письмо)",
     RunMail},
    {"export-edf", "PATH (--measuring ID | --result ID) --out FILE [--with-name] [--force]",
     "write a stored measuring, or the tests behind a result, as an EDF+ file", RunExportEdf},
};

int Usage(FILE *out) {
  std::fprintf(out, "usage: sarvo-db COMMAND ARGS...\n");
  for (const TDbCommand &c : kCommands)
    std::fprintf(out, "  sarvo-db %s %s\n      %s\n", c.name, c.usage, c.summary);
  std::fprintf(out,
               "User name and password come from Data/database.ini beside the program when it exists\n"
               "(defaults SYSDBA/masterkey); ISC_USER and ISC_PASSWORD override them.\n");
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
  QCoreApplication app(argc, argv);
  TConsoleDialogService dialogs;
  SetDialogService(&dialogs);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return Usage(stderr);
  const QString name = args.takeFirst();
  if (name == QLatin1String("-h") || name == QLatin1String("--help") || name == QLatin1String("help"))
    return Usage(stdout);
  for (const TDbCommand &c : kCommands)
    if (name == QLatin1String(c.name)) return c.run(args);
  DbCommandError(QStringLiteral("unknown command: ") + name);
  return Usage(stderr);
}
