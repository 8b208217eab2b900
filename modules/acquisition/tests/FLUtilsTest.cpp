/*
 * Tests the acquisition helpers in FLUtils: turning a method into tab-separated text and copying
 * it to the clipboard, the fixed gain/voltage table, attaching an emission correction from the
 * instrument's calibration tables, merging a setup's parameters into a method, and fitting a data
 * vector to a time vector. The two local helpers build the inputs. NumberDef makes a numeric
 * parameter definition, and Table makes a two-point calibration curve whose constant Y shows which
 * table ended up attached.
 */
#include <gtest/gtest.h>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "modules/acquisition/FLUtils.h"
#include "platform/Desktop.h"

namespace {

// Every definition made here has unit "s". A format given as pFormat changes the method text: with
// no format 60 prints as "60", and with "0.00" the value 0.1 prints as "0.10".
CParamDefRef NumberDef(const QString& pID, const QString& pCaption, const QString& pFormat = QString()) {
  return CAppServices::NewParamDef(pID, CParamDef::TypeNumber, pCaption, QStringLiteral("s"), 1, pFormat, QString(),
                                   QString(), true, 0, 0);
}

// Both points share one Y value, so a single number identifies which table was attached. Here 7
// marks the other table and 3 or 2 marks the emission table.
CCurve Table(const QString& pID, double pY) {
  CCurve curve;
  curve.SetID(pID);
  curve.X()->SetValues({300, 400});
  curve.Y()->SetValues({pY, pY});
  return curve;
}

}  // namespace

TEST(FLUtilsTest, MethodTextHasALinePerParameterWithTabAndLineFeed) {
  CMethAcquis method;
  // An empty method gives an empty string, not a lone line feed.
  EXPECT_EQ(FLUtils::MethodText(method), QString());

  method.SetParamCount(2);
  method.SetParamDef(1, NumberDef(QStringLiteral("TDEnd"), QStringLiteral("Duration")));
  method.SetParamValue(1, Variant(60.0));
  method.SetParamDef(2, NumberDef(QStringLiteral("TDStep"), QStringLiteral("Interval"), QStringLiteral("0.00")));
  method.SetParamValue(2, Variant(0.1));
  EXPECT_EQ(FLUtils::MethodText(method), QStringLiteral("Duration\t60\nInterval\t0.10\n"));

  // 0 means the copy succeeded. The clipboard then holds exactly the text MethodText gave.
  ASSERT_EQ(FLUtils::CopyMethodToClipboard(method), 0);
  EXPECT_EQ(CDesktop::ClipboardText(), QStringLiteral("Duration\t60\nInterval\t0.10\n"));
}

TEST(FLUtilsTest, GainAndVoltageConvertByTheFixedTable) {
  const struct {
    int32_t Gain;
    double Voltage;
  } gains[] = {{1, 775}, {2, 650}, {3, 900}, {4, -1}, {0, 0}, {5, 0}};
  for (const auto& c : gains) EXPECT_EQ(FLUtils::GainToVoltage(c.Gain), c.Voltage) << "gain " << c.Gain;

  const struct {
    double Voltage;
    int32_t Gain;
  } voltages[] = {{775, 1}, {650, 2}, {900, 3}, {775.5, 4}, {700, 4}, {-1, 4}, {0, 4}};
  for (const auto& c : voltages) EXPECT_EQ(FLUtils::VoltageToGain(c.Voltage), c.Gain) << "voltage " << c.Voltage;
}

TEST(FLUtilsTest, EmissionCorrectionNeedsTheTableAndTheSwitch) {
  const struct {
    const char* Name;
    const char* TableID;  // "" for none
    const char* EMCorr;
    int32_t Count;
  } cases[] = {
      {"table and On", "EMCorrID", "On", 1},
      {"id and switch in other letter case", "emcorrid", "ON", 1},
      {"switch written as a Boolean", "EMCorrID", "True", 1},
      {"switched off", "EMCorrID", "Off", 0},
      {"no table", "", "On", 0},
      {"another table only", "TempCorrID", "On", 0},
  };
  for (const auto& c : cases) {
    CInstInfo info;
    // A TempCorrID table is always stored. The "another table only" case therefore shows that the
    // id must match, not that any table is taken.
    info.StoreCalib(Table(QStringLiteral("TempCorrID"), 7));
    if (*c.TableID) info.StoreCalib(Table(QLatin1String(c.TableID), 3));
    info.SetProp(QStringLiteral("EMCorr"), Variant(QLatin1String(c.EMCorr)));
    CAcqData data;
    // Starting from two corrections shows that the call replaces what was there. It leaves 1 or 0,
    // never 2 plus more.
    data.SetCorrectionCount(2);  // what an earlier run left
    FLUtils::AttachEmCorrection(data, info);
    ASSERT_EQ(data.CorrectionCount(), c.Count) << c.Name;
    // Y values of 3 prove the emission table was copied and not the TempCorrID one, whose Y is 7.
    if (c.Count == 1) {
      EXPECT_EQ(data.Correction(1)->Y()->Values(), std::vector<double>({3, 3})) << c.Name;
      EXPECT_EQ(data.Correction(1)->ID().toLower(), QStringLiteral("emcorrid")) << c.Name;
    }
  }
}

