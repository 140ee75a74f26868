#include "store/DataExchange.h"

#include "common/Cp1251.h"
#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "engine/SharedRoutines.h"
#include "store/ExportFolders.h"
#include "store/TavDataBase.h"
#include "store/TavLogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace ExchangeTexts {
const QString FileExists1 = QStringLiteral("Файл с именем ");
const QString FileExists2 = QStringLiteral(" уже существует. Перезаписать файл?");
const QString DeleteFailed = QStringLiteral("Не удалось удалить старый файл! ");
const QString CreateFailed = QStringLiteral("Не удалось создать файл выгрузки! ");
const QString NoResultsData = QStringLiteral("Не удалось получить данные тестирования!");
const QString NoResultsInPeriod = QStringLiteral("За указанный период тесты не обнаружены.");
const QString WriteError0 = QStringLiteral("Ошибка записи 0!");
const QString WriteError1 = QStringLiteral("Ошибка записи 1!");
const QString WriteError2 = QStringLiteral("Ошибка записи 2!");
const QString ExportDone1 = QStringLiteral("Выгрузка данных завершена. Были выгружены данные ");
const QString ExportDone2 = QStringLiteral("Данные выгружены в каталог: ");
const QString OpenFailed = QStringLiteral("Не удалось открыть файл для загрузки! ");
const QString VersionUnreadable = QStringLiteral("Не удалось получить данные о версии файла! ");
const QString HeaderUnreadable = QStringLiteral("Не удалось получить данные о пользователе! ");
const QString HeaderInvalid = QStringLiteral(
    "Указаны неверные данные о пользователе!\r\nПроверьте правильность установки даты на вашем компьютере.");
const QString UserExists = QStringLiteral(
    "Пользователь с указанными данными уже существует.\r\n\r\nДобавить загружаемые данные к нему или создать "
    "нового?");
const QString UserNotFound =
    QStringLiteral("Пользователь с указанными данными не найден.\r\n\r\nСоздать нового пользователя?");
const QString CreateUserFailed = QStringLiteral("Не удалось создать нового пользователя!");
const QString RecordUnreadable = QStringLiteral("Ошибка чтения файла! ");
const QString RecordInvalid = QStringLiteral(
    "Указаны неверные данные об тестировании!\r\nПроверьте правильность установки даты на вашем компьютере.");
const QString StoreFailed = QStringLiteral("Ошибка записи данных!");
const QString ImportDone = QStringLiteral("Загрузка данных успешно завершена.");
const QString AddButton = QStringLiteral("Добавить");
const QString NewButton = QStringLiteral("Новый");
}  // namespace ExchangeTexts

namespace {

using namespace ExchangeTexts;

const char *const kSummaryColumns[] = {"NUM", "SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG"};
const char *const kGroupPrefixes[] = {"RES_0_", "RES_1_", "RES_X_", "RES_Y_"};

const QString kFindUserSql = QStringLiteral(
    "select ID_PATIENT from PATIENTS where lower(PATIENT_NAME)=lower(:PATIENT_NAME) and "
    "BIRTH_DAY=:BIRTH_DAY and SEX=:SEX");
const QString kInsertUserSql = QStringLiteral(
    "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, RECEIVER_EMAIL) "
    "values (:ID_PATIENT, :PATIENT_NAME, :BIRTH_DAY, :SEX, :LAST_MEAS, :RECEIVER_EMAIL) returning "
    "ID_PATIENT");
const QString kExportSql = QStringLiteral(
    "select * from MEASURES where ID_PATIENT=:ID_PATIENT and DT_CREATE between :DT_BEGIN and :DT_END");

// The code of the last failed file operation: the system's errno when it left one, else Qt's code.
int FileErrorCode(const QFileDevice &file, int savedErrno) {
  if (savedErrno != 0) return savedErrno;
  return file.error() == QFileDevice::NoError ? 0 : int(file.error());
}

QString ErrorCodeText(int code) { return QString::number(code); }

TSxpDate ToSxp(const QDate &d) {
  if (!d.isValid()) return {};
  return {uint16_t(d.year()), uint8_t(d.month()), uint8_t(d.day())};
}

TSxpDateTime ToSxp(const QDateTime &t) {
  if (!t.isValid()) return {};
  const QDate d = t.date();
  const QTime tm = t.time();
  return {uint16_t(d.year()), uint8_t(d.month()),   uint8_t(d.day()),
          uint8_t(tm.hour()), uint8_t(tm.minute()), uint8_t(tm.second())};
}

QDate ToQt(const TSxpDate &d) { return QDate(d.year, d.month, d.day); }

QDateTime ToQt(const TSxpDateTime &t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Characters first..first+count-1 (whole characters, not UTF-16 units) of a text.
QString Characters(const QString &text, int first, int count) {
  const QList<uint> ucs4 = text.toUcs4();
  if (first >= ucs4.size()) return QString();
  const int n = std::min<int>(count, ucs4.size() - first);
  return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs4.constData() + first), n);
}

