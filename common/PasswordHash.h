// Profile passwords: salted PBKDF2-HMAC-SHA256 hashes, the only form in which a password is stored.
#pragma once

#include <QString>

namespace PasswordHash {

// Text form: "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt 16 bytes, hash 32 bytes,
// both base64 without padding); 87 characters with the default iterations, so it fits PASS (100).
QString Hash(const QString &password, int iterations = 100000);

// True when the text is in the hash form above (as opposed to an empty or older plain value).
bool IsHash(const QString &stored);

// Checks a typed password against the stored value. An empty stored value means the profile
// is open: nothing matches it. A stored value that is not a hash (written by an older version)
// is compared as it is.
bool Verify(const QString &password, const QString &stored);

}  // namespace PasswordHash
