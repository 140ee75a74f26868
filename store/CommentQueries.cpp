/*
 * Holds the comment-template insert that takes an explicit key, and the name of the generator that
 * supplies it.
 */
#include "store/CommentQueries.h"

namespace CommentSql {
const QString InsertWithKey =
    QStringLiteral("insert into COMMENTS (ID_COMMENTS, TEXT_COMMENTS) values (:ID_COMMENTS, :TEXT_COMMENTS)");
const QString Generator = QStringLiteral("GEN_COMMENTS_ID");
}  // namespace CommentSql
