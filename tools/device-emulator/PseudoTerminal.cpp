/*
 * Creates a pseudo-terminal pair, keeps the slave end open in raw 115200 mode, and turns the
 * nonblocking master descriptor into Qt signals. A read notifier drains incoming bytes into
 * received. A write notifier stays disabled until watchWritable turns it on; it then fires
 * writable once and disables itself. A writer calls writeSome, and when that returns 0 it calls
 * watchWritable and retries after writable.
 */
#include "tools/device-emulator/PseudoTerminal.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

TPseudoTerminal::TPseudoTerminal(QObject *parent) : QObject(parent) {}

TPseudoTerminal::~TPseudoTerminal() {
  delete FReadNotifier;
  delete FWriteNotifier;
  // The notifiers are deleted first, before the descriptors they watch are closed.
  if (FSlaveKeep >= 0) ::close(FSlaveKeep);
  if (FMaster >= 0) ::close(FMaster);
}

bool TPseudoTerminal::open(QString &errorText) {
  FMaster = ::posix_openpt(O_RDWR | O_NOCTTY);
  // A failure here leaves FMaster set, so the destructor still closes it.
  if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) {
    errorText = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  const char *name = ::ptsname(FMaster);
  if (!name) {
    errorText = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  FSlavePath = QString::fromLocal8Bit(name);
  FSlaveKeep = ::open(name, O_RDWR | O_NOCTTY);
  if (FSlaveKeep < 0) {
    errorText = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  termios t{};
  if (::tcgetattr(FSlaveKeep, &t) == 0) {
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B115200);
    ::cfsetospeed(&t, B115200);
    ::tcsetattr(FSlaveKeep, TCSANOW, &t);
  }
  ::fcntl(FMaster, F_SETFL, ::fcntl(FMaster, F_GETFL) | O_NONBLOCK);
  // Because the master was made nonblocking just above, readMaster can loop until read runs dry
  // instead of stalling the event loop.
  FReadNotifier = new QSocketNotifier(FMaster, QSocketNotifier::Read);
  connect(FReadNotifier, &QSocketNotifier::activated, this, [this] { readMaster(); });
  FWriteNotifier = new QSocketNotifier(FMaster, QSocketNotifier::Write);
  FWriteNotifier->setEnabled(false);
  connect(FWriteNotifier, &QSocketNotifier::activated, this, [this] {
    // Disabling first makes each watchWritable request yield at most one writable signal; left
    // enabled, the notifier would keep firing while the master accepts bytes.
    FWriteNotifier->setEnabled(false);
    Q_EMIT writable();
  });
  return true;
}

void TPseudoTerminal::readMaster() {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(FMaster, buf, sizeof buf);
    if (n > 0) {
      Q_EMIT received(QByteArray(buf, int(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // A zero return, or any error other than EINTR, also ends the loop.
    break;  // EAGAIN: all read
  }
}

qint64 TPseudoTerminal::writeSome(const char *data, qint64 size) {
  for (;;) {
    const ssize_t n = ::write(FMaster, data, size_t(size));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // A full buffer returns 0, which callers must tell apart from -1 for a real error.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return -1;
  }
}

void TPseudoTerminal::watchWritable() {
  if (FWriteNotifier) FWriteNotifier->setEnabled(true);
}
