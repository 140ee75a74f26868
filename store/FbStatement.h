// TFbStatement: one prepared statement of a TFbConnection, bound by position and executed.
#pragma once

#include "store/DbRows.h"
#include "store/FbConnection.h"
#include "store/SqlText.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace Firebird {
class IStatement;
}  // namespace Firebird

// Bind by position (0-based, over TParsedSql::names), then Execute; made by TFbConnection::Prepare.
// Every parameter goes to the engine as UTF-8 text (the engine converts it to the column's type);
// a blob parameter is written as a blob in 32 KiB segments. Text columns are read as QString
// (CHAR without its trailing blanks), scaled integers as double, blobs of subtype text as QString
// and other blobs as QByteArray, dates and times as QDate, QTime and QDateTime.
class TFbStatement {
public:
  ~TFbStatement();
  TFbStatement(const TFbStatement &) = delete;
  TFbStatement &operator=(const TFbStatement &) = delete;

  const TParsedSql &Parsed() const { return FParsed; }
  int ParamCount() const { return FParsed.names.size(); }
  // Binds a value to a distinct parameter; a null QVariant binds SQL NULL.
  void Bind(int index, const QVariant &value);
  bool IsDdl() const;
  bool ReturnsRows() const;  // a select, an execute block with output, or a returning clause
  // Executes in the statement's transaction; fetches at most maxRows rows (-1: all). Throws TDbError.
  TDbRows Execute(int maxRows = -1);

  // The string form used to bind and log a value (dates as "yyyy-MM-dd hh:mm:ss.zzz").
  static QString ValueText(const QVariant &value);

private:
  friend class TFbConnection;
  // Prepares the parsed text in the transaction of the kind. Throws TDbError.
  TFbStatement(TFbConnection *connection, TTrKind kind, TParsedSql parsed);

  TFbConnection *FConnection;
  TTrKind FKind;
  TParsedSql FParsed;
  Firebird::IStatement *FStatement = nullptr;
  unsigned FType = 0;
  QVector<QVariant> FValues;
};
