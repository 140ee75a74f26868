/*
 * Inspects a serial device file on Unix: whether this user may open it and why not, which
 * processes hold it open, and which living process owns its lock file. InspectPortAccess fills a
 * TPortAccess from stat, the group lists of the process and of the account, and access().
 * FindPortHolders scans /proc for descriptors that lead to the same device number, then moves the
 * holder named by PortLockOwner to the front. On other systems the access record carries only the
 * path, there are no holders, and the lock owner is 0.
 */
#include "device/PortAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>
#endif

QString ModeText(unsigned mode) {
  const char *letters = "rwxrwxrwx";
  QString text;
  // Bit i is tested from 0400 downward, so a mode of 0660 gives "rw-rw----".
  for (int i = 0; i < 9; ++i) text += (mode & (0400u >> i)) ? QLatin1Char(letters[i]) : QLatin1Char('-');
  return text;
}

#if defined(Q_OS_UNIX)

namespace {

QString UserName(uid_t uid) {
  if (const passwd *pw = ::getpwuid(uid)) return QString::fromLocal8Bit(pw->pw_name);
  return QString::number(uid);
}

QString GroupName(gid_t gid) {
  if (const group *gr = ::getgrgid(gid)) return QString::fromLocal8Bit(gr->gr_name);
  return QString::number(gid);
}

// The effective group is checked first, then the supplementary list. getgroups(0, nullptr) only
// counts the groups, and a failed second call yields no entries to match.
bool ProcessHasGroup(gid_t gid) {
  if (::getegid() == gid) return true;
  const int n = ::getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = ::getgroups(n, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[size_t(i)] == gid) return true;
  return false;
}

// Whether the account's group list (what a new login gets) holds gid.
bool AccountHasGroup(uid_t uid, gid_t gid) {
#if defined(Q_OS_LINUX)
  const passwd *pw = ::getpwuid(uid);
  if (!pw) return false;
  const QByteArray name(pw->pw_name);
  const gid_t primary = pw->pw_gid;
  if (primary == gid) return true;
  // getgrouplist fails when 64 slots are too few and sets n to the count it needs; the list is
  // resized once and read again.
  int n = 64;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  if (::getgrouplist(name.constData(), primary, groups.data(), &n) < 0) {
    groups.resize(size_t(n));
    if (::getgrouplist(name.constData(), primary, groups.data(), &n) < 0) return false;
  }
  for (int i = 0; i < n; ++i)
    if (groups[size_t(i)] == gid) return true;
  return false;
#else
  Q_UNUSED(uid);
  Q_UNUSED(gid);
  return false;
#endif
}

#if defined(Q_OS_LINUX)
// The program's name: its first argument without the folder (the kernel's short name is cut at
// 15 characters), else that short name.
QString ProgramName(qint64 pid) {
  QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
  if (cmdline.open(QIODevice::ReadOnly)) {
    // cmdline holds the arguments separated by NUL bytes; the folder is dropped from the first
    // one.
    const QByteArray first = cmdline.readAll().split('\0').value(0);
    const QString name = QFileInfo(QString::fromLocal8Bit(first)).fileName();
    if (!name.isEmpty()) return name;
  }
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  // trimmed drops the newline that ends comm.
  if (comm.open(QIODevice::ReadOnly)) return QString::fromLocal8Bit(comm.readAll()).trimmed();
  return QString();
}
#endif

}  // namespace

qint64 PortLockOwner(const QString &path) {
  // The lock name comes from the resolved path, so a symbolic link to /dev/ttyUSB0 looks for
  // LCK..ttyUSB0. The path is used as given when it cannot be resolved; slashes left below /dev/
  // become underscores.
  QString name = QFileInfo(path).canonicalFilePath();
  if (name.isEmpty()) name = path;
  if (name.startsWith(QLatin1String("/dev/"))) name = name.mid(5);
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QString file = QStringLiteral("LCK..") + name;
  // The directories are read in this order, and the first lock that names a living process wins.
  for (const QString &dir :
       {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"), QDir::tempPath()}) {
    QFile lock(dir + QLatin1Char('/') + file);
    if (!lock.open(QIODevice::ReadOnly)) continue;
    // The first line holds the process number (also in the old fixed-width text form).
    bool ok = false;
    // Trimming accepts a number padded with blanks. Signal 0 only tests whether the process
    // exists, and EPERM means it exists under another user.
    const qint64 pid = lock.readLine().trimmed().toLongLong(&ok);
    // A lock left by a program that has ended claims nothing.
    if (ok && pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM)) return pid;
  }
  return 0;
}

