// A benchmark's own database: a temporary file made from the schema, opened by the data module, with
// a user and as many results as a benchmark needs inserted in one statement.
#pragma once

#include "store/DBMain.h"
#include "store/PatientData.h"

#include <QDate>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

// A group of grade columns and the value each gets: prefix "RES_Y_" names RES_Y_0 ... RES_Y_20, the
// value is an expression of :i (the result's number, from 0) in which %1 is the column's number.
using TGradeColumns = QVector<QPair<QString, QString>>;

// The two grade columns of every organ, varied from result to result.
const TGradeColumns &VariedGrades();

struct TBenchDb {
  QTemporaryDir dir;
  TfdmMain dm;
  TPatientData user;  // the user AddUser inserted
  QString error;      // why the database cannot be used; empty when it can

  explicit TBenchDb(const QString &fileName = QStringLiteral("Data.fdb"));

  // Inserts user 1 through the users data set.
  void AddUser(const QString &name, const QDate &birthDay, bool male = false);
  // Inserts count results of user 1: DT_CREATE is created (an expression of :i), the columns listed
  // get values (expressions of :i, in the same order), the grade columns theirs.
  void AddResults(int count, const QString &created, const QString &columns, const QString &values,
                  const TGradeColumns &grades = VariedGrades());
  // Runs one statement; a failure is kept in error.
  void Post(const QString &sql);
};
