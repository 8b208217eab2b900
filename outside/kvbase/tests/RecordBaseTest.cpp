/*
 * Tests for saving and loading records: parameter sets, definitions, curves and signatures,
 * through data buffers. Entries in a set are found by one-based position or by key, and a key
 * matches in any letter case. A round trip must give back the same bytes. With the append flag,
 * several records can share one buffer and be read back in the same order. A foreign, newer,
 * truncated or damaged block must fail with a specific error and leave the target record as it
 * was.
 */
#include <gtest/gtest.h>

#include <new>

#include "kvbase/CAppServices.h"
#include "kvbase/CCurve.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CResultDef.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CSignature.h"
#include "kvbase/KvNoValue.h"
#include "RecordTestSupport.h"

namespace {

// Builds a definition that carries only an ID and a data type; the other text fields are empty and
// the numbers are zero.
CParamDefRef Def(const QString& pID, int32_t pType) {
  return CAppServices::NewParamDef(pID, pType, "", "", 1, "", "", "", true, 0, 0);
}

// Six entries in a fixed order that later tests index by position: Value(4) is the date, Value(6)
// is the empty Variant, and the no-value number sits at 5.
CParamSet SampleSet() {
  CParamSet set;
  set.Add(CAppServices::NewParamDef("ExWl", 2, "Ex. WL", "nm", 1, "0.0", "[200;900]", "excitation", true, 1300,
                                    CParamDef::FlagEditable),
          Variant(350.5));
  set.Add(Def("CalibType", 4), Variant("References"));
  set.Add(Def("Valid", 1), Variant(true));
  // A fractional serial date, so that the round trip test can compare it exactly after loading.
  set.Add(Def("Made", 5), Variant::FromSerialDate(46000.123456789));
  set.Add(Def("Missing", 2), Variant(kNoValueNumber));
  set.Add(Def("Nothing", 4), Variant());
  return set;
}

// Three points with X 301, 302, 303 and Y 0.1, 0.2, 0.3; vector items are set with indices 1 to 3.
CCurve SampleCurve() {
  CCurve curve;
  curve.SetID("EMCorrID");
  curve.SetXDef(CAppServices::NewParamDef("EmWl", 2, "Em. WL", "nm", 1, "0.0", "", "", true, 0, 0));
  curve.SetNrPoints(3);
  for (int i = 1; i <= 3; ++i) {
    curve.X()->SetItem(i, 300 + i);
    curve.Y()->SetItem(i, 0.1 * i);
  }
  // Point 2 is replaced with the no-value marker, so missing values also travel through saves and
  // copies.
  curve.Y()->SetItem(2, kNoValueNumber);
  return curve;
}
}  // namespace

