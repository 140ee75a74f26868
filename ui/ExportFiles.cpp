#include "ui/ExportFiles.h"

#include "common/AppPaths.h"
#include "common/DialogService.h"
#include "common/SpecialFolders.h"
#include "export/OutputFile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace ExportFileTexts {
const QString EdfFilter = QStringLiteral("Файлы EDF+ (*.edf)");
const QString CsvFilter = QStringLiteral("Файлы CSV (*.csv)");
}  // namespace ExportFileTexts

QString ChooseSaveFileDialog(QWidget *parent, const QString &caption, const QString &suggested,
                             const QString &filter) {
  return QFileDialog::getSaveFileName(parent, caption, suggested, filter, nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

QString ChooseFolderDialog(QWidget *parent, const QString &caption, const QString &start) {
  return QFileDialog::getExistingDirectory(parent, caption, start);
}

bool AskOverwrite(const QString &path, QWidget *parent) {
  if (!QFileInfo::exists(path)) return true;
  return AskYesNo(OutputFileTexts::AskReplace.arg(QDir::toNativeSeparators(path)), 1, parent);
}

QString ExportStartFolder() {
  const QString documents = GetSpecialFolder(sfPersonal);
  return documents.isEmpty() ? AppDir() : documents;
}
