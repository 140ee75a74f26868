#include "store/FbServices.h"

#include "store/FbConnection.h"
#include "store/FirebirdApi.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

using namespace Firebird;
using FirebirdApi::Call;
using FirebirdApi::Master;
using FirebirdApi::TObject;

namespace {

// The engine's service threads may still be winding down after a service reports its end; a
// process that exits under them crashes. The provider's shutdown waits for them.
void RegisterShutdownAtExit() {
  static std::once_flag once;
  std::call_once(once, [] { std::atexit(&FbServices::ShutdownEngine); });
}

// A service's thread of the engine may still be on its way out when the process ends, and the
// client library unloads the engine at exit: the thread then runs into unmapped code. The engine
// stays loaded until the process is gone.
void KeepEngineLoaded() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char *plugins = Master()->getConfigManager()->getDirectory(IConfigManager::DIR_PLUGINS);
    if (!plugins) return;
    auto *engine = new QLibrary(QDir(QString::fromLocal8Bit(plugins)).filePath(QStringLiteral("Engine12")));
    engine->setLoadHints(QLibrary::PreventUnloadHint);
    engine->load();  // a reference of this process's own; never unloaded
  });
}

// The engine's restore runs in this process; when a backup file ends too early it writes a question
// for the name of a next volume on the process's standard output and waits for the answer on its
// standard input (for ever when that is a terminal or an open pipe), and an unanswered question
// ends the restore early without an error. While a service runs, the process's standard input is
// therefore the null device and its standard output a temporary file: the question gets an end of
// file at once, and whatever the engine wrote there tells that it asked. One service at a time.
class TEngineConsole {
public:
  TEngineConsole() : FLock(Mutex()) {
    std::fflush(stdout);
    FOutput = std::tmpfile();
    FSavedIn = Dup(0);
    FSavedOut = Dup(1);
    const int null = OpenNull();
    if (null >= 0) {
      Dup2(null, 0);
      Close(null);
    }
    if (FOutput) Dup2(Fileno(FOutput), 1);
  }
  ~TEngineConsole() {
    std::fflush(stdout);
    Put(FSavedIn, 0);
    Put(FSavedOut, 1);
    std::clearerr(stdin);
    std::clearerr(stdout);
    if (FOutput) std::fclose(FOutput);
  }
  TEngineConsole(const TEngineConsole &) = delete;
  TEngineConsole &operator=(const TEngineConsole &) = delete;

  // What the engine wrote on the standard output meanwhile.
  QString Written() {
    std::fflush(stdout);
    if (!FOutput) return QString();
    QByteArray bytes;
    std::rewind(FOutput);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, FOutput)) > 0;)
      bytes.append(buffer, qsizetype(n));
    std::fseek(FOutput, 0, SEEK_END);
    return QString::fromLocal8Bit(bytes).trimmed();
  }

private:
  static std::mutex &Mutex() {
    static std::mutex mutex;
    return mutex;
  }
#ifdef Q_OS_WIN
  static int Dup(int fd) { return _dup(fd); }
  static void Dup2(int from, int to) { _dup2(from, to); }
  static void Close(int fd) { _close(fd); }
  static int OpenNull() { return _open("NUL", _O_RDONLY); }
  static int Fileno(FILE *f) { return _fileno(f); }
#else
  static int Dup(int fd) { return ::dup(fd); }
  static void Dup2(int from, int to) { ::dup2(from, to); }
  static void Close(int fd) { ::close(fd); }
  static int OpenNull() { return ::open("/dev/null", O_RDONLY); }
  static int Fileno(FILE *f) { return ::fileno(f); }
#endif
  // Puts a saved descriptor back in place of fd (closes fd when there was none).
  static void Put(int saved, int fd) {
    if (saved >= 0) {
      Dup2(saved, fd);
      Close(saved);
    } else {
      Close(fd);
    }
  }

  std::lock_guard<std::mutex> FLock;
  FILE *FOutput = nullptr;
  int FSavedIn = -1;
  int FSavedOut = -1;
};

