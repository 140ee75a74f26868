// IsAlreadyRunning: the check that refuses a second instance of the program.
#pragma once

#include <QString>

// True when another process (or this one, through an earlier call) already holds the named
// instance lock. Otherwise takes the lock, keeps it until this process ends and returns false.
// The lock is a lock file in the user's runtime (else temp) folder holding the owner's process id;
// a lock left behind by a crashed process is taken over. Letters, digits, '-', '_' and '.' of the
// name are kept, anything else becomes '_' (the name never reaches outside that folder).
bool IsAlreadyRunning(const QString &name);

// The lock file used for a name (for diagnostics and tests).
QString InstanceLockPath(const QString &name);
