// What the windows share when they save files of the open formats (EDF+, CSV): the file and folder
// choices and the question before an existing file is replaced.
#pragma once

#include <QString>

class QWidget;

namespace ExportFileTexts {
extern const QString EdfFilter;  // "Файлы EDF+ (*.edf)"
extern const QString CsvFilter;  // "Файлы CSV (*.csv)"
}  // namespace ExportFileTexts

// The save dialog (the overwrite question is ours, AskOverwrite); an empty text when cancelled.
QString ChooseSaveFileDialog(QWidget *parent, const QString &caption, const QString &suggested,
                             const QString &filter);
// The folder dialog; an empty text when cancelled.
QString ChooseFolderDialog(QWidget *parent, const QString &caption, const QString &start);

// True when path may be written: it does not exist, or the operator agreed to replace it (the
// question "Файл «…» уже существует. Заменить его?" through the dialog service).
bool AskOverwrite(const QString &path, QWidget *parent);

// The operator's documents folder (the program's folder when the system has none).
QString ExportStartFolder();
