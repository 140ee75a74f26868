#include "tests/support/StoredSessions.h"

#include "store/FbConnection.h"
#include "store/FbStatement.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace {

QString MeasurementText(QRandomGenerator &random, int samples) {
  static const char kHex[] = "0123456789ABCDEF";
  QByteArray text;
  text.reserve(samples * 5 + samples / 8 + 2);
  for (int j = 0; j < samples; ++j) {
    const quint32 v = random.bounded(4096);
    const char sample[] = {'h', '0', kHex[(v >> 8) & 15], kHex[(v >> 4) & 15], kHex[v & 15]};
    text.append(sample, sizeof sample);
    if ((j + 1) % 16 == 0) text.append("\r\n");
  }
  return QString::fromLatin1(text);
}

QString ValueLine(const QVariant &value) {
  if (value.isNull()) return QStringLiteral("NULL");
  if (value.typeId() == QMetaType::QByteArray ||
      (value.typeId() == QMetaType::QString && value.toString().size() > 1000)) {
    const QByteArray bytes =
        value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    return QStringLiteral("blob %1 %2")
        .arg(bytes.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
  }
  return TFbStatement::ValueText(value);
}

}  // namespace

void AddStoredSessions(TFbConnection &c, int sessions, int samples, quint32 seed, int sessionsPerUser) {
  QRandomGenerator random(seed);
  auto patient = c.Prepare(QStringLiteral(
      "insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX, LAST_MEAS, RECEIVER_EMAIL, "
      "PASS) values (gen_id(GEN_PATIENTS_ID, 1), :NAME, :BIRTH, :SEX, :LAST, :EMAIL, '') "
      "returning ID_PATIENT"));
  auto raw =
      c.Prepare(QStringLiteral("insert into MEASURINGS values (0, :ID_RESULT, :ID_PATIENT, :DT_CREATE, "
                               ":STEP, 1526, :POINTS, :DATA, '') "
                               "returning ID_MEASURING"));
  QStringList columns = {QStringLiteral("ID_PATIENT"), QStringLiteral("DT_CREATE"), QStringLiteral("NUM"),
                         QStringLiteral("SEM"),        QStringLiteral("O_T"),       QStringLiteral("ADD_OR"),
                         QStringLiteral("ADD_NO"),     QStringLiteral("VAL"),       QStringLiteral("TAG")};
  for (const char *group : {"0", "1", "X", "Y"})
    for (int i = 0; i <= 20; ++i) columns << QStringLiteral("RES_%1_%2").arg(QLatin1String(group)).arg(i);
  QStringList values;
  for (const QString &col : columns) values << QLatin1Char(':') + col;
  auto result = c.Prepare(QStringLiteral("insert into MEASURES (ID_MEASURE, COMMENT, %1) values (0, '', %2)")
                              .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
  qint64 owner = 0;
  const QDateTime start(QDate(2023, 1, 2), QTime(9, 0));
  for (int s = 0; s < sessions; ++s) {
    if (s % sessionsPerUser == 0) {
      patient->Bind(0, QStringLiteral("Пользователь №%1").arg(s / sessionsPerUser + 1));
      patient->Bind(
          1, QDate(1950 + int(random.bounded(50)), 1 + int(random.bounded(12)), 1 + int(random.bounded(28))));
      patient->Bind(2, int(random.bounded(2)));
      patient->Bind(3, start);
      patient->Bind(4, QStringLiteral("user%1@example.org").arg(s));
      owner = patient->Execute().Value(0, QStringLiteral("ID_PATIENT")).toLongLong();
    }
    const QDateTime when = start.addSecs(qint64(s) * 3600);
    for (int t = 0; t < 3; ++t) {
      QStringList measurements;
      for (int m = 0; m < 4; ++m) measurements << MeasurementText(random, samples);
      auto insertRaw = [&](qint64 result, int step, const QString &data) {
        raw->Bind(0, result);
        raw->Bind(1, owner);
        raw->Bind(2, when.addSecs(t * 60));
        raw->Bind(3, step);
        raw->Bind(4, samples);
        raw->Bind(5, data);
        return raw->Execute().Value(0, QStringLiteral("ID_MEASURING")).toLongLong();
      };
      const qint64 combined = insertRaw(0, 0, measurements.join(QStringLiteral("@@@\r\n")));
      for (const QString &m : measurements) insertRaw(combined, 1, m);
    }
    result->Bind(0, owner);
    result->Bind(1, when.addSecs(200));
    result->Bind(2, 3);
    for (int k = 3; k < columns.size(); ++k)
      result->Bind(k, int(random.bounded(1, 6)) - (k > 30 && k % 11 == 0 ? 7 : 0));
    result->Execute();
  }
  patient.reset();
  raw.reset();
  result.reset();
  c.Commit(TTrKind::Write);
}

QStringList DatabaseContent(TFbConnection &c) {
  QStringList lines;
  const TDbRows tables = c.Query(QStringLiteral(
      "select trim(RDB$RELATION_NAME) NAME from RDB$RELATIONS where coalesce(RDB$SYSTEM_FLAG, 0) = 0 and "
      "RDB$VIEW_BLR is null order by 1"));
  for (const QVariantList &t : tables.rows) {
    const QString table = t[0].toString();
    const TDbRows rows = c.Query(QStringLiteral("select * from %1 order by 1").arg(table));
    lines << QStringLiteral("table %1: %2 rows").arg(table).arg(rows.RowCount());
    for (const QVariantList &row : rows.rows) {
      QStringList cells;
      for (const QVariant &v : row) cells << ValueLine(v);
      lines << table + QLatin1Char(' ') + cells.join(QLatin1Char('|'));
    }
  }
  const TDbRows generators =
      c.Query(QStringLiteral("select trim(RDB$GENERATOR_NAME) NAME from RDB$GENERATORS where "
                             "coalesce(RDB$SYSTEM_FLAG, 0) = 0 order by 1"));
  for (const QVariantList &g : generators.rows) {
    const QString name = g[0].toString();
    const TDbRows value = c.Query(QStringLiteral("select gen_id(%1, 0) V from RDB$DATABASE").arg(name));
    lines << QStringLiteral("generator %1 = %2").arg(name, value.Value(0, QStringLiteral("V")).toString());
  }
  return lines;
}