// The first max bytes of b.
std::string FirstBytes(const QByteArray &b, int max) {
  return std::string(b.constData(), size_t(std::min<int>(b.size(), max)));
}

QString FullName(const TSxpHeader &h) {
  QString name;
  for (const std::string &part : h.name) name += FromCp1251(QByteArray(part.data(), int(part.size())));
  return name;
}

// The comment's own characters: the area up to its first zero code unit. The zeros that fill the
// rest of the area are not stored: a comment padded to 1000 characters could not be lengthened
// by the diary editor (the column holds 1000), and shows, prints and mails as stray characters.
// Re-importing a file still finds its rows, since every import stores the same text.
QString CommentText(const std::u16string &area) {
  const size_t end = area.find(u'\0');
  const std::u16string own = area.substr(0, end);
  return QString(reinterpret_cast<const QChar *>(own.data()), int(own.size()));
}

// The summary columns a layout carries (VAL and TAG from version 3 on).
QStringList SummaryColumns(TSxpLayout layout) {
  QStringList columns;
  for (const char *c : kSummaryColumns)
    if (layout == TSxpLayout::V3 || (qstrcmp(c, "VAL") != 0 && qstrcmp(c, "TAG") != 0)) columns << c;
  return columns;
}

// The first items of every RES_ group ("RES_0_0" ...), group after group.
QStringList GroupColumns(int items) {
  QStringList columns;
  for (const char *g : kGroupPrefixes)
    for (int i = 0; i < items; ++i) columns << QString::fromLatin1(g) + QString::number(i);
  return columns;
}

// The MEASURES columns an import stores, in the order of PutRecordValues.
QStringList MeasureColumns(TSxpLayout layout) {
  return QStringList{"ID_MEASURE", "ID_PATIENT", "DT_CREATE", "COMMENT"} + SummaryColumns(layout) +
         GroupColumns(int(Sxp::kItems));
}

// The import's statement of a new result; the key comes back.
QString InsertSql(TSxpLayout layout) {
  const QStringList columns = MeasureColumns(layout);
  QStringList params;
  for (const QString &c : columns) params << QLatin1Char(':') + c;
  return QStringLiteral("insert into MEASURES (") + columns.join(QStringLiteral(", ")) +
         QStringLiteral(") values (") + params.join(QStringLiteral(", ")) +
         QStringLiteral(") returning ID_MEASURE");
}

// The numbers of a record in its order: the summary columns, then the RES_ groups.
const QStringList &RecordNumberColumns() {
  static const QStringList columns = SummaryColumns(TSxpLayout::V3) + GroupColumns(int(Sxp::kItems));
  return columns;
}

