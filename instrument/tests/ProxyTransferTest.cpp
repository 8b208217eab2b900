/*
 * Tests the proxy's binary transfers against the scripted server. Records are serialised to
 * CDataBuffer bytes and placed in the script as the server's answers, or loaded back from what the
 * proxy sent. Initialize first registers the server's message table, then sends the configuration,
 * then each stored calibration; the first step that fails ends it with its number. Other cases
 * cover how the instrument information merges into the host's configuration, captions localised on
 * arrival, current setup values read in item order, and failed or short transfers leaving their
 * target as it was.
 */
#include <gtest/gtest.h>

#include "kvbase/CCurve.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"

namespace {
// SaveToBuffer is given an empty pointer and fills it with a new buffer, whose bytes are returned.
QByteArray Saved(const CRecord& pRecord) {
  std::shared_ptr<CDataBuffer> buffer;
  pRecord.SaveToBuffer(buffer, false);
  return buffer->GetBytes();
}

// The inverse of Saved: loads a new record of the given type from the bytes.
template <class Record>
std::shared_ptr<Record> Loaded(const QByteArray& pBytes) {
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(pBytes);
  auto record = std::make_shared<Record>();
  record->LoadFromBuffer(buffer, false);
  return record;
}

// A message table of (key, flag) pairs under the group "LumServer";
// pClaimed is the count written ahead of them.
QByteArray MessageTable(const std::vector<std::pair<QString, int32_t>>& pMessages, int32_t pClaimed) {
  CDataBuffer buffer;
  // The claimed count can exceed the entries written. TableDamaged claims 2 but writes 1, so
  // reading runs past the end.
  buffer.WriteLong(pClaimed);
  for (const auto& [key, flag] : pMessages) {
    buffer.WriteString(QStringLiteral("LumServer"));
    buffer.WriteString(key);
    buffer.WriteString(QStringLiteral("Text of ") + key);
    buffer.WriteLong(flag);
  }
  return buffer.GetBytes();
}

// The group a key is known under; "Instrument" for a key that nobody
// registered before it was looked up.
QString GroupOfKey(const QString& pKey) {
  // Looking a key up makes it known, so an unregistered key falls into the "Instrument" group.
  return CErrorService::Group(CErrorService::ErrNumber(CErrorService::LookupError(pKey)));
}

// A two-point curve with only its ID set, enough to tell calibrations apart.
CCurveRef Curve(const QString& pID) {
  auto curve = std::make_shared<CCurve>();
  curve->SetID(pID);
  curve->SetNrPoints(2);
  return curve;
}

// Stores the first pCalibrations of the two correction-curve IDs, in order.
CInstInfo Configuration(int pCalibrations) {
  CInstInfo info;
  info.AddProp(MakeDef(QStringLiteral("SampleAcc"), CParamDef::TypeText), Variant(QStringLiteral("CellChanger")));
  info.AddProp(MakeDef(QStringLiteral("InitLampOn"), CParamDef::TypeBoolean), Variant(true));
  const QString ids[] = {QStringLiteral("EMCorrID"), QStringLiteral("TempCorrID")};
  for (int i = 0; i < pCalibrations; ++i) info.StoreCalib(*Curve(ids[i]));
  return info;
}

// mScript is declared before mProxy, so the script exists when the proxy's server is built from
// it.
class ProxyTransfers : public ::testing::Test {
 protected:
  std::shared_ptr<ServerScript> mScript = std::make_shared<ServerScript>();
  CZOLKProxy mProxy{std::make_unique<ScriptedServer>(mScript)};
};

TEST_F(ProxyTransfers, InitializeRegistersTheTableThenSendsConfigurationAndTables) {
  mScript->MessageTable = MessageTable({{QStringLiteral("InitKeyA"), 3}, {QStringLiteral("InitKeyB"), 0}}, 2);
  const CInstInfo info = Configuration(2);
  EXPECT_EQ(mProxy.Initialize(info), 0);

  // One log entry per step, in order: table, configuration, then one entry per calibration.
  EXPECT_EQ(mScript->Log, QStringList({QStringLiteral("MessageTable"), QStringLiteral("Initialize"),
                                       QStringLiteral("Calibration"), QStringLiteral("Calibration")}));
  const int32_t numberA = CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("InitKeyA")));
  EXPECT_EQ(CErrorService::Group(numberA), QStringLiteral("LumServer"));
  // The flag written with the key (3) is registered with it.
  EXPECT_EQ(CErrorService::Flag(numberA), 3);
  EXPECT_EQ(GroupOfKey(QStringLiteral("InitKeyB")), QStringLiteral("LumServer"));

  // The configuration arrives as the serialised property set of the CInstInfo.
  EXPECT_TRUE(Loaded<CParamSet>(mScript->InitConfig)->IsEqual(*info.Props()));
  ASSERT_EQ(mScript->Calibrations.size(), 2u);
  EXPECT_EQ(Loaded<CCurve>(mScript->Calibrations[0])->ID(), QStringLiteral("EMCorrID"));
  EXPECT_EQ(Loaded<CCurve>(mScript->Calibrations[1])->ID(), QStringLiteral("TempCorrID"));
}

