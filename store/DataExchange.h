// Export of one user's results into an ".sxp" file and import of such a file, with every question
// and message through the dialog service, so the exchange window (which only adds its pickers and
// buttons), "sarvo-db export|import" and the tests share it.
#pragma once

#include "store/SxpFile.h"

#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QVector>

#include <functional>

class TTavDataBase;

// The user whose results are exported.
struct TExchangeUser {
  qint64 Id = 0;
  QString Name;
  QDate BirthDay;
  int Sex = 0;  // 1 male, 0 female
  QString Email;
};

// How an export or import ended. Every outcome but Done has shown its message (Cancelled: none).
enum class TExchangeOutcome { Done, NothingToExport, Cancelled, Failed };

// The fixed texts of the exchange's messages.
namespace ExchangeTexts {
extern const QString FileExists1;   // "Файл с именем " + the file in quotes + FileExists2
extern const QString FileExists2;   // " уже существует. Перезаписать файл?"
extern const QString DeleteFailed;  // + error code
extern const QString CreateFailed;  // + error code
extern const QString NoResultsData;
extern const QString NoResultsInPeriod;
extern const QString WriteError0;        // the version word
extern const QString WriteError1;        // the header
extern const QString WriteError2;        // a record
extern const QString ExportDone1;        // + count and word
extern const QString ExportDone2;        // + folder
extern const QString OpenFailed;         // + error code
extern const QString VersionUnreadable;  // + error code
extern const QString HeaderUnreadable;   // + error code
extern const QString HeaderInvalid;
extern const QString UserExists;    // ending of the import's question: a user was found
extern const QString UserNotFound;  // ending of the import's question: none was found
extern const QString CreateUserFailed;
extern const QString RecordUnreadable;  // + error code
extern const QString RecordInvalid;
extern const QString StoreFailed;
extern const QString ImportDone;
extern const QString AddButton;  // "Добавить"
extern const QString NewButton;  // "Новый"
}  // namespace ExchangeTexts

// What an export or import tells its caller while it works, so a window can show a busy cursor
// and repaint: Busy(true) when the long part (the records) begins, Busy(false) before any message
// that follows it; Step after each record.
struct TExchangeProgress {
  std::function<void(bool busy)> Busy;
  std::function<void(int records)> Step;
};

// Where an import's results go when a user of the file's name, date of birth and sex exists:
// to that user ("Добавить") or to a new one ("Новый"). Without such a user a new one is made.
enum class TImportChoice { FoundUser, NewUser };

// One record of a file as an import would treat it.
struct TImportPlanRecord {
  enum TKind {
    New,         // stored as a new result
    Identical,   // the same result as a stored one (or an earlier record of the file): not added
    Refused,     // fails the import's check (Fault)
    Unreadable,  // the file ends inside the record
    Missing,     // the file ends where its first record should begin: it holds none
  };
  int Number = 0;  // 1, 2, ... in file order
  TKind Kind = New;
  QString Created;        // DT_CREATE as read, "yyyy-MM-dd HH:mm:ss" (also when not a moment)
  QList<qint64> Results;  // Identical: the stored results it is the same as
  int SameAsRecord = 0;   // Identical: the earlier record of the file it is the same as (0: none)
  QStringList Changed;    // Identical: the items the file holds otherwise, written into those results
  TSxpRecordFault Fault = TSxpRecordFault::None;  // Refused
  bool AfterStop = false;  // lies after the record at which the import stops: not imported
};