TEST(ParamSet, PositionsAreOneBasedAndAbsentIsNegative) {
  CParamSet set = SampleSet();
  EXPECT_EQ(set.Count(), 6);
  EXPECT_EQ(set.IndexOf("ExWl"), 1);
  EXPECT_EQ(set.IndexOf("calibtype"), 2);
  EXPECT_EQ(set.IndexOf("NoSuchKey"), -1);
  EXPECT_EQ(set.Def(2)->ID(), "CalibType");
  EXPECT_EQ(set.ValueOf("CalibType"), Variant("References"));
  EXPECT_TRUE(set.ValueOf("NoSuchKey").IsEmpty());
  // Position 0 and position Count()+1 are both outside the one-based range.
  EXPECT_EQ(ErrorOf([&] { set.Def(0); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { set.Value(7); }), PlatformError::SubscriptOutOfRange);

  // Removing position 2 shifts later entries down by one, so Valid moves from 3 to 2.
  set.Remove(set.IndexOf("CalibType"));
  EXPECT_EQ(set.IndexOf("CalibType"), -1);
  EXPECT_EQ(set.IndexOf("Valid"), 2);

  // Writing a missing key adds it with the value's own data type.
  set.SetValueOf("AutoSaveBinary", Variant(true));
  // Writing a missing key appends it, so it lands at the last position: 5 entries after the
  // removal plus 1 gives 6.
  EXPECT_EQ(set.IndexOf("AutoSaveBinary"), set.Count());
  EXPECT_EQ(set.Def(set.Count())->DataType(), CParamDef::TypeBoolean);
  // A differently cased key reaches the entry just added instead of creating a second one.
  set.SetValueOf("autosavebinary", Variant(false));
  EXPECT_EQ(set.ValueOf("AutoSaveBinary"), Variant(false));
}

TEST(ParamSet, CloneTakeValuesAndInitFromDesc) {
  CParamSet set = SampleSet();
  CParamSetRef copy = set.Clone();
  EXPECT_TRUE(copy->IsEqual(set));
  copy->Def(1)->SetCaption("changed");
  // The clone gets its own definitions, so a caption change on the copy does not reach the source.
  EXPECT_EQ(set.Def(1)->Caption(), "Ex. WL");  // definitions are copied, not shared

  CParamSet props;
  props.Add(Def("calibtype", 4), Variant("Blank"));
  props.Add(Def("Other", 4), Variant("x"));
  // Only keys already in the set take values, matched in any case; Other is not added and ExWl
  // keeps 350.5.
  set.TakeValues(props);
  EXPECT_EQ(set.ValueOf("CalibType"), Variant("Blank"));
  EXPECT_EQ(set.ValueOf("ExWl"), Variant(350.5));
  EXPECT_EQ(set.IndexOf("Other"), -1);

  CSetupDesc desc;
  desc.Add(Def("ExWl", 2));
  desc.Add(Def("Name", 4));
  // Replaces all entries with the description's definitions; a number starts as the no-value
  // marker and text starts as an empty string.
  set.InitFromDesc(desc);
  ASSERT_EQ(set.Count(), 2);
  EXPECT_EQ(set.Value(1), Variant(kNoValueNumber));
  EXPECT_EQ(set.Value(2), Variant(QString()));
}

// A definition's copy is of its class with every field, a result
// definition's flag too, and a change to it stays in it.
TEST(ParamDef, ACopyIsOfItsClassWithEveryField) {
  auto def = CAppServices::NewParamDef("ExWl", 2, "Ex. WL", "nm", 3, "0.0", "[200;900]", "excitation", false, 1300,
                                       CParamDef::FlagEditable | CParamDef::FlagLockInfo);
  def->SetSaveMode("DontSave");
  auto result = CAppServices::NewResultDef("Int", 2, "Int", "#", "0.0000");
  result->SetFlag(7);
  // Both objects are checked through the base reference; comparing saved bytes covers every field,
  // including the result definition's flag 7.
  for (const CParamDefRef& original : {def, CParamDefRef(result)}) {
    SCOPED_TRACE(original->ClassID().toStdString());
    const CParamDefRef copy = original->Clone();
    EXPECT_EQ(copy->ClassID(), original->ClassID());
    EXPECT_EQ(SavedBytes(*copy), SavedBytes(*original));
    copy->SetCaption("changed");
    EXPECT_NE(original->Caption(), "changed");
  }
}

TEST(ParamSet, RoundTripKeepsDefinitionsAndValuesExactly) {
  CParamSet set = SampleSet();
  std::shared_ptr<CDataBuffer> buffer;
  // With an empty pointer, saving creates the buffer.
  set.SaveToBuffer(buffer, false);
  ASSERT_TRUE(buffer);
  CParamSet loaded;
  loaded.LoadFromBuffer(buffer, false);
  EXPECT_TRUE(loaded.IsEqual(set));
  EXPECT_TRUE(loaded.Def(1)->IsEqual(*set.Def(1)));
  EXPECT_EQ(loaded.Value(4).GetKind(), Variant::Kind::Date);
  EXPECT_EQ(loaded.Value(4).ToSerialDate(), 46000.123456789);
  EXPECT_TRUE(loaded.Value(6).IsEmpty());
  EXPECT_EQ(SavedBytes(loaded), SavedBytes(set));

  CParamSet empty;
  // Copying from an empty set empties the target rather than merging into it.
  loaded.CopyFrom(empty);
  EXPECT_EQ(loaded.Count(), 0);
}

TEST(Records, AppendFlagLetsReadersFollowEachOther) {
  // Three records in one buffer, read in sequence as a hand-off does.
  CParamSet set = SampleSet();
  CCurve curve = SampleCurve();
  CSignature stamp("anna", "Created", 46000.5);
  std::shared_ptr<CDataBuffer> buffer;
  // The first save clears or creates the buffer, and each save with true writes after the previous
  // record.
  set.SaveToBuffer(buffer, false);
  curve.SaveToBuffer(buffer, true);
  stamp.SaveToBuffer(buffer, true);

  CParamSet set2;
  CCurve curve2;
  CSignature stamp2;
  // The first load starts at the beginning, and each load with true continues where the last one
  // stopped; AtEnd shows that all three records were consumed exactly.
  set2.LoadFromBuffer(buffer, false);
  curve2.LoadFromBuffer(buffer, true);
  stamp2.LoadFromBuffer(buffer, true);
  EXPECT_TRUE(buffer->AtEnd());
  EXPECT_TRUE(set2.IsEqual(set));
  EXPECT_TRUE(curve2.IsEqual(curve));
  EXPECT_TRUE(stamp2.IsEqual(stamp));

  // Append False starts again from the beginning; on save it clears.
  CParamSet again;
  again.LoadFromBuffer(buffer, false);
  EXPECT_TRUE(again.IsEqual(set));
  // This save with false discards the three records, so the buffer ends right after the stamp.
  stamp.SaveToBuffer(buffer, false);
  stamp2.LoadFromBuffer(buffer, false);
  EXPECT_TRUE(buffer->AtEnd());

  // No buffer: loading does nothing.
  EXPECT_NO_THROW(stamp2.LoadFromBuffer(nullptr, false));
}

TEST(Records, TruncatedAtEveryByteFailsAndLeavesTheTargetUsable) {
  {
    CParamSet target;
    target.Add(Def("Kept", 4), Variant("old"));
    // Each target is filled beforehand, so any change left by a failed load shows in its saved
    // state.
    ExpectEveryTruncationFails(SampleSet(), target);
  }
  {
    CCurve target;
    target.SetID("old");
    ExpectEveryTruncationFails(SampleCurve(), target);
  }
}

// A record whose data asks for more memory than can be had (a Long -1
// stands for such a count here).
class CGreedyRecord : public CRecord {
 public:
  QString ClassID() const override { return QStringLiteral("CGreedyRecord"); }
  int32_t mValue = 0;

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override { pBuffer.WriteLong(mValue); }
  // A negative count stands for an impossible allocation; throwing before the assignment leaves
  // mValue untouched.
  void ReadItems(CDataBuffer& pBuffer, int32_t) override {
    const int32_t value = pBuffer.ReadLong();
    if (value < 0) throw std::bad_alloc();
    mValue = value;
  }
};

TEST(Records, ForeignOrDamagedBlocksAreRefused) {
  CParamSet target = SampleSet();
  // The number registered under System and DBInvRecType must be the same one that
  // RecordError::InvRecType reports.
  const int32_t invType = [] {
    int32_t handle = 0;
    CErrorService::RegisterError("System", "DBInvRecType", "", 0, handle);
    return CErrorService::ErrNumber(handle);
  }();
  EXPECT_EQ(RecordError::InvRecType(), invType);

  // Another class's block.
  EXPECT_EQ(ExpectLoadFailsAndKeeps(target, SavedBytes(SampleCurve())), invType);

  // A version newer than this build knows.
  CDataBuffer future;
  future.WriteTag("CParamSet#2");
  future.WriteLong(0);
  future.WriteTag("\\CParamSet");
  EXPECT_EQ(ExpectLoadFailsAndKeeps(target, future.GetBytes()), invType);

  // A count far beyond what the buffer holds is refused before allocating.
  CDataBuffer huge;
  huge.WriteTag("CParamSet#1");
  // A count of 0x7fffffff followed by no data must fail as input past the end.
  huge.WriteLong(0x7fffffff);
  EXPECT_EQ(ExpectLoadFailsAndKeeps(target, huge.GetBytes()), PlatformError::InputPastEnd);

  // What a block asks for cannot be allocated: refused like damage, the
  // record kept.
  CGreedyRecord greedy;
  greedy.mValue = 7;
  CDataBuffer hungry;
  hungry.WriteTag("CGreedyRecord#1");
  hungry.WriteLong(-1);
  hungry.WriteTag("\\CGreedyRecord");
  EXPECT_EQ(ExpectLoadFailsAndKeeps(greedy, hungry.GetBytes()), PlatformError::OutOfMemory);
  EXPECT_EQ(greedy.mValue, 7);

  // A wrong closing tag.
  CDataBuffer badEnd;
  badEnd.WriteTag("CParamSet#1");
  badEnd.WriteLong(0);
  badEnd.WriteTag("\\CCurve");
  EXPECT_EQ(ExpectLoadFailsAndKeeps(target, badEnd.GetBytes()), RecordError::BadRecord());
  // Tags near the right ones.
  const struct {
    const char* Opening;
    const char* Closing;
    int32_t Error;
  } tags[] = {
      {"CParamSetX#1", "\\CParamSet", invType}, {"CParamSe#1", "\\CParamSet", invType},
      {"CParamSet", "\\CParamSet", invType},    {"CParamSet#", "\\CParamSet", invType},
      {"CParamSet#1x", "\\CParamSet", invType}, {"CParamSet#0", "\\CParamSet", invType},
      {"CParamSet#1", "CParamSet", RecordError::BadRecord()},
      {"CParamSet#1", "\\CParamSetX", RecordError::BadRecord()},
      {"CParamSet#1", "\\", RecordError::BadRecord()},
  };
  for (const auto& tag : tags) {
    CDataBuffer block;
    block.WriteTag(tag.Opening);
    block.WriteLong(0);
    block.WriteTag(tag.Closing);
    EXPECT_EQ(ExpectLoadFailsAndKeeps(target, block.GetBytes()), tag.Error) << tag.Opening << " " << tag.Closing;
  }

  // A curve vector count that claims more doubles than remain.
  QByteArray curveBytes = SavedBytes(SampleCurve());
  CCurve curveTarget;
  // Finds the first Long 3 in the saved curve, which is taken as a point count; changing its first
  // byte to 0x70 claims more doubles than the bytes that remain.
  int at = curveBytes.indexOf(QByteArray("\x03\0\0\0", 4));
  ASSERT_GT(at, 0);
  curveBytes[at] = '\x70';
  ExpectLoadFailsAndKeeps(curveTarget, curveBytes);
}

TEST(Curve, PointsResizeBothVectorsAndCopyIsDeep) {
  CCurve curve = SampleCurve();
  CVectorRef x = curve.X();
  // The vector fetched before resizing now shows 5 items, so resizing works on the existing
  // vectors; the new points hold the no-value marker and the old ones keep their values.
  curve.SetNrPoints(5);
  EXPECT_EQ(x->Count(), 5);
  EXPECT_EQ(curve.Y()->Item(4), kNoValueNumber);
  EXPECT_EQ(curve.X()->Item(3), 303);
  curve.SetNrPoints(2);
  EXPECT_EQ(curve.Y()->Count(), 2);

  CCurve copy;
  copy.CopyFrom(curve);
  EXPECT_TRUE(copy.IsEqual(curve));
  // The copy is deep: changing its X leaves the original's 301 alone.
  copy.X()->SetItem(1, -5);
  EXPECT_EQ(curve.X()->Item(1), 301);
  // After shrinking to 2 points, index 3 is out of range.
  EXPECT_EQ(ErrorOf([&] { curve.X()->Item(3); }), PlatformError::SubscriptOutOfRange);

  CVector v;
  v.Init(2);
  // Init fills new items with the no-value marker and rejects a negative size.
  EXPECT_EQ(v.Item(1), kNoValueNumber);
  EXPECT_EQ(ErrorOf([&] { v.Init(-1); }), PlatformError::InvalidCall);
}

TEST(Records, TravelInAVariantAndAnswerByName) {
  auto curve = std::make_shared<CCurve>(SampleCurve());
  // The Variant holds a reference to the same curve, so Let by name changes curve->ID directly.
  Variant held{Variant::ObjectRef(curve)};
  EXPECT_EQ(held.ToObject()->Get("ID").ToString(), "EMCorrID");
  held.ToObject()->Let("ID", Variant("TempCorrID"));
  EXPECT_EQ(curve->ID(), "TempCorrID");
  EXPECT_EQ(held.ToObject()->Get("ClassID").ToString(), "CCurve");
  EXPECT_EQ(held.ToObject()->Get("RecordID").ToObjectAs<CRecordIndex>()->IDText(), "TempCorrID");

  // SaveToBuffer by name with an empty buffer hands a new one back.
  Args args{Variant()};
  held.ToObject()->Call("SaveToBuffer", args);
  auto buffer = args[0].ToObjectAs<CDataBuffer>();
  ASSERT_TRUE(buffer);
  CCurve loaded;
  loaded.LoadFromBuffer(buffer, false);
  EXPECT_TRUE(loaded.IsEqual(*curve));

  // Creates a record from its class name in any letter case; CopyFrom accepts only a record of the
  // same class.
  auto copy = CRecordTypes::Create("ccurve");
  ASSERT_TRUE(copy);
  copy->Call("CopyFrom", {held});
  EXPECT_EQ(SavedBytes(*copy), SavedBytes(*curve));
  EXPECT_EQ(ErrorOf([&] { copy->CopyFrom(CParamSet()); }), RecordError::InvRecType());
  EXPECT_GT(CRecordTypes::TypeOf("CParamSet"), 0);
  // TypeOf returns 0 for a class that is not registered.
  EXPECT_EQ(CRecordTypes::TypeOf("CNoSuchClass"), 0);
}
