/*
 * Tests the start-and-poll path of instrument server objects against the virtual TestClock.
 * StartCommand answers empty when it accepts a command, and PollCommand then answers the busy text
 * until the command's simulated time has passed, then its final result. Several objects built on
 * the same bench.Instrument share the lock, emergency stop and trigger. Reset, lock ownership and
 * the simulation's time scale are checked the same way, each test with its own LumTestBench.
 */
#include <gtest/gtest.h>

#include "LumTestBench.h"

namespace {
// Folds a poll into one key to compare: "*BUSY*" when the result equals LumMsg::BusyText(),
// otherwise LumMsg::KeyOf(result), which the tests expect to be empty for a finished command; the
// answer is copied out only when pAnswer is given.
QString PollKey(IInstrumentServer& pObject, QString* pAnswer = nullptr) {
  QString answer;
  const QString result = pObject.PollCommand(answer);
  if (pAnswer) {
    *pAnswer = answer;
  }
  return result == LumMsg::BusyText() ? QStringLiteral("*BUSY*") : LumMsg::KeyOf(result);
}

TEST(StartedCommand, BusyWhileTheMonochromatorsMoveThenSuccess) {
  LumTestBench bench;
  // 400 -> 700 nm at 200 nm/s plus settling: 1.7 s.
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("SetM Wl=700.0;500.0")), QString());
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("*BUSY*"));
  // 300 nm at 200 nm/s is 1.5 s, so 1600 ms is still inside the stated 1.7 s; the next 100 ms
  // reaches exactly 1700 ms and the poll turns to success.
  TestClock().Advance(1600);
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("*BUSY*"));
  TestClock().Advance(100);
  EXPECT_EQ(PollKey(bench.Object), QString());
  QString answer;
  // Reading ExWl after the move shows that the first value of Wl= went to the excitation side.
  bench.Exec(QStringLiteral("Get ExWl"), &answer);
  EXPECT_EQ(answer, QStringLiteral("700.0"));
  // Nothing started: the poll keeps answering the last final result.
  EXPECT_EQ(PollKey(bench.Object), QString());
}

TEST(StartedCommand, ReadAnswersThroughThePoll) {
  LumTestBench bench;
  // With IntTime=2 the started intensity read takes 2 s: busy at once, finished after
  // Advance(2000).
  ASSERT_EQ(bench.Exec(QStringLiteral("Set IntTime=2")), QString());
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Get Int")), QString());
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("*BUSY*"));
  TestClock().Advance(2000);
  QString answer;
  EXPECT_EQ(PollKey(bench.Object, &answer), QString());
  const QStringList fields = answer.split(QLatin1Char(','));
  ASSERT_EQ(fields.size(), 3);
  EXPECT_GT(fields[0].toDouble(), 0);
  EXPECT_EQ(fields[1], QStringLiteral("22.0"));
  // The third field is 0 here because no trigger closure came before this read; the trigger test
  // below sees 1 there.
  EXPECT_EQ(fields[2], QStringLiteral("0"));
}

TEST(StartedCommand, SecondStartOnTheSameObjectIsRefusedButAnotherObjectMayStart) {
  LumTestBench bench;
  CLumServerObject other(bench.Instrument);
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Set ExWl=800")), QString());
  // One running command per object: a second start is refused with LumCmdRunning while the first
  // still moves.
  EXPECT_EQ(LumMsg::KeyOf(bench.Object.StartCommand(QStringLiteral("Set Lamp=Off"))), QStringLiteral("LumCmdRunning"));
  // Lamp=Off takes no simulated time, so the other object's poll reports success without the clock
  // advancing.
  EXPECT_EQ(other.StartCommand(QStringLiteral("Set Lamp=Off")), QString());
  EXPECT_EQ(PollKey(other), QString());
  // 5000 ms is more than the 2.2 s that 400 to 800 nm takes, so the first object is done and may
  // start again.
  TestClock().Advance(5000);
  EXPECT_EQ(PollKey(bench.Object), QString());
  EXPECT_EQ(bench.Object.StartCommand(QStringLiteral("Set Lamp=On")), QString());
}

TEST(StartedCommand, StartRefusedAtOnceHasNothingToPoll) {
  LumTestBench bench;
  // A value refused at start leaves nothing running, so the valid start right after it is accepted
  // rather than refused as LumCmdRunning.
  EXPECT_EQ(LumMsg::KeyOf(bench.Object.StartCommand(QStringLiteral("Set ExWl=1000"))), QStringLiteral("LumInvValue"));
  EXPECT_EQ(bench.Object.StartCommand(QStringLiteral("Set ExWl=450")), QString());
}

TEST(StartedCommand, EmergencyStopFromAnyObjectEndsItWhereTheGratingIs) {
  LumTestBench bench;
  CLumServerObject other(bench.Instrument);
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Set ExWl=800")), QString());
  TestClock().Advance(1000);  // 200 nm of the 400 nm travelled
  // The stop comes from another object yet ends the command of bench.Object.
  other.EmergencyStop();
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("LumStopped"));
  QString answer;
  bench.Exec(QStringLiteral("Get ExWl"), &answer);
  // 400 nm plus 200 nm/s for 1 s gives 600 nm, where the grating was halted.
  EXPECT_NEAR(answer.toDouble(), 600, 1);
  // A stop with nothing running is not kept for the next command.
  other.EmergencyStop();
  // 600 to 500 nm is 0.5 s plus settling, inside the 1000 ms advanced, so success shows the stop
  // was not stored.
  EXPECT_EQ(bench.Object.StartCommand(QStringLiteral("Set ExWl=500")), QString());
  TestClock().Advance(1000);
  EXPECT_EQ(PollKey(bench.Object), QString());
}

