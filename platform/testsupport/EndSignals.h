#pragma once
#include <csignal>

// The signals with which the system ends a program (EndSignals.h), for
// tables of tests that end a program by each.
struct SEndSignal {
  const char* Name;
  int Number;
};
inline constexpr SEndSignal kEndSignals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};
