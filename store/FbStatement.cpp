/*
 * Prepares one statement and runs it any number of times, each run through a short-lived
 * TExecution. The constructor prepares the text in the transaction of its kind and keeps the
 * engine's statement and its type. Bind stores one value per distinct parameter name. Execute does
 * one whole run inside a single checked call. First TExecution maps each "?" to its name's value
 * and rewrites the declared input so every non-blob parameter is nullable UTF-8 text of the
 * value's length. It then fills the message, opens a cursor or executes by statement type, and
 * turns each output column into a QVariant. Each Firebird object taken during a run sits in a
 * TObject, so it is given back however the run ends.
 */
#include "store/FbStatement.h"

#include "store/FirebirdApi.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace Firebird;
using FirebirdApi::TObject;

namespace {

// The character set id that InputMetadata sets on every text parameter.
const unsigned kCharSetUtf8 = 4;
// The largest piece WriteBlob passes to putSegment: a 70000-byte value goes as 32768, 32768 and
// 4464 bytes.
const int kBlobSegment = 32768;

// A column or parameter type without its "nullable" bit.
unsigned BaseType(IMessageMetadata *metadata, ThrowStatusWrapper *status, unsigned index) {
  // The low bit marks a nullable column, so SQL_VARYING and SQL_VARYING|1 both give SQL_VARYING
  // here.
  return metadata->getType(status, index) & ~1u;
}

bool IsTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

// A scale of zero or more returns the integer as it is. A negative scale divides by ten once per
// step into a double: 12345 with scale -2 gives 123.45.
QVariant ScaledInt(qint64 v, int scale) {
  if (scale >= 0) return QVariant::fromValue<qint64>(v);
  double d = static_cast<double>(v);
  for (int k = 0; k < -scale; ++k) d /= 10.0;
  return d;
}

// A value of type T stored at data (message buffers are not aligned for every type).
template <class T>
T Load(const unsigned char *data) {
  T value;
  std::memcpy(&value, data, sizeof value);
  return value;
}

QString Utf8(const unsigned char *data, unsigned length) {
  return QString::fromUtf8(reinterpret_cast<const char *>(data), int(length));
}

// Only spaces at the end are dropped; ReadColumn uses this for CHAR columns, which come padded to
// their declared length.
QString WithoutTrailingBlanks(QString s) {
  int end = s.size();
  while (end > 0 && s[end - 1] == QLatin1Char(' ')) --end;
  s.truncate(end);
  return s;
}

// One parameter as it goes to the engine.
struct TInputValue {
  QByteArray bytes;  // UTF-8 text, or a blob's content
  bool isBlob = false;
  bool isNull = false;
};

// A null QVariant is marked isNull, and its bytes are never written. A QByteArray bound to a blob
// goes as raw bytes. A bool goes as "TRUE"/"FALSE" to a BOOLEAN parameter and "1"/"0" to other
// non-blob types. Everything else, including a non-QByteArray bound to a blob, goes through
// ValueText as UTF-8.
TInputValue InputValue(const QVariant &value, unsigned declaredType) {
  TInputValue input;
  input.isNull = value.isNull();
  input.isBlob = declaredType == SQL_BLOB;
  if (input.isBlob && value.typeId() == QMetaType::QByteArray)
    input.bytes = value.toByteArray();
  else if (!input.isBlob && value.typeId() == QMetaType::Bool)
    input.bytes =
        declaredType == SQL_BOOLEAN ? (value.toBool() ? "TRUE" : "FALSE") : (value.toBool() ? "1" : "0");
  else
    input.bytes = TFbStatement::ValueText(value).toUtf8();
  return input;
}

// One run of a prepared statement inside one checked call: builds the input message, executes
// (or opens the cursor) and reads the rows. Every Firebird object it gets is held and given back
// however the run ends.
class TExecution {
public:
  TExecution(ThrowStatusWrapper *status, IAttachment *attachment, ITransaction *transaction,
             IStatement *statement)
      : FStatus(status),
        FAttachment(attachment),
        FTransaction(transaction),
        FStatement(statement),
        FUtil(FirebirdApi::Master()->getUtilInterface()) {}

  // The input message: for every "?" in order, the value of its name.
  void BuildInputMessage(const QVector<int> &occurrences, const QVector<QVariant> &values);
  // Runs the statement and returns its rows (at most maxRows; -1: all).
  TDbRows Fetch(unsigned statementType, int maxRows);

private:
  TObject<IMessageMetadata> InputMetadata(IMessageMetadata *declared, const std::vector<TInputValue> &inputs);
  void WriteInput(const TInputValue &input, unsigned char *data);
  ISC_QUAD WriteBlob(const QByteArray &bytes);
  QByteArray ReadBlob(ISC_QUAD id);
  QVector<TDbColumn> Columns() const;
  QVariant ReadColumn(unsigned index);
  QDate DecodeDate(ISC_DATE date) const;
  QTime DecodeTime(ISC_TIME time) const;
  QVariantList ReadRow();
  // With no parameters the engine gets a null input buffer instead of an empty one.
  unsigned char *InputData() { return FInputCount ? FInputBuffer.data() : nullptr; }

