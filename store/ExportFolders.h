// Where export files live: "<documents>/Sarvo/<user's folder name>/".
#pragma once

#include <QString>

// The folder name of a user's exports: the name without the characters / \ | < > " : * ? (and
// control characters), trimmed, cut to what a file system accepts as one name (255 bytes of UTF-8).
// A name that leaves nothing, or leaves "." or "..", gets "Пользователь <idPatient>" instead, so
// no user's folder can ever address the common parent or anything outside it.
QString ExportFolderName(const QString &userName, qint64 idPatient);

// The common parent of the users' export folders, "<documents>/Sarvo/" (with the separator);
// the home folder stands in when the system has no documents folder.
QString ExportParentFolder();

// The user's export folder, "<parent><ExportFolderName>/".
QString ExportFolder(const QString &userName, qint64 idPatient);

// Moves the user's export folder to the folder of the new name (the users window, after a profile's
// name changed). False when nothing moved: no folder, the same folder, or the target exists.
bool RenameExportFolder(const QString &oldName, const QString &newName, qint64 idPatient);

// Deletes the user's export folder with the files in it. True when the folder is gone (or never
// was); false when it stays: a folder inside it, or a file that cannot be removed.
bool RemoveExportFolder(const QString &userName, qint64 idPatient);

// Makes ExportParentFolder() "<root>/Sarvo/" (tests); an empty root restores the documents folder.
void SetExportRootForTesting(const QString &root);
