// Files only their owner may read and write (settings files that hold a password).
#pragma once

#include <QString>

#include <functional>

class QSettings;

// Makes sure FILE exists with owner-only permissions (read and write for the owner, nothing for
// anyone else): creates its folder and the file itself (empty) when they are missing, and
// tightens the permissions of a file found readable by others. False when the file cannot be
// created or its permissions cannot be set.
bool PrepareOwnerOnlyFile(const QString &file);

// Writes the ini file FILE, owner-only: prepares it (PrepareOwnerOnlyFile), lets WRITE set the
// values, writes them out and sets the permissions again after the write. False when the file
// cannot be prepared or written.
bool SaveOwnerOnlyIni(const QString &file, const std::function<void(QSettings &)> &write);

// Reads the ini file FILE with READ. A missing file is made by CREATE instead (it writes the
// defaults; READ is not called) and CREATE's result returned. A file found readable by others is
// tightened first; one whose permissions cannot be changed (another owner's, a read-only medium) is
// read all the same: refusing it would not make the password in it any less readable. False when the
// file cannot be opened for reading or QSettings cannot read it.
bool LoadOwnerOnlyIni(const QString &file, const std::function<bool()> &create,
                      const std::function<void(QSettings &)> &read);