  ThrowStatusWrapper *FStatus;
  IAttachment *FAttachment;
  ITransaction *FTransaction;
  IStatement *FStatement;
  IUtil *FUtil;
  // The number of "?" markers the engine reports for the statement.
  unsigned FInputCount = 0;
  // Built by BuildInputMessage and handed to the engine by Fetch as the input format.
  TObject<IMessageMetadata> FInputMetadata;
  std::vector<unsigned char> FInputBuffer;
  // Set by Fetch; a single buffer that each fetched row overwrites.
  TObject<IMessageMetadata> FOutputMetadata;
  unsigned FOutputCount = 0;
  std::vector<unsigned char> FOutputBuffer;
};

// Markers are matched to names through occurrences: occurrences {0,1,0} with values {a,b} sends a,
// b, a. The rewritten metadata then sizes a zero-filled buffer. Each null indicator is set to -1
// or 0, and only non-null values are written at their offsets.
void TExecution::BuildInputMessage(const QVector<int> &occurrences, const QVector<QVariant> &values) {
  TObject<IMessageMetadata> declared(FStatement->getInputMetadata(FStatus));
  FInputCount = declared->getCount(FStatus);
  std::vector<TInputValue> inputs;
  inputs.reserve(FInputCount);
  for (unsigned i = 0; i < FInputCount; ++i) {
    // A marker beyond occurrences, or with a negative name index, is sent as NULL.
    const int name = int(i) < occurrences.size() ? occurrences[int(i)] : -1;
    inputs.push_back(InputValue(name >= 0 ? values[name] : QVariant(), BaseType(declared.get(), FStatus, i)));
  }
  FInputMetadata = InputMetadata(declared.get(), inputs);
  // The length comes from the rewritten metadata, since each text parameter's length depends on
  // its value.
  FInputBuffer.assign(FInputMetadata->getMessageLength(FStatus), 0);
  for (unsigned i = 0; i < FInputCount; ++i) {
    auto *null =
        reinterpret_cast<ISC_SHORT *>(FInputBuffer.data() + FInputMetadata->getNullOffset(FStatus, i));
    *null = inputs[i].isNull ? -1 : 0;
    if (!inputs[i].isNull) WriteInput(inputs[i], FInputBuffer.data() + FInputMetadata->getOffset(FStatus, i));
  }
}

// The declared parameters with every one but a blob turned into UTF-8 text of the value's length.
TObject<IMessageMetadata> TExecution::InputMetadata(IMessageMetadata *declared,
                                                    const std::vector<TInputValue> &inputs) {
  // A blob stays a blob but becomes nullable. Every other parameter becomes nullable VARYING with
  // subtype 0, scale 0 and the UTF-8 charset, and the engine converts the text to the real type.
  TObject<IMetadataBuilder> builder(declared->getBuilder(FStatus));
  for (unsigned i = 0; i < inputs.size(); ++i) {
    if (inputs[i].isBlob) {
      builder->setType(FStatus, i, SQL_BLOB | 1);
      continue;
    }
    builder->setType(FStatus, i, SQL_VARYING | 1);
    builder->setSubType(FStatus, i, 0);
    builder->setScale(FStatus, i, 0);
    builder->setCharSet(FStatus, i, kCharSetUtf8);
    // An empty value still declares length 1 and is written with a length prefix of 0.
    builder->setLength(FStatus, i, std::max<unsigned>(1, static_cast<unsigned>(inputs[i].bytes.size())));
  }
  return TObject<IMessageMetadata>(builder->getMetadata(FStatus));
}

// A blob's slot gets the id of a freshly written blob. Text gets a 2-byte length prefix followed
// by its bytes, which is the VARYING layout.
void TExecution::WriteInput(const TInputValue &input, unsigned char *data) {
  if (input.isBlob) {
    const ISC_QUAD id = WriteBlob(input.bytes);
    std::memcpy(data, &id, sizeof id);
    return;
  }
  const auto length = static_cast<ISC_USHORT>(input.bytes.size());
  std::memcpy(data, &length, sizeof length);
  std::memcpy(data + sizeof length, input.bytes.constData(), length);
}

// The blob is created in the run's transaction; an empty array writes no segment. If any call
// throws, the holder releases the blob instead of closing it.
ISC_QUAD TExecution::WriteBlob(const QByteArray &bytes) {
  ISC_QUAD id;
  TObject<IBlob> blob(FAttachment->createBlob(FStatus, FTransaction, &id, 0, nullptr));
  for (int offset = 0; offset < bytes.size(); offset += kBlobSegment)
    blob->putSegment(FStatus, static_cast<unsigned>(std::min(kBlobSegment, int(bytes.size()) - offset)),
                     bytes.constData() + offset);
  blob.Close(FStatus);
  return id;
}

// The loop stops only on RESULT_NO_DATA, so partial segments (RESULT_SEGMENT) are appended too,
// and a long segment is assembled over several calls.
QByteArray TExecution::ReadBlob(ISC_QUAD id) {
  TObject<IBlob> blob(FAttachment->openBlob(FStatus, FTransaction, &id, 0, nullptr));
  QByteArray bytes;
  std::vector<char> segment(65535);
  unsigned got = 0;
  while (blob->getSegment(FStatus, unsigned(segment.size()), segment.data(), &got) != IStatus::RESULT_NO_DATA)
    bytes.append(segment.data(), int(got));
  blob.Close(FStatus);
  return bytes;
}

// Column names come from the alias, so "select X as Y" gives Y. Blobs of subtype 1 count as text,
// like CHAR and VARCHAR.
QVector<TDbColumn> TExecution::Columns() const {
  QVector<TDbColumn> columns;
  for (unsigned i = 0; i < FOutputCount; ++i) {
    TDbColumn column;
    column.name = QString::fromUtf8(FOutputMetadata->getAlias(FStatus, i));
    const unsigned type = BaseType(FOutputMetadata.get(), FStatus, i);
    column.isBlob = type == SQL_BLOB;
    column.isText = IsTextType(type) || (column.isBlob && FOutputMetadata->getSubType(FStatus, i) == 1);
    columns << column;
  }
  return columns;
}

QVariant TExecution::ReadColumn(unsigned index) {
  IMessageMetadata *meta = FOutputMetadata.get();
  const unsigned char *data = FOutputBuffer.data() + meta->getOffset(FStatus, index);
  // A non-zero null indicator gives a null QVariant before the data is looked at.
  if (Load<ISC_SHORT>(FOutputBuffer.data() + meta->getNullOffset(FStatus, index))) return QVariant();
  const int scale = meta->getScale(FStatus, index);
  switch (BaseType(meta, FStatus, index)) {
    case SQL_TEXT: return WithoutTrailingBlanks(Utf8(data, meta->getLength(FStatus, index)));
    case SQL_VARYING: return Utf8(data + sizeof(ISC_USHORT), Load<ISC_USHORT>(data));
    case SQL_SHORT: return ScaledInt(Load<ISC_SHORT>(data), scale);
    // A plain INTEGER reads as int, while a scaled one reads as double.
    case SQL_LONG: {
      const ISC_LONG v = Load<ISC_LONG>(data);
      return scale >= 0 ? QVariant(int(v)) : ScaledInt(v, scale);
    }
    case SQL_INT64: return ScaledInt(Load<ISC_INT64>(data), scale);
    case SQL_FLOAT: return double(Load<float>(data));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return Load<double>(data);
    // A boolean is one byte; any non-zero value is true.
    case SQL_BOOLEAN: return bool(*data != 0);
    case SQL_TYPE_DATE: return DecodeDate(Load<ISC_DATE>(data));
    case SQL_TYPE_TIME: return DecodeTime(Load<ISC_TIME>(data));
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP v = Load<ISC_TIMESTAMP>(data);
      return QDateTime(DecodeDate(v.timestamp_date), DecodeTime(v.timestamp_time));
    }
    case SQL_BLOB: {
      const QByteArray bytes = ReadBlob(Load<ISC_QUAD>(data));
      if (meta->getSubType(FStatus, index) == 1) return QString::fromUtf8(bytes);
      return bytes;
    }
    // Any type not handled above reads as a null QVariant, the same as SQL NULL.
    default: return QVariant();
  }
}

