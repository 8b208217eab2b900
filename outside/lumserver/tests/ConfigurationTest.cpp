/*
 * Checks an instrument server object driven through LumTestBench: the configuration it echoes
 * after initialisation, its status codes over the test clock, port and simulation choices, the
 * setup description and current setup it serialises, its message table, and simulated temperature
 * and polarizer behaviour. Each test builds its own bench from simulation settings and
 * configuration pairs, then decodes the object's byte answers with CDataBuffer into a CParamSet, a
 * CSetupDesc or raw values. Time moves only when a test advances TestClock, so status changes and
 * temperature settling are stepped explicitly.
 */
#include <gtest/gtest.h>

#include "kvbase/CCurve.h"
#include "kvbase/CSetupDesc.h"
#include "LumTestBench.h"

namespace {
// Fetches the instrument information as bytes and decodes it into a parameter set, so tests can
// look items up by one-based position or by key.
CParamSet InstInfo(IInstrumentServer& pObject) {
  QByteArray bytes;
  pObject.GetInstInfo(bytes);
  CDataBuffer buffer;
  buffer.SetBytes(bytes);
  CParamSet info;
  info.Load(buffer);
  return info;
}

// Only the status code is returned; it starts at -1, so a call that leaves it untouched shows as
// -1.
int32_t StatusOf(IInstrumentServer& pObject) {
  int32_t status = -1;
  double intensity = 0;
  double temp = 0;
  pObject.GetStatus(status, intensity, temp);
  return status;
}

TEST(Configuration, EchoedWithIdentityFirstAndDefaultsAdded) {
  SLumSimSettings settings;
  settings.Model = QStringLiteral("QR5");
  LumTestBench bench(settings,
                     {{QStringLiteral("InstSerial"), QStringLiteral("stale")},
                      {QStringLiteral("SampleAcc"), QStringLiteral("{CellChanger4;Stirrer}")},
                      {QStringLiteral("InstName"), QStringLiteral("Lab 3")},
                      {QStringLiteral("InitLampOn"), false},
                      {QStringLiteral("Custom"), 42}});
  const CParamSet info = InstInfo(bench.Object);
  ASSERT_GE(info.Count(), 6);
  // Positions are one-based: the identity items InstType and InstSerial lead, and the stale serial
  // sent in the configuration is replaced by QR5-0001, built from the model.
  EXPECT_EQ(info.Def(1)->ID(), QStringLiteral("InstType"));
  EXPECT_EQ(info.Value(1).ToString(), QStringLiteral("ZOLK"));
  EXPECT_EQ(info.Def(2)->ID(), QStringLiteral("InstSerial"));
  EXPECT_EQ(info.Value(2).ToString(), QStringLiteral("QR5-0001"));
  EXPECT_EQ(info.ValueOf(QStringLiteral("InstModel")).ToString(), QStringLiteral("QR5"));
  // The received items in their order, the received identity dropped.
  EXPECT_EQ(info.Def(4)->ID(), QStringLiteral("SampleAcc"));
  EXPECT_EQ(info.Def(5)->ID(), QStringLiteral("InstName"));
  EXPECT_EQ(info.Value(5).ToString(), QStringLiteral("Lab 3"));
  EXPECT_FALSE(info.ValueOf(QStringLiteral("InitLampOn")).ToBool());
  EXPECT_EQ(info.ValueOf(QStringLiteral("Custom")).ToLong(), 42);
  // Counting InstSerial over every item proves the received duplicate was dropped, not kept beside
  // the generated serial.
  int serials = 0;
  for (int32_t i = 1; i <= info.Count(); ++i) {
    serials += info.Def(i)->ID() == QLatin1String("InstSerial") ? 1 : 0;
  }
  EXPECT_EQ(serials, 1);
  // Keys the client never sent come back with their defaults.
  EXPECT_EQ(info.ValueOf(QStringLiteral("OpticalAcc")).ToString(), QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}"));
  EXPECT_EQ(info.ValueOf(QStringLiteral("ComPortLS")).ToString(), QStringLiteral("Simulation"));
  // The configuration took effect: lamp off, changer fitted.
  QString answer;
  // Lamp reads Off because InitLampOn false was applied, and Changer.Pos is accepted (empty
  // result) because CellChanger4 was listed in SampleAcc.
  bench.Exec(QStringLiteral("Get Lamp"), &answer);
  EXPECT_EQ(answer, QStringLiteral("Off"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Changer.Pos=3")), QString());
}

TEST(Configuration, StatusRunsFromInitialisingToReady) {
  LumTestBench bench({}, {}, false);
  // Status 1 means initialising: commands answer LumNotReady, 2900 ms later it still holds, and it
  // turns to 2 at 3000 ms on the test clock.
  EXPECT_EQ(StatusOf(bench.Object), 1);
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Lamp=On")), QStringLiteral("LumNotReady"));
  TestClock().Advance(2900);
  EXPECT_EQ(StatusOf(bench.Object), 1);
  TestClock().Advance(100);
  EXPECT_EQ(StatusOf(bench.Object), 2);
  // With the clock standing still, the started move leaves the status at 3.
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Set ExWl=800")), QString());
  EXPECT_EQ(StatusOf(bench.Object), 3);
  EXPECT_TRUE(bench.Object.InSimulation());
}

TEST(Configuration, UndeclaredPortIsOfflineWithoutSerialAndADeclaredOneIsReal) {
  {
    // Com2 is not a declared port here, so the instrument is offline: status 0, serial reported as
    // ~, commands answer LumOffline.
    LumTestBench bench({}, {{QStringLiteral("ComPortLS"), QStringLiteral("Com2")}});
    EXPECT_EQ(StatusOf(bench.Object), 0);
    EXPECT_EQ(InstInfo(bench.Object).ValueOf(QStringLiteral("InstSerial")).ToString(), QStringLiteral("~"));
    EXPECT_EQ(bench.Exec(QStringLiteral("Get Lamp")), QStringLiteral("LumOffline"));
  }
  SLumSimSettings settings;
  settings.Ports = QStringList{QStringLiteral("Com2")};
  // Declaring Com2 makes the port real: ready, not in simulation, and with no model set the serial
  // comes out as QR6-0001.
  LumTestBench bench(settings, {{QStringLiteral("ComPortLS"), QStringLiteral("Com2")}});
  EXPECT_EQ(StatusOf(bench.Object), 2);
  EXPECT_FALSE(bench.Object.InSimulation());
  EXPECT_EQ(InstInfo(bench.Object).ValueOf(QStringLiteral("InstSerial")).ToString(), QStringLiteral("QR6-0001"));
}

TEST(Configuration, BeforeAnyInitialiseTheInstrumentIsOfflineButDescribesItself) {
  // Without any Initialize the object reports status 0, yet its setup description still holds all
  // 17 items.
  auto instrument = std::make_shared<CLumInstrument>(SLumSimSettings());
  CLumServerObject object(instrument);
  EXPECT_EQ(StatusOf(object), 0);
  QByteArray bytes;
  object.GetSetupDesc(bytes);
  CDataBuffer buffer;
  buffer.SetBytes(bytes);
  CSetupDesc desc;
  desc.Load(buffer);
  EXPECT_EQ(desc.Count(), 17);
}

TEST(Configuration, SetupDescriptionAndCurrentSetupMatchItemForItem) {
  SLumSimSettings settings;
  settings.Model = QStringLiteral("QR4");
  LumTestBench bench(settings, {{QStringLiteral("OpticalAcc"), QStringLiteral("{ExFFA;EmFilterWheel}")},
                                {QStringLiteral("ExFFA"), QStringLiteral("{Block;Clear;Hor;Ver;F4;Shut}")}});
  QByteArray bytes;
  bench.Object.GetSetupDesc(bytes);
  CDataBuffer descBuffer;
  descBuffer.SetBytes(bytes);
  CSetupDesc desc;
  desc.Load(descBuffer);
  ASSERT_EQ(desc.Count(), 17);
  // Looks an item up by ID and returns its allowed range: choices in braces, a span in brackets.
  auto range = [&](const char* pId) { return desc.Item(desc.IndexOf(QString::fromLatin1(pId)))->Range(); };
  EXPECT_EQ(range("ExSlit"), QStringLiteral("{10}"));
  EXPECT_EQ(range("EmMirror"), QStringLiteral("{Out}"));
  // With ExFFA fitted in OpticalAcc, the ExFilter choices are exactly the list given for ExFFA.
  EXPECT_EQ(range("ExFilter"), QStringLiteral("{Block;Clear;Hor;Ver;F4;Shut}"));
  EXPECT_EQ(range("EmFilter"), QStringLiteral("{Clear;Hor;Ver;F4;F5;Dark}"));
  EXPECT_EQ(range("ExWl"), QStringLiteral("[200;800]"));

  ASSERT_EQ(bench.Exec(QStringLiteral("SetM Wl=350.0;397.0")), QString());
  bench.Object.GetCurrentSetup(bytes);
  CDataBuffer values;
  values.SetBytes(bytes);  // read from the first value, no rewind needed
  std::vector<Variant> read;
  // The current setup carries no header: values follow in description order, each read with its
  // item's data type, and the buffer must end right after the last one.
  for (int32_t i = 1; i <= desc.Count(); ++i) {
    read.push_back(values.ReadValue(desc.Item(i)->DataType()));
  }
  EXPECT_TRUE(values.AtEnd());
  EXPECT_EQ(read[0].ToString(), QStringLiteral("On"));
  EXPECT_EQ(read[1].ToString(), QStringLiteral("Fluor"));
  // Zero-based items 7 and 8 hold the wavelengths set by SetM, and item 9 the only slit QR4
  // allows, 10.
  EXPECT_DOUBLE_EQ(read[7].ToDouble(), 350);
  EXPECT_DOUBLE_EQ(read[8].ToDouble(), 397);
  EXPECT_DOUBLE_EQ(read[9].ToDouble(), 10);
  EXPECT_DOUBLE_EQ(read[16].ToDouble(), 775);
}

TEST(Configuration, MessageTableHoldsEveryKeyTheServerAnswersWith) {
  LumTestBench bench;
  QByteArray bytes;
  bench.Object.GetMessageTable(bytes);
  CDataBuffer buffer;
  buffer.SetBytes(bytes);
  // Each entry has four fields: source LumServer, the key, a non-empty text, and a long that must
  // be 0.
  const int32_t count = buffer.ReadLong();
  QStringList keys;
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(buffer.ReadString(), QStringLiteral("LumServer"));
    keys << buffer.ReadString();
    EXPECT_FALSE(buffer.ReadString().isEmpty());
    EXPECT_EQ(buffer.ReadLong(), 0);
  }
  EXPECT_TRUE(buffer.AtEnd());
  EXPECT_TRUE(keys.contains(LumMsg::KeyOf(bench.Object.EndOfDataText())));
  EXPECT_TRUE(keys.contains(QStringLiteral("LumStopped")));
  const QString busy = bench.Object.BusyText();
  EXPECT_FALSE(busy.isEmpty());
  // The busy text must contain no colon.
  EXPECT_FALSE(busy.contains(QLatin1Char(':')));
}

TEST(Configuration, PeltierReachesTheSetPointThroughTheCalibration) {
  LumTestBench bench({}, {{QStringLiteral("SampleAcc"), QStringLiteral("{CellHolder;Stirrer;Peltier}")}});
  // The sample runs 2 degrees below the block over the whole range.
  CCurve curve;
  curve.SetID(QStringLiteral("TempCorrID"));
  curve.X()->SetValues({0, 100});
  curve.Y()->SetValues({-2, 98});
  CDataBuffer buffer;
  curve.Save(buffer);
  bench.Object.SetCalibration(buffer.GetBytes());
  ASSERT_EQ(bench.Exec(QStringLiteral("Set TempCorr=On")), QString());
  ASSERT_EQ(bench.Exec(QStringLiteral("Set TempAcc=0.1")), QString());
  ASSERT_EQ(bench.Exec(QStringLiteral("Set TempSet=37.0")), QString());
  QString answer;
  double shown = 0;
  int waited = 0;
  // The way the cell holder waits: read every 0.5 s until within 0.1 C.
  for (; waited < 1200; ++waited) {
    ASSERT_EQ(bench.Exec(QStringLiteral("Get TempCurr"), &answer), QString());
    // TempCurr answers two ;-separated values; only the first is compared with the set point.
    shown = answer.section(QLatin1Char(';'), 0, 0).toDouble();
    if (std::abs(shown - 37) <= 0.1) break;
    TestClock().Advance(500);
  }
  // At most 1200 reads at 0.5 s each, 600 s of test clock; more than 20 reads shows the
  // temperature approaches gradually rather than jumping.
  EXPECT_LT(waited, 1200);
  EXPECT_GT(waited, 20);  // it takes the block a while
  EXPECT_EQ(answer.split(QLatin1Char(';')).size(), 2);
}

TEST(Configuration, PolarizersGiveTheSamplesGFactorAndAnisotropy) {
  LumTestBench bench;
  ASSERT_EQ(bench.Exec(QStringLiteral("Set SimFactor=1")), QString());
  ASSERT_EQ(bench.Exec(QStringLiteral("SetM Wl=380.0;470.0")), QString());
  ASSERT_EQ(bench.Exec(QStringLiteral("Set IntTime=10")), QString());
  // Sets both polarizer positions, then takes the first comma-separated field of Get Int as the
  // intensity.
  auto read = [&](const char* pEx, const char* pEm) {
    EXPECT_EQ(bench.Exec(QStringLiteral("Set ExFilter=") + QLatin1String(pEx)), QString());
    EXPECT_EQ(bench.Exec(QStringLiteral("Set EmFilter=") + QLatin1String(pEm)), QString());
    QString answer;
    EXPECT_EQ(bench.Exec(QStringLiteral("Get Int"), &answer), QString());
    return answer.section(QLatin1Char(','), 0, 0).toDouble();
  };
  // G is I_HV / I_HH, and anisotropy r is (I_VV - G*I_VH) / (I_VV + 2G*I_VH); with G 1.25 and I_VH
  // 1, r 0.25 needs I_VV 2.5, since (2.5 - 1.25) / (2.5 + 2.5) = 0.25.
  const double g = read("Hor", "Ver") / read("Hor", "Hor");
  const double ivv = read("Ver", "Ver");
  const double ivh = read("Ver", "Hor");
  EXPECT_NEAR(g, 1.25, 0.01);
  EXPECT_NEAR((ivv - g * ivh) / (ivv + 2 * g * ivh), 0.25, 0.01);
}
}  // namespace
