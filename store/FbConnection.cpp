#include "store/FbConnection.h"

#include <firebird/Interface.h>

#include <QDateTime>
#include <QRegularExpression>
#include <cstring>
#include <vector>

using namespace Firebird;

namespace {

IMaster *Master() { return fb_get_master_interface(); }

// Calls f with a throwing status wrapper and turns the client library's exception into TDbError.
template <class F>
auto Guard(F &&f) -> decltype(f(static_cast<ThrowStatusWrapper *>(nullptr))) {
  ThrowStatusWrapper status(Master()->getStatus());
  try {
    if constexpr (std::is_void_v<decltype(f(&status))>) {
      f(&status);
      status.dispose();
    } else {
      auto result = f(&status);
      status.dispose();
      return result;
    }
  } catch (const FbException &e) {
    const QString text = TFbConnection::FormatError(e.getStatus());
    status.dispose();
    throw TDbError(text);
  }
}

bool IsIdentStart(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_');
}
bool IsIdentChar(QChar c) {
  return IsIdentStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$');
}

QChar ClosingQuote(QChar open) {
  switch (open.unicode()) {
    case '(': return QLatin1Char(')');
    case '[': return QLatin1Char(']');
    case '{': return QLatin1Char('}');
    case '<': return QLatin1Char('>');
    default: return open;
  }
}

// If a string, quoted identifier or comment starts at i, returns the index just past it;
// otherwise returns i. A line comment ends before its line break.
int SkipNonCode(const QString &s, int i) {
  const int n = s.size();
  const QChar c = s[i];
  if ((c == QLatin1Char('q') || c == QLatin1Char('Q')) && i + 2 < n && s[i + 1] == QLatin1Char('\'') &&
      (i == 0 || !IsIdentChar(s[i - 1]))) {
    const QChar close = ClosingQuote(s[i + 2]);
    for (int j = i + 3; j + 1 < n; ++j)
      if (s[j] == close && s[j + 1] == QLatin1Char('\'')) return j + 2;
    return n;
  }
  if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
    int j = i + 1;
    while (j < n) {
      if (s[j] == c) {
        if (j + 1 < n && s[j + 1] == c) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return n;
  }
  if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
    const int j = s.indexOf(QLatin1Char('\n'), i);
    return j < 0 ? n : j;
  }
  if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
    const int j = s.indexOf(QLatin1String("*/"), i + 2);
    return j < 0 ? n : j + 2;
  }
  return i;
}

// Index of the first character of code (not blank, not a comment) from i on.
int SkipBlanksAndComments(const QString &s, int i) {
  const int n = s.size();
  while (i < n) {
    if (s[i].isSpace()) {
      ++i;
      continue;
    }
    if (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('/')) {
      const int j = SkipNonCode(s, i);
      if (j != i) {
        i = j;
        continue;
      }
    }
    break;
  }
  return i;
}

// Reads a word at i (letters only); returns it upper-cased and moves i past it.
QString ReadWord(const QString &s, int &i) {
  const int start = i;
  while (i < s.size() && IsIdentChar(s[i])) ++i;
  return s.mid(start, i - start).toUpper();
}

// The first words of a statement (comments skipped), upper case.
QStringList HeadWords(const QString &s, int count) {
  QStringList words;
  int i = 0;
  while (words.size() < count) {
    i = SkipBlanksAndComments(s, i);
    if (i >= s.size() || !IsIdentStart(s[i])) break;
    words << ReadWord(s, i);
  }
  return words;
}

// Range [begin, end) of the input parameter list of an "execute block" (empty when it has none),
// or {-1,-1} for any other statement.
std::pair<int, int> ExecuteBlockParams(const QString &s) {
  int i = SkipBlanksAndComments(s, 0);
  if (ReadWord(s, i) != QLatin1String("EXECUTE")) return {-1, -1};
  i = SkipBlanksAndComments(s, i);
  if (ReadWord(s, i) != QLatin1String("BLOCK")) return {-1, -1};
  i = SkipBlanksAndComments(s, i);
  if (i >= s.size() || s[i] != QLatin1Char('(')) return {i, i};  // a block without input parameters
  int depth = 0;
  for (int j = i; j < s.size();) {
    const int k = SkipNonCode(s, j);
    if (k != j) {
      j = k;
      continue;
    }
    if (s[j] == QLatin1Char('('))
      ++depth;
    else if (s[j] == QLatin1Char(')') && --depth == 0)
      return {i, j + 1};
    ++j;
  }
  return {i, static_cast<int>(s.size())};
}

