#include <gtest/gtest.h>

#include <QTimer>

#include "CAppServices.h"
#include "CErrorService.h"
#include "TestClock.h"

TEST(ErrorService, RegisteredNumbersAreStableAndDistinct) {
  int32_t h1 = 0, h2 = 0, again = 0;
  CErrorService::RegisterError("AcqModule", "InstOffline", "Instrument is offline", 0, h1);
  CErrorService::RegisterError("Fit", "TooFewPts", "Too few points", 0, h2);
  CErrorService::RegisterError("AcqModule", "InstOffline", "other text", 0, again);
  EXPECT_EQ(h1, again);
  EXPECT_NE(CErrorService::ErrNumber(h1), CErrorService::ErrNumber(h2));
  EXPECT_EQ(CErrorService::LookupError("instoffline"), h1);
  EXPECT_EQ(CErrorService::ErrorText(CErrorService::ErrNumber(h1)), "Instrument is offline");
  int32_t unknown = CErrorService::LookupError("NoLamp", "Lamp is off");
  EXPECT_EQ(CErrorService::LookupError("NoLamp", "other"), unknown);
}

TEST(ErrorService, CheckRaisesOnlyNonZero) {
  EXPECT_NO_THROW(CErrorService::Check(0));
  try {
    CErrorService::Check(62);
    FAIL();
  } catch (const KvError& e) {
    EXPECT_EQ(e.Number(), 62);
  }
  EXPECT_EQ(CErrorService::ErrorText(62), "Input past end of file");
}

TEST(AppClock, WaitCostsNoRealTimeAndHandlesEventsMeanwhile) {
  int fired = 0;
  int nestedDoneAt = -1;
  CAppTimer timer;
  timer.SetInterval(1000);
  QObject::connect(&timer, &CAppTimer::Timeout, [&] {
    ++fired;
    if (fired == 1) {
      // A handler that waits itself while the outer wait goes on.
      CAppServices::Wait(0.5);
      nestedDoneAt = CAppServices::Clock();
    }
  });
  timer.Start();
  CAppServices::Wait(3.0);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(nestedDoneAt, 150);
  EXPECT_EQ(CAppServices::Clock(), 300);
}

TEST(AppClock, WaitUntilComparesAcrossTheWrap) {
  CAppServices::WaitUntil(250);
  EXPECT_EQ(CAppServices::Clock(), 250);
  CAppServices::WaitUntil(100);  // already past: returns at once
  EXPECT_EQ(CAppServices::Clock(), 250);
}
