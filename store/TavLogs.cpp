#include "store/TavLogs.h"

#include "common/Cp1251.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const char kQueryFailMarker[] = "ОшибкаЗап";
const char kHeader[] = "Время;\tТип сообщения;\tТекст сообщения";
constexpr int kMaxBatch = 4096;  // records taken from the queue in one pass at most

// The queue and its writer: the lock guards the queue, the writer pointer and the stop flag.
std::mutex g_lock;
std::condition_variable g_changed;  // a record was queued, the queue got shorter, or stop was asked
std::deque<TLogInfa> g_queue;
std::unique_ptr<TLogWriter> g_writer;
bool g_stop = false;

// Bytes the text takes in the code page: one per character (a surrogate pair is one '?').
qint64 CodePageLength(const QString &text) {
  qint64 n = text.size();
  for (QChar c : text)
    if (c.isLowSurrogate()) --n;
  return n;
}

QString TypeWord(const TLogInfa &r) {
  switch (r.FRecordType) {
    case rtError: return QStringLiteral("Ошибка");
    case rtTest: return QStringLiteral("Тест");
    case rtQuery: return r.FMarker;
    case rtDataBase: return QStringLiteral("БазаДанных");
    case rtOther: break;
  }
  return QStringLiteral("Прочее");
}

// One record as it stands in the file; line breaks of the text become CR LF.
QString RecordLine(const TLogInfa &r) {
  QString text = r.FErText;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  return r.FDateTime + QLatin1String(";\t") + TypeWord(r) + QLatin1String(";\t") + text +
         QLatin1String("\r\n");
}

}  // namespace

void AddToLog(const QString &text, TRecordType type, const QString &marker) {
  if (type == rtQuery && !marker.contains(QString::fromUtf8(kQueryFailMarker))) return;
  TLogInfa rec;
  rec.FDateTime = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  rec.FErText = text;
  rec.FMarker = marker;
  rec.FRecordType = type;
  {
    std::lock_guard<std::mutex> lk(g_lock);
    if (!g_writer || !g_writer->FAllowWriteLogs) return;
    g_queue.push_back(std::move(rec));
  }
  g_changed.notify_all();
}

int LogQueueLength() {
  std::lock_guard<std::mutex> lk(g_lock);
  return int(g_queue.size());
}

void WaitForEmptyLogQueue(int timeoutMs) {
  const QDeadlineTimer deadline(timeoutMs);
  if (!QCoreApplication::instance()) {
    std::unique_lock<std::mutex> lk(g_lock);
    g_changed.wait_for(lk, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())),
                       [] { return g_queue.empty(); });
    return;
  }
  if (LogQueueLength() == 0) return;
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (LogQueueLength() == 0 || deadline.hasExpired()) loop.quit();
  });
  poll.start();
  loop.exec();
}

void StartLogWriter(const QString &logsPath) {
  StopLogWriter();
  auto writer = std::make_unique<TLogWriter>(logsPath);
  TLogWriter *w = writer.get();
  {
    std::lock_guard<std::mutex> lk(g_lock);
    g_stop = false;
    g_writer = std::move(writer);
  }
  w->start(QThread::LowPriority);
}

void StopLogWriter() {
  std::unique_ptr<TLogWriter> writer;
  {
    std::lock_guard<std::mutex> lk(g_lock);
    writer = std::move(g_writer);
  }
  if (writer) writer->stop();
  std::lock_guard<std::mutex> lk(g_lock);
  g_queue.clear();
}

TLogWriter::TLogWriter(const QString &logsPath) : FLogsPath(QDir::fromNativeSeparators(logsPath)) {
  if (!FLogsPath.endsWith(QLatin1Char('/'))) FLogsPath += QLatin1Char('/');
}

TLogWriter::~TLogWriter() { stop(); }

void TLogWriter::stop() {
  {
    std::lock_guard<std::mutex> lk(g_lock);
    g_stop = true;
  }
  g_changed.notify_all();
  wait();
}

QString TLogWriter::fileName(bool query) const {
  QString name = FLogsPath + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) + QLatin1Char('_');
  if (FFileMark > 0) name += QString::number(FFileMark);
  return name + (query ? QLatin1String(".qlog") : QLatin1String(".log"));
}

// The writer takes the run of records at the head of the queue that go to the same file, writes
// them with one open-write-close (switching to the next overflow file where a record would find
// the file past the limit), and only then removes them from the queue. Idle, it sleeps on the
// queue's condition. A folder that cannot be created stops writing for the rest of the run.
void TLogWriter::run() {
  std::vector<TLogInfa> batch;
  std::unique_lock<std::mutex> lk(g_lock);
  while (!g_stop) {
    if (g_queue.empty() || !FAllowWriteLogs) {
      g_changed.wait(lk);
      continue;
    }
    batch.clear();
    const bool query = g_queue.front().FRecordType == rtQuery;
    for (const TLogInfa &r : g_queue) {
      if ((r.FRecordType == rtQuery) != query || int(batch.size()) >= kMaxBatch) break;
      batch.push_back(r);
    }
    lk.unlock();
    int written = 0;
    try {
      written = writeRun(batch.data(), int(batch.size()));
    } catch (...) {
      written = 0;  // any other failure: the pass is repeated
    }
    lk.lock();
    if (written < 0) {  // no folder: nothing queued now or later can be written
      FAllowWriteLogs = false;
      g_queue.clear();
    } else {
      for (int i = 0; i < written && !g_queue.empty(); ++i) g_queue.pop_front();
    }
    g_changed.notify_all();
    if (written == 0 && !g_stop)  // the file could not be opened: try again a little later
      g_changed.wait_for(lk, std::chrono::milliseconds(100), [] { return g_stop; });
  }
}

// Writes records[0..count) (all for one file kind); returns how many are in the files, or -1
// when the folder cannot be created.
int TLogWriter::writeRun(const TLogInfa *records, int count) {
  const bool query = records[0].FRecordType == rtQuery;
  QFile file;
  qint64 size = 0;
  QString text;
  int done = 0;
  auto flush = [&](int upTo) {
    const QByteArray bytes = ToCp1251(text);
    text.clear();
    const bool ok = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (ok) done = upTo;
    return ok;
  };
  for (int i = 0; i < count; ++i) {
    if (!file.isOpen() || size > kMaxFileSize) {
      if (file.isOpen() && !flush(i)) return done;
      QString name = fileName(query);
      if (!QFileInfo::exists(name) && !QDir().mkpath(FLogsPath)) return done > 0 ? done : -1;
      for (QFileInfo info(name); info.exists() && info.size() > kMaxFileSize; info = QFileInfo(name)) {
        ++FFileMark;
        name = fileName(query);
      }
      const bool isNew = !QFileInfo::exists(name);
      file.setFileName(name);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return done;
      size = file.size();
      if (isNew) {
        text = QString::fromUtf8(kHeader) + QLatin1String("\r\n");
        size += text.size();
      }
    }
    const QString line = RecordLine(records[i]);
    text += line;
    size += CodePageLength(line);
  }
  if (file.isOpen()) flush(count);
  return done;
}
