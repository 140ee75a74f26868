// IsAlreadyRunning: the check that refuses a second instance of the program.
#pragma once

#include <QString>

// The name of the program's own instance lock (the users window's program, app/).
inline constexpr char kProgramInstanceName[] = "Mirel_Program";

// True when another process (or this one, through an earlier call) already holds the named
// instance lock. Otherwise takes the lock, keeps it until this process ends and returns false.
// The lock is a lock file in the user's runtime (else temp) folder holding the owner's process id;
// a lock left behind by a crashed process is taken over. Letters, digits, '-', '_' and '.' of the
// name are kept, anything else becomes '_' (the name never reaches outside that folder).
bool IsAlreadyRunning(const QString &name);

// True when another live process holds the named instance lock; the lock is taken for no longer
// than the look (the command-line tools ask whether the program runs).
bool IsInstanceRunning(const QString &name);

// The lock file used for a name (for diagnostics and tests).
QString InstanceLockPath(const QString &name);