// A 2-byte little-endian length of a service answer.
unsigned AnswerLength(const unsigned char *p) { return unsigned(p[0]) | (unsigned(p[1]) << 8); }

// The engine's own report (its service output lines) and what it wrote on the console.
struct TServiceReport {
  QStringList Lines;
  QString Console;
};

// Waits (at most about ten seconds) until the engine says the service's action has ended: its
// threads go on after an error has been reported, and a process that ends under them crashes.
void WaitForServiceEnd(IService *service) {
  IStatus *status = Master()->getStatus();
  CheckStatusWrapper st(status);
  const unsigned char runningItem[] = {isc_info_svc_running};
  unsigned char buffer[64];
  for (int k = 0; k < 1000; ++k) {
    st.init();
    service->query(&st, 0, nullptr, sizeof runningItem, runningItem, sizeof buffer, buffer);
    if (st.getState() & IStatus::STATE_ERRORS) break;
    if (buffer[0] != isc_info_svc_running || isc_portable_integer(&buffer[1], 4) == 0) break;
    QThread::msleep(10);
  }
  status->dispose();
}

// Runs one service action (the parameter block is built by `fill`) and waits for its end, reading
// its output line by line. Errors of the action arrive as the status of a query.
template <class F>
TServiceReport RunService(const TFbLogin &login, F &&fill) {
  TServiceReport report;
  QStringList &lines = report.Lines;
  KeepEngineLoaded();
  TEngineConsole console;
  IUtil *util = Master()->getUtilInterface();
  Call([&](ThrowStatusWrapper *st) {
    TObject<IXpbBuilder> attach(util->getXpbBuilder(st, IXpbBuilder::SPB_ATTACH, nullptr, 0));
    attach->insertTag(st, isc_spb_utf8_filename);
    attach->insertString(st, isc_spb_user_name, login.User.toUtf8().constData());
    if (!login.Password.isEmpty())
      attach->insertString(st, isc_spb_password, login.Password.toUtf8().constData());
    TObject<IProvider> provider(Master()->getDispatcher());
    TObject<IService> service(provider->attachServiceManager(st, "service_mgr", attach->getBufferLength(st),
                                                             attach->getBuffer(st)));
    try {
      TObject<IXpbBuilder> start(util->getXpbBuilder(st, IXpbBuilder::SPB_START, nullptr, 0));
      fill(st, start.get());
      service->start(st, start->getBufferLength(st), start->getBuffer(st));
      start.Reset();

      // Each query blocks until the engine has a line of output; an empty line is the end.
      const unsigned char lineItem[] = {isc_info_svc_line};
      // (the engine takes the buffer's length as a 16-bit number)
      std::vector<unsigned char> buffer(16 * 1024);
      for (;;) {
        service->query(st, 0, nullptr, sizeof lineItem, lineItem, unsigned(buffer.size()), buffer.data());
        if (buffer[0] != isc_info_svc_line) break;
        const unsigned length = AnswerLength(&buffer[1]);
        if (length == 0) break;
        lines << QString::fromUtf8(reinterpret_cast<const char *>(&buffer[3]), int(length));
      }
      // The end of the output is the end of the action; make sure the engine agrees.
      WaitForServiceEnd(service.get());
      service->detach(st);
      service.HandOver();
    } catch (...) {
      WaitForServiceEnd(service.get());
      service.Reset();
      throw;
    }
  });
  // (registered after the client library has set up its own clean-up at exit, so that it runs
  // before the library unloads the engine)
  RegisterShutdownAtExit();
  report.Console = console.Written();
  return report;
}

}  // namespace

