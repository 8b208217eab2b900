#pragma once
#include "kvbase/AppClock.h"

// The virtual clock that the test main installs before any test runs.
// A test that needs a fresh one calls ResetTestClock().
CVirtualClock& TestClock();
void ResetTestClock();
