// Databases filled as the measuring session fills them, and their whole content read back by
// queries: the backup tests compare a database with its restored copy.
#pragma once

#include <QString>
#include <QStringList>

class TFbConnection;

// Per session: three tests, each a combined raw record (STEP 0, the four measurements' text joined
// by "@@@" lines) and four single ones (STEP 1) pointing at it, then one MEASURES row. Samples are
// seeded 12-bit values in the stored text form ("h%04X", CR LF after every 16th); users are made
// as needed (sessionsPerUser each). Everything in one transaction. Throws TDbError.
void AddStoredSessions(TFbConnection &connection, int sessions, int samplesPerMeasurement, quint32 seed,
                       int sessionsPerUser = 20);

// Every row of every table of the database in key order (blobs as their length and SHA-256, other
// values as text) and every generator's value, one line each. Throws TDbError.
QStringList DatabaseContent(TFbConnection &connection);
