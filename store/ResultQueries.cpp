/*
 * Holds the fixed SQL text of the results window as namespace constants, built once when the
 * program starts. Two of them take their 42 grade column names from GradeColumns. The two execute
 * blocks carry the mark CalcMark where the ratio of their sums goes; CalcOtherToMe and
 * CalcMeToOther are the two expressions that fit that place. Both blocks compare the RES_Y_0 ...
 * RES_Y_FIN sums of two results of one user and answer through RES.
 */
#include "store/ResultQueries.h"

#include <QStringList>

namespace ResultSql {

namespace {
// Lists RES_Y_0 ... RES_Y_20, then RES_X_0 ... RES_X_20, comma-separated: 42 names. The Y group
// comes first, so readers of ResultSummary and ResultRowsOfUser find the Y grades before the X
// grades.
QString GradeColumns() {
  QStringList columns;
  for (const char *group : {"RES_Y_", "RES_X_"})
    for (int i = 0; i <= 20; ++i) columns << QLatin1String(group) + QString::number(i);
  return columns.join(QStringLiteral(", "));
}
}  // namespace

// The grades follow the seven fixed columns, so RES_Y_0 is the eighth column and RES_X_0 the 29th.
const QString ResultSummary = QStringLiteral("select DT_CREATE, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG, ") +
                              GradeColumns() + QStringLiteral(" from MEASURES where ID_MEASURE=:ID_MEASURE");
// The second sort key keeps the order fixed when two results share a DT_CREATE.
const QString ResultRowsOfUser =
    QStringLiteral("select ID_MEASURE, DT_CREATE, COMMENT, SEM, O_T, ADD_OR, ADD_NO, VAL, TAG, ") +
    GradeColumns() +
    QStringLiteral(" from MEASURES where ID_PATIENT=:ID_PATIENT order by DT_CREATE desc, ID_MEASURE desc");
const QString Catalogue = QStringLiteral("select ID_NOSOLOGY, NAME_NOSOLOGY from CAT_NOSOLOGIES");
const QString MeasureTime = QStringLiteral("select DT_CREATE from MEASURES where ID_MEASURE=:ID_MEASURE");
const QString DeleteMeasure = QStringLiteral("delete from MEASURES where ID_MEASURE=:ID_MEASURE");
const QString MeasureOwner = QStringLiteral("select ID_PATIENT from MEASURES where ID_MEASURE=:ID_MEASURE");
const QString PatientById = QStringLiteral(
    "select PATIENT_NAME, BIRTH_DAY, SEX, RECEIVER_EMAIL from PATIENTS where ID_PATIENT=:ID_PATIENT");

// Subtracting a number from a timestamp subtracts days, so 0.08333333 is 1/12 of a day, two hours.
// The lower bound is the only time bound, and "first 1 ... desc" keeps the latest row that
// qualifies.
const QString RecentNeighbour = QStringLiteral(
    "select first 1 coalesce(ID_MEASURE, 0) ID from MEASURES where ID_PATIENT=:ID_PATIENT and "
    "ID_MEASURE<>:ID_MEASURE and DT_CREATE>=(select DT_CREATE from MEASURES where "
    "ID_MEASURE=:ID_MEASURE)-0.08333333 order by DT_CREATE desc");

// The sums and the ids found start at 0: a search that finds no row leaves 0 and the block
// answers 0. (A PSQL variable without a default starts as NULL, which would make every sum NULL
// and every answer 0.)
const QString BadMeasBlockA = QStringLiteral(
    "execute block (ID_PATIENT INTGR = :ID_PATIENT, ID_MEASURE INTGR = :ID_MEASURE,   FIN INTGR = :FIN) "
    "returns(RES INTGR) as   declare variable K1 INTGR = 0;   declare variable K2 INTGR = 0;   declare "
    "variable ID_M INTGR = 0;   declare variable I INTGR;   declare variable Q STR_500; begin   Select "
    "first 1 ID_MEASURE     from MEASURES     where ID_PATIENT=:ID_PATIENT and ID_MEASURE<>:ID_MEASURE "
    "and       DT_CREATE>=(select DT_CREATE from MEASURES where ID_MEASURE=:ID_MEASURE)-2     order by "
    "DT_CREATE desc     into :ID_M;   If (:ID_M=0) then   Begin     Res=0;     Suspend;     Exit;   End   "
    "I=0;   While (:I<=:FIN) do   Begin     Q='select RES_Y_'||:I||' from MEASURES where "
    "ID_MEASURE='||:ID_MEASURE;     execute statement Q into :RES;     K1=:K1+:RES;     Q='select "
    "RES_Y_'||:I||' from MEASURES where ID_MEASURE='||:ID_M;     execute statement Q into :RES;     "
    "K2=:K2+:RES;     I=:I+1;   End   If (1.00 * %CALC% >= 1.19) then     RES=1;   Else RES=0;   "
    "Suspend; end");

// P1 uses the two-hour window and P2 the two-day window (subtracting 2 days). Excluding P1 from
// the second search keeps the two ids apart. K1 sums P1 and K2 sums P2. The answer is the id of P1
// rather than 1, so the caller learns which result is in question. In both blocks each statement
// built at run time reads one RES_Y_<I> column, and RES serves as its scratch target.
const QString BadMeasBlockB = QStringLiteral(
    "execute block (ID_PATIENT INTGR = :ID_PATIENT, ID_MEASURE INTGR = :ID_MEASURE,   FIN INTGR = :FIN) "
    "returns(RES INTGR) as   declare variable K1 INTGR = 0;   declare variable K2 INTGR = 0;   declare "
    "variable ID_P1 INTGR = 0;   declare variable ID_P2 INTGR = 0;   declare variable I INTGR;   declare "
    "variable Q STR_500; begin   Select first 1 ID_MEASURE     from MEASURES     where "
    "ID_PATIENT=:ID_PATIENT and ID_MEASURE<>:ID_MEASURE and       DT_CREATE>=(select DT_CREATE from "
    "MEASURES where ID_MEASURE=:ID_MEASURE)-0.08333333     order by DT_CREATE desc     into :ID_P1;   "
    "Select first 1 ID_MEASURE     from MEASURES     where ID_PATIENT=:ID_PATIENT and "
    "ID_MEASURE<>:ID_MEASURE and ID_MEASURE<>:ID_P1 and       DT_CREATE>=(select DT_CREATE from MEASURES "
    "where ID_MEASURE=:ID_MEASURE)-2     order by DT_CREATE desc     into :ID_P2;   If (:ID_P1=0 or "
    ":ID_P2=0) then   Begin     Res=0;     Suspend;     Exit;   End   I=0;   While (:I<=:FIN) do   Begin "
    "    Q='select RES_Y_'||:I||' from MEASURES where ID_MEASURE='||:ID_P1;     execute statement Q into "
    ":RES;     K1=:K1+:RES;     Q='select RES_Y_'||:I||' from MEASURES where ID_MEASURE='||:ID_P2;     "
    "execute statement Q into :RES;     K2=:K2+:RES;     I=:I+1;   End   If (1.00 * %CALC% >= 1.19) then "
    "    RES=ID_P1;   Else RES=0;   Suspend; end");

// Multiplying by 1.00 before dividing makes the ratio a decimal rather than an integer quotient.
// With K1 = 100 and K2 = 120, "1.00 * K2 / K1" gives 1.20, which is 1.19 or more, so RES is set.
const QString CalcMark = QStringLiteral("%CALC%");
const QString CalcOtherToMe = QStringLiteral("K2 / K1");
const QString CalcMeToOther = QStringLiteral("K1 / K2");

}  // namespace ResultSql
