/*
 * Tests how the proxy writes whole setups. SetupStatus turns a status list into a mirror write,
 * one combined wavelength move and item writes, and then closes with Enable Phos. SetupScan and
 * SetScanStartWL compute and record an excitation and emission start pair for each scan type
 * before writing the scan properties, and SetupTimedrive writes the time-drive properties. The
 * ProxySetups fixture gives each test a fresh script and proxy plus a CSetupDesc whose formats
 * decide how numbers are written. Commands() drops polls, so the expected lists show only the
 * calls that reach the instrument, and in each failure test shown the closing Enable is not sent.
 */
#include <gtest/gtest.h>

#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"

namespace {
// The calls that reach the instrument, polls left out.
QStringList Commands(const ServerScript& pScript) {
  QStringList commands;
  for (const QString& entry : pScript.Log)
    if (entry != QStringLiteral("Poll")) commands << entry;
  return commands;
}

class ProxySetups : public ::testing::Test {
 protected:
  ProxySetups() {
    // The instrument's own definitions: the slit in whole tenths, the
    // voltage without decimals.
    mDesc.Add(MakeDef(QStringLiteral("ExWl"), CParamDef::TypeNumber, QStringLiteral("0.0")));
    mDesc.Add(MakeDef(QStringLiteral("EmWl"), CParamDef::TypeNumber, QStringLiteral("0.0")));
    mDesc.Add(MakeDef(QStringLiteral("EmMirror"), CParamDef::TypeText));
    mDesc.Add(MakeDef(QStringLiteral("Lamp"), CParamDef::TypeText));
    mDesc.Add(MakeDef(QStringLiteral("ExSlit"), CParamDef::TypeNumber, QStringLiteral("0.0")));
    mDesc.Add(MakeDef(QStringLiteral("EmFilter"), CParamDef::TypeText));
    // The "0" format sends numbers without decimals, so the status's 700.4 goes out as 700.
    mDesc.Add(MakeDef(QStringLiteral("Voltage"), CParamDef::TypeNumber, QStringLiteral("0")));
  }

  // A method's status list; its own definitions carry no format.
  CParamSet Status(const QString& pMirror) {
    CParamSet status;
    status.Add(MakeDef(QStringLiteral("Lamp"), CParamDef::TypeText), Variant(QStringLiteral("On")));
    // ExWl and EmWl are sent together as one started move, not as separate writes.
    status.Add(MakeDef(QStringLiteral("ExWl"), CParamDef::TypeNumber), Variant(350.0));
    status.Add(MakeDef(QStringLiteral("EmWl"), CParamDef::TypeNumber), Variant(450.0));
    status.Add(MakeDef(QStringLiteral("EmMirror"), CParamDef::TypeText), Variant(pMirror));
    status.Add(MakeDef(QStringLiteral("ExSlit"), CParamDef::TypeNumber), Variant(5.0));
    // Polarizer has no definition in mDesc, so it is never sent.
    status.Add(MakeDef(QStringLiteral("Polarizer"), CParamDef::TypeText), Variant(QStringLiteral("H")));
    status.Add(MakeDef(QStringLiteral("EmFilter"), CParamDef::TypeText), Variant(QStringLiteral("Open")));
    status.Add(MakeDef(QStringLiteral("Voltage"), CParamDef::TypeNumber), Variant(700.4));
    return status;
  }

