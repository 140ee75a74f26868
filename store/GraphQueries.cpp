/*
 * Holds the graph page's SQL texts, with named parameters that the statement layer binds.
 */
#include "store/GraphQueries.h"

namespace GraphSql {

const QString OrganList = QStringLiteral("select * from CAT_NOSOLOGIES where ID_NOSOLOGY<:ID_NOSOLOGY");

const QString GraphData = QStringLiteral(
    "select :~0, DT_CREATE from MEASURES where ID_PATIENT=:ID_PATIENT and (DT_CREATE between :DT_BEGIN "
    "and :DT_END+1)order by DT_CREATE");

}  // namespace GraphSql
