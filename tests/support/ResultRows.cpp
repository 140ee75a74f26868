#include "tests/support/ResultRows.h"

#include "store/DBMain.h"

#include <QStringList>

int AddTestUser(TfdmMain &dm, const QString &name, const QDate &birthDay, int sex, const QString &email) {
  const qint64 id = dm.NextKey(DataSets::qPatient.generator);
  dm.Post(DataSets::qPatient.insert,
          {{QStringLiteral("ID_PATIENT"), id},
           {QStringLiteral("PATIENT_NAME"), name},
           {QStringLiteral("BIRTH_DAY"), birthDay},
           {QStringLiteral("SEX"), sex},
           {QStringLiteral("LAST_MEAS"), QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
           {QStringLiteral("RECEIVER_EMAIL"), email},
           {QStringLiteral("PASS"), QString()}});
  return int(id);
}

qint64 AddTestResult(TfdmMain &dm, int patientId, const TResultRow &row) {
  QStringList columns = {
      QStringLiteral("ID_MEASURE"), QStringLiteral("ID_PATIENT"), QStringLiteral("DT_CREATE"),
      QStringLiteral("COMMENT"),    QStringLiteral("NUM"),        QStringLiteral("SEM"),
      QStringLiteral("O_T"),        QStringLiteral("ADD_OR"),     QStringLiteral("ADD_NO"),
      QStringLiteral("VAL"),        QStringLiteral("TAG")};
  QVariantMap params = {{QStringLiteral("ID_MEASURE"), 0},
                        {QStringLiteral("ID_PATIENT"), patientId},
                        {QStringLiteral("DT_CREATE"), row.Created},
                        {QStringLiteral("COMMENT"), row.Comment},
                        {QStringLiteral("NUM"), row.Num},
                        {QStringLiteral("SEM"), row.Sem},
                        {QStringLiteral("O_T"), row.OT},
                        {QStringLiteral("ADD_OR"), row.AddOr},
                        {QStringLiteral("ADD_NO"), row.AddNo},
                        {QStringLiteral("VAL"), row.Val},
                        {QStringLiteral("TAG"), row.Tag}};
  for (int i = 0; i <= 20; ++i) {
    const QString y = QStringLiteral("RES_Y_%1").arg(i);
    const QString x = QStringLiteral("RES_X_%1").arg(i);
    columns << y << x;
    params[y] = i < row.Y.size() ? row.Y[i] : row.FillY;
    params[x] = i < row.X.size() ? row.X[i] : row.FillX;
  }
  QStringList values;
  for (const QString &c : columns) values << QLatin1Char(':') + c;
  const QString sql = QStringLiteral("insert into MEASURES (%1) values (%2) returning ID_MEASURE")
                          .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
  return dm.Post(sql, params).Value(0, QStringLiteral("ID_MEASURE")).toLongLong();
}

QVector<int> OrganCodesWithSum(int sum) {
  QVector<int> codes(18, sum / 18);
  for (int k = 0; k < sum % 18; ++k) ++codes[k];
  return codes;
}

qint64 AddResultWithSum(TfdmMain &dm, int patientId, const QDateTime &created, int sum) {
  TResultRow row;
  row.Created = created;
  row.Y = OrganCodesWithSum(sum);
  return AddTestResult(dm, patientId, row);
}
