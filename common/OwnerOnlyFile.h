// Files only their owner may read and write (settings files that hold a password).
#pragma once

#include <QString>

// Makes sure FILE exists with owner-only permissions (read and write for the owner, nothing for
// anyone else): creates its folder and the file itself (empty) when they are missing, and
// tightens the permissions of a file found readable by others. False when the file cannot be
// created or its permissions cannot be set.
bool PrepareOwnerOnlyFile(const QString &file);
