// The results window's exports ("Действия"): the recordings behind the checked results as EDF+ files
// and the checked results as a CSV table. The database is read on the UI thread (the one connection);
// the files are written off it.
#include "common/DialogService.h"
#include "common/OffThread.h"
#include "export/ExportError.h"
#include "export/OutputFile.h"
#include "export/RecordingExport.h"
#include "export/ResultTable.h"
#include "store/DBMain.h"
#include "store/TavLogs.h"
#include "ui/Conclusions.h"
#include "ui/ConclusionsParts.h"
#include "ui/ExportFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace ConclusionsExportTexts {
const QString ChooseResults = QStringLiteral("Отметьте в списке результаты тестирований для экспорта.");
const QString EdfCaption = QStringLiteral("Экспорт записей (EDF)");
const QString CsvCaption = QStringLiteral("Экспорт результатов (CSV)");
const QString EdfSaved = QStringLiteral("Записи сохранены в файл «%1».");
const QString EdfSavedMany = QStringLiteral("Сохранено файлов EDF+: %1 (папка «%2»).");
const QString CsvSaved = QStringLiteral("Результаты сохранены в файл «%1».");
const QString Failed = QStringLiteral("Экспорт не выполнен: %1");
}  // namespace ConclusionsExportTexts

namespace {

using namespace ConclusionsExportTexts;

QString Native(const QString &path) { return QDir::toNativeSeparators(path); }

void ReportFailure(const QString &message, QWidget *parent) {
  const QString text = Failed.arg(message);
  AddToLog(text, rtError);
  ShowErrorMsg(text, parent);
}

// The checked results, oldest first; none: the operator is told to check some.
QVector<qint64> CheckedResults(TfConclusions &window) {
  const QVector<qint64> ids = window.Measures().CheckedIds();
  if (ids.isEmpty()) ShowInfoMsg(ChooseResults, &window);
  return ids;
}

QDateTime CreatedOf(TfConclusions &window, qint64 id) {
  const int row = window.Measures().IndexOf(id);
  return row >= 0 ? window.Measures().Row(row).Created : QDateTime();
}

}  // namespace

void ExportConclusionsEdf(TfConclusions &window) {
  const QVector<qint64> ids = CheckedResults(window);
  if (ids.isEmpty()) return;
  const qint64 user = window.Patient().Id;
  // One result: a file of the operator's choice; several: one file each in a chosen folder.
  QStringList paths;
  if (ids.size() == 1) {
    const QString suggested =
        QDir(ExportStartFolder()).filePath(ResultEdfFileName(user, CreatedOf(window, ids[0])));
    const QString path =
        window.Hooks().ChooseSaveFile(&window, EdfCaption, suggested, ExportFileTexts::EdfFilter);
    if (path.isEmpty()) return;
    paths << path;
  } else {
    const QString folder = window.Hooks().ChooseFolder(&window, EdfCaption, ExportStartFolder());
    if (folder.isEmpty()) return;
    for (qint64 id : ids) paths << QDir(folder).filePath(ResultEdfFileName(user, CreatedOf(window, id)));
  }
  int saved = 0;
  QStringList failures;
  for (int i = 0; i < ids.size(); ++i) {
    if (!AskOverwrite(paths[i], &window)) continue;
    try {
      // Only the database's code of the user goes into the file, never the name.
      const TEdfRecording recording = ResultRecording(*window.DataModule(), ids[i], false);
      RunOffThread([&] { SaveEdfRecording(paths[i], recording, true); });
      ++saved;
    } catch (const TExportError &e) {
      failures << e.Message();
    } catch (const std::exception &e) {
      failures << QString::fromUtf8(e.what());
    }
  }
  if (!failures.isEmpty()) ReportFailure(failures.join(QStringLiteral("\n")), &window);
  if (saved == 0) return;
  if (ids.size() == 1)
    ShowInfoMsg(EdfSaved.arg(Native(paths[0])), &window);
  else
    ShowInfoMsg(EdfSavedMany.arg(saved).arg(Native(QFileInfo(paths[0]).absolutePath())), &window);
}

void ExportConclusionsCsv(TfConclusions &window) {
  const QVector<qint64> ids = CheckedResults(window);
  if (ids.isEmpty()) return;
  const QString suggested =
      QDir(ExportStartFolder()).filePath(QStringLiteral("SARVO_%1_results.csv").arg(window.Patient().Id));
  const QString path =
      window.Hooks().ChooseSaveFile(&window, CsvCaption, suggested, ExportFileTexts::CsvFilter);
  if (path.isEmpty() || !AskOverwrite(path, &window)) return;
  try {
    const TResultTable table = ReadResultTable(*window.DataModule(), window.Patient().Id, ids);
    const QByteArray content = ResultTableCsv(table, CsvSeparator(QLocale()), true);
    RunOffThread([&] { WriteOutputBytes(path, true, content); });
  } catch (const TExportError &e) {
    ReportFailure(e.Message(), &window);
    return;
  } catch (const std::exception &e) {
    ReportFailure(QString::fromUtf8(e.what()), &window);
    return;
  }
  ShowInfoMsg(CsvSaved.arg(Native(path)), &window);
}
