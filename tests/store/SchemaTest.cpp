// The schema as the program relies on it: column order, domains, catalogue, keys and cascades.
#include "engine/OrganNames.h"
#include "store/FbConnection.h"
#include "tests/support/TestDb.h"

#include <gtest/gtest.h>
#include <QMap>

namespace {

class SchemaTest : public ::testing::Test {
protected:
  void SetUp() override {
    connection = db.Connection();
    connection->Open();
  }
  TDbRows Run(const QString &sql, const QVariantMap &params = {}) {
    return connection->Query(sql, params, TTrKind::Write);
  }
  QStringList Columns(const QString &table) {
    const TDbRows rows = Run(QStringLiteral("select trim(RDB$FIELD_NAME) N from RDB$RELATION_FIELDS where "
                                            "RDB$RELATION_NAME=:T order by RDB$FIELD_POSITION"),
                             {{"T", table}});
    QStringList out;
    for (const QVariantList &row : rows.rows) out << row[0].toString();
    return out;
  }
  TTestDb db;
  std::unique_ptr<TFbConnection> connection;
};

// Builds the expected MEASURES column list in code, because the 84 result columns follow a fixed
// pattern and spelling them out would hide a typo in the sequence.
TEST_F(SchemaTest, TablesHaveTheirColumnsInOrder) {
  QStringList measures = {"ID_MEASURE", "ID_PATIENT", "DT_CREATE", "COMMENT", "NUM", "SEM",
                          "O_T",        "ADD_OR",     "ADD_NO",    "VAL",     "TAG"};
  // Four groups of RES_<group>_0 to RES_<group>_20 add 4 × 21 = 84 names to the 11 leading
  // columns, 95 in all.
  for (const char *group : {"0", "1", "X", "Y"})
    for (int i = 0; i <= 20; ++i) measures << QStringLiteral("RES_%1_%2").arg(QLatin1String(group)).arg(i);
  // Guards the list built above, so that a mistake in the loop is not reported as a schema
  // mismatch.
  ASSERT_EQ(measures.size(), 95);
  EXPECT_EQ(Columns(QStringLiteral("MEASURES")), measures);
  // The expected columns must appear in this exact order, because other statements insert into
  // MEASURINGS without a column list and rely on it.
  EXPECT_EQ(Columns(QStringLiteral("MEASURINGS")),
            (QStringList{"ID_MEASURING", "ID_RESULT", "ID_PATIENT", "DT_CREATE", "STEP", "PERIOD", "POINTS",
                         "DATA", "COMMENT"}));
  EXPECT_EQ(Columns(QStringLiteral("PATIENTS")), (QStringList{"ID_PATIENT", "PATIENT_NAME", "BIRTH_DAY",
                                                              "SEX", "LAST_MEAS", "RECEIVER_EMAIL", "PASS"}));
  EXPECT_EQ(Columns(QStringLiteral("COMMENTS")), (QStringList{"ID_COMMENTS", "TEXT_COMMENTS"}));
}

// Every column's type as the program relies on it: the named domains where the program's SQL uses
// them, strings with their lengths in characters, and the primary keys.
TEST_F(SchemaTest, ColumnTypesSizesAndPrimaryKeys) {
  // Fetches, for every column of the five tables, its domain name, Firebird type code, sub type
  // and length in characters. A correlated subquery counts the primary-key index segments that
  // name the column, so the PK value is 1 for a key column and 0 for the rest.
  const TDbRows rows = Run(QStringLiteral(
      "select trim(rf.RDB$RELATION_NAME) T, trim(rf.RDB$FIELD_NAME) N, trim(rf.RDB$FIELD_SOURCE) S, "
      "f.RDB$FIELD_TYPE FT, f.RDB$FIELD_SUB_TYPE ST, f.RDB$CHARACTER_LENGTH L, (select count(*) from "
      "RDB$RELATION_CONSTRAINTS c join RDB$INDEX_SEGMENTS i on i.RDB$INDEX_NAME=c.RDB$INDEX_NAME where "
      "c.RDB$RELATION_NAME=rf.RDB$RELATION_NAME and c.RDB$CONSTRAINT_TYPE='PRIMARY KEY' and "
      "i.RDB$FIELD_NAME=rf.RDB$FIELD_NAME) PK from RDB$RELATION_FIELDS rf join RDB$FIELDS f on "
      "f.RDB$FIELD_NAME=rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME in ('PATIENTS', 'MEASURES', "
      "'MEASURINGS', "
      "'CAT_NOSOLOGIES', 'COMMENTS')"));
  // "UID", "INTGR", "STR_100" (domains), "varchar(n)", "date", "timestamp", "text blob"; "key" for the
  // primary key
  QMap<QString, QString> actual;
  // Turns each row into a short label and stores it under "TABLE.COLUMN", so the whole schema can
  // be compared as one map.
  for (int r = 0; r < rows.RowCount(); ++r) {
    const QString source = rows.Value(r, "S").toString();
    QString type;
    // These are Firebird type codes: 12 date, 35 timestamp, 37 varchar and 261 blob, where sub
    // type 1 marks a text blob.
    switch (rows.Value(r, "FT").toInt()) {
      case 12: type = QStringLiteral("date"); break;
      case 35: type = QStringLiteral("timestamp"); break;
      // RDB$CHARACTER_LENGTH counts characters, not bytes, so a UTF8 varchar(300) reads as 300.
      case 37: type = QStringLiteral("varchar(%1)").arg(rows.Value(r, "L").toInt()); break;
      case 261:
        type = rows.Value(r, "ST").toInt() == 1 ? QStringLiteral("text blob") : QStringLiteral("blob");
        break;
      // An unexpected code keeps its number in the label, so a failing comparison shows which type
      // was found.
      default: type = QStringLiteral("type %1").arg(rows.Value(r, "FT").toInt());
    }
    // Columns declared straight on a type get a system domain named RDB$…, so they keep the
    // derived label. A column on a named domain shows the domain instead. For example,
    // PATIENTS.ID_PATIENT has source UID, which becomes "UID" and then "UID key".
    if (!source.startsWith(QLatin1String("RDB$"))) type = source;
    if (rows.Value(r, "PK").toInt() > 0) type += QStringLiteral(" key");
    actual[rows.Value(r, "T").toString() + QLatin1Char('.') + rows.Value(r, "N").toString()] = type;
  }
  QMap<QString, QString> expected = {{"PATIENTS.ID_PATIENT", "UID key"},
                                     {"PATIENTS.PATIENT_NAME", "varchar(300)"},
                                     {"PATIENTS.BIRTH_DAY", "date"},
                                     {"PATIENTS.SEX", "INTGR"},
                                     {"PATIENTS.LAST_MEAS", "timestamp"},
                                     {"PATIENTS.RECEIVER_EMAIL", "varchar(100)"},
                                     {"PATIENTS.PASS", "varchar(100)"},
                                     {"MEASURES.ID_MEASURE", "UID key"},
                                     {"MEASURES.ID_PATIENT", "UID"},
                                     {"MEASURES.DT_CREATE", "timestamp"},
                                     {"MEASURES.COMMENT", "varchar(1000)"},
                                     {"MEASURINGS.ID_MEASURING", "UID key"},
                                     {"MEASURINGS.ID_RESULT", "UID"},
                                     {"MEASURINGS.ID_PATIENT", "UID"},
                                     {"MEASURINGS.DT_CREATE", "timestamp"},
                                     {"MEASURINGS.STEP", "INTGR"},
                                     {"MEASURINGS.PERIOD", "INTGR"},
                                     {"MEASURINGS.POINTS", "INTGR"},
                                     {"MEASURINGS.DATA", "text blob"},
                                     {"MEASURINGS.COMMENT", "varchar(1000)"},
                                     {"CAT_NOSOLOGIES.ID_NOSOLOGY", "INTGR key"},
                                     {"CAT_NOSOLOGIES.NAME_NOSOLOGY", "STR_100"},
                                     {"CAT_NOSOLOGIES.SEX", "INTGR"},
                                     {"COMMENTS.ID_COMMENTS", "UID key"},
                                     {"COMMENTS.TEXT_COMMENTS", "varchar(1000)"}};
  for (const char *column : {"NUM", "SEM", "O_T", "ADD_OR", "ADD_NO", "VAL", "TAG"})
    expected[QStringLiteral("MEASURES.") + QLatin1String(column)] = QStringLiteral("INTGR");
  for (const char *group : {"0", "1", "X", "Y"})
    for (int i = 0; i <= 20; ++i)
      expected[QStringLiteral("MEASURES.RES_%1_%2").arg(QLatin1String(group)).arg(i)] =
          QStringLiteral("INTGR");
  // 7 PATIENTS + 95 MEASURES + 9 MEASURINGS + 3 CAT_NOSOLOGIES + 2 COMMENTS = 116 entries.
  ASSERT_EQ(expected.size(), 7 + 95 + 9 + 3 + 2);
  // Checks one entry at a time and tags each failure with its key, so a mismatch names the column.
  // A column missing from the database compares as an empty string.
  for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    EXPECT_EQ(actual.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
  // Catches columns that exist in the database but are absent from the expected map, which the
  // loop above cannot see.
  EXPECT_EQ(actual.size(), expected.size());
}

// The domains are sorted by name (order by 1). INTGR and UID have no character length, so their
// third value is a null QVariant.
TEST_F(SchemaTest, DomainsAndCharacterSet) {
  // field type codes: 8 integer, 16 bigint, 37 varchar
  const TDbRows rows =
      Run(QStringLiteral("select trim(RDB$FIELD_NAME) N, RDB$FIELD_TYPE T, RDB$CHARACTER_LENGTH L from "
                         "RDB$FIELDS where RDB$FIELD_NAME "
                         "in ('INTGR', 'STR_100', 'STR_500', 'UID') order by 1"));
  ASSERT_EQ(rows.RowCount(), 4);
  EXPECT_EQ(rows.rows[0], (QVariantList{"INTGR", 8, QVariant()}));
  EXPECT_EQ(rows.rows[1], (QVariantList{"STR_100", 37, 100}));
  EXPECT_EQ(rows.rows[2], (QVariantList{"STR_500", 37, 500}));
  EXPECT_EQ(rows.rows[3], (QVariantList{"UID", 16, QVariant()}));
  // The database's default character set must be UTF8, so that Cyrillic names and comments are
  // stored as they are.
  EXPECT_EQ(Run(QStringLiteral("select trim(RDB$CHARACTER_SET_NAME) C from RDB$DATABASE")).Value(0, "C"),
            QStringLiteral("UTF8"));
}

// The catalogue holds 21 rows with keys 1 to 21. Row i carries OrganNames[i], so the key is the
// organ index plus one.
TEST_F(SchemaTest, CatalogueNamesFollowTheOrganList) {
  const TDbRows rows =
      Run(QStringLiteral("select ID_NOSOLOGY, NAME_NOSOLOGY, SEX from CAT_NOSOLOGIES order by ID_NOSOLOGY"));
  ASSERT_EQ(rows.RowCount(), 21);
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(rows.rows[i][0], QVariant(i + 1));
    EXPECT_EQ(rows.rows[i][1].toString(), QString::fromStdString(OrganNames[size_t(i)]));
    // Only row index 15 (key 16) has SEX 1, and indices 16 and 17 (keys 17 and 18) have 0. Every
    // other row has 2.
    const int sex = i == 15 ? 1 : (i == 16 || i == 17) ? 0 : 2;
    EXPECT_EQ(rows.rows[i][2], QVariant(sex)) << i;
  }
}

TEST_F(SchemaTest, KeysFromGeneratorsKeptOnUpdateOrInsertAndCascadingDelete) {
  // Passes 0 as the key and expects a positive one back, so the key comes from the database.
  // Matching on name and birth day makes a repeated person update their existing row.
  const QString insertPatient = QStringLiteral(
      "update or insert into PATIENTS (ID_PATIENT, PATIENT_NAME, BIRTH_DAY, SEX) values (0, :N, :B, 1) "
      "matching "
      "(PATIENT_NAME, BIRTH_DAY) returning ID_PATIENT");
  const qint64 a =
      Run(insertPatient, {{"N", "А"}, {"B", QDate(1990, 1, 1)}}).Value(0, "ID_PATIENT").toLongLong();
  const qint64 b =
      Run(insertPatient, {{"N", "Б"}, {"B", QDate(1990, 1, 1)}}).Value(0, "ID_PATIENT").toLongLong();
  EXPECT_GT(a, 0);
  EXPECT_NE(a, b);
  // The same person again: the existing row keeps its key.
  EXPECT_EQ(Run(insertPatient, {{"N", "А"}, {"B", QDate(1990, 1, 1)}}).Value(0, "ID_PATIENT").toLongLong(),
            a);
  // Counts only keys above 0, so the reserved row 0 is not among the two patients.
  EXPECT_EQ(Run(QStringLiteral("select count(*) C from PATIENTS where ID_PATIENT>0")).Value(0, "C").toInt(),
            2);
  // The reserved user 0 exists for the start-up write check.
  EXPECT_EQ(Run(QStringLiteral("select count(*) C from PATIENTS where ID_PATIENT=0")).Value(0, "C").toInt(),
            1);

  // Gives each patient one MEASURES row and one MEASURINGS row, so the delete below can show that
  // only the deleted patient's rows go.
  for (qint64 owner : {a, b}) {
    const qint64 m =
        Run(QStringLiteral("insert into MEASURES (ID_MEASURE, ID_PATIENT, NUM) values (0, :P, 1) "
                           "returning ID_MEASURE"),
            {{"P", owner}})
            .Value(0, "ID_MEASURE")
            .toLongLong();
    EXPECT_GT(m, 0);
    Run(QStringLiteral(
            "insert into MEASURINGS (ID_MEASURING, ID_RESULT, ID_PATIENT, STEP) values (0, 0, :P, 0)"),
        {{"P", owner}});
  }
  // Has no key column at all, yet the row still receives a positive ID_COMMENTS.
  Run(QStringLiteral("insert into COMMENTS (TEXT_COMMENTS) values ('Норма')"));
  EXPECT_GT(Run(QStringLiteral("select ID_COMMENTS from COMMENTS")).Value(0, "ID_COMMENTS").toLongLong(), 0);

  // Deleting patient a must take a's MEASURES and MEASURINGS rows with it, leaving exactly one of
  // each, both b's.
  Run(QStringLiteral("delete from PATIENTS where ID_PATIENT=:P"), {{"P", a}});
  EXPECT_EQ(Run(QStringLiteral("select count(*) C from MEASURES")).Value(0, "C").toInt(), 1);
  // count(*) comes back as a 64-bit value in Firebird's dialect 3, hence the qint64 comparison.
  EXPECT_EQ(
      Run(QStringLiteral("select count(*) C from MEASURINGS where ID_PATIENT=:P"), {{"P", b}}).Value(0, "C"),
      QVariant::fromValue<qint64>(1));
  EXPECT_EQ(Run(QStringLiteral("select count(*) C from MEASURINGS")).Value(0, "C").toInt(), 1);
}

}  // namespace
