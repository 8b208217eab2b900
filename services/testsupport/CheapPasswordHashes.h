#pragma once
#include <gtest/gtest.h>

#include "services/PasswordHash.h"

// Makes every password hash of a test program cost the least the hash
// allows. At the login's cost the hashes of the user-list tests were most of
// the tests' time; the stored forms carry their cost, so everything they
// check holds the same. A program registers it once:
//   static auto* const kCheap = ::testing::AddGlobalTestEnvironment(new CCheapPasswordHashes);
class CCheapPasswordHashes : public ::testing::Environment {
 public:
  void SetUp() override { mPrevious = CPasswordHash::SetCost(CPasswordHash::LeastCost()); }
  void TearDown() override { CPasswordHash::SetCost(mPrevious); }

 private:
  CPasswordHash::SCost mPrevious = CPasswordHash::InteractiveCost();
};
