// TSessionStore: the statements of a measuring session, through the SQL wrapper: the user's sex and
// date of birth, the raw rows of a test (MEASURINGS), the user's LAST_MEAS, the earlier results a
// shorter session averages in, and the session's result row (MEASURES).
//
// Raw rows of one test: first the whole test (STEP 0, ID_RESULT 0, the four measurements' text);
// its returned key stamps the user's LAST_MEAS and becomes the ID_RESULT of the four single
// measurements (STEP 1) inserted after it. When the first insert gives no key, LAST_MEAS is left
// and the four rows get ID_RESULT 0. Every statement of the raw rows and of the result row runs
// with the wrapper's query logging off; a failed one is still logged by the wrapper, and this store
// adds an error record that says what was not stored. Nothing here shows a message: the session
// decides what the operator is told.
//
// The raw rows of a test with the stamp, and the result row with the stamp, are each one unit of
// work (TTavWork): a program that dies while storing leaves all of it or nothing. When the
// database refuses one of the statements the unit is undone and the statements run again one by
// one, so that what the database takes is kept as described above.
#pragma once

#include "engine/SessionRules.h"
#include "store/TavDataBase.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One raw record as the session keeps it and stores it (a MEASURINGS row without its keys).
struct TMeasuringData {
  QDateTime Dt;      // when the record was made
  uint8_t Step = 1;  // 1 a single measurement, 0 a whole test
  int32_t Period = 0;
  int32_t Points = 0;
  std::string Data;  // the measurement text (ASCII)
};

// The raw records of one test: index 0 the whole test, 1 ... 4 the measurements.
using TTestRecords = std::array<TMeasuringData, 5>;

// What storing a test's raw rows achieved.
struct TRawRowsOutcome {
  int testKey = 0;        // ID_MEASURING of the STEP 0 row, 0 when it was not stored
  int failedInserts = 0;  // raw rows not stored (0 ... 5)
  bool lastMeasStamped = false;
};

class TSessionStore {
public:
  static const QString kSelectPatient;    // the user's SEX and BIRTH_DAY
  static const QString kInsertMeasuring;  // one raw row, returning its key
  static const QString kUpdateLastMeas;   // the user's LAST_MEAS
  static const QString kEarlierRows;      // the user's newest results of the last two days
  static const QString kInsertMeasures;   // the result row, 95 values

  explicit TSessionStore(TTavDataBase &db);

  // The user's SEX (1 male, 0 female) and date of birth; false when the user cannot be read.
  bool ReadPatient(int patientId, int &sex, QDate &birthDay);

  // The raw rows of one test (see above); now stamps LAST_MEAS.
  TRawRowsOutcome StoreRawRows(int patientId, const TTestRecords &records, const QDateTime &now);

  // Up to count earlier results of the user from the last two days, newest first; none when count
  // is 0 or the query fails.
  std::vector<TStoredVectors> EarlierRows(int patientId, int count);

  // The result row of a session (key 0: the database assigns it, empty comment); on success the
  // user's LAST_MEAS is stamped with now. False when the row was not stored.
  bool StoreResult(int patientId, const TSessionRow &row, const QDateTime &now);

  // The values of the result row in the order of kInsertMeasures.
  static QVariantList ResultValues(int patientId, const TSessionRow &row, const QDateTime &now);

  // The database's message of the last failed statement.
  QString LastError() const { return FLastError; }

  // Runs between two statements (the session lets the event loop turn there); may be empty.
  std::function<void()> BetweenStatements;
  // Every error record this store submits also goes here (tests watch it); may be empty.
  TTavDataBase::TLogSink LogSink;

private:
  TRawRowsOutcome StoreEachRawRow(int patientId, const TTestRecords &records, const QDateTime &now);
  bool InsertResult(int patientId, const TSessionRow &row, const QDateTime &now);
  bool InsertMeasuring(int idResult, int patientId, const TMeasuringData &record, int &key);
  bool StampLastMeas(int patientId, const QDateTime &now);
  void LogError(const QString &text);
  void Between() const;

  TTavDataBase &FDb;
  QString FLastError;
  bool FQuiet = false;  // the first try as one unit: its failures are told by the second
};
