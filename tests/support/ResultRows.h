// Fixture writer of the results tests: users and MEASURES rows with chosen codes, stored through the
// data module's statements.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVector>

class TfdmMain;

struct TResultRow {
  QDateTime Created;
  QVector<int> Y;  // RES_Y_0, RES_Y_1, ...; items beyond the list get FillY
  QVector<int> X;  // RES_X_0, ...; items beyond the list get FillX
  int FillY = 3;
  int FillX = 3;
  int Sem = 0, OT = 0, AddOr = 0, AddNo = 0, Val = 0, Tag = 0;
  QString Comment;
  int Num = 1;
};

// A user (SEX 1 male, 0 female); returns the key.
int AddTestUser(TfdmMain &dm, const QString &name, const QDate &birthDay, int sex = 1,
                const QString &email = QString());
// A result row of the user; returns its ID_MEASURE.
qint64 AddTestResult(TfdmMain &dm, int patientId, const TResultRow &row);
// A result whose 18 organ codes sum to `sum` (spread as evenly as the codes 1 ... 5 allow), the
// psycho-emotional and risk codes FillY / FillX.
qint64 AddResultWithSum(TfdmMain &dm, int patientId, const QDateTime &created, int sum);
// The 18 organ codes that sum to `sum` (18 ... 90).
QVector<int> OrganCodesWithSum(int sum);