// FailingOperation names the scripted operation to break. DamagedTable writes a claimed count one
// higher than the entries. TableRegistered says whether the case's key must end up in the
// "LumServer" group.
struct InitFailCase {
  const char* Name;
  const char* FailingOperation;  // "" for none
  bool DamagedTable;
  int Calibrations;
  QStringList ExpectedLog;
  int32_t ExpectedNumber;
  bool TableRegistered;
};
void PrintTo(const InitFailCase& pCase, std::ostream* pOut) { *pOut << pCase.Name; }

class InitializeSteps : public ProxyTransfers, public ::testing::WithParamInterface<InitFailCase> {};

TEST_P(InitializeSteps, FirstFailingStepEndsItWithItsNumber) {
  const InitFailCase& c = GetParam();
  // Keys unique to the case, so an earlier case cannot have registered them.
  const QString key = QStringLiteral("StepKey") + QLatin1String(c.Name);
  mScript->MessageTable = MessageTable({{key, 0}}, c.DamagedTable ? 2 : 1);
  if (*c.FailingOperation) mScript->Failing.insert(QLatin1String(c.FailingOperation));
  EXPECT_EQ(mProxy.Initialize(Configuration(c.Calibrations)), c.ExpectedNumber);
  EXPECT_EQ(mScript->Log, c.ExpectedLog);
  EXPECT_EQ(GroupOfKey(key) == QStringLiteral("LumServer"), c.TableRegistered);
}

// An unreadable or damaged table registers none of its keys, even the entry that was written
// whole. A refused configuration comes after registration, so the key stays registered. The
// failing operation itself leaves no log entry.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitializeSteps,
    ::testing::Values(
        InitFailCase{"NoTables", "", false, 0, {QStringLiteral("MessageTable"), QStringLiteral("Initialize")}, 0, true},
        InitFailCase{"TableUnreadable", "GetMessageTable", false, 2, {}, PlatformError::ServerUnavailable, false},
        InitFailCase{"TableDamaged", "", true, 2, {QStringLiteral("MessageTable")}, PlatformError::InputPastEnd, false},
        InitFailCase{"ConfigurationRefused", "Initialize", false, 2, {QStringLiteral("MessageTable")},
                     PlatformError::ServerUnavailable, true},
        InitFailCase{"CalibrationRefused", "SetCalibration", false, 2,
                     {QStringLiteral("MessageTable"), QStringLiteral("Initialize")}, PlatformError::ServerUnavailable,
                     true}),
    [](const ::testing::TestParamInfo<InitFailCase>& pInfo) { return std::string(pInfo.param.Name); });

// The server's identity: InstType and InstSerial feed InstType() and SerialNo(); SampleAcc is the
// item whose merge the cases vary.
CParamSet ServerInfo() {
  CParamSet set;
  set.Add(MakeDef(QStringLiteral("InstType"), CParamDef::TypeText), Variant(QStringLiteral("QR5")));
  set.Add(MakeDef(QStringLiteral("InstSerial"), CParamDef::TypeText), Variant(QStringLiteral("QR5-0042")));
  set.Add(MakeDef(QStringLiteral("SampleAcc"), CParamDef::TypeText), Variant(QStringLiteral("Autosampler")));
  return set;
}

CParamSet ServerInfoWith(const QString& pSampleAcc) {
  CParamSet set = ServerInfo();
  set.SetValueOf(QStringLiteral("SampleAcc"), Variant(pSampleAcc));
  return set;
}

