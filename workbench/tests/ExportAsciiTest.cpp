#include <gtest/gtest.h>

#include <optional>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "workbench/ExportAscii.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/KvNoValue.h"
#include "kvbase/CSignature.h"
#include "kvbase/CSignatureList.h"
#include "kvbase/testsupport/FullDisk.h"
#include "platform/PlatformErrors.h"

namespace {

QByteArray ReadAsciiExport(const QString& pPath) {
  QFile file(pPath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The expected text of a golden file, kept with LF endings in the source
// tree; the export ends every line with CR LF.
QByteArray GoldenText(const char* pName) {
  QByteArray text = ReadAsciiExport(QStringLiteral(WB_TEST_DATA "/") + pName);
  EXPECT_FALSE(text.isEmpty()) << pName;
  return text.replace("\n", "\r\n");
}

CParamDefRef InfoColumn(const QString& pID, int32_t pType, const QString& pCaption, const QString& pFormat = {}) {
  return CAppServices::NewParamDef(pID, pType, pCaption, "", 1, pFormat, "", "", true, 0, 0);
}

CParamSet ItemInfo(const QString& pID, double pConc) {
  CParamSet info;
  info.Add(InfoColumn(CDataServices::SampleIDKey(), 4, "Sample ID"), Variant(pID));
  info.Add(InfoColumn("Conc", 2, "Concentration", "0.00"), Variant(pConc));
  return info;
}

// Method with a run setup and pAxes scan axes (points given per axis), and
// the channels named in pChannels ("Int" and "Ref" captions "I" and "R").
CAcqData MakeData(const std::vector<std::pair<QString, int32_t>>& pAxes, const QStringList& pChannels) {
  CMethAcquis method;
  method.SetParamCount(2);
  method.SetParamDef(1, InfoColumn("Gain", 3, "Gain"));
  method.SetParamValue(1, Variant(int32_t(12)));
  method.SetParamDef(2, InfoColumn("Slit", 2, "Slit width", "0.0"));
  method.SetParamValue(2, Variant(2.5));
  method.SetAxisCount(static_cast<int32_t>(pAxes.size()));
  for (int32_t a = 1; a <= method.AxisCount(); ++a) {
    const auto& [id, points] = pAxes[static_cast<size_t>(a - 1)];
    method.SetSubAxisCount(a, 1);
    method.SetAxisDef(a, 1, InfoColumn(id, 2, id + " caption", "0.0"));
    method.SetPointCount(a, points);
    for (int32_t p = 1; p <= points; ++p) method.SetPointValue(a, 1, p, 100.0 * a + 5 * p);
  }
  method.SetResultDefCount(static_cast<int32_t>(pChannels.size()));
  for (int32_t k = 1; k <= method.ResultDefCount(); ++k) {
    const QString id = pChannels[k - 1];
    method.SetResultDef(k, CAppServices::NewResultDef(id, 2, id.left(1), "", "0.00"));
  }
  CAcqData data;
  data.SetMethod(method);
  data.AddStamp(std::make_shared<CSignature>("analyst", "Created", 46000.5));
  CParamSet inst;
  inst.Add(InfoColumn(CDataServices::InstNameKey(), 4, "Name"), Variant("QR5 lab 2"));
  inst.Add(InfoColumn(CDataServices::InstIDKey(), 4, "ID"), Variant("QR5-0042"));
  data.SetInstInfo(1, inst);
  return data;
}

class ExportAsciiTest : public ::testing::Test {
 protected:
  QString Export(const CAcqData& pData, int32_t pExpected = 0) {
    const QString path = mDir.filePath("out.txt");
    EXPECT_EQ(ExportAscii::ExportDataAscii(path, std::make_shared<CAcqData>(pData)), pExpected);
    return path;
  }
  QTemporaryDir mDir;
};

TEST_F(ExportAsciiTest, TimeDriveWritesOneTableOfStandardsThenSamplesPerChannel) {
  CAcqData data = MakeData({{"Time", 3}}, {"Int", "Ref"});
  data.AddStd(ItemInfo("S1", 1));
  data.AddStd(ItemInfo("S2", 2));
  data.AddSample(ItemInfo("P1", 0.5));
  for (int32_t p = 1; p <= 3; ++p) {
    data.StoreValues(1, p, CAcqData::ResStandard, CVector({10.0 + p, 20.0 + p}), 0);
    data.StoreValues(2, p, CAcqData::ResStandard, CVector({30.0 + p, 40.0 + p}), 0);
  }
  // Sample 1 goes beside the standards, not over standard 1; point 3 is
  // never measured, and a point stored again shows its later values.
  data.StoreValues(1, 1, CAcqData::ResSample, CVector({1.0, 2.0}), 0);
  data.StoreValues(1, 2, CAcqData::ResSample, CVector({5.0, 6.0}), 0);
  data.StoreValues(1, 1, CAcqData::ResSample, CVector({7.0, 8.0}), 0);
  // The items' flags follow their information.
  data.SetMeasured(CAcqData::ResStandard, 1, true);
  data.SetMeasured(CAcqData::ResSample, 1, true);
  EXPECT_EQ(ReadAsciiExport(Export(data)), GoldenText("ascii_timedrive.txt"));
}

TEST_F(ExportAsciiTest, RecordsShortOfChannelsLeaveTheRestMissing) {
  // A time drive's method has an intensity and an event channel, yet each
  // point stores the intensity alone.
  CAcqData data = MakeData({{"Time", 2}}, {"Int"});
  CMethAcquis method = *data.Method();
  method.SetResultDefCount(2);
  method.SetResultDef(2, CAppServices::NewResultDef("Event", 1, "E", "", ""));
  data.SetMethod(method);
  data.AddStd(ItemInfo("S1", 1));
  data.AddSample(ItemInfo("P1", 2));
  for (int32_t p = 1; p <= 2; ++p) {
    data.StoreValues(1, p, CAcqData::ResStandard, CVector({10.0 + p}), 0);
    data.StoreValues(1, p, CAcqData::ResSample, CVector({20.0 + p}), 0);
  }
  const QByteArray text = ReadAsciiExport(Export(data));
  EXPECT_TRUE(text.endsWith("[SampleData]\r\nTime caption\tI(S1)\tI(P1)\tE(S1)\tE(P1)\t\r\n"
                            "105.0\t11.00\t21.00\t~\t~\t\r\n110.0\t12.00\t22.00\t~\t~\t\r\n"))
      << text.toStdString();
}

TEST_F(ExportAsciiTest, MapWritesOneBlockPerItemWithItsOwnFlagAndNoRepeatedID) {
  CAcqData data = MakeData({{"ExWl", 2}, {"EmWl", 3}}, {"Int", "Ref"});
  for (const char* id : {"S1", "S2", "S3"}) data.AddStd(ItemInfo(id, 1));
  data.AddSample(ItemInfo("P1", 0.25));
  data.SetExcluded(CAcqData::ResStandard, 2, true);
  data.SetMeasured(CAcqData::ResStandard, 2, true);
  for (int32_t x = 1; x <= 2; ++x)
    for (int32_t y = 1; y <= 3; ++y) data.StoreMapValues(2, x, y, CAcqData::ResStandard, CVector({x * 10.0 + y, -1}));
  data.StoreMapValues(1, 2, 3, CAcqData::ResSample, CVector({99.0, -1}));
  EXPECT_EQ(ReadAsciiExport(Export(data)), GoldenText("ascii_map.txt"));
}

TEST_F(ExportAsciiTest, ScanWithoutStandardsOrItemsLeavesTheirSectionsOut) {
  CAcqData samplesOnly = MakeData({{"EmWl", 2}}, {"Int"});
  samplesOnly.AddSample(ItemInfo("P1", 3));
  samplesOnly.StoreValues(1, 2, CAcqData::ResSample, CVector({4.5}), 0);
  EXPECT_EQ(ReadAsciiExport(Export(samplesOnly)), GoldenText("ascii_scan.txt"));

  // Neither standards nor samples: the file ends with the axis values.
  const QByteArray empty = ReadAsciiExport(Export(MakeData({{"EmWl", 2}}, {"Int"})));
  EXPECT_TRUE(empty.endsWith("Slit width\t2.5\r\n\r\n[SampleData]\r\nEmWl caption\t\r\n105.0\t\r\n110.0\t\r\n"))
      << empty.toStdString();

  // No scan axis at all is the one-table layout with no point-count line.
  const QByteArray reading = ReadAsciiExport(Export(MakeData({}, {"Int"})));
  EXPECT_TRUE(reading.contains("NoScanDims\t0\r\n\r\n[Setup]")) << reading.toStdString();
  EXPECT_TRUE(reading.endsWith("[SampleData]\r\n\r\n")) << reading.toStdString();
}

TEST_F(ExportAsciiTest, ASetupValueWithoutCaptionIsNamedByItsKey) {
  CAcqData data = MakeData({{"EmWl", 2}}, {"Int"});
  CMethAcquis method = *data.Method();
  method.SetParamValueOf("CalibType", 4, Variant("Blank"));
  data.SetMethod(method);
  const QByteArray text = ReadAsciiExport(Export(data));
  EXPECT_TRUE(text.contains("[Setup]\r\nGain\t12\r\nSlit width\t2.5\r\nCalibType\tBlank\r\n\r\n")) << text.toStdString();
}

TEST_F(ExportAsciiTest, ReadingsWithoutAScanGoIntoOneRow) {
  // The read module numbers each item's record by its row in the module's
  // table and stores an event flag beyond the channels.
  CAcqData data = MakeData({}, {"Int", "Temp"});
  data.AddStd(ItemInfo("R1", 1));
  data.AddSample(ItemInfo("P1", 2));
  data.AddSample(ItemInfo("P2", 3));
  data.StoreValues(1, 1, CAcqData::ResStandard, CVector({264.37, 22.0, 0.0}), 0);
  data.StoreValues(1, 2, CAcqData::ResSample, CVector({439.58, 22.5, -1.0}), 0);
  data.StoreValues(2, 3, CAcqData::ResSample, CVector({12.0, 23.0, 0.0}), 0);
  const QByteArray text = ReadAsciiExport(Export(data));
  EXPECT_TRUE(text.endsWith("[SampleData]\r\nI(R1)\tI(P1)\tI(P2)\tT(R1)\tT(P1)\tT(P2)\t\r\n"
                            "264.37\t439.58\t12.00\t22.00\t22.50\t23.00\t\r\n"))
      << text.toStdString();
}

// Every line of a table holds as many cells as its header, and no text
// starts a line of its own.
TEST_F(ExportAsciiTest, TabsAndLineBreaksInTextsStayInsideTheirCell) {
  const auto cellCounts = [](const QByteArray& pText, const QByteArray& pSection) {
    QList<int> counts;
    const qsizetype at = pText.indexOf(pSection);
    if (at < 0) return counts;
    for (const QByteArray& line : pText.mid(at).split('\n').mid(1)) {
      if (line == "\r" || line.isEmpty() || line.startsWith('[')) break;
      counts << static_cast<int>(line.count('\t'));
    }
    return counts;
  };
  // One dimension: the info table and the data table's header.
  CAcqData data = MakeData({{"Time", 2}}, {"Int"});
  CParamSet info = ItemInfo("S\t1", 1);
  info.Add(InfoColumn("Note", 4, "Note\nof the lab"), Variant("first\r\nsecond"));
  data.AddStd(info);
  data.AddSample(ItemInfo("P\n1", 2));
  CParamSet inst;
  inst.Add(InfoColumn(CDataServices::InstNameKey(), 4, "Name"), Variant("QR5\tlab 2"));
  inst.Add(InfoColumn(CDataServices::InstIDKey(), 4, "ID"), Variant("QR5-0042"));
  data.SetInstInfo(1, inst);
  data.StoreValues(1, 1, CAcqData::ResStandard, CVector({11.0}), 0);
  const QByteArray text = ReadAsciiExport(Export(data));
  EXPECT_TRUE(text.contains("\r\nQR5 lab 2\tQR5-0042\r\n")) << text.toStdString();
  EXPECT_EQ(cellCounts(text, "[Standard Info]"), QList<int>({2, 2, 2, 2, 2})) << text.toStdString();
  EXPECT_TRUE(text.contains("\r\nNote of the lab\tfirst  second\t\r\n")) << text.toStdString();
  EXPECT_EQ(cellCounts(text, "[SampleData]"), QList<int>({3, 3, 3})) << text.toStdString();
  EXPECT_TRUE(text.contains("\tI(S 1)\tI(P 1)\t\r\n")) << text.toStdString();
  EXPECT_EQ(text.count('\n'), text.count("\r\n"));

  // A map: the item's heading and its key lines.
  CAcqData map = MakeData({{"ExWl", 1}, {"EmWl", 1}}, {"Int"});
  map.AddStd(info);
  const QByteArray blocks = ReadAsciiExport(Export(map));
  EXPECT_TRUE(blocks.contains(" S 1 ---")) << blocks.toStdString();
  EXPECT_TRUE(blocks.contains("\r\nSampleID\tS 1\r\n")) << blocks.toStdString();
  EXPECT_TRUE(blocks.contains("\r\nNote of the lab\tfirst  second\r\n")) << blocks.toStdString();
}

TEST_F(ExportAsciiTest, ReplacesAnOldFileWholeAndLeavesItWhenATableFails) {
  const QString path = mDir.filePath("out.txt");
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(5000, 'x'));
  old.close();
  CAcqData data = MakeData({{"EmWl", 2}}, {"Int"});
  data.AddSample(ItemInfo("P1", 3));
  const QByteArray written = ReadAsciiExport(Export(data));
  EXPECT_TRUE(written.startsWith("[Info]\r\nCreated\t")) << written.toStdString();
  EXPECT_FALSE(written.contains("xx"));

  // A point beyond the scan fails the data table: the export says so and the
  // file written before stays as it was rather than a cut-off copy.
  data.StoreValues(1, 9, CAcqData::ResSample, CVector({1.0}), 0);
  Export(data, PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ReadAsciiExport(path), written);
  // So does a sample numbered past the samples (its row taken out of the
  // table after it was measured), which would otherwise land in the next
  // channel's columns.
  CAcqData twoChannels = MakeData({{"EmWl", 2}}, {"Int", "Ref"});
  twoChannels.AddSample(ItemInfo("P1", 3));
  twoChannels.AddSample(ItemInfo("P2", 3));
  twoChannels.StoreValues(2, 1, CAcqData::ResSample, CVector({1.0, 2.0}), 0);
  twoChannels.SampleTable()->SetRowCount(1);
  Export(twoChannels, PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ReadAsciiExport(path), written);
}

// An export of many pieces writes the text the whole export gives, byte
// for byte; a block that fails after earlier ones went to the file, or a
// disk that fills, still leaves the old file as it was and nothing beside
// it.
TEST_F(ExportAsciiTest, ALargeExportIsWrittenWholeOrNotAtAll) {
  CAcqData data = MakeData({{"ExWl", 400}, {"EmWl", 30}}, {"Int"});
  data.AddSample(ItemInfo("P1", 1));
  data.AddSample(ItemInfo("P2", 2));
  for (int32_t x = 1; x <= 400; ++x)
    for (int32_t y = 1; y <= 30; ++y) data.StoreMapValues(1, x, y, CAcqData::ResSample, CVector({x * 1.25 + y / 7.0}));
  const auto shared = std::make_shared<CAcqData>(data);
  QByteArray whole;
  ASSERT_EQ(ExportAscii::DataText(shared, whole), 0);
  ASSERT_GT(whole.size(), 100000) << "a text of several pieces";
  const QString path = Export(data);
  EXPECT_TRUE(ReadAsciiExport(path) == whole);

  const auto keepsTheOldFile = [&](const char* pMeaning, const CAcqData& pData, int32_t pExpected, rlim_t pRoom) {
    SCOPED_TRACE(pMeaning);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    {
      std::optional<CFullDisk> full;
      if (pRoom > 0) full.emplace(pRoom);
      EXPECT_EQ(ExportAscii::ExportDataAscii(path, std::make_shared<CAcqData>(pData)), pExpected);
    }
    EXPECT_EQ(ReadAsciiExport(path), "old");
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.txt"});
  };
  // The second sample's block fails once the first one's is in the file.
  CAcqData failsLate = data;
  failsLate.StoreMapValues(2, 1, 1, CAcqData::ResSample, CVector());
  keepsTheOldFile("a block that fails late", failsLate, PlatformError::SubscriptOutOfRange, 0);
  keepsTheOldFile("a disk that fills", data, PlatformError::DeviceIO, 100000);
}

// A stored result may carry a column format of any length: a long one
// writes its long texts whole, one whose texts cannot be produced fails
// the export with "Overflow" and leaves no file.
TEST_F(ExportAsciiTest, LongChannelFormatsAreWrittenWholeOrRefused) {
  const auto withChannelFormat = [](const QString& pFormat) {
    CAcqData data = MakeData({{"EmWl", 2}}, {"Int"});
    CMethAcquis method = *data.Method();
    method.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "I", "", pFormat));
    data.SetMethod(method);
    data.AddSample(ItemInfo("P1", 3));
    data.StoreValues(1, 1, CAcqData::ResSample, CVector({1e22}), 0);
    data.StoreValues(1, 2, CAcqData::ResSample, CVector({-2.5}), 0);
    return data;
  };
  const QByteArray text = ReadAsciiExport(Export(withChannelFormat(QString(600, '0'))));
  const QByteArray big = "1" + QByteArray(22, '0');
  const QByteArray rows = "105.0\t" + big.rightJustified(600, '0') + "\t\r\n110.0\t-" +
                         QByteArray("3").rightJustified(600, '0') + "\t\r\n";
  EXPECT_TRUE(text.endsWith(rows)) << text.right(200).toStdString();

