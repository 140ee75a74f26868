#include "store/TavDataBase.h"

#include "common/DialogService.h"
#include "common/MidasRegistration.h"
#include "engine/SharedRoutines.h"
#include "store/FbConnection.h"
#include "store/FbStatement.h"
#include "store/SqlText.h"

#include <QFile>
#include <cmath>
#include <stdexcept>

const QString TTavDataBase::kFewPseudoParams = QStringLiteral("Указано меньшее количество псевдопараметров!");
const QString TTavDataBase::kFewPseudoParamsRes = QStringLiteral("Указано мало псевдопараметров!");
const QString TTavDataBase::kFewParams = QStringLiteral("Указано меньшее количество параметров!");
const QString TTavDataBase::kNoField = QStringLiteral("Нет указанного поля.");
const QString TTavDataBase::kQueryError = QStringLiteral("Ошибка запроса.");
const QString TTavDataBase::kMidasError = QStringLiteral("Midas error.");
const QString TTavDataBase::kCannotConnect = QStringLiteral("Невозможно подключиться к базе данных.");
const QString TTavDataBase::kBadLogin =
    QStringLiteral("Неверный пароль или выбранный пользователь не зарегистрирован на сервере БД.");
const QString TTavDataBase::kNotDisconnected = QStringLiteral("Не сразу удалось отключиться от базы.");
const QString TTavDataBase::kConnected = QStringLiteral("База данных подключена!");
const QString TTavDataBase::kMustBePositive = QStringLiteral("Значение должно быть больше нуля.");
const QString TTavDataBase::kTooManyRows = QStringLiteral("Было указано больше строк, чем оставалось.");
const QString TTavDataBase::kNoDatabase = QStringLiteral("Не указана база данных!");
const QString TTavDataBase::kNullMarker = QStringLiteral("!NULL");

namespace {

const QString kNetworkError = QStringLiteral("unable to complete network request");
// A connection that broke after it was made reports these instead of the text above; they heal
// by reconnecting just the same.
const QString kLostConnection[] = {kNetworkError, QStringLiteral("error writing data to the connection"),
                                   QStringLiteral("error reading data from the connection"),
                                   QStringLiteral("connection shutdown"), QStringLiteral("connection lost")};

bool IsLostConnection(const QString &lowerMessage) {
  for (const QString &text : kLostConnection)
    if (lowerMessage.contains(text)) return true;
  return false;
}
const QString kMidas = QStringLiteral("midas.dll");
const QString kMidasSaveMessage = QStringLiteral(
    "При сохранении данных произошла ошибка. \r\nОна уже должна быть исправлена, но вам нужно будет "
    "перезапустить программу.");
const QString kMask = QStringLiteral("***");

QString LowerRu(const QString &text) { return QString::fromStdString(LowerCaseRu(text.toStdString())); }

QVariant FailureDefault(TExecReturnType type) {
  switch (type) {
    case ertVariant: return QVariant();
    case ertInteger: return -1;
    case ertInt64: return QVariant::fromValue<qint64>(-1);
    case ertString: return QStringLiteral("-");
    case ertBoolean: return false;
    case ertFloat:
    case ertCurrency: return -10000.0;
    case ertDateTime:
    case ertDate: return TTavDataBase::DateTimeFromDays(-1);
    case ertTime: return TTavDataBase::DateTimeFromDays(0);
  }
  return QVariant();
}

QVariant SuccessDefault(TExecReturnType type) {
  switch (type) {
    case ertVariant: return 0;
    case ertInteger: return 0;
    case ertInt64: return QVariant::fromValue<qint64>(0);
    case ertString: return QString();
    case ertBoolean: return true;
    case ertFloat:
    case ertCurrency: return 0.0;
    case ertDateTime:
    case ertDate:
    case ertTime: return TTavDataBase::DateTimeFromDays(0);
  }
  return QVariant();
}

QVariant NullValue(TExecReturnType type) {
  switch (type) {
    case ertVariant: return QVariant();
    case ertBoolean: return false;
    default: return SuccessDefault(type);
  }
}

// A column's value as the result type asks for it.
QVariant TypedValue(const QVariant &value, TExecReturnType type) {
  if (value.isNull()) return NullValue(type);
  switch (type) {
    case ertVariant: return value;
    case ertInteger: return value.toInt();
    case ertInt64: return QVariant::fromValue<qint64>(value.toLongLong());
    case ertString: return TFbStatement::ValueText(value);
    case ertBoolean:
      if (value.typeId() == QMetaType::Bool) return value.toBool();
      return value.toLongLong() != 0;
    case ertFloat: return value.toDouble();
    case ertCurrency: return std::round(value.toDouble() * 10000.0) / 10000.0;
    case ertDateTime:
    case ertDate:
    case ertTime:
      switch (value.typeId()) {
        case QMetaType::QDateTime: return value.toDateTime();
        case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
        case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), value.toTime());
        default: return TTavDataBase::DateTimeFromDays(value.toDouble());
      }
  }
  return value;
}

}  // namespace