namespace FbServices {

bool IsLocalDatabasePath(const QString &path) {
  static const QRegularExpression url(QStringLiteral("^(inet[46]?|xnet|wnet)://"),
                                      QRegularExpression::CaseInsensitiveOption);
  // "host:..." and "host/port:..."; a single letter before the colon is a drive ("C:\...")
  static const QRegularExpression host(QStringLiteral("^[^/\\\\:]{2,}:"));
  if (path.isEmpty() || url.match(path).hasMatch() || host.match(path).hasMatch()) return false;
  return !path.startsWith(QLatin1String("\\\\"));
}

void Backup(const QString &database, const QString &file, const TFbLogin &login) {
  RunService(login, [&](ThrowStatusWrapper *st, IXpbBuilder *spb) {
    spb->insertTag(st, isc_action_svc_backup);
    spb->insertString(st, isc_spb_dbname, database.toUtf8().constData());
    spb->insertString(st, isc_spb_bkp_file, file.toUtf8().constData());
    spb->insertInt(st, isc_spb_options, 0);
  });
}

void Restore(const QString &file, const QString &database, const TFbLogin &login) {
  const TServiceReport report = RunService(login, [&](ThrowStatusWrapper *st, IXpbBuilder *spb) {
    spb->insertTag(st, isc_action_svc_restore);
    spb->insertString(st, isc_spb_bkp_file, file.toUtf8().constData());
    spb->insertString(st, isc_spb_dbname, database.toUtf8().constData());
    spb->insertInt(st, isc_spb_options, isc_spb_res_create);
    spb->insertTag(st, isc_spb_verbose);
  });
  // A backup that ends too early (a cut file) ends the engine's restore without an error, after
  // its question for a next volume: only a report that reaches the restore's closing steps, with
  // no question asked, is a whole restore.
  const bool closed = std::any_of(report.Lines.begin(), report.Lines.end(), [](const QString &line) {
    return line.contains(QLatin1String("finishing, closing, and going home"));
  });
  if (!closed || !report.Console.isEmpty())
    throw TDbError(QStringLiteral("файл копии обрывается раньше своего конца") +
                   (report.Console.isEmpty()
                        ? QString()
                        : QStringLiteral(" (") + report.Console.simplified() + QLatin1Char(')')));
}

void ShutdownEngine() {
  try {
    Call([](ThrowStatusWrapper *st) {
      TObject<IProvider> provider(Master()->getDispatcher());
      provider->shutdown(st, 0, fb_shutrsn_app_stopped);
    });
  } catch (...) {
    // nothing more can be done while the process ends
  }
}

}  // namespace FbServices

struct TDatabaseHold::TImpl {
  TFbConnection connection;
};

TDatabaseHold::TDatabaseHold(const QString &database, const TFbLogin &login) : FImpl(new TImpl) {
  if (!QFileInfo::exists(database)) {
    FState = Missing;
    return;
  }
  TFbConnection &c = FImpl->connection;
  c.SetPath(database);
  c.SetUserName(login.User);
  c.SetPassword(login.Password);
  try {
    c.Open();
  } catch (const TDbError &e) {
    FError = e.message();
    // another engine instance (another program) has the file, or it is shut down or locked
    const bool inUse = e.HasCode(isc_already_opened) || e.HasCode(isc_lock_timeout) ||
                       e.HasCode(isc_shutdown) || e.HasCode(isc_lock_conflict) || e.HasCode(isc_deadlock);
    FState = inUse ? InUse : Unreadable;
    return;
  }
  try {
    const TDbRows rows =
        c.Query(QStringLiteral("select count(*) N from MON$ATTACHMENTS where "
                               "MON$ATTACHMENT_ID <> current_connection and "
                               "coalesce(MON$SYSTEM_FLAG, 0) = 0"));
    if (rows.Value(0, QStringLiteral("N")).toLongLong() > 0) {
      FError = QStringLiteral("the database has other attachments");
      FState = InUse;
      Release();
      return;
    }
  } catch (const TDbError &e) {
    FError = e.message();
    FState = Unreadable;
    Release();
    return;
  }
  FState = Held;
}

TDatabaseHold::~TDatabaseHold() { Release(); }

void TDatabaseHold::Release() {
  if (!FImpl->connection.Connected()) return;
  try {
    FImpl->connection.Close();
  } catch (...) {
    // the connection is dropped all the same
  }
}
