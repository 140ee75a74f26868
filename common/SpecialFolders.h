// GetSpecialFolder: the operator's standard folders (documents, desktop, ...).
#pragma once

#include <QString>

// Folder identifiers; the values follow the shell's historic numbering.
enum TSpecialFolder : int {
  sfDesktop = 0,
  sfPersonal = 5,  // the operator's documents folder
  sfAppData = 26,  // per-user application data
  sfLocalAppData = 28,
  sfTemp = 0x1000  // not a shell folder, but handy
};

// The folder's path without a trailing separator; an empty string when the identifier is unknown
// or the system has no such folder. Callers treat an empty path as no folder.
QString GetSpecialFolder(int folder);
