#include "store/DataExchange.h"

#include "common/Cp1251.h"
#include "common/DialogService.h"
#include "common/DisplayFormats.h"
#include "engine/MiGlobals.h"
#include "store/ExportFolders.h"
#include "store/FbConnection.h"
#include "store/FbStatement.h"
#include "store/TavDataBase.h"
#include "store/TavLogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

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

QString Code(int code) { return QString::number(code); }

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

std::string Bytes(const QByteArray &b, int max) {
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

// A failed statement in the query log, as the wrapper records one.
void LogDbError(const TFbConnection &db, const QString &sql, const QString &message) {
  AddToLog(sql + QStringLiteral(";\t") + message, rtQuery, QStringLiteral("ОшибкаЗап") + db.Alias());
}

QStringList MeasureColumns(TSxpLayout layout) {
  QStringList c = {"ID_MEASURE", "ID_PATIENT", "DT_CREATE", "COMMENT"};
  for (const char *s : kSummaryColumns)
    if (layout == TSxpLayout::V3 || (qstrcmp(s, "VAL") != 0 && qstrcmp(s, "TAG") != 0)) c << s;
  for (const char *g : kGroupPrefixes)
    for (int i = 0; i < int(Sxp::kItems); ++i) c << QString::fromLatin1(g) + QString::number(i);
  return c;
}

}  // namespace

const int TDataExchange::kEndOfFileCode = ENODATA;
const int TDataExchange::kBadVersionCode = EINVAL;

TDataExchange::TDataExchange(TTavDataBase &db) : FDb(db) {}

qint64 TDataExchange::writeBlock(QFileDevice &out, const char *data, qint64 size) {
  return out.write(data, size);
}

TExchangeOutcome TDataExchange::fail(const QString &message) {
  AddToLog(message, rtError);
  ShowErrorMsg(message);
  return TExchangeOutcome::Failed;
}