  // mScript is declared before mProxy so it exists when the proxy's server is built.
  std::shared_ptr<ServerScript> mScript = std::make_shared<ServerScript>();
  CZOLKProxy mProxy{std::make_unique<ScriptedServer>(mScript)};
  CSetupDesc mDesc;
};

struct MirrorCase {
  const char* Name;
  const char* Mirror;
  QStringList Before;  // mirror commands before the move
  QStringList After;   // mirror commands right after it
};
void PrintTo(const MirrorCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class StatusSetup : public ProxySetups, public ::testing::WithParamInterface<MirrorCase> {};

// "Out" is written before the wavelength move. "In", in any case, is written right after it. Any
// other value is not written at all.
TEST_P(StatusSetup, MirrorMoveAndItemsInOrderClosedByEnablePhos) {
  const MirrorCase& c = GetParam();
  EXPECT_EQ(mProxy.SetupStatus(Status(QLatin1String(c.Mirror)), false, mDesc), 0);
  QStringList expected = c.Before;
  expected << QStringLiteral("Start SetM Wl=350.0;450.0");
  expected << c.After;
  // Items go in list order, formatted by the description; "Polarizer" is not
  // an instrument setting and the wavelengths and mirror went already.
  expected << QStringLiteral("Exec Set Lamp=On") << QStringLiteral("Exec Set ExSlit=5.0")
           << QStringLiteral("Start Set EmFilter=Open") << QStringLiteral("Exec Set Voltage=700")
           << QStringLiteral("Exec Enable Phos");
  EXPECT_EQ(Commands(*mScript), expected);
}

INSTANTIATE_TEST_SUITE_P(Mirror, StatusSetup,
                         ::testing::Values(MirrorCase{"Out", "Out", {QStringLiteral("Exec Set EmMirror=Out")}, {}},
                                           MirrorCase{"InLowerCase", "in", {}, {QStringLiteral("Exec Set EmMirror=In")}},
                                           MirrorCase{"Other", "xyz", {}, {}}),
                         [](const ::testing::TestParamInfo<MirrorCase>& pInfo) { return std::string(pInfo.param.Name); });

// With the automatic lamp on, the lamp goes out as Off in place of the list's On.
TEST_F(ProxySetups, AutoLampSendsTheLampOff) {
  EXPECT_EQ(mProxy.SetupStatus(Status(QStringLiteral("In")), true, mDesc), 0);
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=Off")), 1);
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=On")), 0);
}

TEST_F(ProxySetups, StatusSetupEndsAtTheFirstFailingStep) {
  // ExSlit's write fails, so the setup stops there. The slit command becomes the context, and
  // Enable Phos is never sent.
  mScript->Exec[QStringLiteral("Set ExSlit=5.0")] = {QStringLiteral("SlitErr:slit jammed"), QString()};
  EXPECT_EQ(mProxy.SetupStatus(Status(QStringLiteral("In")), false, mDesc),
            CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("SlitErr"))));
  EXPECT_EQ(CErrorService::Context(), QStringLiteral("Set ExSlit=5.0"));
  EXPECT_EQ(Commands(*mScript).last(), QStringLiteral("Exec Set ExSlit=5.0"));
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Enable Phos")), 0);
}