bool IsTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

const unsigned CS_UTF8 = 4;

QVariant ScaledInt(qint64 v, int scale) {
  if (scale >= 0) return QVariant::fromValue<qint64>(v);
  double d = static_cast<double>(v);
  for (int k = 0; k < -scale; ++k) d /= 10.0;
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TParsedSql ParseSqlParams(const QString &sql) {
  TParsedSql out;
  int from = 0, to = sql.size();
  const auto block = ExecuteBlockParams(sql);
  const bool isBlock = block.first >= 0;
  if (isBlock) {
    from = block.first;
    to = block.second;
  }
  QString text;
  text.reserve(sql.size());
  text += sql.left(from);
  int i = from;
  while (i < to) {
    const int j = SkipNonCode(sql, i);
    if (j != i) {
      text += sql.mid(i, j - i);
      i = j;
      continue;
    }
    if (sql[i] == QLatin1Char(':') && i + 1 < to && IsIdentStart(sql[i + 1])) {
      int k = i + 1;
      const QString name = ReadWord(sql, k);
      int index = out.names.indexOf(name);
      if (index < 0) {
        out.names << name;
        index = out.names.size() - 1;
      }
      out.occurrences << index;
      text += QLatin1Char('?');
      i = k;
      continue;
    }
    text += sql[i];
    ++i;
  }
  text += sql.mid(to);
  out.sql = text;
  return out;
}

QStringList SplitSqlScript(const QString &script) {
  QStringList out;
  QString term = QStringLiteral(";");
  QString current;
  const int n = script.size();
  int i = 0;
  auto finish = [&]() {
    const QString statement = current.trimmed();
    current.clear();
    const QStringList head = HeadWords(statement, 2);
    if (head.size() == 2 && head[0] == QLatin1String("SET") && head[1] == QLatin1String("TERM")) {
      int k = SkipBlanksAndComments(statement, 0);
      ReadWord(statement, k);
      k = SkipBlanksAndComments(statement, k);
      ReadWord(statement, k);
      const QString newTerm = statement.mid(k).trimmed();
      if (!newTerm.isEmpty()) term = newTerm;
      return;
    }
    // A statement of nothing but comments is left out.
    if (SkipBlanksAndComments(statement, 0) < statement.size()) out << statement;
  };
  while (i < n) {
    const int j = SkipNonCode(script, i);
    if (j != i) {
      current += script.mid(i, j - i);
      i = j;
      continue;
    }
    if (script.mid(i, term.size()).compare(term, Qt::CaseInsensitive) == 0) {
      i += term.size();
      finish();
      continue;
    }
    current += script[i];
    ++i;
  }
  finish();
  return out;
}

// ---------------------------------------------------------------------------------------------

TFbConnection::TFbConnection() = default;

TFbConnection::~TFbConnection() {
  if (Connected()) {
    try {
      Close();
    } catch (...) {}
  }
}

QString TFbConnection::FormatError(const void *status) {
  char buffer[2048];
  Master()->getUtilInterface()->formatStatus(buffer, sizeof buffer,
                                             static_cast<IStatus *>(const_cast<void *>(status)));
  return QString::fromUtf8(buffer).trimmed();
}

void TFbConnection::Attach(bool create) {
  if (Connected()) ForceClose();
  IUtil *util = Master()->getUtilInterface();
  FAttachment = Guard([&](ThrowStatusWrapper *st) {
    IXpbBuilder *dpb = util->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    IAttachment *att = nullptr;
    try {
      dpb->insertTag(st, isc_dpb_utf8_filename);
      dpb->insertString(st, isc_dpb_user_name, FUserName.toUtf8().constData());
      if (!FPassword.isEmpty()) dpb->insertString(st, isc_dpb_password, FPassword.toUtf8().constData());
      dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
      dpb->insertInt(st, isc_dpb_sql_dialect, 3);
      if (create) {
        dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(st, isc_dpb_page_size, 8192);
      }
      IProvider *provider = Master()->getDispatcher();
      const QByteArray path = FPath.toUtf8();
      try {
        att = create ? provider->createDatabase(st, path.constData(), dpb->getBufferLength(st),
                                                dpb->getBuffer(st))
                     : provider->attachDatabase(st, path.constData(), dpb->getBufferLength(st),
                                                dpb->getBuffer(st));
      } catch (...) {
        provider->release();
        throw;
      }
      provider->release();
    } catch (...) {
      dpb->dispose();
      throw;
    }
    dpb->dispose();
    return att;
  });
}

void TFbConnection::Open() {
  if (FPath.isEmpty()) throw TDbError(QStringLiteral("Не указан путь к базе данных."));
  Attach(false);
}

void TFbConnection::CreateDatabase() {
  if (FPath.isEmpty()) throw TDbError(QStringLiteral("Не указан путь к базе данных."));
  Attach(true);
}

Firebird::ITransaction *TFbConnection::Transaction(TTrKind kind) {
  if (!Connected()) throw TDbError(QStringLiteral("Нет подключения к базе данных."));
  ITransaction *&tra = kind == TTrKind::Write ? FWrite : FRead;
  if (tra) return tra;
  // Write: read committed, waits up to 10 s for a row another workstation holds; read: read only.
  IUtil *util = Master()->getUtilInterface();
  tra = Guard([&](ThrowStatusWrapper *st) {
    IXpbBuilder *tpb = util->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
    ITransaction *started = nullptr;
    try {
      tpb->insertTag(st, isc_tpb_read_committed);
      tpb->insertTag(st, isc_tpb_rec_version);
      if (kind == TTrKind::Write) {
        tpb->insertTag(st, isc_tpb_write);
        tpb->insertTag(st, isc_tpb_wait);
        tpb->insertInt(st, isc_tpb_lock_timeout, 10);
      } else {
        tpb->insertTag(st, isc_tpb_read);
        tpb->insertTag(st, isc_tpb_nowait);
      }
      started = FAttachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
    } catch (...) {
      tpb->dispose();
      throw;
    }
    tpb->dispose();
    return started;
  });
  return tra;
}

bool TFbConnection::InTransaction(TTrKind kind) const {
  return (kind == TTrKind::Write ? FWrite : FRead) != nullptr;
}

void TFbConnection::Commit(TTrKind kind) {
  ITransaction *&tra = kind == TTrKind::Write ? FWrite : FRead;
  if (!tra) return;
  Guard([&](ThrowStatusWrapper *st) { tra->commit(st); });
  tra = nullptr;  // a committed transaction releases itself
}

void TFbConnection::Rollback(TTrKind kind) noexcept {
  ITransaction *&tra = kind == TTrKind::Write ? FWrite : FRead;
  if (!tra) return;
  try {
    Guard([&](ThrowStatusWrapper *st) { tra->rollback(st); });
  } catch (...) {
    tra->release();
  }
  tra = nullptr;
}

void TFbConnection::CommitAll() {
  Commit(TTrKind::Read);
  Commit(TTrKind::Write);
}

void TFbConnection::Close() {
  if (!Connected()) return;
  Rollback(TTrKind::Read);
  Rollback(TTrKind::Write);
  try {
    Guard([&](ThrowStatusWrapper *st) { FAttachment->detach(st); });
    FAttachment = nullptr;
  } catch (...) {
    ForceClose();
    throw;
  }
}

void TFbConnection::ForceClose() noexcept {
  if (FWrite) {
    FWrite->release();
    FWrite = nullptr;
  }
  if (FRead) {
    FRead->release();
    FRead = nullptr;
  }
  if (FAttachment) {
    FAttachment->release();
    FAttachment = nullptr;
  }
}

std::unique_ptr<TFbStatement> TFbConnection::Prepare(const QString &sql, TTrKind kind, bool namedParams) {
  std::unique_ptr<TFbStatement> statement(new TFbStatement(this, kind));
  if (namedParams)
    statement->FParsed = ParseSqlParams(sql);
  else
    statement->FParsed.sql = sql;
  statement->FValues.resize(statement->FParsed.names.size());
  ITransaction *tra = Transaction(kind);
  const QByteArray text = statement->FParsed.sql.toUtf8();
  Guard([&](ThrowStatusWrapper *st) {
    statement->FStatement =
        FAttachment->prepare(st, tra, static_cast<unsigned>(text.size()), text.constData(), SQL_DIALECT_V6,
                             IStatement::PREPARE_PREFETCH_METADATA);
    statement->FType = statement->FStatement->getType(st);
  });
  return statement;
}

TDbRows TFbConnection::Query(const QString &sql, const QVariantMap &params, TTrKind kind) {
  try {
    auto statement = Prepare(sql, kind);
    for (int k = 0; k < statement->ParamCount(); ++k) {
      const QString &name = statement->Parsed().names[k];
      QVariant value;
      for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
          value = it.value();
          break;
        }
      statement->Bind(k, value);
    }
    TDbRows rows = statement->Execute();
    statement.reset();
    Commit(kind);
    return rows;
  } catch (const TDbError &) {
    Rollback(kind);
    throw;
  }
}

