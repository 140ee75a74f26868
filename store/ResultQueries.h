// The statements of the results window beyond its datasets: a result's overall-level inputs, its
// time, its deletion, its owner, and the inconsistent-measurement check.
#pragma once

#include <QString>

namespace ResultSql {
// What the results window reads of one shown result (parameter ID_MEASURE): DT_CREATE, the inputs
// of its overall-level light SEM, O_T, ADD_OR, ADD_NO, VAL, TAG, and its grades RES_Y_0 ... RES_Y_20
// and RES_X_0 ... RES_X_20. No row: the result is gone.
extern const QString ResultSummary;
// Every result of a user, newest first (parameter ID_PATIENT): ID_MEASURE, DT_CREATE, COMMENT and the
// columns of ResultSummary.
extern const QString ResultRowsOfUser;
// DT_CREATE of one result (parameter ID_MEASURE).
extern const QString MeasureTime;
// The catalogue of item names: ID_NOSOLOGY, NAME_NOSOLOGY.
extern const QString Catalogue;
// Deletes one result (parameter ID_MEASURE); its raw records stay.
extern const QString DeleteMeasure;
// The owner of a result: ID_PATIENT (parameter ID_MEASURE).
extern const QString MeasureOwner;
// One user: PATIENT_NAME, BIRTH_DAY, SEX, RECEIVER_EMAIL (parameter ID_PATIENT).
extern const QString PatientById;

// The inconsistent-measurement check. The last item index of the organs and systems summed (FIN).
constexpr int kCheckFin = 17;
// The latest other result of the user within two hours before the given one: field ID, 0 when
// none (parameters ID_PATIENT, ID_MEASURE).
extern const QString RecentNeighbour;
// The given result against the user's latest other result within two days: RES 1 when the ratio
// "%CALC%" of the sums of RES_Y_0 ... RES_Y_FIN is 1.19 or more, else 0 (parameters ID_PATIENT,
// ID_MEASURE, FIN).
extern const QString BadMeasBlockA;
// The latest other result within two hours (P1) against the latest other one within two days that
// is neither the given one nor P1 (P2): RES the id of P1 when the ratio "%CALC%" is 1.19 or more,
// else 0 (same parameters).
extern const QString BadMeasBlockB;
extern const QString CalcMark;       // "%CALC%"
extern const QString CalcOtherToMe;  // "K2 / K1"
extern const QString CalcMeToOther;  // "K1 / K2"
}  // namespace ResultSql
