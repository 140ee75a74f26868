// Writing an output file of the open formats safely: an existing file is replaced only when allowed,
// the content goes to a temporary file in the same folder first and takes the final name only when
// it is complete, so a failure leaves neither a partial file nor a changed old one.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace OutputFileTexts {
extern const QString Exists;      // "Файл «%1» уже существует."
extern const QString AskReplace;  // "Файл «%1» уже существует. Заменить его?"
extern const QString FolderMissing;  // "Папка «%1» не существует."
extern const QString FolderDenied;   // "В папку «%1» нельзя записать файл: %2"
extern const QString WriteFailed;    // "Не удалось записать файл «%1»: %2"
}  // namespace OutputFileTexts

// Runs write(temporaryPath) and moves the result to path. Throws TExportError: ekExists when path
// exists and overwrite is false (checked before anything is written), ekFolder when the folder is
// missing or not writable, ekWrite when the move fails; whatever write throws passes through after
// the temporary file is removed.
void WriteOutputFile(const QString &path, bool overwrite, const std::function<void(const QString &)> &write);

// The same for a finished content.
void WriteOutputBytes(const QString &path, bool overwrite, const QByteArray &content);
