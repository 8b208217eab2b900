#pragma once
#include <cstddef>
#include <QString>

// Passwords of the user list are kept only as salted, deliberately slow
// hashes (Argon2id through libsodium): whoever can read the user list
// cannot turn an entry back into the password, and each guess costs tens of
// milliseconds and megabytes of memory. The stored text carries its own
// salt and cost parameters, so stronger settings can be introduced later
// without breaking older entries.
class CPasswordHash {
 public:
  // What one hash costs: passes over the memory and the memory in bytes.
  struct SCost {
    unsigned long long Passes;
    size_t Memory;
  };
  // The cost new stored forms are made with; the login's (about 64 MiB, a
  // fraction of a second) unless a test lowered it.
  static SCost Cost();
  // The login's cost.
  static SCost InteractiveCost();
  // The least the hash allows, for tests: thousands of hashes at the
  // login's cost would be most of a test run. Stored forms carry their own
  // cost, so they verify whatever the cost is now. Gives back the cost it
  // replaces.
  static SCost SetCost(SCost pCost);
  static SCost LeastCost();

  // The stored form of pPassword, a fresh random salt every time. Raises 7
  // when the hash cannot get its memory.
  static QString Hash(const QString& pPassword);
  // True when pStored is the stored form of pPassword. Anything that is not
  // a stored form of ours (damaged, foreign, empty) never verifies.
  static bool Verify(const QString& pStored, const QString& pPassword);
};