QDate TExecution::DecodeDate(ISC_DATE date) const {
  unsigned year = 0;
  unsigned month = 0;
  unsigned day = 0;
  FUtil->decodeDate(date, &year, &month, &day);
  return QDate(int(year), int(month), int(day));
}

// Firebird keeps times in units of 100 microseconds.
QTime TExecution::DecodeTime(ISC_TIME time) const {
  unsigned hours = 0;
  unsigned minutes = 0;
  unsigned seconds = 0;
  unsigned fractions = 0;
  FUtil->decodeTime(time, &hours, &minutes, &seconds, &fractions);
  // Dividing by ten turns the fraction into milliseconds: 12345 gives 1234 ms, and the last digit
  // is dropped.
  return QTime(int(hours), int(minutes), int(seconds), int(fractions / 10));
}

QVariantList TExecution::ReadRow() {
  QVariantList row;
  row.reserve(int(FOutputCount));
  for (unsigned i = 0; i < FOutputCount; ++i) row << ReadColumn(i);
  return row;
}

// Columns is filled even when no rows come back. Select statements open a cursor. Other statements
// with output columns (execute procedure, returning) execute once into the output buffer and give
// one row unless maxRows is 0. Statements with no output execute with no output message.
TDbRows TExecution::Fetch(unsigned statementType, int maxRows) {
  FOutputMetadata = TObject<IMessageMetadata>(FStatement->getOutputMetadata(FStatus));
  FOutputCount = FOutputMetadata->getCount(FStatus);
  FOutputBuffer.assign(FOutputMetadata->getMessageLength(FStatus), 0);
  TDbRows rows;
  rows.columns = Columns();
  IMessageMetadata *input = FInputMetadata.get();
  if (statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd) {
    TObject<IResultSet> cursor(
        FStatement->openCursor(FStatus, FTransaction, input, InputData(), FOutputMetadata.get(), 0));
    // The limit is checked before fetchNext, so no row past maxRows is fetched; maxRows 0 fetches
    // nothing.
    while ((maxRows < 0 || rows.rows.size() < maxRows) &&
           cursor->fetchNext(FStatus, FOutputBuffer.data()) == IStatus::RESULT_OK)
      rows.rows << ReadRow();
    // The cursor is closed explicitly; if an earlier call throws, the holder releases it.
    cursor.Close(FStatus);
  } else if (FOutputCount > 0) {
    FStatement->execute(FStatus, FTransaction, input, InputData(), FOutputMetadata.get(),
                        FOutputBuffer.data());
    if (maxRows != 0) rows.rows << ReadRow();
  } else {
    FStatement->execute(FStatus, FTransaction, input, InputData(), nullptr, nullptr);
  }
  return rows;
}

}  // namespace