QString TDataExchange::UpdateOrInsertSql(TSxpLayout layout) {
  const QStringList columns = MeasureColumns(layout);
  QStringList params;
  for (const QString &c : columns) params << QLatin1Char(':') + c;
  QStringList matching = {"ID_PATIENT", "DT_CREATE", "COMMENT"};
  for (const char *s : kSummaryColumns)
    if (layout == TSxpLayout::V3 || (qstrcmp(s, "VAL") != 0 && qstrcmp(s, "TAG") != 0)) matching << s;
  for (const char *g : kGroupPrefixes)
    for (int i = 0; i < 5; ++i) matching << QString::fromLatin1(g) + QString::number(i);
  return QStringLiteral("update or insert into MEASURES (") + columns.join(QStringLiteral(", ")) +
         QStringLiteral(") values (") + params.join(QStringLiteral(", ")) + QStringLiteral(") matching(") +
         matching.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// ---------------------------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------------------------

TExchangeOutcome TDataExchange::Export(const TExchangeUser &user, const QDateTime &begin,
                                       const QDateTime &end, const QString &fileName) {
  FExportedFile.clear();
  QString folder, file;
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
      if (!old.remove()) return fail(DeleteFailed + Code(FileErrorCode(old, errno)));
    }
  }

  QFile out(file);
  errno = 0;
  if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
    return fail(CreateFailed + Code(FileErrorCode(out, errno)));

  if (!FDb.ExecSQLRes(kExportSql, {user.Id, begin, end})) {
    FDb.QueryResClose();
    out.close();
    return fail(NoResultsData);
  }
  const int rowCount = FDb.QueryResCount();
  if (rowCount == 0) {
    FDb.QueryResClose();
    out.close();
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
  for (int i = 0; i < 3; ++i) header.name[i] = Bytes(ToCp1251(Characters(user.Name, i * 100, 100)), 100);
  header.email = Bytes(ToCp1251(user.Email), int(Sxp::kShortStringMax));
  header.sex = uint8_t(user.Sex);
  header.count = uint16_t(std::min(rowCount, 0xFFFF));  // the field holds 65535 at most
  header.birthDay = ToSxp(user.BirthDay);
  const std::vector<uint8_t> head = Sxp::EncodeHeader(header);
  if (writeBlock(out, reinterpret_cast<const char *>(head.data()), 2) != 2) return writeFailed(WriteError0);
  if (writeBlock(out, reinterpret_cast<const char *>(head.data()) + 2, qint64(head.size()) - 2) !=
      qint64(head.size()) - 2)
    return writeFailed(WriteError1);

  QStringList summary, res[Sxp::kGroups];
  for (const char *c : kSummaryColumns) summary << QString::fromLatin1(c);
  for (size_t g = 0; g < Sxp::kGroups; ++g)
    for (size_t i = 0; i < Sxp::kItems; ++i)
      res[g] << QString::fromLatin1(kGroupPrefixes[g]) + QString::number(i);
  auto byteOf = [&](const QString &column) { return uint8_t(FDb.QueryResField(column).toLongLong() & 0xFF); };

  for (; !FDb.QueryResEof(); FDb.QueryResNext(1)) {
    TSxpRecord r;
    uint8_t *fields[] = {&r.num, &r.sem, &r.oT, &r.addOr, &r.addNo, &r.val, &r.tag};
    for (int k = 0; k < 7; ++k) *fields[k] = byteOf(summary[k]);
    for (size_t g = 0; g < Sxp::kGroups; ++g)
      for (size_t i = 0; i < Sxp::kItems; ++i) r.res[g][i] = int8_t(byteOf(res[g][i]));
    r.created = ToSxp(FDb.QueryResField(QStringLiteral("DT_CREATE")).toDateTime());
    const QString text = FDb.QueryResField(QStringLiteral("COMMENT")).toString();
    r.comment.assign(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
    if (r.comment.size() > Sxp::kCommentUnits) {
      r.comment.resize(Sxp::kCommentUnits);
      if (QChar::isHighSurrogate(r.comment.back())) r.comment.back() = u'\0';
    }
    const std::vector<uint8_t> bytes = Sxp::EncodeRecord(r);
    if (writeBlock(out, reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())) !=
        qint64(bytes.size()))
      return writeFailed(WriteError2);
  }
  FDb.QueryResClose();
  out.close();
  FExportedFile = file;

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

qint64 TDataExchange::findUser(const QString &name, const QDate &birthDay, int sex) {
  FDb.NoLogsThisQuery();
  return FDb.ExecSQL(kFindUserSql, {name, birthDay, sex}, QStringLiteral("ID_PATIENT"), ertInt64)
      .toLongLong();
}

bool TDataExchange::FindUserOfFile(const QString &fileName, qint64 &idPatient, QString *fullName) {
  QFile in(fileName);
  if (!in.open(QIODevice::ReadOnly)) return false;
  TSxpReader reader(
      [&](uint8_t *buf, size_t n) {
        return size_t(std::max<qint64>(0, in.read(reinterpret_cast<char *>(buf), qint64(n))));
      },
      uint64_t(in.size()), ToSxp(QDate::currentDate()));
  TSxpHeader h;
  if (reader.ReadHeader(h) != TSxpStatus::Ok) return false;
  const QString name = FullName(h);
  if (fullName) *fullName = name;
  idPatient = findUser(name, ToQt(h.birthDay), h.sex);
  return true;
}

TExchangeOutcome TDataExchange::Import(const QString &fileName) {
  FImportedInto = 0;
  FImportedCount = 0;

  QFile in(fileName);
  errno = 0;
  if (!in.open(QIODevice::ReadOnly)) return fail(OpenFailed + Code(FileErrorCode(in, errno)));
  const qint64 size = in.size();
  int readError = 0;
  TSxpReader reader(
      [&](uint8_t *buf, size_t n) -> size_t {
        errno = 0;
        const qint64 got = in.read(reinterpret_cast<char *>(buf), qint64(n));
        if (got < 0) {
          readError = FileErrorCode(in, errno);
          return 0;
        }
        return size_t(got);
      },
      uint64_t(size), ToSxp(QDate::currentDate()));
  // the code shown with a failed read: the system's, or the end-of-file code for a short file
  auto readCode = [&] { return Code(readError != 0 ? readError : kEndOfFileCode); };
  auto failClosed = [&](const QString &message) {
    in.close();
    return fail(message);
  };

  TSxpHeader header;
  switch (reader.ReadHeader(header)) {
    case TSxpStatus::Ok: break;
    case TSxpStatus::VersionUnreadable: return failClosed(VersionUnreadable + readCode());
    case TSxpStatus::VersionRefused: return failClosed(HeaderUnreadable + Code(kBadVersionCode));
    case TSxpStatus::HeaderUnreadable: return failClosed(HeaderUnreadable + readCode());
    default: return failClosed(HeaderInvalid);
  }

  const QString name = FullName(header);
  const QDate birthDay = ToQt(header.birthDay);
  const qint64 found = findUser(name, birthDay, header.sex);
  QString question = name + QStringLiteral(", ") +
                     (header.sex == 1 ? QStringLiteral("мужчина") : QStringLiteral("женщина")) +
                     QStringLiteral(", ") + birthDay.toString(DateDisplayFormat()) + QStringLiteral(".\r\n") +
                     QStringLiteral("Количество тестов: ") + QString::number(header.count) +
                     QStringLiteral(".\r\n");
  qint64 target = 0;
  if (found > 0) {
    const uint8_t answer =
        TavMessageDlg(DlgTitles::Question, question + UserExists, mtConfirmation, mbYes | mbNo | mbCancel,
                      {AddButton, NewButton, QStringLiteral("&Отмена")});
    if (answer == mrYes)
      target = found;
    else if (answer != mrNo)
      return in.close(), TExchangeOutcome::Cancelled;
  } else if (TavMessageDlg(DlgTitles::Question, question + UserNotFound, mtConfirmation, mbYes | mbNo,
                           DlgCaptions::YesNo) != mrYes) {
    in.close();
    return TExchangeOutcome::Cancelled;
  }

  if (target == 0) {
    const QString email = FromCp1251(QByteArray(header.email.data(), int(header.email.size())));
    FDb.NoLogsThisQuery();
    target =
        FDb.ExecSQL(kInsertUserSql,
                    {0, name, birthDay, int(header.sex), QDateTime(QDate(2000, 1, 1), QTime(0, 0)), email},
                    QStringLiteral("ID_PATIENT"), ertInt64)
            .toLongLong();
    if (target <= 0) return failClosed(CreateUserFailed);
  }
  FImportedInto = target;

  // One prepared statement for all records; what was stored is committed also when a later
  // record fails.
  // The wrapper prepares every statement afresh; this one runs once per record, so it is prepared
  // once on the wrapper's connection and failures are logged as the wrapper logs them.
  const TSxpLayout layout = reader.Layout();
  TFbConnection *db = FDb.DataBase();
  std::unique_ptr<TFbStatement> store;
  auto stopWith = [&](const QString &message) {
    store.reset();
    try {
      db->Commit(TTrKind::Write);
    } catch (const TDbError &e) {
      LogDbError(*db, QStringLiteral("commit"), e.message());
    }
    return failClosed(message);
  };
  try {
    store = db->Prepare(UpdateOrInsertSql(layout), TTrKind::Write);
  } catch (const TDbError &e) {
    LogDbError(*db, UpdateOrInsertSql(layout), e.message());
    return stopWith(StoreFailed);
  }

  for (;;) {
    TSxpRecord r;
    const TSxpStatus status = reader.ReadRecord(r);
    if (status == TSxpStatus::End) break;
    if (status == TSxpStatus::RecordUnreadable) return stopWith(RecordUnreadable + readCode());
    if (status != TSxpStatus::Ok) return stopWith(RecordInvalid);

    int k = 0;
    store->Bind(k++, 0);
    store->Bind(k++, target);
    store->Bind(k++, ToQt(r.created));
    store->Bind(k++, CommentText(r.comment));
    for (uint8_t v : {r.num, r.sem, r.oT, r.addOr, r.addNo}) store->Bind(k++, int(v));
    if (layout == TSxpLayout::V3) {
      store->Bind(k++, int(r.val));
      store->Bind(k++, int(r.tag));
    }
    for (const auto &group : r.res)
      for (int8_t v : group) store->Bind(k++, int(v));
    try {
      store->Execute();
    } catch (const TDbError &e) {
      LogDbError(*db, UpdateOrInsertSql(layout), e.message());
      return stopWith(StoreFailed);
    }
    ++FImportedCount;
  }
  store.reset();
  try {
    db->Commit(TTrKind::Write);
  } catch (const TDbError &e) {
    LogDbError(*db, QStringLiteral("commit"), e.message());
    return failClosed(StoreFailed);
  }
  in.close();
  TavMessageDlg(DlgTitles::Information, ImportDone, mtInformation, mbOK, DlgCaptions::OK);
  return TExchangeOutcome::Done;
}
