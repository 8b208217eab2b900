// The time drive, the wavelength scan, the 3D scan and the read module
// hosted by the workbench window as an installation hosts them: made by
// their ProgIDs from their control libraries, run over a standard and a
// sample on the simulated instrument, saved automatically as a record and
// as text, and loaded back.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CVector.h"
#include "kvbase/CResults.h"
#include "kvcontrols/KVSpread.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

// One acquisition module: its row of the module list, the class the window
// hosts, the entries that keep its measurement short, and the shape of the
// data one item gives.
struct SHostedModule {
  const char* ID;
  const char* ProgID;
  const char* ClassName;
  std::vector<HostedModuleTest::SEntryValue> Entries;
  int32_t ScanDims;
  int32_t Points1, Points2;
};

void PrintTo(const SHostedModule& pModule, std::ostream* pOut) { *pOut << pModule.ID; }

const SHostedModule kHostedModules[] = {
    {"ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive", {{"KVEDuration", -1, 5}, {"KVEInterval", -1, 1}}, 1, 6, 0},
    {"ZOLKWLScan", "ZOLKWLScan.UCWLScan", "UCWLScan", {{"KVEWLStart", -1, 450}, {"KVEWLEnd", -1, 460}}, 1, 21, 0},
    {"ZOLKScan3D",
     "ZOLKScan3D.UCScan3D",
     "UCScan3D",
     {{"KVEWLStart", 1, 450}, {"KVEWLEnd", 1, 460}, {"KVEWLStart", 2, 400}, {"KVEWLEnd", 2, 410}, {"KVEWLStep", -1, 10}},
     2,
     21,
     2},
    {"ZOLKRead", "ZOLKRead.UCRead", "UCRead", {}, 0, 0, 0},
};

class WindowModuleRunTest : public HostedModuleTest, public ::testing::WithParamInterface<SHostedModule> {
 protected:
  void SetUp() override {
    HostedModuleTest::SetUp();
    SetUpHosting(QLatin1String(GetParam().ID), QLatin1String(GetParam().ProgID));
  }

  // The window with the module on its acquisition tab, one standard and
  // one sample to measure, and both automatic savings on.
  void OpenWithModule() {
    QWidget& module = OpenWindowWithModule(GetParam().ClassName, 1, 1);
    ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveBinary"), QStringLiteral("True"));
    ModAppFct::State().AppConfig->SetText(QStringLiteral("AutoSaveAscii"), QStringLiteral("True"));
    SetEntries(module, GetParam().Entries);
  }

  static QStringList ResultFiles(const QString& pPattern) {
    return QDir(ModAppFct::ResultDirectory()).entryList({pPattern}, QDir::Files, QDir::Name);
  }
};

TEST_P(WindowModuleRunTest, ARunMeasuresTheStandardAndTheSampleAndSavesThemAsRecordAndText) {
  const SHostedModule& hosted = GetParam();
  OpenWithModule();
  mWindow->StartAcquisition();
  EXPECT_EQ(CAppServices::ErrorShown(), QString());

  ASSERT_NE(mWindow->SelectedResult(), nullptr);
  const auto data = mWindow->SelectedResult()->AcqData(1);
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->StdCount(), 1);
  ASSERT_EQ(data->SampleCount(), 1);
  EXPECT_TRUE(data->Measured(CAcqData::ResStandard, 1));
  EXPECT_TRUE(data->Measured(CAcqData::ResSample, 1));
  ASSERT_EQ(data->ScanDimCount(), hosted.ScanDims);
  const int32_t perItem = hosted.ScanDims == 0 ? 1 : hosted.Points1 * (hosted.ScanDims > 1 ? hosted.Points2 : 1);
  if (hosted.ScanDims >= 1) {
    EXPECT_EQ(data->PointCount(1), hosted.Points1);
  }
  if (hosted.ScanDims >= 2) {
    EXPECT_EQ(data->PointCount(2), hosted.Points2);
  }
  ASSERT_EQ(data->RecordCount(), 2 * perItem);
  for (int32_t r = 1; r <= data->RecordCount(); ++r) {
    const CAcqRecord& record = hosted.ScanDims > 1 ? data->MapRecord(r) : data->Record(r);
    ASSERT_FALSE(record.Values.empty());
    EXPECT_FALSE(CConvert::IsNoValue(record.Values.front())) << "record " << r;
  }

  // Both automatic copies are written; the text holds a value of each item.
  const QStringList records = ResultFiles(QStringLiteral("*.res"));
  const QStringList texts = ResultFiles(QStringLiteral("*.txt"));
  ASSERT_EQ(records.size(), 1);
  ASSERT_EQ(texts.size(), 1);
  QFile text(QDir(ModAppFct::ResultDirectory()).filePath(texts.first()));
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = text.readAll().split('\n');
  const qsizetype table = lines.indexOf(hosted.ScanDims > 1 ? "[SampleData 1]\r" : "[SampleData]\r");
  ASSERT_GE(table, 0);
  ASSERT_GT(lines.size(), table + 2);
  // The first row's axis value and the first channel of both items (a map
  // block: its axis value and both y steps); a time drive's event channel
  // is never filled.
  const QList<QByteArray> firstRow = lines[table + 2].split('\t');
  const qsizetype filled = hosted.ScanDims == 0 ? 2 : 3;
  ASSERT_GT(firstRow.size(), filled);
  for (const QByteArray& cell : firstRow.mid(0, filled)) EXPECT_NE(cell, "~") << lines[table + 2].data();

  // A scan saved as a spectrum or time-drive file is named after the result.
  if (hosted.ScanDims == 1) {
    const QString name = QStringLiteral("Named");
    const char* extension = QByteArray(hosted.ClassName) == "UCTimeDrive" ? ".td" : ".sp";
    const QString path = QDir(ModAppFct::ResultDirectory()).filePath(name + QLatin1String(extension));
    mPrompt.AnswerSaveFile(path);
    mWindow->ExportResult();
    QFile spectrum(path);
    ASSERT_TRUE(spectrum.open(QIODevice::ReadOnly)) << CAppServices::ErrorShown().toStdString();
    EXPECT_TRUE(spectrum.readAll().contains("\r\nName\tNamed\r\n"));
    EXPECT_EQ(data->Name(), name);
  }

  // The saved record comes back into the list and the module shows it.
  ASSERT_EQ(mWindow->ImportResultRecord(QDir(ModAppFct::ResultDirectory()).filePath(records.first())), 0);
  EXPECT_EQ(mWindow->PushResultToModules(), 0);
  EXPECT_EQ(mWindow->SelectedResult()->AcqData(1)->RecordCount(), data->RecordCount());
}

