/*
 * Tests how the proxy turns a scripted server's answers into measured values. ParseDataAnswer is
 * checked directly against a table of answer texts. RunAcquisition is driven through a
 * ScriptedServer that hands out a queue of answers for the read command, while an OnExec hook
 * raises the abort flag or the stop request at a chosen read. Each case checks the returned
 * number, the batches passed to the callback, how many emergency stops reached the server, and the
 * error context left behind. The abort flag, stop request and error context are process-wide, so
 * each case resets them first and each test clears them at its end.
 */
#include <gtest/gtest.h>

#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "instrument/CZOLKProxy.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"

namespace {
using StopOn = CZOLKProxy::StopOn;

// Expected numbers come from the error service's own table, so the tests never hard-code a number
// for a key.
int32_t NumberOfKey(const char* pKey) {
  return CErrorService::ErrNumber(CErrorService::LookupError(QString::fromLatin1(pKey)));
}

// kRun starts the measurement, and the scripted answers are queued under kRead, the command the
// loop repeats.
const QString kRun = QStringLiteral("Run Scan");
const QString kRead = QStringLiteral("Get Scan.Intensity");

// An empty answer gives no values and no error, and one trailing ";" is dropped. An empty part, a
// non-number or "~" anywhere else fails the whole answer with TypeMismatch.
TEST(ProxyAcquisition, DataAnswersGiveTheirValuesOrFailWithTheAnswer) {
  struct Case {
    const char* Answer;
    std::vector<double> Values;
    bool Fails;
  };
  const Case cases[] = {
      {"", {}, false},
      {"12.5", {12.5}, false},
      {"1;2.5;-3", {1, 2.5, -3}, false},
      {"1;2;", {1, 2}, false},  // a final ";" adds no point
      {";", {}, true},  // no number before its ";"
      {"1;x;3", {}, true},
      {"1;;3", {}, true},  // an empty part inside is no point either
      {"1;~", {}, true},   // nor the missing-value marker
      {"1;2;;", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Answer);
    // The context is cleared so that the check below can tell whether the parse set it; a failing
    // answer becomes the context, e.g. "1;x;3".
    CErrorService::SetContext(QString());
    std::vector<double> values;
    EXPECT_EQ(ErrorOf([&] { values = CZOLKProxy::ParseDataAnswer(QString::fromLatin1(c.Answer)); }),
              c.Fails ? PlatformError::TypeMismatch : 0);
    // Failing cases expect an empty vector, so a bad answer must yield no partial values.
    EXPECT_EQ(values, c.Values);
    EXPECT_EQ(CErrorService::Context(), c.Fails ? QString::fromLatin1(c.Answer) : QString());
  }
  CErrorService::SetContext(QString());
}

TEST(ProxyAcquisition, TheReadLoopRunsAMeasurementToItsEnd) {
  using Reads = std::deque<std::pair<QString, QString>>;
  // Each pair is (result, data). The result "Key:text" carries a key, and the key EOD ends the
  // loop normally, while LumStopped is how the server answers after a stop.
  const std::pair<QString, QString> kEnd{QStringLiteral("EOD:No more data"), QString()};
  const std::pair<QString, QString> kStopped{QStringLiteral("LumStopped:stopped"), QString()};
  // A data answer has an empty result, and its text is the semicolon-separated values.
  const auto data = [](const char* pValues) { return std::pair<QString, QString>{QString(), QString::fromLatin1(pValues)}; };
  struct Case {
    const char* Name;
    Reads Answers;
    StopOn Rule;
    int AbortAtRead;         // sets the abort flag during this read (1-based), 0 never
    int StopRequestAtRead;   // sets the data services' stop request
    int32_t Result;          // kAborted: the abort number
    std::vector<std::vector<double>> Batches;
    int Stops;               // emergency stops sent
    const char* Context;
  };
  // The read error's number is looked up by key, the same way the proxy maps the "ReadErr:jammed"
  // answer.
  const int32_t readError = NumberOfKey("ReadErr");
  // This is a marker in the table, replaced below by AbortErrorNumber() when results are compared.
  constexpr int32_t kAborted = INT32_MIN;
  // Trace of "an abort stops once": the abort is raised during read 2. One Stop is sent, and the
  // loop keeps reading. Read 3 still gives {3}, and LumStopped ends it, so three batches arrive
  // and the result is the abort number. If the abort comes on the read that returns EOD, no Stop
  // is sent, but the run still fails.
  const Case cases[] = {
      {"end of data is the normal end", {data("1;2"), data(""), data("3"), kEnd}, StopOn::Abort, 0, 0, 0,
       {{1, 2}, {3}}, 0, ""},
      {"a final ; adds no point", {data("1;2;"), data("3;"), kEnd}, StopOn::Abort, 0, 0, 0, {{1, 2}, {3}}, 0, ""},
      {"an answer that is not data stops the instrument", {data("1"), data("1;x")}, StopOn::Abort, 0,
       0, PlatformError::TypeMismatch, {{1}}, 1, "1;x"},
      {"an abort stops once and reads what was measured", {data("1"), data("2"), data("3"), kStopped},
       StopOn::Abort, 2, 0, kAborted, {{1}, {2}, {3}}, 1, ""},
      {"an abort at the last read still fails the run", {data("1"), kEnd}, StopOn::Abort, 2, 0, kAborted, {{1}}, 0, ""},
      {"a stop request ends a graceful reader", {data("1"), data("2"), kStopped}, StopOn::AbortOrStopRequest, 0, 1,
       kAborted, {{1}, {2}}, 1, ""},
      {"a stop request does not end the others", {data("1"), data("2"), kEnd}, StopOn::Abort, 0, 1, 0, {{1}, {2}}, 0,
       ""},
      {"a graceful stop stops once and ends well with what was measured",
       {data("1"), data("2"), data("3"), kStopped}, StopOn::AbortOrGracefulStop, 0, 1, 0, {{1}, {2}, {3}}, 1, ""},
      {"an abort still fails a graceful reader", {data("1"), data("2"), kStopped}, StopOn::AbortOrGracefulStop, 1, 1,
       kAborted, {{1}, {2}}, 1, ""},
      {"a graceful reader runs to the end of the data without a stop", {data("1"), kEnd}, StopOn::AbortOrGracefulStop,
       0, 0, 0, {{1}}, 0, ""},
      {"a read error ends with its number and the read", {data("1"), {QStringLiteral("ReadErr:jammed"), QString()}},
       StopOn::Abort, 0, 0, readError, {{1}}, 0, "Get Scan.Intensity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Flags from the previous case must not leak into this one. The stale context proves that a
    // case expecting "" has its context replaced by the run.
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
    CErrorService::SetContext(QStringLiteral("left from before"));
    auto script = std::make_shared<ServerScript>();
    script->ExecInTurn[kRead] = c.Answers;
    int reads = 0;
    // Only reads are counted, from 1, so an AbortAtRead or StopRequestAtRead of 0 never fires.
    script->OnExec = [&](const QString& pCmd) {
      if (pCmd != kRead) return;
      ++reads;
      if (reads == c.AbortAtRead) CAppServices::SetAbortRequested(true);
      if (reads == c.StopRequestAtRead) CDataServices::SetStopRequested(true);
    };
    // The proxy takes ownership of the server, but the script is shared so the test can inspect
    // the log and queues afterwards.
    CZOLKProxy proxy(std::make_unique<ScriptedServer>(script));
    std::vector<std::vector<double>> batches;
    const int32_t result = proxy.RunAcquisition(kRun, QStringLiteral("Scan.Intensity"), c.Rule,
                                                [&](const std::vector<double>& pBatch) { batches.push_back(pBatch); });
    EXPECT_EQ(result, c.Result == kAborted ? CAppServices::AbortErrorNumber() : c.Result);
    EXPECT_EQ(batches, c.Batches);
    EXPECT_EQ(script->Count("Stop"), c.Stops);
    EXPECT_EQ(CErrorService::Context(), QString::fromLatin1(c.Context));
    // The run command goes out through Exec before any read.
    EXPECT_EQ(script->Log.first(), "Exec " + kRun);
    // The loop consumed exactly the queued answers, which shows it neither stopped early nor
    // skipped one.
    EXPECT_EQ(script->ExecInTurn[kRead].size(), 0u) << "every answer was read";
  }
  CAppServices::SetAbortRequested(false);
  CDataServices::SetStopRequested(false);
  CErrorService::SetContext(QString());
}

// The start answer is keyed NotReady, so no read is issued and the callback is never called. The
// result is NotReady's number, and the run command becomes the context.
TEST(ProxyAcquisition, ARunThatDoesNotStartReadsNothing) {
  auto script = std::make_shared<ServerScript>();
  script->Exec[kRun] = {QStringLiteral("NotReady:lamp off"), QString()};
  CZOLKProxy proxy(std::make_unique<ScriptedServer>(script));
  bool called = false;
  EXPECT_EQ(proxy.RunAcquisition(kRun, QStringLiteral("Scan.Intensity"), StopOn::Abort,
                                 [&](const std::vector<double>&) { called = true; }),
            NumberOfKey("NotReady"));
  EXPECT_EQ(script->Log, QStringList{"Exec " + kRun});
  EXPECT_FALSE(called);
  EXPECT_EQ(CErrorService::Context(), kRun);
  CErrorService::SetContext(QString());
}

}  // namespace