QDateTime TTavDataBase::DateTimeFromDays(double days) {
  const double whole = std::floor(days);
  const qint64 ms = std::llround((days - whole) * 86400000.0);
  return QDateTime(QDate(1899, 12, 30).addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

bool TTavDataBase::IsSecretParam(const QString &name) {
  const QString upper = name.toUpper();
  return upper.contains(QLatin1String("PASS")) || upper.contains(QLatin1String("PWD"));
}

TTavDataBase::TTavDataBase(TFbConnection *FIBDataBase) : FDB(FIBDataBase) {
  if (!FDB) throw std::invalid_argument(kNoDatabase.toStdString());
}

TTavDataBase::~TTavDataBase() {
  if (!Disconnect(true)) FDB->ForceClose();
}

QString TTavDataBase::Alias() const { return FDB->Alias(); }
void TTavDataBase::SetAlias(const QString &alias) { FDB->SetAlias(alias); }
QString TTavDataBase::Path() const { return FDB->Path(); }
QString TTavDataBase::LibraryName() const { return FDB->LibraryName(); }
QString TTavDataBase::CurrentUser() const { return FDB->UserName(); }
bool TTavDataBase::Connected() const { return FDB->Connected(); }

void TTavDataBase::SetPath(const QString &path) {
  if (FDB->Connected()) {
    FResultText = kConnected;
    return;
  }
  FDB->SetPath(path);
}

void TTavDataBase::SetLibraryName(const QString &name) {
  if (FDB->Connected()) {
    FResultText = kConnected;
    return;
  }
  FDB->SetLibraryName(name);
}

QString TTavDataBase::Mask(QString text, const QStringList &secrets) const {
  QStringList all = secrets;
  if (!FDB->Password().isEmpty()) all << FDB->Password();
  for (const QString &secret : all)
    if (!secret.isEmpty() && secret != kNullMarker) text.replace(secret, kMask);
  return text;
}

void TTavDataBase::Log(const QString &text, TRecordType type, const QString &marker) {
  const QString safe = Mask(text, {});
  if (FLogSink) FLogSink(safe, type, marker);
  AddToLog(safe, type, marker);
}

void TTavDataBase::LogQuery(const QString &text, const QString &marker) {
  Log(text, rtQuery, marker + FDB->Alias());
}

bool TTavDataBase::HasPseudo(const QString &text, int index) {
  const QString marker = QStringLiteral(":~") + QString::number(index);
  for (int at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
    const int next = at + marker.size();
    if (next >= text.size() || !text[next].isDigit()) return true;
  }
  return false;
}

int TTavDataBase::SubstitutePseudo(QString &text, const QVariantList &params) {
  int j = 0;
  while (j < params.size() && HasPseudo(text, j)) {
    // A marker followed by another digit belongs to a longer number (":~1" is not ":~10").
    const QString marker = QStringLiteral(":~") + QString::number(j);
    const QString value = TFbStatement::ValueText(params[j]);
    QString out;
    int from = 0;
    for (int at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
      const int next = at + marker.size();
      if (next < text.size() && text[next].isDigit()) continue;
      out += text.mid(from, at - from) + value;
      from = next;
    }
    out += text.mid(from);
    text = out;
    ++j;
  }
  return j;
}

void TTavDataBase::HandleDbError(const QString &sql, const QString &paramsText, const QString &message,
                                 const QStringList &secrets, bool statementLogged) {
  if (!statementLogged) {
    LogQuery(sql, QStringLiteral("Запрос"));
    LogQuery(paramsText, QStringLiteral("Параметры"));
  }
  LogQuery(sql + QStringLiteral(";\t") + Mask(message, secrets), QStringLiteral("ОшибкаЗап"));
  FResultText = kQueryError;
  FLastError = Mask(message, secrets);
  const QString lower = LowerRu(message);
  if (IsLostConnection(lower)) {
    Reconnect(QString(), QString(), true);
  } else if (lower.contains(kMidas)) {
    PurgeMidasRegistration();
    FResultText = kMidasError;
    ShowErrorMsg(kMidasSaveMessage);
  }
}

QVariant TTavDataBase::ExecSQL(const QString &SQLQuery, const QString &ResultField,
                               TExecReturnType ResultType) {
  return ExecSQL(SQLQuery, QVariantList(), ResultField, ResultType);
}

QVariant TTavDataBase::ExecSQL(const QString &SQLQuery, const QVariantList &Params,
                               const QString &ResultField, TExecReturnType ResultType) {
  FQuickWork = true;
  TStatementRun run;
  run.maxRows = ResultField.isEmpty() ? 0 : 1;
  run.fewPseudoText = kFewPseudoParams;
  run.logFewPseudo = true;
  const QVariant result = RunStatement(SQLQuery, Params, run) == TRunOutcome::Done
                              ? SingleResult(run, ResultField, ResultType)
                              : FailureDefault(ResultType);
  FQuickWork = false;
  FNoLogs = false;
  return result;
}

QVariant TTavDataBase::SingleResult(const TStatementRun &run, const QString &ResultField,
                                    TExecReturnType ResultType) {
  if (ResultField.isEmpty()) {
    FResultText.clear();
    return SuccessDefault(ResultType);
  }
  const int column = run.rows.ColumnIndex(ResultField);
  if (column < 0) {
    if (!FNoLogs) LogQuery(run.sql + QStringLiteral(";\t") + run.paramsText, QStringLiteral("ОшибкаРез"));
    FResultText = kNoField;
    return FailureDefault(ResultType);
  }
  // A statement that returns no row gives the column's NULL value.
  const QVariant value = run.rows.rows.isEmpty() ? QVariant() : run.rows.rows.first()[column];
  const QVariant result = TypedValue(value, ResultType);
  FResultText.clear();
  if (!FNoLogs) {
    const bool bigBlob = run.rows.columns[column].isBlob && TFbStatement::ValueText(value).size() > 100;
    LogQuery(Mask(bigBlob ? QStringLiteral("Получено Blob") : TFbStatement::ValueText(result), run.secrets),
             QStringLiteral("Результат"));
  }
  return result;
}

bool TTavDataBase::ExecSQLRes(const QString &SQLQuery, const QVariantList &Params) {
  QueryResClose();
  FSlowWork = true;
  TStatementRun run;
  run.maxRows = -1;
  run.fewPseudoText = kFewPseudoParamsRes;
  run.logFewPseudo = false;
  const TRunOutcome outcome = RunStatement(SQLQuery, Params, run);
  if (outcome == TRunOutcome::Done) {
    FRows = std::move(run.rows);
    FRow = 0;
    FResultText.clear();
    if (!FNoLogs) LogQuery(QStringLiteral("True"), QStringLiteral("Результат"));
  } else {
    FSlowWork = false;
    // also after the "midas.dll" branch of a database error
    if (outcome == TRunOutcome::DbError) FResultText = kQueryError;
  }
  FNoLogs = false;
  return outcome == TRunOutcome::Done;
}

TTavDataBase::TRunOutcome TTavDataBase::RunStatement(const QString &SQLQuery, const QVariantList &Params,
                                                     TStatementRun &run) {
  if (FInWork && FWorkFailed) {
    FResultText = kQueryError;  // the unit was rolled back: nothing more of it runs
    return TRunOutcome::NotRun;
  }
  if (!FDB->Connected() && !Reconnect(QString(), QString(), false)) return TRunOutcome::NotRun;
  if (SQLQuery.isEmpty()) return TRunOutcome::NotRun;
  run.sql = SQLQuery;
  try {
    const int used = SubstitutePseudo(run.sql, Params);
    if (HasPseudo(run.sql, used)) {
      if (run.logFewPseudo) LogQuery(run.sql, QStringLiteral("ПсПарамМен"));
      FResultText = run.fewPseudoText;
      return TRunOutcome::NotRun;
    }
    auto statement = PrepareAndBind(run.sql, Params, used, run.paramsText, run.secrets);
    if (!statement) return TRunOutcome::NotRun;
    run.rows = statement->Execute(run.maxRows);
    statement.reset();
    if (!FInWork) FDB->Commit(TTrKind::Write);
    return TRunOutcome::Done;
  } catch (const TDbError &e) {
    FDB->Rollback(TTrKind::Write);
    if (FInWork) FWorkFailed = true;
    HandleDbError(run.sql, run.paramsText, e.message(), run.secrets, !FNoLogs);
    return TRunOutcome::DbError;
  }
}

bool TTavDataBase::QueryResNext(int NumRows) {
  if (NumRows < 0) {
    FResultText = kMustBePositive;
    return false;
  }
  for (int k = 0; k < NumRows; ++k) {
    if (FRow < FRows.RowCount()) ++FRow;
    if (FRow >= FRows.RowCount()) {
      FResultText = kTooManyRows;
      return false;
    }
  }
  FResultText.clear();
  return true;
}

QVariant TTavDataBase::QueryResField(const QString &FieldName) {
  const int column = FRows.ColumnIndex(FieldName);
  if (!FSlowWork || column < 0 || FRow >= FRows.RowCount()) {
    FResultText = kNoField;
    return QVariant();
  }
  return FRows.rows[FRow][column];
}

void TTavDataBase::QueryResClose() {
  FRows = TDbRows();
  FRow = 0;
  FSlowWork = false;
  FResultText.clear();
}

bool TTavDataBase::ExecScript(const QString &ScriptText, const QVariantList &Params) {
  if (ScriptText.isEmpty()) return true;
  QString text = ScriptText;
  SubstitutePseudo(text, Params);
  FDB->ExecuteScript(text);
  return true;
}

bool TTavDataBase::Connect(const QString &UserName, const QString &Password, bool AllowLogs) {
  if (FDB->Connected()) {
    try {
      FDB->Close();
    } catch (const TDbError &) {}
  }
  if (!UserName.isEmpty()) FDB->SetUserName(UserName);
  if (!Password.isEmpty()) FDB->SetPassword(Password);
  try {
    FDB->Open();
  } catch (const TDbError &e) {
    FLastError = Mask(e.message(), {});
    if (AllowLogs) Log(QStringLiteral("Ошибка подключения к базе. ") + e.message(), rtDataBase);
    FResultText = LowerRu(e.message()).contains(kNetworkError) ? kCannotConnect : kBadLogin;
    return false;
  }
  if (AllowLogs)
    Log(QStringLiteral("Пользователь ") + FDB->UserName() + QStringLiteral(" подключился к базе."),
        rtDataBase);
  FResultText.clear();
  return true;
}

bool TTavDataBase::Disconnect(bool AllowLogs) {
  FBatch.reset();  // a statement belongs to its connection
  if (FDB->Connected()) {
    if (FInWork) {  // a unit of work lands whole or not at all
      FDB->Rollback(TTrKind::Write);
      FWorkFailed = true;
    }
    try {
      FDB->CommitAll();
    } catch (const TDbError &) {
      if (AllowLogs) Log(QStringLiteral("Транзакция не подтверждена при отключении."), rtDataBase);
    }
    try {
      FDB->Close();
    } catch (const TDbError &) {
      // The connection is dropped all the same (a lost network connection cannot be detached).
      FResultText = kNotDisconnected;
      if (AllowLogs) Log(kNotDisconnected, rtDataBase);
    }
  }
  if (AllowLogs) Log(QStringLiteral("Отключение от базы."), rtDataBase);
  return true;
}

bool TTavDataBase::Reconnect(const QString &NewUserName, const QString &NewPassword, bool AllowLogs) {
  QString user = NewUserName;
  QString password = NewPassword;
  if (user.isEmpty() && password.isEmpty()) {
    user = FDB->UserName();
    password = FDB->Password();
  }
  FResultText.clear();
  if (!Disconnect(AllowLogs)) return false;
  return Connect(user, password, AllowLogs);
}

QString TTavDataBase::UpgradeDBFromScript(const QString &FileName, bool WriteLogs) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    const QString message = QStringLiteral("Не удалось открыть файл скрипта: ") + FileName;
    if (WriteLogs) Log(message, rtError);
    return message;
  }
  const QVector<TParts> parts = SplitUpgradeScript(DecodeScriptFile(file.readAll()));
  const QString user = FDB->UserName();
  const QString password = FDB->Password();
  for (int k = 0; k < parts.size(); ++k) {
    const TParts &part = parts[k];
    try {
      ExecScript(part.Script);
      if (part.DoReconnect) Reconnect(user, password, WriteLogs);
    } catch (const TDbError &e) {
      if (WriteLogs) {
        LogQuery(QStringLiteral("Часть №") + QString::number(k) + QStringLiteral(": ") + part.Script,
                 QStringLiteral("Скрипт"));
        LogQuery(e.message(), QStringLiteral("Ошибка"));
        // The query records above stay out of the files; the failure itself is worth a record.
        Log(QStringLiteral("Ошибка скрипта обновления, часть №") + QString::number(k) +
                (part.Info.isEmpty() ? QString() : QStringLiteral(" (") + part.Info + QLatin1Char(')')) +
                QStringLiteral(": ") + e.message(),
            rtError);
      }
      if (!part.IgnoreErrors) return e.message();
      Reconnect(user, password, true);
    }
  }
  return QString();
}

