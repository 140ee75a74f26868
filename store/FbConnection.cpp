/*
 * Wraps one Firebird attachment through the OO API with two transactions started on demand, one
 * for writes and one read-only. Open or CreateDatabase attach through Attach. Transaction starts a
 * transaction on first use and keeps it until Commit or Rollback clears the pointer. Prepare,
 * Query and ExecuteScript run statements in those transactions. Close rolls back both transactions
 * before detaching, while ForceClose only releases the handles. Engine calls run inside Call with
 * a ThrowStatusWrapper.
 */
#include "store/FbConnection.h"

#include "store/FbStatement.h"
#include "store/FirebirdApi.h"
#include "store/SqlText.h"

using namespace Firebird;
using FirebirdApi::Call;
using FirebirdApi::Master;
using FirebirdApi::TObject;

TFbConnection::TFbConnection() = default;

TFbConnection::~TFbConnection() {
  // A destructor must not throw, so a failed detach is swallowed; Close has already dropped the
  // handles in that case.
  if (Connected()) {
    try {
      Close();
    } catch (...) {}
  }
}

void TFbConnection::Attach(bool create) {
  // Re-attaching drops any earlier attachment and its transactions without asking the engine, so
  // no handle is left behind.
  if (Connected()) ForceClose();
  IUtil *util = Master()->getUtilInterface();
  FAttachment = Call([&](ThrowStatusWrapper *st) {
    TObject<IXpbBuilder> dpb(util->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0));
    // The utf8 filename tag makes the engine read the path below as UTF-8, matching
    // FPath.toUtf8().
    dpb->insertTag(st, isc_dpb_utf8_filename);
    dpb->insertString(st, isc_dpb_user_name, FUserName.toUtf8().constData());
    if (!FPassword.isEmpty()) dpb->insertString(st, isc_dpb_password, FPassword.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    if (create) {
      // Character set and page size apply only when creating; attaching uses what the file already
      // has.
      dpb->insertString(st, isc_dpb_set_db_charset, "UTF8");
      dpb->insertInt(st, isc_dpb_page_size, 8192);
    }
    TObject<IProvider> provider(Master()->getDispatcher());
    const QByteArray path = FPath.toUtf8();
    const unsigned length = dpb->getBufferLength(st);
    const unsigned char *buffer = dpb->getBuffer(st);
    return create ? provider->createDatabase(st, path.constData(), length, buffer)
                  : provider->attachDatabase(st, path.constData(), length, buffer);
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
  tra = Call([&](ThrowStatusWrapper *st) {
    TObject<IXpbBuilder> tpb(util->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0));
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
    return FAttachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
  });
  return tra;
}

bool TFbConnection::InTransaction(TTrKind kind) const {
  return (kind == TTrKind::Write ? FWrite : FRead) != nullptr;
}

void TFbConnection::Commit(TTrKind kind) {
  ITransaction *&tra = kind == TTrKind::Write ? FWrite : FRead;
  if (!tra) return;
  Call([&](ThrowStatusWrapper *st) { tra->commit(st); });
  tra = nullptr;  // a committed transaction releases itself
}

void TFbConnection::Rollback(TTrKind kind) noexcept {
  // The member is cleared before the rollback, so even a failed rollback leaves no dangling
  // pointer; the holder then releases the handle.
  TObject<ITransaction> transaction(std::exchange(kind == TTrKind::Write ? FWrite : FRead, nullptr));
  if (!transaction) return;
  try {
    Call([&](ThrowStatusWrapper *st) { transaction.Rollback(st); });
  } catch (...) {
    // what the engine could not roll back, the holder releases
  }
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
    Call([&](ThrowStatusWrapper *st) { FAttachment->detach(st); });
    FAttachment = nullptr;
  } catch (...) {
    ForceClose();
    throw;
  }
}

void TFbConnection::ForceClose() noexcept {
  // released in this order: the write transaction, the read transaction, the attachment
  TObject<IAttachment> attachment(std::exchange(FAttachment, nullptr));
  TObject<ITransaction> read(std::exchange(FRead, nullptr));
  TObject<ITransaction> write(std::exchange(FWrite, nullptr));
}

std::unique_ptr<TFbStatement> TFbConnection::Prepare(const QString &sql, TTrKind kind, bool namedParams) {
  TParsedSql parsed;
  if (namedParams)
    parsed = ParseSqlParams(sql);
  else
    parsed.sql = sql;
  return std::unique_ptr<TFbStatement>(new TFbStatement(this, kind, std::move(parsed)));
}

TDbRows TFbConnection::Query(const QString &sql, const QVariantMap &params, TTrKind kind) {
  try {
    auto statement = Prepare(sql, kind);
    // Each parsed parameter name is looked up case-insensitively. For example, params {"id": 5}
    // binds 5 to :ID, and an absent name leaves value invalid for Bind.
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
    // The statement is released before Commit, so the transaction does not end while the statement
    // still uses it.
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
      // Only the first two words decide how a statement is treated: "SET GENERATOR G TO 1" goes to
      // the engine, while "SET SQL DIALECT 3" is skipped.
      const QStringList head = SqlHeadWords(statement, 2);
      const QString first = head.value(0);
      const QString second = head.value(1);
      if (first == QLatin1String("COMMIT")) {
        Commit(TTrKind::Write);
        continue;
      }
      // ROLLBACK TO undoes to a savepoint and goes to the engine. A plain ROLLBACK drops the write
      // transaction, and later statements start a new one.
      if (first == QLatin1String("ROLLBACK") && second != QLatin1String("TO")) {
        Rollback(TTrKind::Write);
        continue;
      }
      if (first == QLatin1String("EXIT") || first == QLatin1String("QUIT")) break;
      if (first == QLatin1String("SET") && second != QLatin1String("GENERATOR") &&
          second != QLatin1String("STATISTICS") && second != QLatin1String("ROLE"))
        continue;  // isql's own settings (names, sql dialect, autoddl, echo, ...)
      // Commands that need a client tool or a connection of their own stop the script with an
      // error.
      if ((first == QLatin1String("CREATE") && second == QLatin1String("DATABASE")) ||
          first == QLatin1String("CONNECT") || first == QLatin1String("INPUT") ||
          first == QLatin1String("OUTPUT") || first == QLatin1String("SHOW"))
        throw TDbError(QStringLiteral("Команда не поддерживается в скрипте: ") + statement.left(100));
      auto prepared = Prepare(statement, TTrKind::Write, false);
      prepared->Execute(0);
      const bool ddl = prepared->IsDdl();
      prepared.reset();
      // DDL is committed at once so that later statements in the script can use the created
      // objects.
      if (ddl) Commit(TTrKind::Write);
    }
    // Work after the last COMMIT or DDL is committed here, including when EXIT or QUIT stopped the
    // loop.
    Commit(TTrKind::Write);
  } catch (const TDbError &) {
    Rollback(TTrKind::Write);
    throw;
  }
}