// The server reports its identity and the configuration it holds: what it
// reports is taken, a key it does not report stays as the host has it, and
// an item it reports as at the last read does not undo the host's change
// since.
TEST_F(ProxyTransfers, InstrumentInformationTakesWhatTheServerReportsAndKeepsTheRest) {
  // Earlier is the sample accessory the server reported at a previous read. HostNow is what the
  // host holds when the checked read runs. Kept is the value that must win.
  const struct {
    const char* Meaning;
    const char* Earlier;       // the sample accessory of a read before; nullptr: none
    bool InitialisedBetween;   // the server started over after that read
    const char* HostNow;       // the host's sample accessory at the read
    const char* Kept;
  } cases[] = {
      {"the first read: the server's", nullptr, false, "CellChanger", "Autosampler"},
      {"the server's change since the last read", "CellChanger", false, "CellChanger", "Autosampler"},
      {"reported as before: the host's change since", "Autosampler", false, "Tray", "Tray"},
      {"the first read after a new start: the server's", "Autosampler", true, "Tray", "Autosampler"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    // A fresh script and proxy per case, so one case's earlier read leaves nothing behind for the
    // next.
    mScript = std::make_shared<ServerScript>();
    mScript->MessageTable = MessageTable({}, 0);
    CZOLKProxy proxy(std::make_unique<ScriptedServer>(mScript));
    CInstInfo info = Configuration(1);
    if (c.Earlier) {
      mScript->InstInfo = Saved(ServerInfoWith(QLatin1String(c.Earlier)));
      ASSERT_EQ(proxy.GetInstInfo(info), 0);
    }
    if (c.InitialisedBetween) {
      // A new Initialize makes the next read count as a first read again: the server's value
      // replaces the host's "Tray".
      ASSERT_EQ(proxy.Initialize(info), 0);
    }
    info.SetProp(QStringLiteral("SampleAcc"), Variant(QLatin1String(c.HostNow)));
    mScript->InstInfo = Saved(ServerInfo());
    EXPECT_EQ(proxy.GetInstInfo(info), 0);
    EXPECT_EQ(info.InstType(), QStringLiteral("QR5"));
    EXPECT_EQ(info.SerialNo(), QStringLiteral("QR5-0042"));
    EXPECT_EQ(info.Prop(QStringLiteral("InstSerial")).ToString(), QStringLiteral("QR5-0042"));
    EXPECT_EQ(info.Prop(QStringLiteral("SampleAcc")).ToString(), QLatin1String(c.Kept));
    EXPECT_EQ(info.Prop(QStringLiteral("InitLampOn")), Variant(true)) << "a key the server does not report stays";
    // Four properties: the two from Configuration plus InstType and InstSerial from the server.
    EXPECT_EQ(info.PropCount(), 4);
    // The calibration tables are the workbench's, not the server's.
    EXPECT_EQ(info.CalibCount(), 1);
  }
}

TEST_F(ProxyTransfers, IncompleteInformationLeavesTheConfigurationAsItWas) {
  const QByteArray whole = Saved(ServerInfo());
  // Both half the bytes and no bytes must fail and leave the type and every property untouched.
  for (const QByteArray& bytes : {whole.left(whole.size() / 2), QByteArray()}) {
    mScript->InstInfo = bytes;
    CInstInfo info = Configuration(0);
    info.SetInstType(QStringLiteral("QR4"));
    EXPECT_NE(mProxy.GetInstInfo(info), 0);
    EXPECT_EQ(info.InstType(), QStringLiteral("QR4"));
    EXPECT_TRUE(info.Props()->IsEqual(*Configuration(0).Props()));
  }
  mScript->Failing.insert(QStringLiteral("GetInstInfo"));
  CInstInfo info = Configuration(0);
  EXPECT_EQ(mProxy.GetInstInfo(info), PlatformError::ServerUnavailable);
  // A broken call also leaves the two configured properties in place.
  EXPECT_EQ(info.Props()->Count(), 2);
}

CSetupDesc ServerDesc() {
  CSetupDesc desc;
  desc.Add(MakeDef(QStringLiteral("ExWl"), CParamDef::TypeNumber, QString(), QStringLiteral("Cap.ExWl")));
  desc.Add(MakeDef(QStringLiteral("Lamp"), CParamDef::TypeText, QString(), QStringLiteral("Cap.Lamp")));
  return desc;
}

TEST_F(ProxyTransfers, SetupDescriptionArrivesWithLocalisedCaptions) {
  // Each message pairs a caption key with its translation, separated by a tab.
  CLocalizer::SetMessages({QStringLiteral("Cap.ExWl\tAnregung")}, {});
  mScript->SetupDesc = Saved(ServerDesc());
  CSetupDesc desc;
  EXPECT_EQ(mProxy.GetInstSetupDesc(desc), 0);
  // Reset before the assertions, so an early return from ASSERT_EQ cannot leave the translation in
  // place for later tests.
  CLocalizer::Reset();
  ASSERT_EQ(desc.Count(), 2);
  EXPECT_EQ(desc.Item(1)->Caption(), QStringLiteral("Anregung"));
  // Without a translation the key stays, as the English text.
  EXPECT_EQ(desc.Item(2)->Caption(), QStringLiteral("Cap.Lamp"));
  EXPECT_EQ(desc.Item(2)->ID(), QStringLiteral("Lamp"));
}

TEST_F(ProxyTransfers, IncompleteSetupDescriptionLeavesTheTargetAsItWas) {
  const QByteArray whole = Saved(ServerDesc());
  // Cutting three bytes off the end makes the load fail before anything is copied into the target.
  mScript->SetupDesc = whole.left(whole.size() - 3);
  CSetupDesc desc;
  desc.Add(MakeDef(QStringLiteral("Voltage"), CParamDef::TypeNumber, QString(), QStringLiteral("PMT")));
  EXPECT_NE(mProxy.GetInstSetupDesc(desc), 0);
  ASSERT_EQ(desc.Count(), 1);
  EXPECT_EQ(desc.Item(1)->Caption(), QStringLiteral("PMT"));
}

TEST_F(ProxyTransfers, CurrentSetupIsReadInItemOrderAndType) {
  CDataBuffer values;
  // The values carry no IDs; each is read in the type of the setup item at the same position.
  values.WriteValue(Variant(350.5), CParamDef::TypeNumber);
  values.WriteValue(Variant(QStringLiteral("On")), CParamDef::TypeText);
  values.WriteValue(Variant(true), CParamDef::TypeBoolean);
  mScript->CurrentSetup = values.GetBytes();

  CParamSet setup;
  setup.Add(MakeDef(QStringLiteral("ExWl"), CParamDef::TypeNumber), Variant());
  setup.Add(MakeDef(QStringLiteral("Lamp"), CParamDef::TypeText), Variant());
  setup.Add(MakeDef(QStringLiteral("ExCorr"), CParamDef::TypeBoolean), Variant());
  EXPECT_EQ(mProxy.UpdateCurrSetup(setup), 0);
  EXPECT_DOUBLE_EQ(setup.Value(1).ToDouble(), 350.5);
  EXPECT_EQ(setup.Value(2).ToString(), QStringLiteral("On"));
  EXPECT_TRUE(setup.Value(3).ToBool());

  // A transfer that ends early keeps the values read before the gap.
  mScript->CurrentSetup = values.GetBytes().left(12);
  setup.Add(MakeDef(QStringLiteral("EmWl"), CParamDef::TypeNumber), Variant(1.0));
  setup.SetValue(1, Variant(0.0));
  setup.SetValue(2, Variant(QStringLiteral("Off")));
  EXPECT_EQ(mProxy.UpdateCurrSetup(setup), PlatformError::InputPastEnd);
  EXPECT_DOUBLE_EQ(setup.Value(1).ToDouble(), 350.5);
  EXPECT_EQ(setup.Value(2).ToString(), QStringLiteral("Off"));
}

TEST_F(ProxyTransfers, CalibrationUpdateReportsItsOutcome) {
  const CCurveRef curve = Curve(QStringLiteral("EMCorrID"));
  EXPECT_EQ(mProxy.UpdateCalibration(*curve), 0);
  ASSERT_EQ(mScript->Calibrations.size(), 1u);
  EXPECT_TRUE(Loaded<CCurve>(mScript->Calibrations[0])->IsEqual(*curve));

  // The calibration dialogs call it by name and check the number.
  mScript->Failing.insert(QStringLiteral("SetCalibration"));
  // The dialogs pass the curve as a CAutoObject inside Args. The call's result converts to the
  // error number with ToLong.
  Args args{Variant(std::static_pointer_cast<CAutoObject>(curve))};
  EXPECT_EQ(mProxy.Call(QStringLiteral("UpdateCalibration"), args).ToLong(), PlatformError::ServerUnavailable);
}
}  // namespace