// What an import of a file would do, found by the import's own reading and matching steps without
// writing anything.
struct TImportPlan {
  // Why there is no plan: the import's message for a file it refuses before any record, or a
  // database that cannot be read. Nothing below is set then.
  QString Failure;
  TSxpLayout Layout = TSxpLayout::V3;
  int Announced = 0;  // the header's record count
  QString UserName;
  QDate BirthDay;
  int Sex = 0;
  QString Email;
  qint64 FoundUser = 0;  // the user of the same name, date of birth and sex; 0 when none
  bool NewUser = true;   // the results would go to a new user (else to FoundUser)
  QVector<TImportPlanRecord> Records;
  int StopsAt = 0;      // the record at which the import would stop; 0 when it reads to the end
  QString StopMessage;  // the import's message there
  int Count(TImportPlanRecord::TKind kind, bool stored) const;  // stored: only those before the stop
  // The records the import takes (new or the same as a stored result) before it stops.
  int Taken() const {
    return Count(TImportPlanRecord::New, true) + Count(TImportPlanRecord::Identical, true);
  }
  // Whether a new user would be stored: only together with at least one record.
  bool CreatesUser() const { return NewUser && Taken() > 0; }
};

class TDataExchange {
public:
  explicit TDataExchange(TTavDataBase &db);
  virtual ~TDataExchange() = default;

  // Exports the user's results with DT_CREATE between begin and end (both included). Without a
  // file name the file is "<the user's export folder>/yyyy.MM.dd_HH.mm.ss.sxp".
  TExchangeOutcome Export(const TExchangeUser &user, const QDateTime &begin, const QDateTime &end,
                          const QString &fileName = QString());
  // Imports a file (the caller has asked for it): finds or creates the user (asking the operator
  // which) and stores every result that user does not have yet. A record is the same result as a
  // stored one when both are the same as the file holds them: the time to the second, the comment,
  // the summary values and the first five items of every group, each number as its byte. Such a
  // result is not added again; of its values only the later items the file holds otherwise are
  // written. A result is matched on its owner too, so a result of another user is never taken
  // over; a comment is stored without the zeros that pad it in the file (an editable comment of at
  // most 1000 characters, no stray characters on screen, in print or mail). A new user is stored
  // only together with at least one record; the user's last test (LAST_MEAS) becomes the newest
  // result the import took, unless the user has a later one.
  TExchangeOutcome Import(const QString &fileName);

  // The user a file would be added to: reads the file's header and looks the user up by name, date
  // of birth and sex. False when the header cannot be read or is not valid (Import says why).
  bool FindUserOfFile(const QString &fileName, qint64 &idPatient, QString *fullName = nullptr);

  // What Import would do with the operator's choice, without writing, asking or showing anything:
  // reads the whole file (also past a refused record) through the import's reader and matches each
  // record as the import does, against the user's stored results and the records of the file
  // before it.
  TImportPlan PlanImport(const QString &fileName, TImportChoice choice);

  void SetProgress(TExchangeProgress progress) { FProgress = std::move(progress); }

  // Called after each record an import stored (the count so far), before the import commits.
  std::function<void(int stored)> OnRecordStored;

  QString ExportedFile() const { return FExportedFile; }  // the file of the last export
  qint64 ImportedInto() const { return FImportedInto; }   // the user of the last import
  int ImportedCount() const { return FImportedCount; }    // records the last import took
  int AddedCount() const { return FAddedCount; }          // ... of them stored as new results

  // The error codes shown when no system call failed: the file ends before a block is complete
  // (ENODATA), the first word is not an accepted version (EINVAL).
  static const int kEndOfFileCode;
  static const int kBadVersionCode;

  // Why a record is refused, in words (sarvo-db import --dry-run).
  static QString FaultText(TSxpRecordFault fault);

protected:
  // Writes one block of the export file (the version word, the header, each record) and returns
  // the bytes written; tests replace it to fail at a chosen block.
  virtual qint64 writeBlock(QFileDevice &out, const char *data, qint64 size);

private:
  TExchangeOutcome fail(const QString &message);

  void busy(bool on);
  void step(int records);

  TTavDataBase &FDb;
  TExchangeProgress FProgress;
  bool FBusy = false;
  QString FExportedFile;
  qint64 FImportedInto = 0;
  int FImportedCount = 0;
  int FAddedCount = 0;
};