// A stored result as an export file holds it: each number as the low byte of its integer value (a
// NULL as 0), DT_CREATE to the second, the comment cut to the 1000 code units of its area. field
// gives the value of a column of the stored row.
TSxpRecord FileRecordOf(const std::function<QVariant(const QString &)> &field) {
  const QStringList &numberColumns = RecordNumberColumns();
  TSxpRecord r;
  int k = 0;
  auto nextByte = [&] { return uint8_t(field(numberColumns[k++]).toLongLong() & 0xFF); };
  for (uint8_t *value : {&r.num, &r.sem, &r.oT, &r.addOr, &r.addNo, &r.val, &r.tag}) *value = nextByte();
  for (auto &group : r.res)
    for (int8_t &item : group) item = int8_t(nextByte());
  r.created = ToSxp(field(QStringLiteral("DT_CREATE")).toDateTime());
  const QString text = field(QStringLiteral("COMMENT")).toString();
  r.comment.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
  if (r.comment.size() > Sxp::kCommentUnits) {
    r.comment.resize(Sxp::kCommentUnits);
    if (QChar::isHighSurrogate(r.comment.back())) r.comment.back() = u'\0';
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// The same result. A file holds each number as a byte, the time to the second and the comment in
// 1000 code units; a result a session stored has its time to the millisecond and its numbers as
// they came. A record of a file and a stored result are the same result when they are the same as
// the file holds them: the time, the comment's own characters, the summary values and the first
// five items of every group. Of the same result only the items after the fifth can differ; the
// import writes those that the file holds otherwise and nothing else, so the stored time and
// values keep their precision.

constexpr int kMatchedItems = 5;

QByteArray SameResultKey(TSxpLayout layout, const TSxpRecord &r) {
  QByteArray key;
  const TSxpDateTime &t = r.created;
  const uint8_t moment[] = {uint8_t(t.year), uint8_t(t.year >> 8), t.month, t.day, t.hour, t.minute,
                            t.second};
  key.append(reinterpret_cast<const char *>(moment), sizeof moment);
  const uint8_t summary[] = {r.num, r.sem, r.oT, r.addOr, r.addNo, r.val, r.tag};
  key.append(reinterpret_cast<const char *>(summary), layout == TSxpLayout::V3 ? 7 : 5);
  for (const auto &group : r.res) key.append(reinterpret_cast<const char *>(group.data()), kMatchedItems);
  const QString comment = CommentText(r.comment);
  key.append(reinterpret_cast<const char *>(comment.utf16()), comment.size() * 2);
  return key;
}

// An item of a group: its column is kGroupPrefixes[group] + item ("RES_X_7").
struct TGroupItem {
  size_t group;
  size_t item;
  QString Column() const { return QString::fromLatin1(kGroupPrefixes[group]) + QString::number(item); }
};

// The items after the fifth of every group that a record holds otherwise than the stored result it
// is the same as.
QVector<TGroupItem> ChangedItems(const TSxpRecord &stored, const TSxpRecord &record) {
  QVector<TGroupItem> changed;
  for (size_t g = 0; g < Sxp::kGroups; ++g)
    for (size_t i = kMatchedItems; i < Sxp::kItems; ++i)
      if (stored.res[g][i] != record.res[g][i]) changed.push_back({g, i});
  return changed;
}

// The results of one user that the records of a file are matched against: those stored before the
// import (record 0) and those the import stores (the number of the record that stored it).
class TUserResults {
public:
  struct TEntry {
    qint64 id = 0;  // 0: not known (a look at an import stores nothing)
    int record = 0;
    QDateTime created;  // as stored
    TSxpRecord data;    // as a file holds it
  };

  explicit TUserResults(TSxpLayout layout) : FLayout(layout) {}

  // Reads the user's stored results; false when they cannot be read.
  bool Load(TTavDataBase &db, qint64 owner) {
    db.NoLogsThisQuery();
    const bool read = db.ExecSQLRes(
        QStringLiteral("select * from MEASURES where ID_PATIENT=:ID_PATIENT order by ID_MEASURE"), {owner});
    const auto field = [&db](const QString &name) { return db.QueryResField(name); };
    for (; read && !db.QueryResEof(); db.QueryResNext(1))
      add({field(QStringLiteral("ID_MEASURE")).toLongLong(), 0,
           field(QStringLiteral("DT_CREATE")).toDateTime(), FileRecordOf(field)});
    db.QueryResClose();
    return read;
  }

  // The results a record is the same as, oldest first.
  QList<int> Same(const TSxpRecord &record) const {
    QList<int> same = FByKey.values(SameResultKey(FLayout, record));
    std::sort(same.begin(), same.end());
    return same;
  }
  const TEntry &Entry(int index) const { return FEntries[index]; }

  // A result stored for a record of the file.
  void Stored(qint64 id, int recordNumber, const TSxpRecord &record) {
    add({id, recordNumber, ToQt(record.created), record});
  }
  // The items after the fifth of a result written from a record.
  void Changed(int index, const TSxpRecord &record) {
    for (size_t g = 0; g < Sxp::kGroups; ++g)
      for (size_t i = kMatchedItems; i < Sxp::kItems; ++i) FEntries[index].data.res[g][i] = record.res[g][i];
  }

private:
  void add(TEntry entry) {
    FByKey.insert(SameResultKey(FLayout, entry.data), FEntries.size());
    FEntries << std::move(entry);
  }

  TSxpLayout FLayout;
  QVector<TEntry> FEntries;
  QMultiHash<QByteArray, int> FByKey;
};

// ---------------------------------------------------------------------------------------------
// The steps of an import: reading the file, asking the operator, matching the user, storing.

// Reading: the ".sxp" reader over an opened file, with the code of a failed read.
class TImportFile {
public:
  explicit TImportFile(const QString &fileName) : FFile(fileName) {}
  TImportFile(const TImportFile &) = delete;
  TImportFile &operator=(const TImportFile &) = delete;

  // Opens the file; false when it cannot be opened (OpenFailureCode says why).
  bool Open() {
    errno = 0;
    if (!FFile.open(QIODevice::ReadOnly)) {
      FOpenError = FileErrorCode(FFile, errno);
      return false;
    }
    FReader.emplace([this](uint8_t *buf, size_t n) { return read(buf, n); }, uint64_t(FFile.size()),
                    ToSxp(QDate::currentDate()));
    return true;
  }
  int OpenFailureCode() const { return FOpenError; }
  TSxpReader &Reader() { return *FReader; }  // after a successful Open
  // The code shown with a failed read: the system's, or the end-of-file code for a short file.
  QString ReadFailureCode() const {
    return ErrorCodeText(FReadError != 0 ? FReadError : TDataExchange::kEndOfFileCode);
  }
  // The message of a header that could not be read or is not valid.
  QString HeaderFailure(TSxpStatus status) const {
    switch (status) {
      case TSxpStatus::VersionUnreadable: return VersionUnreadable + ReadFailureCode();
      case TSxpStatus::VersionRefused:
        return HeaderUnreadable + ErrorCodeText(TDataExchange::kBadVersionCode);
      case TSxpStatus::HeaderUnreadable: return HeaderUnreadable + ReadFailureCode();
      default: return HeaderInvalid;
    }
  }

private:
  size_t read(uint8_t *buf, size_t n) {
    errno = 0;
    const qint64 got = FFile.read(reinterpret_cast<char *>(buf), qint64(n));
    if (got >= 0) return size_t(got);
    FReadError = FileErrorCode(FFile, errno);
    return 0;
  }

  QFile FFile;
  std::optional<TSxpReader> FReader;
  int FOpenError = 0;
  int FReadError = 0;
};

// The user a file describes.
struct TFileUser {
  QString name;
  QDate birthDay;
  int sex = 0;
  QString email;
};

TFileUser FileUser(const TSxpHeader &header) {
  return {FullName(header), ToQt(header.birthDay), int(header.sex),
          FromCp1251(QByteArray(header.email.data(), int(header.email.size())))};
}

// Asking: where the file's results go.
enum class TImportTarget { FoundUser, NewUser, Cancelled };

TImportTarget AskForTarget(const TFileUser &user, int resultCount, bool userFound) {
  const QString question = user.name + QStringLiteral(", ") +
                           (user.sex == 1 ? QStringLiteral("мужчина") : QStringLiteral("женщина")) +
                           QStringLiteral(", ") + user.birthDay.toString(DateDisplayFormat()) +
                           QStringLiteral(".\r\n") + QStringLiteral("Количество результатов: ") +
                           QString::number(resultCount) + QStringLiteral(".\r\n");
  if (userFound) {
    const uint8_t answer =
        TavMessageDlg(DlgTitles::Question, question + UserExists, mtConfirmation, mbYes | mbNo | mbCancel,
                      {AddButton, NewButton, QStringLiteral("&Отмена")});
    if (answer == mrYes) return TImportTarget::FoundUser;
    return answer == mrNo ? TImportTarget::NewUser : TImportTarget::Cancelled;
  }
  if (TavMessageDlg(DlgTitles::Question, question + UserNotFound, mtConfirmation, mbYes | mbNo,
                    DlgCaptions::YesNo) == mrYes)
    return TImportTarget::NewUser;
  return TImportTarget::Cancelled;
}

// Matching: the user of the same name (whatever its letter case), date of birth and sex; 0 when
// there is none.
qint64 FindUser(TTavDataBase &db, const TFileUser &user) {
  db.NoLogsThisQuery();
  return db
      .ExecSQL(kFindUserSql, {user.name, user.birthDay, user.sex}, QStringLiteral("ID_PATIENT"), ertInt64)
      .toLongLong();
}

// Storing: a new user with the file's data; 0 or less when it could not be stored.
qint64 CreateUser(TTavDataBase &db, const TFileUser &user) {
  db.NoLogsThisQuery();
  return db
      .ExecSQL(kInsertUserSql,
               {0, user.name, user.birthDay, user.sex, QDateTime(QDate(2000, 1, 1), QTime(0, 0)), user.email},
               QStringLiteral("ID_PATIENT"), ertInt64)
      .toLongLong();
}

// The values of one record in the order of MeasureColumns, written over values (sized once, the
// list serves every record of a file).
void PutRecordValues(TSxpLayout layout, const TSxpRecord &r, qint64 owner, QVariantList &values) {
  const int summaryCount = layout == TSxpLayout::V3 ? 7 : 5;
  values.resize(4 + summaryCount + int(Sxp::kGroups * Sxp::kItems));
  QVariant *next = values.data();
  *next++ = 0;  // ID_MEASURE: a new key, or the key of the result matched
  *next++ = owner;
  *next++ = ToQt(r.created);
  *next++ = CommentText(r.comment);
  const uint8_t summary[] = {r.num, r.sem, r.oT, r.addOr, r.addNo, r.val, r.tag};
  for (int k = 0; k < summaryCount; ++k) *next++ = int(summary[k]);
  for (const auto &group : r.res)
    for (int8_t v : group) *next++ = int(v);
}

// What storing the records of a file achieved.
struct TStoreOutcome {
  QString failure;   // the failure's message, or empty
  int taken = 0;     // records stored or found stored
  int added = 0;     // ... of them stored as new results
  QDateTime newest;  // the newest time of the results taken
};

// Storing: every record of the file that is not the same as a result of the owner becomes a new
// result; of a record that is, only the items the file holds otherwise are written. What was stored
// is committed also when a later record fails.
TStoreOutcome StoreRecords(TTavDataBase &db, TImportFile &file, qint64 owner, bool ownerIsNew,
                           const std::function<void(int)> &step) {
  TSxpReader &reader = file.Reader();
  const TSxpLayout layout = reader.Layout();
  TStoreOutcome out;
  TUserResults results(layout);
  if (!ownerIsNew && !results.Load(db, owner)) {
    out.failure = StoreFailed;
    return out;
  }
  const QString insertSql = InsertSql(layout);
  QString prepared;  // the statement of the batch
  auto run = [&](const QString &sql, const QVariantList &values, TDbRows *returned) {
    if (prepared != sql) {
      prepared = sql;
      if (!db.PrepareBatch(sql)) return false;
    }
    return db.ExecBatch(values, returned);
  };
  QVariantList values;
  for (int number = 1;; ++number) {
    TSxpRecord record;
    const TSxpStatus status = reader.ReadRecord(record);
    if (status == TSxpStatus::End && number > 1) break;
    // a file that ends where its first record should begin ends early: it holds no record at all
    if (status == TSxpStatus::RecordUnreadable || status == TSxpStatus::End) {
      out.failure = RecordUnreadable + file.ReadFailureCode();
      break;
    }
    if (status != TSxpStatus::Ok) {
      out.failure = RecordInvalid;
      break;
    }
    const QList<int> same = results.Same(record);
    QDateTime created = ToQt(record.created);
    bool ok = true;
    if (same.isEmpty()) {
      PutRecordValues(layout, record, owner, values);
      TDbRows key;
      ok = run(insertSql, values, &key);
      if (ok) {
        results.Stored(key.Value(0, QStringLiteral("ID_MEASURE")).toLongLong(), number, record);
        ++out.added;
      }
    }
    for (int index : same) {
      const TUserResults::TEntry &entry = results.Entry(index);
      created = std::max(created, entry.created);
      const QVector<TGroupItem> changed = ChangedItems(entry.data, record);
      if (changed.isEmpty() || entry.id <= 0) continue;
      QStringList set;
      QVariantList changedValues;
      for (const TGroupItem &item : changed) {
        set << item.Column() + QStringLiteral("=:") + item.Column();
        changedValues << int(record.res[item.group][item.item]);
      }
      changedValues << entry.id;
      ok = run(QStringLiteral("update MEASURES set ") + set.join(QStringLiteral(", ")) +
                   QStringLiteral(" where ID_MEASURE=:ID_MEASURE"),
               changedValues, nullptr);
      if (!ok) break;
      results.Changed(index, record);
    }
    if (!ok) {
      out.failure = StoreFailed;
      break;
    }
    ++out.taken;
    if (!out.newest.isValid() || created > out.newest) out.newest = created;
    if (step) step(out.taken);
  }
  if (!db.CommitBatch() && out.failure.isEmpty()) out.failure = StoreFailed;
  return out;
}

// The user's last test becomes the newest result an import took, unless the user has a later one.
bool StampLastTest(TTavDataBase &db, qint64 owner, const QDateTime &newest) {
  db.NoLogsThisQuery();
  return db
      .ExecSQL(QStringLiteral("update PATIENTS set LAST_MEAS=:LAST_MEAS where ID_PATIENT=:ID_PATIENT and "
                              "(LAST_MEAS is null or LAST_MEAS<:LAST_MEAS)"),
               {newest, owner}, QString(), ertBoolean)
      .toBool();
}

// How an import went.
struct TImportResult {
  TExchangeOutcome outcome = TExchangeOutcome::Done;
  QString failure;  // the message of a failed import
  qint64 importedInto = 0;
  int importedCount = 0;
  int addedCount = 0;
};

// The steps of an import in order; the caller shows the closing message. busy(true) before the
// records are stored, step after each.
TImportResult ImportFile(TTavDataBase &db, TImportFile &file, const std::function<void(bool)> &busy,
                         const std::function<void(int)> &step) {
  TImportResult result;
  auto failed = [&](const QString &message) {
    result.outcome = TExchangeOutcome::Failed;
    result.failure = message;
    return result;
  };
  if (!file.Open()) return failed(OpenFailed + ErrorCodeText(file.OpenFailureCode()));
  TSxpHeader header;
  const TSxpStatus status = file.Reader().ReadHeader(header);
  if (status != TSxpStatus::Ok) return failed(file.HeaderFailure(status));

  const TFileUser user = FileUser(header);
  const qint64 found = FindUser(db, user);
  const TImportTarget target = AskForTarget(user, header.count, found > 0);
  if (target == TImportTarget::Cancelled) {
    result.outcome = TExchangeOutcome::Cancelled;
    return result;
  }
  // The new user and the records are one unit of work: a program that dies during the import
  // leaves nothing of it. A bad record ends the import with the records before it stored; a new
  // user is stored only together with at least one of them.
  TTavWork work(db);
  const bool newUser = target == TImportTarget::NewUser;
  if (!newUser) {
    result.importedInto = found;
  } else {
    const qint64 created = CreateUser(db, user);
    if (created <= 0) return failed(CreateUserFailed);
    result.importedInto = created;
  }
  busy(true);
  const TStoreOutcome stored = StoreRecords(db, file, result.importedInto, newUser, step);
  if (stored.taken == 0) {
    if (newUser) result.importedInto = 0;  // left to the rollback with the records
    return failed(stored.failure.isEmpty() ? StoreFailed : stored.failure);
  }
  if (!StampLastTest(db, result.importedInto, stored.newest) || !work.Commit()) {
    if (newUser) result.importedInto = 0;
    return failed(stored.failure.isEmpty() ? StoreFailed : stored.failure);
  }
  result.importedCount = stored.taken;
  result.addedCount = stored.added;
  if (!stored.failure.isEmpty()) return failed(stored.failure);
  return result;
}

}  // namespace

const int TDataExchange::kEndOfFileCode = ENODATA;
const int TDataExchange::kBadVersionCode = EINVAL;

TDataExchange::TDataExchange(TTavDataBase &db) : FDb(db) {}

qint64 TDataExchange::writeBlock(QFileDevice &out, const char *data, qint64 size) {
  return out.write(data, size);
}

void TDataExchange::busy(bool on) {
  if (FBusy == on) return;
  FBusy = on;
  if (FProgress.Busy) FProgress.Busy(on);
}

void TDataExchange::step(int records) {
  if (FProgress.Step) FProgress.Step(records);
}

TExchangeOutcome TDataExchange::fail(const QString &message) {
  busy(false);
  AddToLog(message, rtError);
  ShowErrorMsg(message);
  return TExchangeOutcome::Failed;
}

QString TDataExchange::FaultText(TSxpRecordFault fault) {
  switch (fault) {
    case TSxpRecordFault::None: return QString();
    case TSxpRecordFault::Count: return QStringLiteral("NUM больше 5");
    case TSxpRecordFault::Summary:
      return QStringLiteral("итоговое значение (SEM, O_T, ADD_OR, ADD_NO, VAL, TAG) больше 30");
    case TSxpRecordFault::Grade: return QStringLiteral("оценка пункта 0, 7, 14 или 20 больше 5");
    case TSxpRecordFault::Moment:
      return QStringLiteral("DT_CREATE не является моментом календаря или раньше 2010 года");
    case TSxpRecordFault::Future: return QStringLiteral("DT_CREATE позже начала завтрашнего дня");
  }
  return QString();
}

// ---------------------------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------------------------

TExchangeOutcome TDataExchange::Export(const TExchangeUser &user, const QDateTime &begin,
                                       const QDateTime &end, const QString &fileName) {
  FExportedFile.clear();
  QString folder;
  QString file;
  if (fileName.isEmpty()) {
    folder = ExportFolder(user.Name, user.Id);
    file = folder + QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd_HH.mm.ss")) +
           QStringLiteral(".sxp");
  } else {
    file = QFileInfo(fileName).absoluteFilePath();
    folder = QFileInfo(file).absolutePath() + QLatin1Char('/');
  }
  QDir().mkpath(folder);

  if (QFileInfo::exists(file)) {
    const QString question =
        FileExists1 + QLatin1Char('"') + QDir::toNativeSeparators(file) + QLatin1Char('"') + FileExists2;
    if (TavMessageDlg(DlgTitles::Question, question, mtConfirmation, mbYes | mbNo, DlgCaptions::YesNo) !=
        mrYes)
      return TExchangeOutcome::Cancelled;
    QFile old(file);
    if (!old.remove()) {
      errno = 0;
      if (!old.remove()) return fail(DeleteFailed + ErrorCodeText(FileErrorCode(old, errno)));
    }
  }

  QFile out(file);
  errno = 0;
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
    return fail(CreateFailed + ErrorCodeText(FileErrorCode(out, errno)));

  const auto notBusy = qScopeGuard([this] { busy(false); });
  busy(true);
  if (!FDb.ExecSQLRes(kExportSql, {user.Id, begin, end})) {
    FDb.QueryResClose();
    out.close();
    out.remove();  // nothing is left that would stand in the way of the next export
    return fail(NoResultsData);
  }
  const int rowCount = FDb.QueryResCount();
  if (rowCount == 0) {
    FDb.QueryResClose();
    out.close();
    busy(false);
    ShowInfoMsg(NoResultsInPeriod);
    return TExchangeOutcome::NothingToExport;
  }

  // A write that fails leaves no damaged file behind: the part written is removed.
  auto writeFailed = [&](const QString &message) {
    FDb.QueryResClose();
    out.close();
    out.remove();
    return fail(message);
  };

  TSxpHeader header;
  for (int i = 0; i < 3; ++i) header.name[i] = FirstBytes(ToCp1251(Characters(user.Name, i * 100, 100)), 100);
  header.email = FirstBytes(ToCp1251(user.Email), int(Sxp::kShortStringMax));
  header.sex = uint8_t(user.Sex);
  header.count = uint16_t(std::min(rowCount, 0xFFFF));  // the field holds 65535 at most
  header.birthDay = ToSxp(user.BirthDay);
  const std::vector<uint8_t> head = Sxp::EncodeHeader(header);
  if (writeBlock(out, reinterpret_cast<const char *>(head.data()), 2) != 2) return writeFailed(WriteError0);
  if (writeBlock(out, reinterpret_cast<const char *>(head.data()) + 2, qint64(head.size()) - 2) !=
      qint64(head.size()) - 2)
    return writeFailed(WriteError1);

  const auto field = [this](const QString &name) { return FDb.QueryResField(name); };
  int written = 0;
  for (; !FDb.QueryResEof(); FDb.QueryResNext(1)) {
    const TSxpRecord r = FileRecordOf(field);
    const std::vector<uint8_t> bytes = Sxp::EncodeRecord(r);
    if (writeBlock(out, reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) !=
        qint64(bytes.size()))
      return writeFailed(WriteError2);
    step(++written);
  }
  FDb.QueryResClose();
  // a full disk may show only when the file is closed: no damaged file is left then either
  out.close();
  if (out.error() != QFileDevice::NoError) return writeFailed(WriteError2);
  FExportedFile = file;
  busy(false);

  const QString count =
      QString::fromStdString(PluralWord(rowCount, " тестирования", " тестирований", " тестирований", true));
  TavMessageDlg(
      DlgTitles::Information,
      ExportDone1 + count + QStringLiteral(".\r\n") + ExportDone2 + QDir::toNativeSeparators(folder),
      mtInformation, mbOK, DlgCaptions::OK);
  return TExchangeOutcome::Done;
}

// ---------------------------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------------------------

bool TDataExchange::FindUserOfFile(const QString &fileName, qint64 &idPatient, QString *fullName) {
  TImportFile file(fileName);
  TSxpHeader header;
  if (!file.Open() || file.Reader().ReadHeader(header) != TSxpStatus::Ok) return false;
  const TFileUser user = FileUser(header);
  if (fullName) *fullName = user.name;
  idPatient = FindUser(FDb, user);
  return true;
}

TExchangeOutcome TDataExchange::Import(const QString &fileName) {
  TImportResult result;
  {
    const auto notBusy = qScopeGuard([this] { busy(false); });
    TImportFile file(fileName);
    result = ImportFile(
        FDb, file, [this](bool on) { busy(on); },
        [this](int records) {
          step(records);
          if (OnRecordStored) OnRecordStored(records);
        });
  }  // the file is closed before the closing message
  FImportedInto = result.importedInto;
  FImportedCount = result.importedCount;
  FAddedCount = result.addedCount;
  if (result.outcome == TExchangeOutcome::Failed) return fail(result.failure);
  if (result.outcome == TExchangeOutcome::Done)
    TavMessageDlg(DlgTitles::Information, ImportDone, mtInformation, mbOK, DlgCaptions::OK);
  return result.outcome;
}

// ---------------------------------------------------------------------------------------------
// A look at an import without writing
// ---------------------------------------------------------------------------------------------

namespace {

QString MomentText(const TSxpDateTime &t) {
  return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.year), unsigned(t.month),
                           unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
}

}  // namespace