// A read result at the most readings a result could hold while each was
// stored at its table row (5,792: the curve of the nth item ran over n
// points), as the program then saved it: Start takes further readings into
// it, and Save Data and Load Data keep every one.
class WindowReadResultTest : public HostedModuleTest {
 protected:
  static QString ResultFile(const char* pName) {
    return QDir(ModAppFct::ResultDirectory()).filePath(QLatin1String(pName));
  }
  void LoadData(const QString& pPath) {
    mPrompt.AnswerOpenFile(pPath);
    mWindow->OnMainToolbar(QStringLiteral("LoadData"), QString());
  }
  // Each item's values, standards and samples, in the order of the records.
  static std::vector<std::pair<int32_t, std::vector<double>>> Readings(const CAcqData& pData) {
    std::vector<std::pair<int32_t, std::vector<double>>> readings;
    for (int32_t r = 1; r <= pData.RecordCount(); ++r)
      readings.emplace_back(pData.Record(r).ResType * 100000 + pData.Record(r).Item, pData.Record(r).Values);
    return readings;
  }
};

TEST_F(WindowReadResultTest, AResultAtTheFormerLimitTakesFurtherReadingsAndKeepsEveryOne) {
  constexpr int32_t kHeld = 5792;
  constexpr int32_t kMore = 3;
  SetUpHosting(QStringLiteral("ZOLKRead"), QStringLiteral("ZOLKRead.UCRead"));
  QWidget& module = OpenWindowWithModule("UCRead", 0, 1);
  mWindow->StartAcquisition();
  ASSERT_EQ(CAppServices::ErrorShown(), QString());
  const auto result = std::static_pointer_cast<CResults>(mWindow->SelectedResult()->CloneRecord());
  const auto held = result->AcqData(1);
  ASSERT_EQ(held->RecordCount(), 1);
  for (int32_t n = 2; n <= kHeld; ++n) {
    CParamSet info;
    info.CopyFrom(*held->ItemInfo(CAcqData::ResSample, 1));
    info.SetValueOf(CDataServices::SampleIDKey(), Variant(QStringLiteral("S%1").arg(n)));
    ASSERT_EQ(held->AddSample(info), n);
    held->StoreValues(n, n, CAcqData::ResSample, CVector({n + 0.5, 20, 0}), 0);
    held->SetMeasured(CAcqData::ResSample, n, true);
  }
  ASSERT_EQ(CDataServices::SaveRecordFile(ResultFile("Held.res"), *result), 0);
  LoadData(ResultFile("Held.res"));
  ASSERT_EQ(mWindow->SelectedResult()->AcqData(1)->SampleCount(), kHeld);

  CTestModule::Find(QStringLiteral("Sampler"))->SetList(0, kMore);
  mWindow->StartAcquisition();
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  const auto grown = mWindow->SelectedResult()->AcqData(1);
  ASSERT_EQ(grown->SampleCount(), kHeld + kMore);
  ASSERT_EQ(grown->RecordCount(), kHeld + kMore);
  // The items' curves together are as long as the items.
  std::vector<CVector> curves;
  grown->Curves(CAcqData::ResSample, 1, curves);
  int64_t points = 0;
  for (const CVector& curve : curves) points += curve.Count();
  EXPECT_EQ(points, kHeld + kMore);

  const auto readings = Readings(*grown);
  mPrompt.AnswerSaveFile(ResultFile("Grown.res"));
  mWindow->OnMainToolbar(QStringLiteral("SaveData"), QString());
  ASSERT_EQ(CAppServices::ErrorShown(), QString());
  LoadData(ResultFile("Grown.res"));
  const auto loaded = mWindow->SelectedResult()->AcqData(1);
  ASSERT_NE(loaded, grown);
  EXPECT_EQ(Readings(*loaded), readings);
  for (int32_t n = 2; n <= kHeld; ++n)
    ASSERT_EQ(loaded->Record(n).Values, (std::vector<double>{n + 0.5, 20, 0})) << "item " << n;
  // The read module shows every one of them.
  const KVSpread* table = module.findChild<KVSpread*>(QStringLiteral("KVSResult"));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->NrRows(), kHeld + kMore);
  for (int row = 1; row <= table->NrRows(); ++row)
    ASSERT_EQ(table->Cell(2, row).ToDouble(), loaded->Record(row).Values.front()) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(AcquisitionModules, WindowModuleRunTest, ::testing::ValuesIn(kHostedModules),
                         [](const ::testing::TestParamInfo<SHostedModule>& pInfo) {
                           return std::string(pInfo.param.ClassName);
                         });

}  // namespace