TPortAccess InspectPortAccess(const QString &path) {
  TPortAccess a;
  a.inspected = true;
  a.path = path;
  a.userName = UserName(::geteuid());
  a.privileged = ::geteuid() == 0;
  const QByteArray p = QFile::encodeName(path);
  // stat follows symbolic links, so the owner, group and mode are those of the device itself.
  struct stat st {};
  if (::stat(p.constData(), &st) != 0) {
    a.exists = false;
    a.permitted = false;
    a.systemReason = QString::fromLocal8Bit(std::strerror(errno));
    return a;
  }
  a.characterDevice = S_ISCHR(st.st_mode);
  a.ownerName = UserName(st.st_uid);
  a.groupName = GroupName(st.st_gid);
  a.mode = unsigned(st.st_mode) & 0777u;
  // Both read and write must be granted to the group.
  a.groupMayReadWrite = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
#if defined(Q_OS_LINUX)
  a.groupFacts = true;
#endif
  a.inGroupNow = ProcessHasGroup(st.st_gid);
  a.inGroupByAccount = AccountHasGroup(::geteuid(), st.st_gid);
  // access() checks against the real user and group ids, and its error text becomes the reason.
  if (::access(p.constData(), R_OK | W_OK) != 0) {
    a.permitted = false;
    a.systemReason = QString::fromLocal8Bit(std::strerror(errno));
  }
  return a;
}

QList<TPortHolder> FindPortHolders(const QString &path) {
  QList<TPortHolder> holders;
#if defined(Q_OS_LINUX)
  struct stat target {};
  // Only a character device has a device number to match; anything else yields no holders.
  if (::stat(QFile::encodeName(path).constData(), &target) != 0 || !S_ISCHR(target.st_mode)) return holders;
  const QDir proc(QStringLiteral("/proc"));
  if (!proc.exists()) return holders;
  const qint64 self = QCoreApplication::applicationPid();
  for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const qint64 pid = entry.toLongLong(&number);
    if (!number) continue;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    // Descriptors of other users' processes are not readable without privileges: not seen.
    const QStringList fds = QDir(fdDir).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &fd : fds) {
      struct stat st {};
      // stat on a /proc descriptor link reaches the opened file, so the comparison by st_rdev also
      // matches a process that opened the device through another name.
      if (::stat(QFile::encodeName(fdDir + QLatin1Char('/') + fd).constData(), &st) != 0) continue;
      if (!S_ISCHR(st.st_mode) || st.st_rdev != target.st_rdev) continue;
      TPortHolder h;
      h.pid = pid;
      h.self = pid == self;
      h.program = ProgramName(pid);
      holders << h;
      // One entry per process, even when it holds several descriptors to the device.
      break;
    }
  }
  const qint64 lockOwner = PortLockOwner(path);
  // Only the first holder whose pid equals the lock owner is marked and moved to index 0.
  for (int i = 0; i < holders.size(); ++i) {
    if (holders[i].pid != lockOwner) continue;
    holders[i].lockOwner = true;
    holders.move(i, 0);
    break;
  }
#else
  Q_UNUSED(path);
#endif
  return holders;
}

#else  // not Unix: the serial-port layer's reason is all there is

TPortAccess InspectPortAccess(const QString &path) {
  TPortAccess a;
  a.path = path;
  return a;
}

QList<TPortHolder> FindPortHolders(const QString &path) {
  Q_UNUSED(path);
  return {};
}

qint64 PortLockOwner(const QString &path) {
  Q_UNUSED(path);
  return 0;
}

#endif
