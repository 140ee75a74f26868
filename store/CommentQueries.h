// The template comments' statements beyond the dataset qComments (DataSets::qComments).
#pragma once

#include <QString>

namespace CommentSql {
// A new template with the key the caller took from GEN_COMMENTS_ID (parameters ID_COMMENTS,
// TEXT_COMMENTS), so the diary knows the new row without looking for its text.
extern const QString InsertWithKey;
extern const QString Generator;  // "GEN_COMMENTS_ID"
}  // namespace CommentSql