void TFbConnection::ExecuteScript(const QString &script) {
  const QStringList statements = SplitSqlScript(script);
  try {
    for (const QString &statement : statements) {
      const QStringList head = HeadWords(statement, 2);
      const QString first = head.value(0), second = head.value(1);
      if (first == QLatin1String("COMMIT")) {
        Commit(TTrKind::Write);
        continue;
      }
      if (first == QLatin1String("ROLLBACK") && second != QLatin1String("TO")) {
        Rollback(TTrKind::Write);
        continue;
      }
      if (first == QLatin1String("EXIT") || first == QLatin1String("QUIT")) break;
      if (first == QLatin1String("SET") && second != QLatin1String("GENERATOR") &&
          second != QLatin1String("STATISTICS") && second != QLatin1String("ROLE"))
        continue;  // isql's own settings (names, sql dialect, autoddl, echo, ...)
      if ((first == QLatin1String("CREATE") && second == QLatin1String("DATABASE")) ||
          first == QLatin1String("CONNECT") || first == QLatin1String("INPUT") ||
          first == QLatin1String("OUTPUT") || first == QLatin1String("SHOW"))
        throw TDbError(QStringLiteral("Команда не поддерживается в скрипте: ") + statement.left(100));
      auto prepared = Prepare(statement, TTrKind::Write, false);
      prepared->Execute(0);
      const bool ddl = prepared->IsDdl();
      prepared.reset();
      if (ddl) Commit(TTrKind::Write);
    }
    Commit(TTrKind::Write);
  } catch (const TDbError &) {
    Rollback(TTrKind::Write);
    throw;
  }
}