// Fixed is the other wavelength for the excitation and emission types, an offset for the
// synchronous types, and Move is the expected start move.
struct ScanCase {
  const char* Name;
  int32_t Type;
  double Start;
  double Fixed;
  const char* Move;
};
void PrintTo(const ScanCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class ScanSetup : public ProxySetups, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(ScanSetup, MovesToTheStartThenWritesTheScanProperties) {
  const ScanCase& c = GetParam();
  // The end is 600, the interval 0.5 and the speed 1200. The start is echoed with one decimal
  // after the move.
  EXPECT_EQ(mProxy.SetupScan(c.Type, c.Start, 600, 0.5, 1200, c.Fixed), 0);
  EXPECT_EQ(Commands(*mScript),
            QStringList({QLatin1String(c.Move), QStringLiteral("Exec Set Scan.Type=") + QString::number(c.Type),
                         QStringLiteral("Exec Set Scan.Start=") + QString::number(c.Start, 'f', 1),
                         QStringLiteral("Exec Set Scan.End=600.0"), QStringLiteral("Exec Set Scan.Interval=0.5"),
                         QStringLiteral("Exec Set Scan.Speed=1200"), QStringLiteral("Exec Enable Scan")}));
}

// Type 1 moves ex to the start with em fixed (250;450), and type 2 the reverse (350;360). Type 3
// adds the offset to em (300+20=320). Type 4 works in wavenumbers: 400 nm is 25000 cm^-1, minus
// 2000 gives 23000 cm^-1, and 1e7/23000 = 434.78 nm, sent as 434.8.
INSTANTIATE_TEST_SUITE_P(
    Types, ScanSetup,
    ::testing::Values(ScanCase{"Excitation", 1, 250, 450, "Start SetM Wl=250.0;450.0"},
                      ScanCase{"Emission", 2, 360, 350, "Start SetM Wl=350.0;360.0"},
                      ScanCase{"SynchWL", 3, 300, 20, "Start SetM Wl=300.0;320.0"},
                      ScanCase{"SynchEnergy", 4, 400, -2000, "Start SetM Wl=400.0;434.8"}),
    [](const ::testing::TestParamInfo<ScanCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ProxySetups, ScanStartThatCannotBeComputedMovesNothing) {
  ASSERT_EQ(mProxy.SetScanStartWL(1, 250, 450), 0);
  // 400 nm is 25000 cm^-1: a difference of -25000 cm^-1 leaves no
  // wavenumber at all (division by zero), -50000 a negative wavelength.
  EXPECT_EQ(mProxy.SetScanStartWL(4, 400, -25000), PlatformError::Overflow);
  EXPECT_EQ(mProxy.SetScanStartWL(4, 400, -50000), PlatformError::InvalidCall);
  // Synchronous offset -400 from 300 nm gives -100 nm, which is refused.
  EXPECT_EQ(mProxy.SetScanStartWL(3, 300, -400), PlatformError::InvalidCall);
  // SetupScan fails at the start computation, so no property is written.
  EXPECT_NE(mProxy.SetupScan(4, 400, 600, 0.5, 1200, -25000), 0);
  EXPECT_TRUE(mScript->Log.isEmpty());
  // The pair of the last good start stays.
  EXPECT_EQ(mProxy.GotoScanStartWL(), 0);
  EXPECT_EQ(Commands(*mScript), QStringList({QStringLiteral("Start SetM Wl=250.0;450.0")}));
}

TEST_F(ProxySetups, UnknownScanTypeKeepsTheRecordedPair) {
  EXPECT_EQ(mProxy.SetScanStartWL(2, 500, 350), 0);
  // Types 0 and 5 return 0 but leave the pair recorded for type 2: ex 350, em 500.
  EXPECT_EQ(mProxy.SetScanStartWL(0, 300, 20), 0);
  EXPECT_EQ(mProxy.SetScanStartWL(5, 300, 20), 0);
  EXPECT_TRUE(mProxy.ScanStartRecorded());
  EXPECT_EQ(mProxy.GotoScanStartWLAsynch(), 0);
  mScript->Polls = {QStringLiteral("*Busy*"), QString()};
  // One busy answer costs a single 200 ms wait, the same spacing as WaitCommandAsynch.
  EXPECT_EQ(mProxy.WaitScanStartWL(), 0);
  EXPECT_EQ(Commands(*mScript), QStringList({QStringLiteral("Start SetM Wl=350.0;500.0")}));
  EXPECT_EQ(TestClock().NowMs(), 200);
}

TEST_F(ProxySetups, WithoutARecordedStartTheMovesBackSendNothing) {
  // A new proxy, one whose start was forgotten, and one that only ever got
  // a start that could not be computed: no move to 0 nm.
  const auto expectNoMove = [this](const char* pWhy) {
    SCOPED_TRACE(pWhy);
    EXPECT_FALSE(mProxy.ScanStartRecorded());
    // With no recorded start, ExStartWL reads 0. Both moves back refuse with InvalidCall instead
    // of sending a move to 0 nm.
    EXPECT_EQ(mProxy.ExStartWL(), 0);
    EXPECT_EQ(mProxy.GotoScanStartWL(), PlatformError::InvalidCall);
    EXPECT_EQ(mProxy.GotoScanStartWLAsynch(), PlatformError::InvalidCall);
    EXPECT_TRUE(mScript->Log.isEmpty()) << mScript->Log.join(QLatin1Char('\n')).toStdString();
  };
  expectNoMove("new");
  ASSERT_EQ(mProxy.SetScanStartWL(1, 250, 450), 0);
  mProxy.ForgetScanStart();
  expectNoMove("forgotten");
  // A start that could not be computed records nothing.
  EXPECT_EQ(mProxy.SetScanStartWL(4, 400, -25000), PlatformError::Overflow);
  expectNoMove("not computed");
}

TEST_F(ProxySetups, ScanSetupEndsAtTheFirstFailingWrite) {
  mScript->Exec[QStringLiteral("Set Scan.End=600.0")] = {QStringLiteral("RangeErr:end"), QString()};
  // The end write fails after the move, type and start writes. Scan.Interval, Scan.Speed and
  // Enable Scan are never sent.
  EXPECT_NE(mProxy.SetupScan(1, 250, 600, 0.5, 1200, 450), 0);
  EXPECT_EQ(Commands(*mScript).last(), QStringLiteral("Exec Set Scan.End=600.0"));
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Enable Scan")), 0);
}

TEST_F(ProxySetups, TimedriveWritesItsPropertiesInTheirFormats) {
  // Type 2 is sent as ShortPhos and type 1 as FixWave. Start and End go out with one decimal, and
  // the interval keeps its two (0.05).
  EXPECT_EQ(mProxy.SetupTimedrive(2, 0, 120, 0.05, 0.5), 0);
  EXPECT_EQ(Commands(*mScript),
            QStringList({QStringLiteral("Exec Set TD.Type=ShortPhos"), QStringLiteral("Exec Set TD.Start=0.0"),
                         QStringLiteral("Exec Set TD.End=120.0"), QStringLiteral("Exec Set TD.Interval=0.05"),
                         QStringLiteral("Exec Set TD.Resp=0.5"), QStringLiteral("Exec Enable TD")}));
  // The log is cleared so that its first entry belongs to the second run.
  mScript->Log.clear();
  EXPECT_EQ(mProxy.SetupTimedrive(1, 0, 60, 1, 2), 0);
  EXPECT_EQ(mScript->Log.first(), QStringLiteral("Exec Set TD.Type=FixWave"));
}
}  // namespace
