// The statements of the results window's graph page: the organ list and one item's grades over a
// period.
#pragma once

#include <QString>

namespace GraphSql {
// The catalogue rows below an id (parameter ID_NOSOLOGY, given kOrganListLimit): ID_NOSOLOGY,
// NAME_NOSOLOGY, SEX (1 male only, 0 female only, 2 both) and the rest of the row.
extern const QString OrganList;
constexpr int kOrganListLimit = 100;
// One grade column of a user's results within a period, oldest first: the pseudo-parameter ":~0"
// is the column (RES_Y_<i> or RES_X_<i>), then ID_PATIENT, DT_BEGIN and DT_END; the whole end day
// counts (DT_END + 1), so a result at midnight after the end day is in.
extern const QString GraphData;
}  // namespace GraphSql
