// The read module's readings against a scripted instrument object, on the
// virtual clock: the run, the background and the G-factor buttons.
#include "ReadTestSupport.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVSpread.h"
#include "platform/PlatformErrors.h"

class ReadRunTest : public ReadTest {
 protected:
  void SetUp() override {
    ReadTest::SetUp();
    // Both flags are process-wide. They are reset so that a request left by an earlier test does
    // not end the items of this one.
    CAppServices::SetAbortRequested(false);
    CDataServices::SetStopRequested(false);
  }
  // A run of the page's method over standard "R1" and sample "S7", set up
  // and ready for MeasureSample.
  void StartRun(const QString& pDataName = QStringLiteral("Batch1")) {
    mMethod = Method();
    mScript = Script();
    mData = RunData(*mMethod, {QStringLiteral("R1")}, {QStringLiteral("S7")}, pDataName);
    ASSERT_EQ(mRead->InitMeasurement(mMethod, mData), 0);
    // InitMeasurement locks the instrument exactly once, before any item is measured.
    ASSERT_EQ(mScript->Count(QStringLiteral("Lock 1")), 1);
    // From here on the log holds what the items send.
    mScript->Log.clear();
    mEvents.clear();
  }
  int32_t Measure(int32_t pResType, int32_t pItem, const char* pID) {
    return mRead->MeasureSample(mMethod, pResType, pItem, SampleInfo(QLatin1String(pID)));
  }
  // Only commands sent with "Start" count, and the 6-character "Start " prefix is cut off: "Start
  // Get Int" becomes "Get Int".
  QStringList StartedCommands() const {
    QStringList started;
    for (const QString& entry : mScript->Log)
      if (entry.startsWith(QLatin1String("Start "))) started << entry.mid(6);
    return started;
  }
  std::vector<double> Stored(int32_t pRecord) const { return mData->Record(pRecord).Values; }
  KVSpread& Table() const { return *mRead->Spread(); }

  std::shared_ptr<CMethAcquis> mMethod;
  std::shared_ptr<ServerScript> mScript;
  std::shared_ptr<CAcqData> mData;
};

