#include "common/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace {
QString SafeName(const QString &name) {
  QString out;
  for (const QChar c : name) {
    const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                      (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                      (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                      c == QLatin1Char('_') || c == QLatin1Char('.');
    out += keep ? c : QLatin1Char('_');
  }
  if (out.isEmpty() || out.startsWith(QLatin1Char('.'))) out.prepend(QLatin1Char('_'));
  return out;
}

QString LockFolder() {
  QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (dir.isEmpty() || !QDir().mkpath(dir)) dir = QDir::tempPath();
  return dir;
}

// Locks held by this process; destroyed (and their files removed) when the process ends.
std::map<QString, std::unique_ptr<QLockFile>> &HeldLocks() {
  static std::map<QString, std::unique_ptr<QLockFile>> locks;
  return locks;
}
}  // namespace

QString InstanceLockPath(const QString &name) {
  return QDir(LockFolder()).filePath(SafeName(name) + QStringLiteral(".lock"));
}

bool IsAlreadyRunning(const QString &name) {
  const QString path = InstanceLockPath(name);
  auto &held = HeldLocks();
  if (held.count(path)) return true;
  auto lock = std::make_unique<QLockFile>(path);
  // Never stale by age: the lock lives as long as its process. QLockFile still takes over a
  // lock whose owner process no longer exists (a crash leaves such a file behind).
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) {
    held.emplace(path, std::move(lock));
    return false;
  }
  // Only an existing, live owner means "running"; a folder we cannot write to must not stop
  // the program from starting.
  return lock->error() == QLockFile::LockFailedError;
}

bool IsInstanceRunning(const QString &name) {
  const QString path = InstanceLockPath(name);
  if (HeldLocks().count(path)) return false;  // this process holds it
  QLockFile lock(path);
  lock.setStaleLockTime(0);
  if (lock.tryLock(0)) {
    lock.unlock();
    return false;
  }
  return lock.error() == QLockFile::LockFailedError;
}