std::unique_ptr<TFbStatement> TTavDataBase::PrepareAndBind(const QString &sql, const QVariantList &Params,
                                                           int used, QString &paramsText,
                                                           QStringList &secrets) {
  auto statement = FDB->Prepare(sql, TTrKind::Write);
  if (!BindValues(*statement, Params, used)) {
    statement.reset();
    FDB->Rollback(TTrKind::Write);
    if (FInWork) FWorkFailed = true;
    RefuseFewValues(sql);
    return nullptr;
  }
  paramsText = ParamsText(*statement, Params, used, secrets);
  if (!FNoLogs) {
    LogQuery(sql, QStringLiteral("Запрос"));
    if (statement->ParamCount() > 0) LogQuery(paramsText, QStringLiteral("Параметры"));
  }
  return statement;
}

bool TTavDataBase::IsNullMarker(const QVariant &value) {
  return value.typeId() == QMetaType::QString && value.toString() == kNullMarker;
}

bool TTavDataBase::BindValues(TFbStatement &statement, const QVariantList &Params, int used) {
  const int count = statement.ParamCount();
  if (Params.size() - used < count) return false;
  for (int k = 0; k < count; ++k) {
    const QVariant &value = Params[used + k];
    statement.Bind(k, IsNullMarker(value) ? QVariant() : value);
  }
  return true;
}