TEST_F(ReadRunTest, AnIntensityReadIsCorrectedByTheMethodsBackgroundAndKeepsTheEventFlag) {
  const struct {
    const char* Answer;
    double Event;
  } cases[] = {{"1234.5,25.0,1", -1}, {"1234.5,25.0,0", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    // The background is set before StartRun, so the method made for the run holds 34.5.
    E("KVEBG").SetValue(Variant(34.5));
    StartRun();
    E("KVEBG").SetValue(Variant(1000.0));  // the method's value counts, not the entry's
    mScript->PollAnswer = QLatin1String(c.Answer);
    ASSERT_EQ(Measure(CAcqData::ResSample, 1, "S7"), 0);
    ASSERT_EQ(Table().NrRows(), 1);
    EXPECT_EQ(Table().Cell(1, 1).ToString(), QStringLiteral("Batch1.S7"));
    // The intensity is the answer corrected by the method's background: 1234.5 - 34.5 = 1200.
    // Column 3 holds the temperature, 25.
    EXPECT_DOUBLE_EQ(Table().Cell(2, 1).ToDouble(), 1200);
    EXPECT_DOUBLE_EQ(Table().Cell(3, 1).ToDouble(), 25);
    // A stored intensity reading holds three values in this order: corrected intensity,
    // temperature, event flag.
    EXPECT_EQ(Stored(1), (std::vector<double>{1200, 25, c.Event}));
    EXPECT_EQ(mData->Record(1).Point, 1);
    EXPECT_TRUE(mData->Measured(CAcqData::ResSample, 1));
    EXPECT_FALSE(mData->Measured(CAcqData::ResStandard, 1));
    EXPECT_EQ(StartedCommands().filter(QStringLiteral("Filter")), QStringList());  // no polarizers in mode 1
    // The table is emptied so that each case starts with no rows and its reading lands in row 1.
    mRead->ClearAcqData();
  }
}

TEST_F(ReadRunTest, StandardsAndSamplesAreStoredAsTheirOwnKindEachFollowedByNewData) {
  mRead->SetupModule(UserConfig(true), Rights(true));  // results cleared: no data name before the ID
  StartRun();
  mScript->PollAnswer = QStringLiteral("100,20,0");
  ASSERT_EQ(Measure(CAcqData::ResStandard, 1, "R1"), 0);
  ASSERT_EQ(Measure(CAcqData::ResSample, 1, "S7"), 0);
  // Each stored item raises its own NewDataAvail event: two items give two events.
  EXPECT_EQ(mEvents, (QStringList{QStringLiteral("NewDataAvail"), QStringLiteral("NewDataAvail")}));
  EXPECT_TRUE(mData->Measured(CAcqData::ResStandard, 1));
  EXPECT_TRUE(mData->Measured(CAcqData::ResSample, 1));
  // Records follow the order in which items were measured, not their kind. The standard comes
  // first here only because it was read first.
  EXPECT_EQ(mData->Record(1).ResType, CAcqData::ResStandard);
  EXPECT_EQ(mData->Record(2).ResType, CAcqData::ResSample);
  // Each item's one reading is its point 1, whatever row shows it.
  EXPECT_EQ(mData->Record(2).Point, 1);
  EXPECT_EQ(Table().Cell(1, 1).ToString(), QStringLiteral("R1"));
  EXPECT_EQ(Table().Cell(1, 2).ToString(), QStringLiteral("S7"));
}

TEST_F(ReadRunTest, PolarizedReadsSetThePolarizersAndWorkOutPOrR) {
  const struct {
    int Mode;
    double G;
    double Value1;
  } cases[] = {{UCRead::ModePolarization, 1, 0.5}, {UCRead::ModeAnisotropy, 1, 0.4},
               {UCRead::ModePolarization, 1.5, 1.0 / 3}, {UCRead::ModeAnisotropy, 1.5, 0.25}};
  // Answers are keyed by excitation/emission polarizer. The event flag of the Ver/Hor read (1)
  // does not reach the stored values checked here.
  Answer("Ver/Ver", "610,21.5,0");
  Answer("Ver/Hor", "205,22.0,1");
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << ", G " << c.G);
    ChooseMode(c.Mode);
    E("KVEBGIvv").SetValue(Variant(10.0));
    E("KVEBGIvh").SetValue(Variant(5.0));
    E("KVEGFactor").SetValue(Variant(c.G));
    StartRun();
    ASSERT_EQ(Measure(CAcqData::ResStandard, 1, "R1"), 0);
    const std::vector<double> values = Stored(1);
    // A polarized record holds four values: P or r, corrected Ivv, corrected Ivh, temperature.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_NEAR(values[0], c.Value1, 1e-12);
    EXPECT_EQ(values[1], 600);
    EXPECT_EQ(values[2], 200);
    EXPECT_EQ(values[3], 21.5);  // the temperature of the Ivv read
    // The table has five columns: the ID first, the mode's value in column 2 and the temperature
    // in column 5.
    ASSERT_EQ(Table().NrCols(), 5);
    EXPECT_NEAR(Table().Cell(2, 1).ToDouble(), c.Value1, 1e-12);
    EXPECT_EQ(Table().Cell(5, 1).ToDouble(), 21.5);
    // For each read, the excitation filter is set, then the emission filter, then the read
    // follows. Ivv comes before Ivh.
    EXPECT_EQ(StartedCommands(),
              (QStringList{"Set ExFilter=Ver", "Set EmFilter=Ver", "Get Int", "Set ExFilter=Ver", "Set EmFilter=Hor",
                           "Get Int"}));
    mRead->ClearAcqData();
  }
}

TEST_F(ReadRunTest, FastFiltersGetOneSecondToSettleBeforeEachPolarizedRead) {
  for (const bool fast : {false, true}) {
    SCOPED_TRACE(fast ? "fast filters" : "no fast filters");
    // An "FFA" entry among the optical accessories marks fast filters. The instrument info is
    // applied again and the display updated so that the module picks this up.
    mInfo->SetProp(QStringLiteral("OpticalAcc"), Variant(QLatin1String(fast ? "{ExFilterWheel;FFA}" : "{ExFilterWheel}")));
    ASSERT_EQ(mRead->SetInstrument(1, mInfo), 0);
    ASSERT_EQ(mRead->UpdateConfigDisplay(), 0);
    ChooseMode(UCRead::ModePolarization);
    StartRun();
    mScript->PollAnswer = QStringLiteral("100,20,0");
    const int64_t before = TestClock().NowMs();
    ASSERT_EQ(Measure(CAcqData::ResSample, 1, "S7"), 0);
    // A polarized item makes two reads, each waiting 1 s on the virtual clock: 2000 ms with fast
    // filters, 0 ms without.
    EXPECT_EQ(TestClock().NowMs() - before, fast ? 2000 : 0);
  }
}

