// Creating a new SARVO database file from the schema (db/schema.sql, built into the program).
#pragma once

#include <QString>

// The text of db/schema.sql as it was when the program was built.
const char *SchemaSqlText();

// Creates the database file at Path (local path: embedded engine; host:/path: a server) as
// UserName/Password and runs the schema in it. Refuses an existing local file. Throws TDbError.
void CreateSarvoDatabase(const QString &path, const QString &userName, const QString &password);
