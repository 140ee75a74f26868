// The log writer: daily ".log"/".qlog" files in Windows-1251 written by a background thread from a queue.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>

// Kind of a log record; the kind selects the file (".qlog" for rtQuery) and the type column.
enum TRecordType { rtOther, rtError, rtTest, rtQuery, rtDataBase };

// One queued record.
struct TLogInfa {
  QString FDateTime;  // local submission time, "HH:mm:ss"
  QString FErText;    // the message text
  QString FMarker;    // short word about the text; written in the type column of rtQuery records
  TRecordType FRecordType = rtOther;
};

// The program starts the writer (StartLogWriter(LogsDir())) at start, waits for the empty queue
// (WaitForEmptyLogQueue) before the main window closes and stops it (StopLogWriter) at the end.

// Queues a record (stamped with the current time). An rtQuery record whose marker does not contain
// "ОшибкаЗап" is dropped; without a running writer every record is dropped. Never blocks on file work.
void AddToLog(const QString &text, TRecordType type, const QString &marker = QString());
// Records queued and not yet written (the record being written counts until it is in the file).
int LogQueueLength();
// Waits until every queued record is written or timeoutMs has passed; runs the Qt event loop
// meanwhile (without an application object it sleeps on the queue's condition instead).
void WaitForEmptyLogQueue(int timeoutMs);

// Starts the program-wide writer for the folder logsPath (created with the first record).
// A running writer is stopped first.
void StartLogWriter(const QString &logsPath);
// Stops the writer after the records in hand; records still queued are not written.
void StopLogWriter();

// The writer thread. Files are "<folder>/yyyy.MM.dd_<n>.log" / ".qlog" (n empty while 0);
// a file grown past 3 MiB gives way to the next overflow number, kept for the rest of the run.
// Each line is "HH:mm:ss;\t<type word>;\t<text>" with CR LF; a new file starts with a header line.
class TLogWriter : public QThread {
public:
  explicit TLogWriter(const QString &logsPath);
  ~TLogWriter() override;

  void stop();  // asks the thread to end and waits for it

  static constexpr qint64 kMaxFileSize = 3145728;  // a file of exactly this size is still used

  QString FLogsPath;  // ends with a separator
  std::atomic<bool> FAllowWriteLogs{true};
  uint16_t FFileMark = 0;  // current overflow number (writer thread only)

protected:
  void run() override;

private:
  int writeRun(const TLogInfa *records, int count);
  QString fileName(bool query) const;
};
