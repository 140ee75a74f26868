// Export of one user's results into an ".sxp" file and import of such a file, with every question
// and message through the dialog service, so the exchange window (which only adds its pickers and
// buttons), "sarvo-db export|import" and the tests share it.
#pragma once

#include "store/SxpFile.h"

#include <QDateTime>
#include <QFileDevice>
#include <QString>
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

class TDataExchange {
public:
  explicit TDataExchange(TTavDataBase &db);
  virtual ~TDataExchange() = default;

  // Exports the user's results with DT_CREATE between begin and end (both included). Without a
  // file name the file is "<the user's export folder>/yyyy.MM.dd_HH.mm.ss.sxp".
  TExchangeOutcome Export(const TExchangeUser &user, const QDateTime &begin, const QDateTime &end,
                          const QString &fileName = QString());
  // Imports a file (the caller has asked for it): finds or creates the user (asking the operator
  // which), stores every result. A result is matched on its owner too, so a result of another user
  // is never taken over; a comment is stored without the zeros that pad it in the file (an
  // editable comment of at most 1000 characters, no stray characters on screen, in print or mail).
  TExchangeOutcome Import(const QString &fileName);

  // The user a file would be added to: reads the file's header and looks the user up by name, date
  // of birth and sex. False when the header cannot be read or is not valid (Import says why).
  bool FindUserOfFile(const QString &fileName, qint64 &idPatient, QString *fullName = nullptr);

  // Called after each record an import stored (the count so far), before the import commits.
  std::function<void(int stored)> OnRecordStored;

  QString ExportedFile() const { return FExportedFile; }  // the file of the last export
  qint64 ImportedInto() const { return FImportedInto; }   // the user of the last import
  int ImportedCount() const { return FImportedCount; }    // results stored by the last import

  // The error codes shown when no system call failed: the file ends before a block is complete
  // (ENODATA), the first word is not an accepted version (EINVAL).
  static const int kEndOfFileCode;
  static const int kBadVersionCode;

  // The import's statement for a layout (its columns in table order, matched on the result's
  // owner, time, comment, summary values and the first five items of every group).
  static QString UpdateOrInsertSql(TSxpLayout layout);

protected:
  // Writes one block of the export file (the version word, the header, each record) and returns
  // the bytes written; tests replace it to fail at a chosen block.
  virtual qint64 writeBlock(QFileDevice &out, const char *data, qint64 size);

private:
  TExchangeOutcome fail(const QString &message);

  TTavDataBase &FDb;
  QString FExportedFile;
  qint64 FImportedInto = 0;
  int FImportedCount = 0;
};