int TImportPlan::Count(TImportPlanRecord::TKind kind, bool stored) const {
  int n = 0;
  for (const TImportPlanRecord &r : Records)
    if (r.Kind == kind && (!stored || !r.AfterStop)) ++n;
  return n;
}

TImportPlan TDataExchange::PlanImport(const QString &fileName, TImportChoice choice) {
  TImportPlan plan;
  TImportFile file(fileName);
  if (!file.Open()) {
    plan.Failure = OpenFailed + ErrorCodeText(file.OpenFailureCode());
    return plan;
  }
  TSxpReader &reader = file.Reader();
  TSxpHeader header;
  const TSxpStatus status = reader.ReadHeader(header);
  if (status != TSxpStatus::Ok) {
    plan.Failure = file.HeaderFailure(status);
    return plan;
  }
  const TFileUser user = FileUser(header);
  plan.Layout = reader.Layout();
  plan.Announced = header.count;
  plan.UserName = user.name;
  plan.BirthDay = user.birthDay;
  plan.Sex = user.sex;
  plan.Email = user.email;
  plan.FoundUser = FindUser(FDb, user);
  if (plan.FoundUser < 0) {
    plan.Failure = QStringLiteral("пользователи не прочитаны: ") + FDb.LastError();
    return plan;
  }
  plan.NewUser = plan.FoundUser == 0 || choice == TImportChoice::NewUser;

  // a new user has no results yet
  TUserResults results(plan.Layout);
  if (!plan.NewUser && !results.Load(FDb, plan.FoundUser)) {
    plan.Failure = QStringLiteral("результаты пользователя не прочитаны: ") + FDb.LastError();
    return plan;
  }
  for (int number = 1;; ++number) {
    TSxpRecord record;
    const TSxpStatus st = reader.ReadRecord(record);
    if (st == TSxpStatus::End && number > 1) break;
    TImportPlanRecord r;
    r.Number = number;
    r.AfterStop = plan.StopsAt != 0;
    if (st == TSxpStatus::RecordUnreadable || st == TSxpStatus::End) {
      r.Kind = st == TSxpStatus::End ? TImportPlanRecord::Missing : TImportPlanRecord::Unreadable;
      plan.Records << r;
      if (plan.StopsAt == 0) {
        plan.StopsAt = number;
        plan.StopMessage = RecordUnreadable + file.ReadFailureCode();
      }
      break;
    }
    if (st == TSxpStatus::RecordInvalid) {
      r.Kind = TImportPlanRecord::Refused;
      r.Created = MomentText(reader.Refused().created);
      r.Fault = reader.RefusedFault();
      plan.Records << r;
      if (plan.StopsAt == 0) {
        plan.StopsAt = number;
        plan.StopMessage = RecordInvalid;
      }
      continue;
    }
    r.Created = MomentText(record.created);
    const QList<int> same = results.Same(record);
    for (int index : same) {
      const TUserResults::TEntry &entry = results.Entry(index);
      if (entry.record == 0)
        r.Results << entry.id;
      else if (r.SameAsRecord == 0)
        r.SameAsRecord = entry.record;
      for (const TGroupItem &item : ChangedItems(entry.data, record))
        if (!r.Changed.contains(item.Column())) r.Changed << item.Column();
    }
    r.Kind = same.isEmpty() ? TImportPlanRecord::New : TImportPlanRecord::Identical;
    // only a record the import reaches stores or changes a result that a later one is matched against
    if (!r.AfterStop) {
      if (same.isEmpty()) results.Stored(0, number, record);
      for (int index : same) results.Changed(index, record);
    }
    plan.Records << r;
  }
  return plan;
}
