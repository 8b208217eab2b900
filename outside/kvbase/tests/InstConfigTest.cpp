/*
 * Checks two records that are stored as bytes: a configuration of settings keyed by owner, and an
 * instrument description with properties, a validation date and calibration tables. Builders in
 * the anonymous namespace make sample records that cover each value type, the no-value marker and
 * an empty table. The tests round-trip them through RecordTest::Bytes and LoadBytes, which returns
 * 0 on success. The instrument's name and validation date are each mirrored by a property; the
 * tests write through every path and read back through the others. Damaged bytes must fail without
 * leaving a target unusable.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kvbase/CConfig.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/KvNoValue.h"
#include "RecordTestUtil.h"

namespace {

using RecordTest::Serial;

// Every definition built here differs only by id and data type; the id is also passed as the third
// argument.
CParamDefRef InfoDef(const QString& pID, int32_t pDataType) {
  return CParamDef::Make(pID, pDataType, pID, QString(), 1, QString(), QString(), QString(), true, 0, 0);
}

std::shared_ptr<CConfig> SampleConfig() {
  auto config = std::make_shared<CConfig>();
  config->SetOwnerID("System");
  // SetText stores text settings. The values below are added with their own types, so a round trip
  // must keep Boolean, number, no-value and date alike.
  config->SetText("RecordEvents", "True");
  config->SetText("InstID", "ZOLK#0815");
  config->Values()->Add(InfoDef("AutoSaveBinary", CParamDef::TypeBoolean), Variant(true));
  config->Values()->Add(InfoDef("Gain", CParamDef::TypeNumber), Variant(0.1));
  config->Values()->Add(InfoDef("Missing", CParamDef::TypeNumber), Variant(kNoValueNumber));
  // Half a second past the hour is 1/172800 of a day, and the round trip must keep that fraction
  // exactly, since the doubles are compared with EXPECT_EQ.
  config->Values()->Add(InfoDef("Since", CParamDef::TypeDate), Variant::FromSerialDate(Serial(2026, 12, 14, 8) + 0.5 / 86400));
  return config;
}

std::shared_ptr<CCurve> Curve(const QString& pID, std::vector<double> pX, std::vector<double> pY) {
  auto curve = std::make_shared<CCurve>();
  curve->SetID(pID);
  curve->X()->SetValues(std::move(pX));
  curve->Y()->SetValues(std::move(pY));
  return curve;
}

std::shared_ptr<CInstInfo> SampleInstrument() {
  auto info = std::make_shared<CInstInfo>();
  info->SetName("LS");
  info->SetInstType("ZOLK");
  info->SetSerialNo("0815");
  info->SetValidationDate(Serial(2026, 11, 30, 16, 45, 10));
  info->AddProp(InfoDef("InstType", CParamDef::TypeText), Variant("ZOLK"));
  info->AddProp(InfoDef("ExSlit", CParamDef::TypeNumber), Variant(2.5));
  info->SetProp("OpticalAcc", "FastFilter");
  // One point of the first table is the no-value marker and the second table is empty, so a round
  // trip must carry both.
  info->StoreCalib(*Curve("EMCorrID", {250.0, 251.0, 252.0}, {1.0, kNoValueNumber, 0.97}));
  info->StoreCalib(*Curve("TempCorrID", {}, {}));
  return info;
}

}  // namespace

TEST(Config, RecordNameIsTheOwnerID) {
  for (const char* owner : {"System", "KVAcquisition", "anna", ""}) {
    CConfig config;
    config.SetOwnerID(owner);
    // The owner ID, even an empty one, becomes the record ID's text, also when it is reached by
    // name through Call and Get.
    EXPECT_EQ(config.RecordID()->IDText(), owner);
    EXPECT_EQ(config.Call("RecordID").ToObject()->Get("IDText").ToString(), owner);
  }
}

TEST(Config, TextSettings) {
  CConfig config;
  EXPECT_EQ(config.GetText("RecordEvents", "False"), "False");
  config.SetText("RecordEvents", "True");
  // The first stored key is found: the set counts from 1.
  EXPECT_EQ(config.Values()->IndexOf("RecordEvents"), 1);
  // The lookup ignores case.
  EXPECT_EQ(config.GetText("recordevents", "False"), "True");
  EXPECT_EQ(config.Values()->Def(1)->DataType(), CParamDef::TypeText);

  // An existing setting of another type keeps its definition.
  config.Values()->Add(InfoDef("AutoSaveBinary", CParamDef::TypeBoolean), Variant(true));
  EXPECT_EQ(config.GetText("AutoSaveBinary"), "True");
  // Writing text to a Boolean setting converts it. The definition stays Boolean, the value reads
  // back as "False", and no second setting is added, so the count stays 2.
  config.Call("SetText", {"AutoSaveBinary", "False"});
  EXPECT_EQ(config.Values()->Def(2)->DataType(), CParamDef::TypeBoolean);
  EXPECT_EQ(config.Call("GetText", {"AutoSaveBinary", "x"}).ToString(), "False");
  EXPECT_EQ(config.Values()->Count(), 2);
}

TEST(Config, RoundTripIsExact) {
  auto config = SampleConfig();
  CConfig copy;
  CParamSetRef heldValues = copy.Values();
  // LoadBytes fills the existing object, and the set the caller held before loading is still the
  // record's set afterwards.
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(*config)), 0);
  EXPECT_EQ(copy.OwnerID(), "System");
  EXPECT_EQ(copy.Values(), heldValues);  // callers keep a live set
  EXPECT_TRUE(copy.Values()->IsEqual(*config->Values()));
  EXPECT_EQ(copy.Values()->ValueOf("Missing").ToDouble(), kNoValueNumber);
  EXPECT_EQ(copy.Values()->ValueOf("Since").ToSerialDate(), config->Values()->ValueOf("Since").ToSerialDate());
  // Writing the loaded copy gives the same bytes, so nothing was lost or reordered.
  EXPECT_EQ(RecordTest::Bytes(copy), RecordTest::Bytes(*config));

  CConfig empty;
  empty.SetOwnerID("User_x");
  // Loading a record with no settings into the filled copy empties it instead of merging.
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(empty)), 0);
  EXPECT_EQ(copy.Values()->Count(), 0);
  EXPECT_EQ(copy.RecordID()->IDText(), "User_x");
}

TEST(InstInfo, IdentityAndProperties) {
  auto info = SampleInstrument();
  // The record ID joins type and serial number: "ZOLK" and "0815" give "ZOLK#0815".
  EXPECT_EQ(info->RecordID()->IDText(), "ZOLK#0815");
  // A new instrument has no validation date, so it reads as the no-value number.
  EXPECT_EQ(CInstInfo().ValidationDate(), kNoValueNumber);

  EXPECT_TRUE(info->Prop("SampleAcc").IsEmpty());
  // A missing key written becomes a text property with the value's text.
  info->Let("Prop", Variant(3), {"ComPortLS"});
  const int32_t added = info->Props()->IndexOf("ComPortLS");
  ASSERT_GT(added, 0);
  EXPECT_EQ(info->Props()->Def(added)->DataType(), CParamDef::TypeText);
  EXPECT_EQ(info->Prop("comportls").ToString(), "3");
  // An existing property takes the value as it is.
  info->SetProp("ExSlit", 5.0);
  EXPECT_EQ(info->Props()->Def(info->Props()->IndexOf("ExSlit"))->DataType(), CParamDef::TypeNumber);
  EXPECT_EQ(info->Get("Prop", {"ExSlit"}).ToDouble(), 5.0);

  // Six properties: InstType, ExSlit, OpticalAcc, ComPortLS, and the name and date properties.
  EXPECT_EQ(info->PropCount(), 6);  // with the name and the validation date
  // Raising the count past the 6 present throws, while setting it to 0 by name clears them all.
  EXPECT_THROW(info->SetPropCount(7), KvError);
  info->Let("PropCount", 0);
  EXPECT_EQ(info->PropCount(), 0);
  info->AddProp(InfoDef("InstSerial", CParamDef::TypeText), "0815");
  // After clearing, the next property added takes index 1.
  EXPECT_EQ(info->Props()->IndexOf("InstSerial"), 1);
}

TEST(InstInfo, ValidationDateIsAlsoItsDateProperty) {
  const QString key = CDataServices::LastValidatedKey();
  auto info = SampleInstrument();
  const int32_t at = info->Props()->IndexOf(key);
  ASSERT_GT(at, 0);
  EXPECT_EQ(info->Props()->Def(at)->DataType(), CParamDef::TypeDate);
  EXPECT_EQ(info->Prop(key).ToSerialDate(), info->ValidationDate());

  // Every way of writing the date reads back both ways.
  struct Case {
    const char* Meaning;
    std::function<void(CInstInfo&, double)> Write;
  } cases[] = {
      {"the date", [](CInstInfo& i, double d) { i.SetValidationDate(d); }},
      {"the date by name", [](CInstInfo& i, double d) { i.Let("ValidationDate", Variant::FromSerialDate(d)); }},
      {"the property", [&key](CInstInfo& i, double d) { i.SetProp(key, Variant::FromSerialDate(d)); }},
      {"the live set", [&key](CInstInfo& i, double d) { i.Props()->SetValueOf(key, Variant::FromSerialDate(d)); }},
  };
  // Each case raises the date by one, so the four writes give 46002 to 46005, and 46005 is the
  // value that survives emptying the properties.
  double date = 46001;
  for (const Case& c : cases) {
    c.Write(*info, ++date);
    EXPECT_EQ(info->ValidationDate(), date) << c.Meaning;
    EXPECT_EQ(info->Prop(key).ToSerialDate(), date) << c.Meaning;
    EXPECT_EQ(info->Props()->Def(info->Props()->IndexOf(key))->DataType(), CParamDef::TypeDate) << c.Meaning;
    CInstInfo copy;
    // A fresh copy loaded from the bytes shows that each write reached the stored form, not only
    // the live object.
    ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(*info)), 0);
    EXPECT_EQ(copy.ValidationDate(), date) << c.Meaning;
  }
  // Emptying the properties keeps the date.
  info->SetPropCount(0);
  EXPECT_EQ(info->ValidationDate(), date);

  // A record stored before the date had its property gets it on reading.
  CInstInfo older;
  older.SetValidationDate(45000);
  // With the date property removed, the record is laid out as records stored before the property
  // existed.
  older.Props()->Remove(older.Props()->IndexOf(key));
  ASSERT_EQ(older.PropCount(), 0);
  CInstInfo read;
  ASSERT_EQ(RecordTest::LoadBytes(read, RecordTest::Bytes(older)), 0);
  // The property is rebuilt from the stored date on reading.
  EXPECT_EQ(read.Prop(key).ToSerialDate(), 45000.0);
}

// One instrument, one name: the record's name is the property the
// configuration dialog edits and an identity record takes, whichever way it
// is written and however the record was stored.
TEST(InstInfo, TheNameIsAlsoItsNameProperty) {
  const QString key = CDataServices::InstNameKey();
  struct Case {
    const char* Meaning;
    std::function<void(CInstInfo&, const QString&)> Write;
  } cases[] = {
      {"the name (Set Instrument Name)", [](CInstInfo& i, const QString& n) { i.SetName(n); }},
      {"the name by member", [](CInstInfo& i, const QString& n) { i.Let("Name", n); }},
      {"the property (Edit Configuration)", [&key](CInstInfo& i, const QString& n) { i.SetProp(key, n); }},
      {"the live set (the server's echo)",
       [&key](CInstInfo& i, const QString& n) { i.Props()->SetValueOf(key, Variant(n)); }},
  };
  auto info = SampleInstrument();
  EXPECT_EQ(info->Prop(key).ToString(), "LS");
  int n = 0;
  for (const Case& c : cases) {
    // Names run from "Lab 1" to "Lab 4", so the last case leaves "Lab 4".
    const QString name = QStringLiteral("Lab %1").arg(++n);
    c.Write(*info, name);
    EXPECT_EQ(info->Name(), name) << c.Meaning;
    EXPECT_EQ(info->Prop(key).ToString(), name) << c.Meaning;
    CInstInfo copy;
    ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(*info)), 0);
    EXPECT_EQ(copy.Name(), name) << c.Meaning;
    EXPECT_EQ(copy.Prop(key).ToString(), name) << c.Meaning;
  }
  // Emptying the properties keeps the name.
  info->SetPropCount(0);
  EXPECT_EQ(info->Name(), "Lab 4");

  // Records stored while the two were apart: a name typed into the
  // property is the name; a record without one gets its name as property.
  const struct {
    const char* Meaning;
    const char* Name;
    const char* Typed;  // nullptr: no property
    const char* Read;
  } stored[] = {
      {"a name typed in Edit Configuration", "LS", "Lab 3 reader", "Lab 3 reader"},
      {"a name set in the validation program", "Lab 2", nullptr, "Lab 2"},
      {"an empty property", "Lab 2", "", "Lab 2"},
      {"no name at all", "", nullptr, ""},
  };
  for (const auto& c : stored) {
    SCOPED_TRACE(c.Meaning);
    CInstInfo older;
    older.SetName(QLatin1String(c.Name));
    // With the name property removed, the record looks as it did when stored before the two were
    // joined. A typed text, if given, is added back as a text property.
    older.Props()->Remove(older.Props()->IndexOf(key));
    if (c.Typed) older.AddProp(InfoDef(key, CParamDef::TypeText), Variant(QLatin1String(c.Typed)));
    CInstInfo read;
    ASSERT_EQ(RecordTest::LoadBytes(read, RecordTest::Bytes(older)), 0);
    // A non-empty typed property wins over the name ("Lab 3 reader" over "LS"), while an empty one
    // yields to it.
    EXPECT_EQ(read.Name(), QLatin1String(c.Read));
    // A property exists after reading when one was typed, even an empty one, or when the name is
    // not empty. With neither, as in "no name at all", none is made.
    EXPECT_EQ(read.Props()->IndexOf(key) > 0, c.Typed || *c.Name);
    if (read.Props()->IndexOf(key) > 0) {
      EXPECT_EQ(read.Prop(key).ToString(), QLatin1String(c.Read));
    }
  }
}

TEST(InstInfo, CalibrationTables) {
  auto info = SampleInstrument();
  ASSERT_EQ(info->CalibCount(), 2);
  // Raising the count by one appends one empty table.
  info->Let("CalibCount", info->Get("CalibCount").ToLong() + 1);
  ASSERT_EQ(info->CalibCount(), 3);
  EXPECT_EQ(info->Calib(3)->ID(), "");
  EXPECT_EQ(info->Calib(3)->NrPoints(), 0);
  // Calib returns the stored table, so setting its id renames it in place, and the
  // case-insensitive lookup then finds it at 3.
  info->Calib(3)->SetID("PeltierID");  // the table itself, not a copy
  EXPECT_EQ(info->CalibIndex("peltierid"), 3);

  // Storing a table whose id differs only in case replaces the old one.
  EXPECT_EQ(info->StoreCalib(*Curve("emcorrid", {300.0}, {2.0})), 1);
  EXPECT_EQ(info->CalibCount(), 3);
  EXPECT_EQ(info->Calib(1)->X()->Item(1), 300.0);
  EXPECT_EQ(info->StoreCalib(*Curve("ExCorrID", {1.0}, {1.0})), 4);
  EXPECT_EQ(info->CalibIndex("NoSuchTable"), -1);
  // With four tables, 0 and 5 both lie outside the 1-based range.
  for (int32_t bad : {0, 5}) EXPECT_THROW(info->Calib(bad), KvError);
  // Shrinking to 1 drops tables 2 to 4; a negative count throws.
  info->SetCalibCount(1);
  EXPECT_EQ(info->CalibCount(), 1);
  EXPECT_THROW(info->SetCalibCount(-1), KvError);
}

TEST(InstInfo, RoundTripAndCopyAreExactAndIndependent) {
  auto info = SampleInstrument();
  CInstInfo copy;
  CParamSetRef heldProps = copy.Props();
  ASSERT_EQ(RecordTest::LoadBytes(copy, RecordTest::Bytes(*info)), 0);
  // As with the configuration, loading keeps the property set the caller held.
  EXPECT_EQ(copy.Props(), heldProps);
  EXPECT_EQ(copy.Name(), "LS");
  EXPECT_EQ(copy.ValidationDate(), info->ValidationDate());
  EXPECT_TRUE(copy.Props()->IsEqual(*info->Props()));
  ASSERT_EQ(copy.CalibCount(), 2);
  EXPECT_TRUE(copy.Calib(1)->IsEqual(*info->Calib(1)));
  EXPECT_EQ(copy.Calib(1)->Y()->Item(2), kNoValueNumber);
  EXPECT_EQ(copy.Calib(2)->NrPoints(), 0);
  EXPECT_EQ(RecordTest::Bytes(copy), RecordTest::Bytes(*info));

  CInstInfo other;
  // CopyFrom, called by name, copies deeply: changing the copy's table point and property leaves
  // the source's 1.0 and 2.5 as they were.
  other.Call("CopyFrom", {Variant(Variant::ObjectRef(info))});
  other.Calib(1)->Y()->SetItem(1, 9.0);
  other.SetProp("ExSlit", 10.0);
  EXPECT_EQ(info->Calib(1)->Y()->Item(1), 1.0);
  EXPECT_EQ(info->Prop("ExSlit").ToDouble(), 2.5);
}

TEST(InstConfig, DamagedInputFailsAndLeavesTheTargetUsable) {
  RecordTest::ExpectDamageFailsCleanly(*SampleConfig(), [] { return std::make_shared<CConfig>(); });
  // The instrument target starts with a type and one calibration table rather than empty.
  RecordTest::ExpectDamageFailsCleanly(*SampleInstrument(), [] {
    auto target = std::make_shared<CInstInfo>();
    target->SetInstType("ZOLK");
    target->SetCalibCount(1);
    return target;
  });
  CInstInfo info;
  // Configuration bytes read as an instrument fail with InvRecType, because the record type is
  // checked.
  EXPECT_EQ(RecordTest::LoadBytes(info, RecordTest::Bytes(*SampleConfig())), RecordError::InvRecType());
}