TEST_F(ReadRunTest, AZeroDenominatorFailsTheItemWithTheDivisionError) {
  // The denominators are -200 + 1·200 = 0 for P and -400 + 2·200 = 0 for r, so both throw. For r,
  // -200 + 400 = 200 is not zero.
  EXPECT_THROW(UCRead::Polarization(-200, 200, 1), KvError);
  EXPECT_THROW(UCRead::Anisotropy(-400, 200, 1), KvError);
  EXPECT_NO_THROW(UCRead::Anisotropy(-200, 200, 1));

  ChooseMode(UCRead::ModePolarization);
  StartRun();
  Answer("Ver/Ver", "-200,20,0");
  Answer("Ver/Hor", "200,20,0");
  // The division error becomes the item's result. Nothing is shown or stored for it.
  EXPECT_EQ(Measure(CAcqData::ResSample, 1, "S7"), PlatformError::DivisionByZero);
  EXPECT_EQ(Table().NrRows(), 0);
  EXPECT_EQ(mData->RecordCount(), 0);
}

TEST_F(ReadRunTest, AFailedReadStoresNothingAndTheLampGoesOffAtTheEndOfTheRun) {
  StartRun();
  // A failing answer for "Get Int" makes the read fail with that error text.
  mScript->Start[QStringLiteral("Get Int")] = QStringLiteral("ReadErr:jammed");
  EXPECT_NE(Measure(CAcqData::ResSample, 1, "S7"), 0);
  EXPECT_EQ(Table().NrRows(), 0);
  EXPECT_EQ(mData->RecordCount(), 0);
  EXPECT_FALSE(mData->Measured(CAcqData::ResSample, 1));
  EXPECT_EQ(mEvents, QStringList());
  // With auto lamp the item switches the lamp on once. After this failed read it stays on until
  // the run ends.
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=On")), 1);
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=Off")), 0);

  EXPECT_EQ(mRead->ExitMeasurement(mMethod), 0);
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=Off")), 1);
  // ExitMeasurement switches the lamp off and releases the lock last.
  EXPECT_EQ(mScript->Log.last(), QStringLiteral("Lock 0"));
}

TEST_F(ReadRunTest, AReadingTheDataCannotKeepIsNotShown) {
  StartRun();
  mScript->PollAnswer = QStringLiteral("100,20,0");
  // The data holds one sample: a second one's reading has nowhere to go.
  EXPECT_EQ(Measure(CAcqData::ResSample, 2, "S8"), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(Table().NrRows(), 0);
  EXPECT_EQ(mData->RecordCount(), 0);
  EXPECT_EQ(mEvents, QStringList());
  // The lamp goes off after the reading all the same.
  EXPECT_EQ(mScript->Count(QStringLiteral("Exec Set Lamp=Off")), 1);
}

// More readings than a result could hold while each was stored at its table
// row (5,792: the curve of the nth item ran over n points), read, saved and
// read back with every value.
TEST_F(ReadRunTest, AResultOfThousandsOfReadingsKeepsEveryOneThroughSaveAndLoad) {
  constexpr int kItems = 6000;
  // Each item reads its number plus 0.25 (item 3 reads 3.25), so every stored value can be checked
  // against its item.
  const auto reading = [](int pItem) { return pItem + 0.25; };
  mMethod = Method();
  mScript = Script();
  QStringList ids;
  for (int i = 1; i <= kItems; ++i) ids << QStringLiteral("S%1").arg(i);
  // There are no standards, and the data name "Night" appears before each row's sample ID.
  mData = RunData(*mMethod, {}, ids, QStringLiteral("Night"));
  ASSERT_EQ(mRead->InitMeasurement(mMethod, mData), 0);
  for (int i = 1; i <= kItems; ++i) {
    // The scripted instrument reads its log at every poll: it stays short.
    mScript->Log.clear();
    mScript->PollAnswer = QStringLiteral("%1,20,0").arg(reading(i));
    ASSERT_EQ(mRead->MeasureSample(mMethod, CAcqData::ResSample, i, SampleInfo(ids[i - 1])), 0) << "item " << i;
  }
  ASSERT_EQ(mRead->ExitMeasurement(mMethod), 0);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("Night.res"));
  // The data is saved to a record file in a temporary directory and loaded back as a CRecord,
  // which must cast to CAcqData.
  ASSERT_EQ(CDataServices::SaveRecordFile(path, *mData), 0);
  std::shared_ptr<CRecord> read;
  ASSERT_EQ(CDataServices::LoadRecordFile(path, read), 0);
  const auto loaded = std::dynamic_pointer_cast<CAcqData>(read);
  ASSERT_TRUE(loaded);
  ASSERT_EQ(loaded->RecordCount(), kItems);
  for (int32_t r = 1; r <= kItems; ++r) {
    const CAcqRecord& record = loaded->Record(r);
    // The loaded records stay in item order: record r belongs to item r.
    ASSERT_EQ(record.Item, r);
    ASSERT_EQ(record.Values, (std::vector<double>{reading(r), 20, 0})) << "item " << r;
  }
  // The items' curves together are as long as the items.
  std::vector<CVector> curves;
  loaded->Curves(CAcqData::ResSample, 1, curves);
  int64_t points = 0;
  for (const CVector& curve : curves) points += curve.Count();
  // Each item is a single point, so the sample curves together hold 6000 points.
  EXPECT_EQ(points, kItems);

  // The loaded result shows every reading again.
  mRead->ClearAcqData();
  ASSERT_EQ(mRead->LoadAcqData(loaded), 0);
  ASSERT_EQ(Table().NrRows(), kItems);
  for (int row = 1; row <= kItems; ++row) {
    // A loaded row shows the data name, a dot and the sample ID, for example "Night.S12".
    ASSERT_EQ(Table().Cell(1, row).ToString(), QStringLiteral("Night.S%1").arg(row));
    ASSERT_EQ(Table().Cell(2, row).ToDouble(), reading(row)) << "row " << row;
  }
}

