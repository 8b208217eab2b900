/*
 * Tests CMethodEntries, which binds setup entries to method parameter IDs with captions, copies
 * entry values into a CMethAcquis method and back, checks the entries, and carries result
 * definitions into the method. The fixture owns its entries in mOwned and hands mEntries only raw
 * pointers. It makes three entries: a positive number, a Boolean check box and an On/Off choice
 * list. BindAll binds all three and adds one result definition. InitMethodEntries comes before any
 * binding. After ReleaseMethodEntries, the last test calls it again before binding anew.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kvbase/CAppServices.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvcontrols/KVEntry.h"
#include "modules/acquisition/MethodEntries.h"

namespace {

// Entries as a setup page has them: a number, a check box and a choice list.
class MethodEntriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the NewEntry calls bind anything. The entries themselves are created after
    // it.
    mEntries.InitMethodEntries();
    Duration = NewEntry(KVEntry::TypeNumber, KVEntry::CtrlField, QStringLiteral(">0"));
    SingleRead = NewEntry(KVEntry::TypeBoolean, KVEntry::CtrlCheckBox, QStringLiteral("{TRUE;FALSE}"));
    AutoLamp = NewEntry(KVEntry::TypeText, KVEntry::CtrlChoiceList, QStringLiteral("{On;Off}"));
  }

  // The entry lives in mOwned until the fixture ends or a test resets it. mEntries receives only
  // the pointer.
  KVEntry* NewEntry(int pDataType, int pCtrlType, const QString& pRange) {
    mOwned.push_back(std::make_unique<KVEntry>());
    KVEntry* entry = mOwned.back().get();
    entry->SetDataType(pDataType);
    entry->SetCtrlType(pCtrlType);
    entry->SetRange(pRange);
    return entry;
  }

  // A failed ASSERT here ends only BindAll, not the calling test, as gtest does for helper
  // functions.
  void BindAll() {
    ASSERT_EQ(mEntries.BindEntry(Duration, QStringLiteral("TDEnd"), QStringLiteral("Duration")), 0);
    ASSERT_EQ(mEntries.BindEntry(SingleRead, QStringLiteral("SingleReadMode"), QStringLiteral("Single read")), 0);
    ASSERT_EQ(mEntries.BindEntry(AutoLamp, QStringLiteral("AutoLamp"), QStringLiteral("Auto lamp")), 0);
    // One result definition with flag 1. The method written later must carry this same definition
    // and flag.
    mEntries.AddResultDef(CAppServices::NewResultDef(QStringLiteral("Int"), 2, QStringLiteral("Int"), QStringLiteral("#"),
                                                     QString()),
                          QString(), 1);
  }

  static CParamDefRef Def(const QString& pID, const QString& pCaption) {
    // A bare definition with just an ID and a caption, used to prefill methods.
    return CAppServices::NewParamDef(pID, 2, pCaption, QString(), 1, QString(), QString(), QString(), true, 0, 0);
  }

  CMethodEntries mEntries;
  std::vector<std::unique_ptr<KVEntry>> mOwned;
  KVEntry* Duration = nullptr;
  KVEntry* SingleRead = nullptr;
  KVEntry* AutoLamp = nullptr;
};

TEST_F(MethodEntriesTest, BindingRefusesADuplicateInAnyCaseAndAnEntryWithoutID) {
  ASSERT_EQ(mEntries.BindEntry(Duration, QStringLiteral("TDEnd"), QStringLiteral("Duration")), 0);

  KVEntry* second = NewEntry(KVEntry::TypeNumber, KVEntry::CtrlField, QString());
  // An ID that differs only in letter case counts as a duplicate and is refused. The entry still
  // takes that ID, but the count stays at 1.
  EXPECT_EQ(mEntries.BindEntry(second, QStringLiteral("tdend"), QStringLiteral("Other")), CMethodEntries::DupIDError());
  EXPECT_EQ(second->ID(), QStringLiteral("tdend"));
  EXPECT_EQ(mEntries.EntryCount(), 1);
  // FindEntry ignores letter case, counts from 1 and gives -1 for an ID not bound.
  EXPECT_EQ(mEntries.FindEntry(QStringLiteral("TDEND")), 1);
  EXPECT_EQ(mEntries.FindEntry(QStringLiteral("TDStep")), -1);

  // An entry that brings its own ID is bound by it, and a duplicate of it
  // is refused as well.
  KVEntry* own = NewEntry(KVEntry::TypeNumber, KVEntry::CtrlField, QString());
  own->SetID(QStringLiteral("TDEnd"));
  // An empty ID makes BindEntry use the entry's own ID, so the duplicate check still applies.
  EXPECT_EQ(mEntries.BindEntry(own, QString(), QStringLiteral("Own")), CMethodEntries::DupIDError());

  KVEntry* nameless = NewEntry(KVEntry::TypeNumber, KVEntry::CtrlField, QString());
  EXPECT_EQ(mEntries.BindEntry(nameless, QString(), QStringLiteral("None")), CMethodEntries::EmptyIDError());
  EXPECT_EQ(mEntries.EntryCount(), 1);
  EXPECT_NE(CMethodEntries::DupIDError(), CMethodEntries::EmptyIDError());
}

TEST_F(MethodEntriesTest, ChoiceListsAreStoredInTheDesignWordingWhateverTheListShows) {
  BindAll();
  // The host translated the list after binding; the second item is chosen.
  AutoLamp->SetRange(QStringLiteral("{An;Aus}"));
  AutoLamp->SetValue(Variant(QStringLiteral("Aus")));

  CMethAcquis method;
  ASSERT_EQ(mEntries.EntriesToMethod(method), 0);
  // ParamIndex counts from 1. A value of 0 or less would mean AutoLamp was not written.
  const int32_t index = method.ParamIndex(QStringLiteral("AutoLamp"));
  ASSERT_GT(index, 0);
  EXPECT_EQ(method.ParamValue(index).ToString(), QStringLiteral("Off"));
  EXPECT_EQ(method.ParamDef(index)->Range(), QStringLiteral("{On;Off}"));
  EXPECT_EQ(method.ParamDef(index)->Caption(), QStringLiteral("Auto lamp"));

  AutoLamp->SetValue(Variant(QStringLiteral("An")));
  // Reading back maps "Off" to the second item of the list now shown, so the entry shows "Aus",
  // not "Off".
  ASSERT_EQ(mEntries.MethodToEntries(method), 0);
  EXPECT_EQ(AutoLamp->Value().ToString(), QStringLiteral("Aus"));
}

TEST_F(MethodEntriesTest, EntriesRoundTripThroughAMethod) {
  BindAll();
  Duration->SetValue(Variant(120.0));
  SingleRead->SetValue(Variant(true));
  AutoLamp->SetValue(Variant(QStringLiteral("Off")));
  CMethAcquis method;
  ASSERT_EQ(mEntries.EntriesToMethod(method), 0);
  ASSERT_EQ(method.ResultDefCount(), 1);
  // The method holds the very definition that mEntries keeps, not a separate one.
  EXPECT_EQ(method.ResultDef(1), mEntries.ResultDefs()->ItemRef(1));
  EXPECT_EQ(method.ResultDef(1)->Flag(), 1);

  Duration->SetValue(Variant(1.0));
  SingleRead->SetValue(Variant(false));
  AutoLamp->SetValue(Variant(QStringLiteral("On")));
  ASSERT_EQ(mEntries.MethodToEntries(method), 0);
  EXPECT_EQ(Duration->Value().ToDouble(), 120);
  EXPECT_TRUE(SingleRead->Value().ToBool());
  EXPECT_EQ(AutoLamp->Value().ToString(), QStringLiteral("Off"));
}

TEST_F(MethodEntriesTest, WritingAppendsMissingParametersAndKeepsThePlaceOfOthers) {
  BindAll();
  CMethAcquis method;
  method.SetParamCount(3);
  auto ownDef = Def(QStringLiteral("TDEnd"), QStringLiteral("Old caption"));
  ownDef->SetUnit(QStringLiteral("min"));
  method.SetParamDef(1, Def(QStringLiteral("ExWl"), QStringLiteral("Ex. WL")));
  method.SetParamValue(1, Variant(350.0));
  method.SetParamDef(2, ownDef);
  method.SetParamDef(3, Def(QStringLiteral("EmWl"), QStringLiteral("Em. WL")));
  method.SetParamValue(3, Variant(450.0));
  Duration->SetValue(Variant(30.0));

  ASSERT_EQ(mEntries.EntriesToMethod(method), 0);
  // TDEnd keeps its place at 2. The two missing parameters are appended at 4 and 5 in binding
  // order, so 3 + 2 = 5.
  ASSERT_EQ(method.ParamCount(), 5);
  EXPECT_EQ(method.ParamDef(2)->ID(), QStringLiteral("TDEnd"));
  // The existing definition is kept, with its unit "min", but it takes the caption given at
  // binding.
  EXPECT_EQ(method.ParamDef(2)->Unit(), QStringLiteral("min"));  // its own definition
  EXPECT_EQ(method.ParamDef(2)->Caption(), QStringLiteral("Duration"));
  EXPECT_EQ(method.ParamValue(2).ToDouble(), 30);
  EXPECT_EQ(method.ParamDef(4)->ID(), QStringLiteral("SingleReadMode"));
  EXPECT_EQ(method.ParamDef(5)->ID(), QStringLiteral("AutoLamp"));
  // Parameters without an entry pass both ways untouched.
  EXPECT_EQ(method.ParamValue(1).ToDouble(), 350);
  EXPECT_EQ(method.ParamValue(3).ToDouble(), 450);
  ASSERT_EQ(mEntries.MethodToEntries(method), 0);
  EXPECT_EQ(method.ParamValue(1).ToDouble(), 350);
}

TEST_F(MethodEntriesTest, ValidationAsksEveryEntryAndGivesOneNumber) {
  BindAll();
  Duration->SetValue(Variant(10.0));
  AutoLamp->SetValue(Variant(QStringLiteral("On")));
  EXPECT_EQ(mEntries.ValidateEntries(), 0);

  AutoLamp->SetValue(Variant(QStringLiteral("Maybe")));
  // Any one invalid entry gives the single InvalidEntryError. Checking goes on past the first
  // failure, so each entry is asked.
  EXPECT_EQ(mEntries.ValidateEntries(), CMethodEntries::InvalidEntryError());
  Duration->SetValue(Variant(-1.0));
  EXPECT_EQ(mEntries.ValidateEntries(), CMethodEntries::InvalidEntryError());
  // Both were asked, so both show their mark.
  EXPECT_TRUE(Duration->IsMarked());
  EXPECT_TRUE(AutoLamp->IsMarked());
}

TEST_F(MethodEntriesTest, LoadingGoesOnPastAParameterThatDoesNotFit) {
  BindAll();
  CMethAcquis method;
  method.SetParamCount(3);
  method.SetParamDef(1, Def(QStringLiteral("AutoLamp"), QString()));
  // The null value cannot go into the choice list. Loading still carries on to the next
  // parameters, and the overall result reports the failure as nonzero.
  method.SetParamValue(1, Variant::Null());  // no text for a choice list
  method.SetParamDef(2, Def(QStringLiteral("TDEnd"), QString()));
  method.SetParamValue(2, Variant(45.0));
  method.SetParamDef(3, Def(QStringLiteral("SingleReadMode"), QString()));
  method.SetParamValue(3, Variant(true));

  const int32_t result = mEntries.MethodToEntries(method);
  EXPECT_NE(result, 0);
  EXPECT_EQ(Duration->Value().ToDouble(), 45);
  EXPECT_TRUE(SingleRead->Value().ToBool());
}

TEST_F(MethodEntriesTest, ReleasedEntriesWriteNothing) {
  BindAll();
  mEntries.ReleaseMethodEntries();
  EXPECT_EQ(mEntries.EntryCount(), 0);
  EXPECT_EQ(mEntries.ResultDefs(), nullptr);
  EXPECT_EQ(mEntries.FindEntry(QStringLiteral("TDEnd")), -1);
  // With no entries bound there is nothing to fail, so validation gives 0.
  EXPECT_EQ(mEntries.ValidateEntries(), 0);
  CMethAcquis method;
  // Writing needs the entries object that release dropped. The method is left with no parameters.
  EXPECT_EQ(mEntries.EntriesToMethod(method), PlatformError::ObjectRequired);
  EXPECT_EQ(method.ParamCount(), 0);

  // An entry destroyed while bound fails the write, not the program.
  mEntries.InitMethodEntries();
  BindAll();
  // The first owned entry is Duration, and it is destroyed while still bound.
  mOwned.front().reset();
  EXPECT_EQ(mEntries.EntriesToMethod(method), PlatformError::ObjectRequired);
}

}  // namespace