TEST(StartedCommand, TriggerWaitEndsWhenTheContactClosesOrByStop) {
  SLumSimSettings settings;
  settings.TriggerDelay = 0;  // the contact closes only when a test closes it
  LumTestBench bench(settings);
  CLumServerObject other(bench.Instrument);
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Wait Trigger")), QString());
  // A full minute without the contact closing still reads busy: the wait has no time limit of its
  // own.
  TestClock().Advance(60000);
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("*BUSY*"));
  // Closing the contact through the other object ends this object's wait at once, without the
  // clock advancing.
  EXPECT_EQ(LumTestBench::Exec(other, QStringLiteral("Set Sim.Trigger=1")), QString());
  EXPECT_EQ(PollKey(bench.Object), QString());
  // The closure marks the next intensity read.
  QString answer;
  bench.Exec(QStringLiteral("Get Int"), &answer);
  EXPECT_TRUE(answer.endsWith(QLatin1String(",1"))) << answer.toStdString();

  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Wait Trigger")), QString());
  other.EmergencyStop();
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("LumStopped"));

  // With a delay the contact closes by itself; two waiters end together.
  EXPECT_EQ(LumTestBench::Exec(other, QStringLiteral("Set Sim.TriggerDelay=2")), QString());
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Wait Trigger")), QString());
  ASSERT_EQ(other.StartCommand(QStringLiteral("Wait Trigger")), QString());
  // Sim.TriggerDelay=2 is 2000 ms, so at 1900 ms both waits are pending and at 2000 ms both end.
  TestClock().Advance(1900);
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("*BUSY*"));
  TestClock().Advance(100);
  EXPECT_EQ(PollKey(bench.Object), QString());
  EXPECT_EQ(PollKey(other), QString());
}

TEST(StartedCommand, ResetEndsOnlyThisObjectsCommandAndReleasesItsLock) {
  LumTestBench bench;
  CLumServerObject other(bench.Instrument);
  ASSERT_EQ(bench.Object.SetLock(true), QString());
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Set ExWl=800")), QString());
  ASSERT_EQ(other.StartCommand(QStringLiteral("Set EmWl=900")), QString());
  // No clock advance: the other object's 900 nm move must still be busy after this reset.
  bench.Object.Reset();
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("LumStopped"));
  EXPECT_FALSE(bench.Object.Locked());
  EXPECT_EQ(PollKey(other), QStringLiteral("*BUSY*"));
}

TEST(Lock, BelongsToTheObjectThatTookItAndEndsWithIt) {
  LumTestBench bench;
  auto first = std::make_unique<CLumServerObject>(bench.Instrument);
  CLumServerObject second(bench.Instrument);
  EXPECT_EQ(first->SetLock(true), QString());
  // Taking the lock again is accepted for the object that already holds it.
  EXPECT_EQ(first->SetLock(true), QString());  // again for the holder
  // Locked() reports the instrument's lock, so a non-holder sees it too.
  EXPECT_TRUE(second.Locked());
  EXPECT_EQ(LumMsg::KeyOf(second.SetLock(true)), QStringLiteral("LumLocked"));
  // Another object's unlock does not release it, and its commands still run.
  EXPECT_EQ(second.SetLock(false), QString());
  EXPECT_TRUE(first->Locked());
  // The lock does not stop another object's commands from running.
  EXPECT_EQ(LumTestBench::Exec(second, QStringLiteral("Set Lamp=On")), QString());
  // Destroying the holding object releases the lock; second may then take it.
  first.reset();  // a closed connection releases its lock
  EXPECT_FALSE(second.Locked());
  EXPECT_EQ(second.SetLock(true), QString());
}
}  // namespace

namespace {
// Of the 2.2 s move, 1000 ms are done, leaving 1200 ms of instrument time; at scale 0.01 that is
// 12 ms of clock, busy at 11 and done at 12.
TEST(TimeScale, SpeedsUpTheRestOfARunningMove) {
  LumTestBench bench;
  CLumServerObject other(bench.Instrument);
  // 400 -> 800 nm: 2.2 s of instrument time.
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Set ExWl=800")), QString());
  TestClock().Advance(1000);
  ASSERT_EQ(LumTestBench::Exec(other, QStringLiteral("Set Sim.TimeScale=0.01")), QString());
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("*BUSY*"));
  TestClock().Advance(11);
  EXPECT_EQ(PollKey(bench.Object), QStringLiteral("*BUSY*"));
  TestClock().Advance(1);
  EXPECT_EQ(PollKey(bench.Object), QString());
  // A time scale of 0 is refused with LumInvValue.
  EXPECT_EQ(LumTestBench::Exec(other, QStringLiteral("Set Sim.TimeScale=0")), QStringLiteral("LumInvValue"));
}

TEST(TimeScale, ComesWithTheConfigurationToo) {
  // A 3 s initialisation at a hundredth of real time.
  LumTestBench bench({}, {{QStringLiteral("SimTimeScale"), QStringLiteral("0.01")}}, false);
  int32_t status = 0;
  double intensity = 0;
  double temp = 0;
  TestClock().Advance(30);
  bench.Object.GetStatus(status, intensity, temp);
  // Status 2 after exactly 30 ms shows the configured scale was applied to the initialisation.
  EXPECT_EQ(status, 2);
}
}  // namespace