TEST_F(ReadRunTest, ALampThatDoesNotGoOnFailsTheItemInsteadOfStoringADarkReading) {
  StartRun();
  mScript->PollAnswer = QStringLiteral("3.5,20,0");  // what the dark gives
  // The first Exec answer makes switching the lamp on fail. The empty second answer covers a
  // following Exec.
  mScript->Exec[QStringLiteral("Set Lamp=On")] = {QStringLiteral("LampErr:lamp does not ignite"), QString()};
  const int32_t result = Measure(CAcqData::ResSample, 1, "S7");
  // The item answers the number registered for "LampErr", and the error text begins with the
  // message from the instrument.
  EXPECT_EQ(result, CErrorService::ErrNumber(CErrorService::LookupError(QStringLiteral("LampErr"))));
  EXPECT_TRUE(CErrorService::ErrorText(result).startsWith(QStringLiteral("lamp does not ignite")))
      << CErrorService::ErrorText(result).toStdString();
  // The error context is cleared so that it does not carry over into later tests.
  CErrorService::SetContext(QString());
  // No command was started, so no read took place in the dark.
  EXPECT_EQ(StartedCommands(), QStringList());
  EXPECT_EQ(Table().NrRows(), 0);
  EXPECT_EQ(mData->RecordCount(), 0);
  EXPECT_FALSE(mData->Measured(CAcqData::ResSample, 1));
  EXPECT_EQ(mEvents, QStringList());
}

namespace {
// A read module that never learns the instrument's filter wheels: a
// polarized mode without polarizer names, as a host could still drive it.
class UCReadBlindToFilters : public UCRead {
 public:
  using UCRead::UCRead;

 protected:
  // The override leaves the setup description unread, so no polarizer names and no fast filters
  // are learned.
  void SetEntryRanges(const CSetupDesc&) override {}
};
}  // namespace

TEST_F(ReadRunTest, InitMeasurementRefusesAPolarizedModeWithoutPolarizerNames) {
  mRead.reset();
  std::unique_ptr<UCReadBlindToFilters> blind = SetUpModule<UCReadBlindToFilters>();
  // UserChoose takes a 0-based index: 1 is the second mode, Polarization.
  blind->Entry(QStringLiteral("KVEReadMode"))->UserChoose(1);  // Polarization
  ASSERT_EQ(blind->Mode(), UCRead::ModePolarization);
  ASSERT_TRUE(blind->ExVer().isEmpty());
  const auto script = ScriptInstrument(*blind);
  const auto method = std::make_shared<CMethAcquis>();
  // InitMeasurement refuses the run with NoPolarizersError. The empty log shows that even the lock
  // was never sent.
  EXPECT_EQ(blind->InitMeasurement(method, RunData(*method, {}, {QStringLiteral("S7")})), UCRead::NoPolarizersError());
  CErrorService::SetContext(QString());
  // Refused before anything reached the instrument: no lock, no filter.
  EXPECT_EQ(script->Log, QStringList());
}

TEST_F(ReadRunTest, WithoutAutomaticLampTheLampIsLeftAsTheSetupSaysIt) {
  // Index 1 is the second item of the On/Off list.
  E("KVEAutoLamp").UserChoose(1);  // Off
  ASSERT_FALSE(mRead->AutoLamp());
  StartRun();
  mScript->PollAnswer = QStringLiteral("100,20,0");
  ASSERT_EQ(Measure(CAcqData::ResSample, 1, "S7"), 0);
  EXPECT_EQ(mRead->ExitMeasurement(mMethod), 0);
  // Neither the item nor ExitMeasurement sends a lamp-off command.
  EXPECT_EQ(mScript->Log.filter(QStringLiteral("Lamp=")).filter(QStringLiteral("Exec")).filter(QStringLiteral("Off")),
            QStringList());
}