// FValues gets one null slot per distinct name until bound. The statement is prepared in dialect 3
// and its type is read once. HandOver happens only after both calls succeed; if either throws, the
// holder releases the statement and the constructor throws.
TFbStatement::TFbStatement(TFbConnection *connection, TTrKind kind, TParsedSql parsed)
    : FConnection(connection), FKind(kind), FParsed(std::move(parsed)) {
  FValues.resize(FParsed.names.size());
  ITransaction *transaction = FConnection->Transaction(kind);
  const QByteArray text = FParsed.sql.toUtf8();
  FirebirdApi::Call([&](ThrowStatusWrapper *status) {
    TObject<IStatement> statement(FConnection->FAttachment->prepare(
        status, transaction, static_cast<unsigned>(text.size()), text.constData(), SQL_DIALECT_V6,
        IStatement::PREPARE_PREFETCH_METADATA));
    FType = statement->getType(status);
    FStatement = statement.HandOver();
  });
}

// Freeing failures are swallowed so that destruction never throws.
TFbStatement::~TFbStatement() {
  TObject<IStatement> statement(FStatement);
  try {
    FirebirdApi::Call([&](ThrowStatusWrapper *status) { statement.Free(status); });
  } catch (const TDbError &) {
    // the engine could not free it (a lost connection): the holder releases the client's object
  }
}

void TFbStatement::Bind(int index, const QVariant &value) {
  // An index out of range is ignored without any error.
  if (index >= 0 && index < FValues.size()) FValues[index] = value;
}

bool TFbStatement::IsDdl() const { return FType == isc_info_sql_stmt_ddl; }

bool TFbStatement::ReturnsRows() const {
  // An execute-procedure statement counts as returning rows, because Fetch reads its one output
  // row.
  return FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd ||
         FType == isc_info_sql_stmt_exec_procedure;
}

// A null value gives an empty string, but InputValue checks for null first and sends SQL NULL.
// Doubles keep 15 significant digits, so 0.1 gives "0.1".
QString TFbStatement::ValueText(const QVariant &value) {
  if (value.isNull()) return QString();
  switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    default: return value.toString();
  }
}

// The connection's transaction of this kind is looked up on every call. Bound values stay set
// between executions.
TDbRows TFbStatement::Execute(int maxRows) {
  ITransaction *transaction = FConnection->Transaction(FKind);
  return FirebirdApi::Call([&](ThrowStatusWrapper *status) {
    TExecution execution(status, FConnection->FAttachment, transaction, FStatement);
    execution.BuildInputMessage(FParsed.occurrences, FValues);
    return execution.Fetch(FType, maxRows);
  });
}
