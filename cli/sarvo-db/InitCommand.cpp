// sarvo-db init PATH: a new database file from the schema.
#include "cli/sarvo-db/DbCommands.h"

#include "store/DbCreate.h"
#include "store/FbConnection.h"

#include <cstdio>

int RunInit(const QStringList &args) {
  // Exactly one argument, the database path, is accepted; any other count ends with the usage
  // error before credentials are read.
  if (args.size() != 1) return DbCommandError(QStringLiteral("init: нужен один аргумент, БАЗА"));
  QString user, password;
  DbCredentials(user, password);
  try {
    CreateSarvoDatabase(args[0], user, password);
  } catch (const TDbError &e) {
    // A TDbError from creation becomes the command's error result, naming the path and the error
    // message, and the success line is not printed.
    return DbCommandError(QStringLiteral("не удалось создать %1: %2").arg(args[0], e.message()));
  }
  std::printf("Создана база данных %s\n", args[0].toLocal8Bit().constData());
  return 0;
}