  const QString path = mDir.filePath("refused.txt");
  EXPECT_EQ(ExportAscii::ExportDataAscii(path, std::make_shared<CAcqData>(withChannelFormat(QString(1025, '0')))),
            PlatformError::Overflow);
  EXPECT_FALSE(QFile::exists(path));
}

// The number cells go into the file's bytes without a text of their own
// wherever their text is plain ASCII; every cell still reads as its
// format shows the value on screen, in any locale, with a prefix or suffix
// of any characters, in the exponent form and where the value is missing.
TEST_F(ExportAsciiTest, NumberCellsReadAsTheirFormatShowsThem) {
  const std::vector<double> values{2.5, -1234.5678, 0.1 + 0.2, 1e22, -3e-7, kNoValueNumber};
  const QLocale saved;
  for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(locale);
    for (const QString format : {"", "#", "0.00", "#,##0.0", "Sf3", "0.00E+00", "\u2248 0.0 \u00b0C", "0%"}) {
      SCOPED_TRACE(QString(locale.name() + " \"" + format + "\"").toStdString());
      CAcqData data = MakeData({{"EmWl", static_cast<int32_t>(values.size())}}, {"Int"});
      CMethAcquis method = *data.Method();
      method.SetResultDef(1, CAppServices::NewResultDef("Int", 2, "I", "", format));
      data.SetMethod(method);
      data.AddSample(ItemInfo("P1", 3));
      for (size_t p = 0; p < values.size(); ++p)
        if (values[p] != kNoValueNumber)
          data.StoreValues(1, static_cast<int32_t>(p + 1), CAcqData::ResSample, CVector({values[p]}), 0);
      const QStringList lines = QString::fromUtf8(ReadAsciiExport(Export(data))).split("\r\n");
      const qsizetype header = lines.indexOf("[SampleData]") + 1;
      ASSERT_GT(header, 0);
      const CNumberFormat shown(format, CConvert::kDisplayForm);
      for (size_t p = 0; p < values.size(); ++p) {
        const QStringList cells = lines.value(header + 1 + static_cast<qsizetype>(p)).split('\t');
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[1], shown.Text(values[p])) << p;
      }
    }
  }
  QLocale::setDefault(saved);
}

}  // namespace