TEST(FLUtilsTest, EmissionCorrectionTakesTheLastTableOfItsId) {
  // Tables filed by hand (CalibCount) may repeat an id; the later one is
  // the one attached.
  CInstInfo info;
  // Filling the slots directly lets two tables whose ids differ only in letter case both remain.
  // The second one, with Y 2, is the one attached.
  info.SetCalibCount(2);
  info.Calib(1)->CopyFrom(Table(QStringLiteral("EMCorrID"), 1));
  info.Calib(2)->CopyFrom(Table(QStringLiteral("emCorrID"), 2));
  info.SetProp(QStringLiteral("EMCorr"), Variant(QStringLiteral("On")));
  CAcqData data;
  FLUtils::AttachEmCorrection(data, info);
  ASSERT_EQ(data.CorrectionCount(), 1);
  EXPECT_EQ(data.Correction(1)->Y()->Item(1), 2);
}

TEST(FLUtilsTest, SetupItemsReplaceTheirParametersInPlaceAndAppendTheRest) {
  CMethAcquis method;
  method.SetParamCount(7);
  // Two of the module's own parameters around five of the setup's.
  const QStringList before = {QStringLiteral("TDEnd"), QStringLiteral("ExWl"), QStringLiteral("EmWl"),
                              QStringLiteral("TDStep"), QStringLiteral("ExSlit"), QStringLiteral("EmSlit"),
                              QStringLiteral("Voltage")};
  // Every value starts at -1, so a replaced value is plain to see. Parameter 1 (TDEnd) keeps its
  // -1 because the setup has no TDEnd.
  for (int32_t i = 1; i <= 7; ++i) {
    method.SetParamDef(i, NumberDef(before[i - 1], before[i - 1]));
    method.SetParamValue(i, Variant(-1.0));
  }
  CParamSet setup;
  for (int32_t i = 1; i <= 17; ++i) {
    // ExWl, EmWl, ExSlit, EmSlit and Voltage among twelve others.
    static const char* const keys[] = {"Lamp", "LumMode", "PhosDelay", "PhosCycle", "PhosGate", "PhosFlash",
                                       "ExCorr", "ExWl", "EmWl", "ExSlit", "EmSlit", "EmCutFilter",
                                       "EmMirror", "EmFilter", "ExFilter", "IntTime", "Voltage"};
    auto def = NumberDef(QLatin1String(keys[i - 1]), QLatin1String(keys[i - 1]));
    def->SetMethodFlag(true);
    setup.Add(def, Variant(double(i)));
  }
  FLUtils::StoreSetupInMethod(method, setup);

  // Five of the seventeen setup keys already exist in the method and are replaced where they
  // stand. The other twelve are appended, giving 7 + 12 = 19.
  ASSERT_EQ(method.ParamCount(), 7 + 12);
  EXPECT_EQ(method.ParamDef(1)->ID(), QStringLiteral("TDEnd"));
  EXPECT_EQ(method.ParamValue(1).ToDouble(), -1);
  // ExWl is the eighth setup key, so its value is 8. Voltage is the seventeenth, so its value is
  // 17.
  EXPECT_EQ(method.ParamValue(2).ToDouble(), 8);   // ExWl in its place
  EXPECT_EQ(method.ParamValue(7).ToDouble(), 17);  // Voltage in its place
  EXPECT_EQ(method.ParamDef(8)->ID(), QStringLiteral("Lamp"));  // the rest in the setup's order
  EXPECT_EQ(method.ParamDef(19)->ID(), QStringLiteral("IntTime"));
  // Every parameter the setup wrote, in place or appended, comes out with MethodFlag cleared.
  for (int32_t i = 2; i <= 19; ++i) {
    if (i == 4) continue;  // TDStep is the module's
    EXPECT_FALSE(method.ParamDef(i)->MethodFlag()) << i;
  }
  // The method's definitions are its own: the setup's keep their flag.
  EXPECT_TRUE(setup.Def(8)->MethodFlag());
}

TEST(FLUtilsTest, PadMissingPointsFillsWithTheMarkerOrCutsToTheTimes) {
  const CVector times(std::vector<double>{0, 1, 2, 3, 4});
  // NoValue(2) is the marker that pads missing points.
  const double none = CConvert::NoValue(2);

  CVector shorter(std::vector<double>{10, 11, 12});
  // Three values against five times get two markers appended. Seven values are cut back to the
  // first five.
  FLUtils::PadMissingPoints(times, shorter);
  EXPECT_EQ(shorter.Values(), std::vector<double>({10, 11, 12, none, none}));

  CVector longer(std::vector<double>{1, 2, 3, 4, 5, 6, 7});
  FLUtils::PadMissingPoints(times, longer);
  EXPECT_EQ(longer.Values(), std::vector<double>({1, 2, 3, 4, 5}));
}
