// The folders beside the program binary: Data/, Logs/, Results/ and the settings files.
#pragma once

#include <QString>

// Folder of the program binary (the current folder when no QCoreApplication exists), or the
// folder set by SetAppDirForTesting. Paths come without a trailing separator.
QString AppDir();
QString DataDir();          // AppDir()/Data
QString LogsDir();          // AppDir()/Logs
QString ResultsDir();       // AppDir()/Results
QString SxSettingsPath();   // DataDir()/sx.dat
QString SettingsIniPath();  // AppDir()/settings.ini

// Makes AppDir() return Path (tests); an empty path restores the program's folder.
void SetAppDirForTesting(const QString &path);
