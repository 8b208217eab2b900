#pragma once
#include <QString>

// Passwords of the user list are kept only as salted, deliberately slow
// hashes (Argon2id through libsodium): whoever can read the user list
// cannot turn an entry back into the password, and each guess costs tens of
// milliseconds and megabytes of memory. The stored text carries its own
// salt and cost parameters, so stronger settings can be introduced later
// without breaking older entries.
class CPasswordHash {
 public:
  // The stored form of pPassword, a fresh random salt every time. Raises 7
  // when the hash cannot get its memory.
  static QString Hash(const QString& pPassword);
  // True when pStored is the stored form of pPassword. Anything that is not
  // a stored form of ours (damaged, foreign, empty) never verifies.
  static bool Verify(const QString& pStored, const QString& pPassword);
};
