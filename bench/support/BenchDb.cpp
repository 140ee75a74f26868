#include "bench/support/BenchDb.h"

#include "store/DbCreate.h"
#include "store/DbSettings.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

const TGradeColumns &VariedGrades() {
  static const TGradeColumns grades = {{QStringLiteral("RES_Y_"), QStringLiteral("mod(:i + %1, 5) + 1")},
                                       {QStringLiteral("RES_X_"), QStringLiteral("mod(:i * 3 + %1, 5) + 1")}};
  return grades;
}

TBenchDb::TBenchDb(const QString &fileName) {
  const QString path = QDir(dir.path()).filePath(fileName);
  try {
    CreateSarvoDatabase(path, QStringLiteral("SYSDBA"), QString());
  } catch (const TDbError &e) {
    error = e.message();
    return;
  }
  TDbSettings settings;
  settings.Path = path;
  settings.Password.clear();
  if (!dm.Start(settings)) error = QStringLiteral("cannot open the database");
}

void TBenchDb::Post(const QString &sql) {
  if (!error.isEmpty()) return;
  try {
    dm.Post(sql);
  } catch (const TDbError &e) {
    error = e.message();
  }
}

void TBenchDb::AddUser(const QString &name, const QDate &birthDay, bool male) {
  if (!error.isEmpty()) return;
  user.Id = 1;
  user.Name = name;
  user.BirthDay = birthDay;
  user.Sex = male;
  try {
    dm.Post(DataSets::qPatient.insert, {{QStringLiteral("ID_PATIENT"), 1},
                                        {QStringLiteral("PATIENT_NAME"), user.Name},
                                        {QStringLiteral("BIRTH_DAY"), user.BirthDay},
                                        {QStringLiteral("SEX"), male ? 1 : 0},
                                        {QStringLiteral("LAST_MEAS"), QDateTime::currentDateTime()},
                                        {QStringLiteral("RECEIVER_EMAIL"), QString()},
                                        {QStringLiteral("PASS"), QString()}});
  } catch (const TDbError &e) {
    error = e.message();
  }
}

void TBenchDb::AddResults(int count, const QString &created, const QString &columns, const QString &values,
                          const TGradeColumns &grades) {
  QStringList gradeColumns;
  QStringList gradeValues;
  for (const auto &[prefix, value] : grades)
    for (int k = 0; k <= 20; ++k) {
      gradeColumns << prefix + QString::number(k);
      gradeValues << QString(value).arg(k);
    }
  Post(
      QStringLiteral("execute block as declare variable i integer = 0; begin while (:i < %1) do begin "
                     "insert into MEASURES (ID_MEASURE, ID_PATIENT, DT_CREATE, %2, %3) values (0, 1, %4, %5, "
                     "%6); i = :i + 1; end end")
          .arg(count)
          .arg(columns, gradeColumns.join(QStringLiteral(", ")), created, values,
               gradeValues.join(QStringLiteral(", "))));
}
