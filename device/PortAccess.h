// What the operating system tells about a port's device file before it is opened: whether it
// exists, whether this user may open it and why not (owner, group, mode, group membership), and
// which programs hold it open.
//
// On Unix the device file is looked at with stat() and access(); the group facts and the holders
// (found through /proc/<pid>/fd) are Linux only. Elsewhere nothing is inspected (inspected false)
// and the diagnosis relies on the serial-port layer's own reason.
#pragma once

#include <QList>
#include <QString>

// A process that has the port open.
struct TPortHolder {
  qint64 pid = 0;
  QString program;         // the program's name as the system gives it (may be empty)
  bool self = false;       // this very process
  bool lockOwner = false;  // its lock file claims the port
};

struct TPortAccess {
  bool inspected = false;  // the system could be asked (Unix)
  bool exists = true;
  bool characterDevice = true;  // a terminal-like device file (false: a plain file, a folder ...)
  bool permitted = true;        // this user may read and write it
  QString systemReason;         // the system's words for the refusal
  QString path;
  QString userName;         // the user this process runs as
  bool privileged = false;  // the administrator: permissions do not apply
  QString ownerName;
  QString groupName;
  unsigned mode = 0;               // permission bits (0777)
  bool groupFacts = false;         // the group facts below are known (Linux)
  bool groupMayReadWrite = false;  // the group's bits allow reading and writing
  bool inGroupNow = false;         // this process has the group
  bool inGroupByAccount = false;   // the user's account is in the group (a new login brings it)
};

// Facts about the device file at path (a full path; a symbolic link is followed).
TPortAccess InspectPortAccess(const QString &path);

// The processes that hold the device at path open (Linux: /proc/<pid>/fd; a process whose
// descriptors cannot be read is not seen), the owner of the port's lock file first. Empty elsewhere.
QList<TPortHolder> FindPortHolders(const QString &path);

// The process whose lock file (LCK..<name> in the usual lock folders, as serial-port programs
// write it) claims the port; 0 when there is none.
qint64 PortLockOwner(const QString &path);

// The permission bits as a listing shows them: 0660 -> "rw-rw----".
QString ModeText(unsigned mode);