// With auto lamp each read ends with the lamp off, whatever happened: the
// panel's setup may have switched it on.
TEST_F(ReadRunTest, TheReadButtonsTakeBackgroundsAndTheGFactorFromTheInstrument) {
  ASSERT_TRUE(mRead->AutoLamp());
  const auto lampOffLast = [this] { return !mScript->Log.isEmpty() && mScript->Log.last() == "Exec Set Lamp=Off"; };
  // A fresh script makes the log hold only what the button sends.
  mScript = Script();
  mScript->PollAnswer = QStringLiteral("153.2,25.0,0");
  mRead->BGReadButton()->Click();
  EXPECT_DOUBLE_EQ(E("KVEBG").Value().ToDouble(), 153.2);  // raw, no correction
  EXPECT_TRUE(lampOffLast()) << mScript->Log.join(' ').toStdString();

  ChooseMode(UCRead::ModeAnisotropy);
  Answer("Ver/Ver", "610,21.5,0");
  Answer("Ver/Hor", "205,22.0,0");
  Answer("Hor/Hor", "500,20,0");
  Answer("Hor/Ver", "450,20,0");
  mScript = Script();
  // In a polarized mode the background button reads Ver/Ver into BGIvv and Ver/Hor into BGIvh,
  // both raw.
  mRead->BGReadButton()->Click();
  EXPECT_EQ(E("KVEBGIvv").Value().ToDouble(), 610);
  EXPECT_EQ(E("KVEBGIvh").Value().ToDouble(), 205);
  EXPECT_TRUE(lampOffLast());
  mRead->GFactorReadButton()->Click();
  // G is Ihv/Ihh from the Hor/Hor and Hor/Ver reads: 450 / 500 = 0.9.
  EXPECT_DOUBLE_EQ(E("KVEGFactor").Value().ToDouble(), 0.9);
  EXPECT_TRUE(lampOffLast());
  // Neither locks the instrument.
  EXPECT_EQ(mScript->Count(QStringLiteral("Lock 1")), 0);

  Answer("Hor/Hor", "0,20,0");
  mScript = Script();
  // An empty text clears the error shown, so the check below sees only this click's error.
  CAppServices::ShowError(QString());
  mRead->GFactorReadButton()->Click();
  EXPECT_EQ(CAppServices::ErrorShown(), QStringLiteral("GFactor could not be calculated: Ihh=0 or Ihv=0"));
  // With Ihh = 0 no G is worked out, and the entry keeps its earlier 0.9.
  EXPECT_DOUBLE_EQ(E("KVEGFactor").Value().ToDouble(), 0.9);

  mScript->Start[QStringLiteral("Get Int")] = QStringLiteral("ReadErr:jammed");
  CAppServices::ShowError(QString());
  mRead->BGReadButton()->Click();
  // The shown error names the failed command in parentheses at its end. The entries keep their
  // values.
  EXPECT_TRUE(CAppServices::ErrorShown().endsWith("(Get Int)")) << CAppServices::ErrorShown().toStdString();
  EXPECT_EQ(E("KVEBGIvv").Value().ToDouble(), 610);
  EXPECT_TRUE(lampOffLast());
}

// A ratio of two readings has more digits than the field has room: it shows
// rounded, whole, and the method takes it as read.
TEST_F(ReadRunTest, AGFactorWithMoreDigitsThanItsFieldShowsRoundedAndWhole) {
  ChooseMode(UCRead::ModeAnisotropy);
  mRead->show();
  Answer("Hor/Hor", "500,20,0");
  // 602.2519 / 500 = 1.2045038, which shows as "1.2045".
  Answer("Hor/Ver", "602.2519,20,0");
  mScript = Script();
  mRead->GFactorReadButton()->Click();
  const KVEntry& entry = E("KVEGFactor");
  EXPECT_EQ(entry.ShownText(), QStringLiteral("1.2045"));
  const QLineEdit* field = entry.Field();
  EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->contentsRect().width());
  auto method = std::make_shared<CMethAcquis>();
  ASSERT_EQ(mRead->UpdateMethod(method), 0);
  // The method stores the full ratio, not the rounded text.
  EXPECT_DOUBLE_EQ(method->ParamValueOf(QStringLiteral("GFactor"), Variant()).ToDouble(), 602.2519 / 500);
}
