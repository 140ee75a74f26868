/*
 * Writes an export file in three steps. It checks the target and its folder, lets a caller's
 * writer fill a uniquely named temporary file beside the target, and then moves that file to the
 * final name and widens its permissions. WriteOutputBytes is the writer for content that is
 * already complete.
 */
#include "export/OutputFile.h"

#include "export/ExportError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace OutputFileTexts {
const QString Exists = QStringLiteral("Файл «%1» уже существует.");
const QString AskReplace = QStringLiteral("Файл «%1» уже существует. Заменить его?");
const QString FolderMissing = QStringLiteral("Папка «%1» не существует.");
const QString FolderDenied = QStringLiteral("В папку «%1» нельзя записать файл: %2");
const QString WriteFailed = QStringLiteral("Не удалось записать файл «%1»: %2");
}  // namespace OutputFileTexts

void WriteOutputFile(const QString &path, bool overwrite, const std::function<void(const QString &)> &write) {
  const QFileInfo target(path);
  const QString native = QDir::toNativeSeparators(target.absoluteFilePath());
  // Tested before the folder or any temporary file is touched, so a refusal writes nothing.
  if (target.exists() && !overwrite)
    throw TExportError(TExportError::ekExists, OutputFileTexts::Exists.arg(native));
  const QString folder = target.absolutePath();
  if (!QFileInfo(folder).isDir())
    throw TExportError(TExportError::ekFolder,
                       OutputFileTexts::FolderMissing.arg(QDir::toNativeSeparators(folder)));
  // The temporary file reserves a unique name beside the target; the writer then writes to that name.
  QTemporaryFile temporary(QDir(folder).filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
  if (!temporary.open())
    throw TExportError(
        TExportError::ekFolder,
        OutputFileTexts::FolderDenied.arg(QDir::toNativeSeparators(folder), temporary.errorString()));
  const QString temporaryPath = temporary.fileName();
  // Closed so that the writer can open the path itself. The object keeps the name reserved and,
  // while auto-remove is on, deletes the file when it goes out of scope.
  temporary.close();
  try {
    write(temporaryPath);
  } catch (...) {
    QFile::remove(temporaryPath);
    throw;
  }
  // From here on the file must survive the destructor, so every later failure removes it
  // explicitly.
  temporary.setAutoRemove(false);
  // QFile::rename does not replace an existing file, so the old one is removed first when
  // overwriting is allowed.
  if (overwrite && target.exists() && !QFile::remove(target.absoluteFilePath())) {
    QFile::remove(temporaryPath);
    throw TExportError(TExportError::ekWrite,
                       OutputFileTexts::WriteFailed.arg(native, QStringLiteral("старый файл не удаляется")));
  }
  QFile moved(temporaryPath);
  if (!moved.rename(target.absoluteFilePath())) {
    const QString reason = moved.errorString();
    QFile::remove(temporaryPath);
    throw TExportError(TExportError::ekWrite, OutputFileTexts::WriteFailed.arg(native, reason));
  }
  // QTemporaryFile makes the file readable by its owner only; an exported file is an ordinary one.
  QFile::setPermissions(target.absoluteFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

void WriteOutputBytes(const QString &path, bool overwrite, const QByteArray &content) {
  WriteOutputFile(path, overwrite, [&](const QString &temporaryPath) {
    QFile file(temporaryPath);
    // A failed open, a short write or a failed flush is an error. Messages name the final path,
    // not the temporary one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size() ||
        !file.flush()) {
      throw TExportError(TExportError::ekWrite, OutputFileTexts::WriteFailed.arg(
                                                    QDir::toNativeSeparators(path), file.errorString()));
    }
    file.close();
    // Closing can still fail while buffered data is written, so the error state is checked once
    // more after close.
    if (file.error() != QFileDevice::NoError)
      throw TExportError(TExportError::ekWrite, OutputFileTexts::WriteFailed.arg(
                                                    QDir::toNativeSeparators(path), file.errorString()));
  });
}