// ---------------------------------------------------------------------------------------------

TFbStatement::TFbStatement(TFbConnection *connection, TTrKind kind) : FConnection(connection), FKind(kind) {}

TFbStatement::~TFbStatement() {
  if (FStatement) {
    try {
      Guard([&](ThrowStatusWrapper *st) { FStatement->free(st); });
    } catch (...) {
      FStatement->release();
    }
  }
}

void TFbStatement::Bind(int index, const QVariant &value) {
  if (index >= 0 && index < FValues.size()) FValues[index] = value;
}

bool TFbStatement::IsDdl() const { return FType == isc_info_sql_stmt_ddl; }

bool TFbStatement::ReturnsRows() const {
  return FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd ||
         FType == isc_info_sql_stmt_exec_procedure;
}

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

TDbRows TFbStatement::Execute(int maxRows) {
  IUtil *util = Master()->getUtilInterface();
  IAttachment *att = FConnection->FAttachment;
  ITransaction *tra = FConnection->Transaction(FKind);
  TDbRows rows;
  Guard([&](ThrowStatusWrapper *st) {
    // Input message: every parameter as UTF-8 text (the engine converts it to the column's type),
    // a blob parameter as a blob written here.
    IMessageMetadata *inMeta = FStatement->getInputMetadata(st);
    const unsigned inCount = inMeta->getCount(st);
    IMessageMetadata *msgMeta = nullptr;
    std::vector<unsigned char> inBuffer;
    std::vector<QByteArray> texts(inCount);
    std::vector<bool> isBlob(inCount, false), isNull(inCount, false);
    try {
      IMetadataBuilder *builder = inMeta->getBuilder(st);
      for (unsigned i = 0; i < inCount; ++i) {
        const int name = i < unsigned(FParsed.occurrences.size()) ? FParsed.occurrences[int(i)] : -1;
        const QVariant value = name >= 0 ? FValues[name] : QVariant();
        const unsigned type = inMeta->getType(st, i) & ~1u;
        isNull[i] = value.isNull();
        if (type == SQL_BLOB) {
          isBlob[i] = true;
          texts[i] =
              value.typeId() == QMetaType::QByteArray ? value.toByteArray() : ValueText(value).toUtf8();
          builder->setType(st, i, SQL_BLOB | 1);
          continue;
        }
        if (value.typeId() == QMetaType::Bool)
          texts[i] = type == SQL_BOOLEAN ? (value.toBool() ? "TRUE" : "FALSE") : (value.toBool() ? "1" : "0");
        else
          texts[i] = ValueText(value).toUtf8();
        builder->setType(st, i, SQL_VARYING | 1);
        builder->setSubType(st, i, 0);
        builder->setScale(st, i, 0);
        builder->setCharSet(st, i, CS_UTF8);
        builder->setLength(st, i, std::max<unsigned>(1, static_cast<unsigned>(texts[i].size())));
      }
      msgMeta = builder->getMetadata(st);
      builder->release();
    } catch (...) {
      inMeta->release();
      throw;
    }
    inMeta->release();
    inBuffer.assign(msgMeta->getMessageLength(st), 0);
    for (unsigned i = 0; i < inCount; ++i) {
      unsigned char *data = inBuffer.data() + msgMeta->getOffset(st, i);
      auto *null = reinterpret_cast<ISC_SHORT *>(inBuffer.data() + msgMeta->getNullOffset(st, i));
      *null = isNull[i] ? -1 : 0;
      if (isNull[i]) continue;
      if (isBlob[i]) {
        ISC_QUAD id;
        IBlob *blob = att->createBlob(st, tra, &id, 0, nullptr);
        const QByteArray &bytes = texts[i];
        const int chunk = 32768;
        for (int off = 0; off < bytes.size(); off += chunk)
          blob->putSegment(st, static_cast<unsigned>(std::min(chunk, int(bytes.size()) - off)),
                           bytes.constData() + off);
        blob->close(st);
        std::memcpy(data, &id, sizeof id);
      } else {
        const auto len = static_cast<ISC_USHORT>(texts[i].size());
        std::memcpy(data, &len, sizeof len);
        std::memcpy(data + sizeof len, texts[i].constData(), len);
      }
    }

    IMessageMetadata *outMeta = FStatement->getOutputMetadata(st);
    const unsigned outCount = outMeta->getCount(st);
    std::vector<unsigned char> outBuffer(outMeta->getMessageLength(st));
    for (unsigned i = 0; i < outCount; ++i) {
      TDbColumn column;
      column.name = QString::fromUtf8(outMeta->getAlias(st, i));
      const unsigned type = outMeta->getType(st, i) & ~1u;
      column.isBlob = type == SQL_BLOB;
      column.isText = IsTextType(type) || (column.isBlob && outMeta->getSubType(st, i) == 1);
      rows.columns << column;
    }

    auto readRow = [&]() {
      QVariantList row;
      row.reserve(int(outCount));
      for (unsigned i = 0; i < outCount; ++i) {
        const unsigned char *data = outBuffer.data() + outMeta->getOffset(st, i);
        if (*reinterpret_cast<const ISC_SHORT *>(outBuffer.data() + outMeta->getNullOffset(st, i))) {
          row << QVariant();
          continue;
        }
        const unsigned type = outMeta->getType(st, i) & ~1u;
        const int scale = outMeta->getScale(st, i);
        switch (type) {
          case SQL_TEXT: {
            QString s = QString::fromUtf8(reinterpret_cast<const char *>(data), outMeta->getLength(st, i));
            int end = s.size();
            while (end > 0 && s[end - 1] == QLatin1Char(' ')) --end;
            s.truncate(end);
            row << s;
            break;
          }
          case SQL_VARYING: {
            ISC_USHORT len;
            std::memcpy(&len, data, sizeof len);
            row << QString::fromUtf8(reinterpret_cast<const char *>(data + sizeof len), len);
            break;
          }
          case SQL_SHORT: {
            ISC_SHORT v;
            std::memcpy(&v, data, sizeof v);
            row << ScaledInt(v, scale);
            break;
          }
          case SQL_LONG: {
            ISC_LONG v;
            std::memcpy(&v, data, sizeof v);
            row << (scale >= 0 ? QVariant(int(v)) : ScaledInt(v, scale));
            break;
          }
          case SQL_INT64: {
            ISC_INT64 v;
            std::memcpy(&v, data, sizeof v);
            row << ScaledInt(v, scale);
            break;
          }
          case SQL_FLOAT: {
            float v;
            std::memcpy(&v, data, sizeof v);
            row << double(v);
            break;
          }
          case SQL_DOUBLE:
          case SQL_D_FLOAT: {
            double v;
            std::memcpy(&v, data, sizeof v);
            row << v;
            break;
          }
          case SQL_BOOLEAN: row << bool(*data != 0); break;
          case SQL_TYPE_DATE: {
            ISC_DATE v;
            std::memcpy(&v, data, sizeof v);
            unsigned y, m, d;
            util->decodeDate(v, &y, &m, &d);
            row << QDate(int(y), int(m), int(d));
            break;
          }
          case SQL_TYPE_TIME: {
            ISC_TIME v;
            std::memcpy(&v, data, sizeof v);
            unsigned h, mi, s, f;
            util->decodeTime(v, &h, &mi, &s, &f);
            row << QTime(int(h), int(mi), int(s), int(f / 10));
            break;
          }
          case SQL_TIMESTAMP: {
            ISC_TIMESTAMP v;
            std::memcpy(&v, data, sizeof v);
            unsigned y, m, d, h, mi, s, f;
            util->decodeDate(v.timestamp_date, &y, &m, &d);
            util->decodeTime(v.timestamp_time, &h, &mi, &s, &f);
            row << QDateTime(QDate(int(y), int(m), int(d)), QTime(int(h), int(mi), int(s), int(f / 10)));
            break;
          }
          case SQL_BLOB: {
            ISC_QUAD id;
            std::memcpy(&id, data, sizeof id);
            IBlob *blob = att->openBlob(st, tra, &id, 0, nullptr);
            QByteArray bytes;
            std::vector<char> chunk(65535);
            for (;;) {
              unsigned got = 0;
              const int rc = blob->getSegment(st, unsigned(chunk.size()), chunk.data(), &got);
              if (rc == IStatus::RESULT_NO_DATA) break;
              bytes.append(chunk.data(), int(got));
            }
            blob->close(st);
            if (outMeta->getSubType(st, i) == 1)
              row << QString::fromUtf8(bytes);
            else
              row << bytes;
            break;
          }
          default: row << QVariant(); break;
        }
      }
      rows.rows << row;
    };

    try {
      if (FType == isc_info_sql_stmt_select || FType == isc_info_sql_stmt_select_for_upd) {
        IResultSet *cursor =
            FStatement->openCursor(st, tra, msgMeta, inCount ? inBuffer.data() : nullptr, outMeta, 0);
        try {
          while ((maxRows < 0 || rows.rows.size() < maxRows) &&
                 cursor->fetchNext(st, outBuffer.data()) == IStatus::RESULT_OK)
            readRow();
          cursor->close(st);
        } catch (...) {
          cursor->release();
          throw;
        }
      } else if (outCount > 0) {
        FStatement->execute(st, tra, msgMeta, inCount ? inBuffer.data() : nullptr, outMeta, outBuffer.data());
        if (maxRows != 0) readRow();
      } else {
        FStatement->execute(st, tra, msgMeta, inCount ? inBuffer.data() : nullptr, nullptr, nullptr);
      }
    } catch (...) {
      outMeta->release();
      msgMeta->release();
      throw;
    }
    outMeta->release();
    msgMeta->release();
  });
  return rows;
}
