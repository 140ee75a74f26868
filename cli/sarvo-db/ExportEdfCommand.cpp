// sarvo-db export-edf: a stored measuring, or the tests of the session behind a result, as an EDF+ file.
#include "cli/sarvo-db/DbCommands.h"

#include "export/ExportError.h"
#include "export/RecordingExport.h"
#include "store/DBMain.h"
#include "store/DbSettings.h"

#include <QFileInfo>
#include <cstdio>

namespace {
const QString kEdfUsage = QStringLiteral(
    "использование: sarvo-db export-edf БАЗА (--measuring НОМЕР | --result НОМЕР) --out ФАЙЛ [--with-name] "
    "[--force]");
}  // namespace

int RunExportEdf(const QStringList &args) {
  QString path, out, measuring, result;
  bool withName = false, force = false;
  for (int i = 0; i < args.size(); ++i) {
    const QString &arg = args[i];
    QString *value = arg == QLatin1String("--out")         ? &out
                     : arg == QLatin1String("--measuring") ? &measuring
                     : arg == QLatin1String("--result")    ? &result
                                                           : nullptr;
    if (value) {
      if (i + 1 >= args.size() || !value->isEmpty())
        return DbCommandError(arg + QStringLiteral(": нужно одно значение"));
      *value = args[++i];
    } else if (arg == QLatin1String("--with-name")) {
      withName = true;
    } else if (arg == QLatin1String("--force")) {
      force = true;
    } else if (arg.startsWith(QLatin1String("--"))) {
      return DbCommandError(QStringLiteral("неизвестный параметр ") + arg);
    } else if (path.isEmpty()) {
      path = arg;
    } else {
      return DbCommandError(kEdfUsage);
    }
  }
  bool ok = false;
  const qint64 id = (measuring.isEmpty() ? result : measuring).toLongLong(&ok);
  if (path.isEmpty() || out.isEmpty() || measuring.isEmpty() == result.isEmpty() || !ok || id <= 0)
    return DbCommandError(kEdfUsage);
  // Refused before the database is opened: an existing file stays as it is.
  if (QFileInfo::exists(out) && !force)
    return DbCommandError(QStringLiteral("файл «%1» уже существует (--force заменяет его)").arg(out));
  TfdmMain dm;
  QString error;
  if (!OpenDbModule(dm, path, error)) return DbCommandError(error);
  try {
    const TEdfRecording recording =
        measuring.isEmpty() ? ResultRecording(dm, id, withName) : MeasuringRecording(dm, id, withName);
    SaveEdfRecording(out, recording, force);
    std::printf("%s: %zu измерений, %zu отсчётов\n", out.toLocal8Bit().constData(), recording.Segments.size(),
                recording.SampleCount());
  } catch (const TExportError &e) {
    return DbCommandError(e.Message());
  } catch (const TDbError &e) {
    return DbCommandError(e.message());
  }
  return 0;
}