void TTavDataBase::RefuseFewValues(const QString &sql) {
  LogQuery(sql, QStringLiteral("ПарамМен"));
  FResultText = kFewParams;
}

QString TTavDataBase::ParamsText(const TFbStatement &statement, const QVariantList &Params, int used,
                                 QStringList &secrets) {
  QString text;
  for (int k = 0; k < statement.ParamCount(); ++k) {
    const QVariant &value = Params[used + k];
    const bool secret = IsSecretParam(statement.Parsed().names[k]);
    const QString valueText = TFbStatement::ValueText(value);
    if (secret && !IsNullMarker(value)) secrets << valueText;
    text += (secret ? kMask : valueText) + QLatin1Char(';');
  }
  return text;
}

bool TTavDataBase::PrepareBatch(const QString &SQLQuery) {
  FBatch.reset();
  FBatchSql = SQLQuery;
  if (!FDB->Connected() && !Reconnect(QString(), QString(), false)) return false;
  try {
    FBatch = FDB->Prepare(SQLQuery, TTrKind::Write);
    return true;
  } catch (const TDbError &e) {
    HandleDbError(SQLQuery, QString(), e.message(), {}, false);
    return false;
  }
}

bool TTavDataBase::ExecBatch(const QVariantList &Params, TDbRows *Returned) {
  if (!FBatch) {
    FResultText = kQueryError;
    return false;
  }
  if (!BindValues(*FBatch, Params, 0)) {
    FBatch.reset();
    RefuseFewValues(FBatchSql);
    return false;
  }
  try {
    TDbRows rows = FBatch->Execute(Returned ? -1 : 0);
    if (Returned) *Returned = std::move(rows);
    return true;
  } catch (const TDbError &e) {
    QStringList secrets;
    const QString paramsText = ParamsText(*FBatch, Params, 0, secrets);
    FBatch.reset();
    HandleDbError(FBatchSql, paramsText, e.message(), secrets, false);
    return false;
  }
}

void TTavDataBase::BeginWork() {
  FInWork = true;
  FWorkFailed = false;
}

bool TTavDataBase::CommitWork() {
  if (!FInWork) return false;
  FInWork = false;
  FBatch.reset();
  if (FWorkFailed || !FDB->Connected()) {
    FDB->Rollback(TTrKind::Write);
    FResultText = kQueryError;
    return false;
  }
  try {
    FDB->Commit(TTrKind::Write);
    return true;
  } catch (const TDbError &e) {
    FDB->Rollback(TTrKind::Write);
    HandleDbError(QStringLiteral("commit"), QString(), e.message(), {}, false);
    return false;
  }
}

void TTavDataBase::RollbackWork() {
  if (!FInWork) return;
  FInWork = false;
  FBatch.reset();
  FDB->Rollback(TTrKind::Write);
}

bool TTavDataBase::CommitBatch() {
  FBatch.reset();
  if (FInWork) return !FWorkFailed;  // the unit of work commits
  try {
    FDB->Commit(TTrKind::Write);
    return true;
  } catch (const TDbError &e) {
    FDB->Rollback(TTrKind::Write);
    HandleDbError(QStringLiteral("commit"), QString(), e.message(), {}, false);
    return false;
  }
}
