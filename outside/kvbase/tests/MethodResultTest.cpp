#include <gtest/gtest.h>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CParamDef.h"
#include "kvbase/COnlineResult.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CSignature.h"
#include "kvbase/KvNoValue.h"
#include "RecordTestSupport.h"

namespace {
CParamDefRef MethodDef(const QString& pID, int32_t pType) {
  return CAppServices::NewParamDef(pID, pType, pID, "", 1, "", "", "", true, 0, 0);
}

// A two-axis method: 3 emission points by 2 excitation steps, one channel.
std::shared_ptr<CMethAcquis> MapMethod() {
  auto m = std::make_shared<CMethAcquis>();
  m->SetName("Map");
  m->SetModuleTag("ZOLKScan3D:1.00.00");
  m->SetMethodType("FL3D");
  m->SetParamValueOf("WLStart1", 2, Variant(250.0));
  m->SetParamValueOf("CalibType", 4, Variant("References"));
  m->SetAccValueOf("YAutoMax", 1, Variant(true));
  m->SetSetupCount(1);
  m->Setup(1)->Add(MethodDef("Serial", 4), Variant("0815"));
  m->SetAxisCount(2);
  for (int axis = 1; axis <= 2; ++axis) {
    m->SetSubAxisCount(axis, 1);
    m->SetAxisDef(axis, 1, MethodDef(axis == 1 ? "EmWl" : "ExWl", 2));
  }
  m->SetPointCount(1, 3);
  for (int j = 1; j <= 3; ++j) m->SetPointValue(1, 1, j, 300 + 0.5 * (j - 1));
  m->SetPointCount(2, 2);
  m->SetPointValue(2, 1, 1, 250);
  m->SetPointValue(2, 1, 2, 255);
  m->SetResultDefCount(1);
  m->SetResultDef(1, CAppServices::NewResultDef("Int", 2, "Int", "#", "0.0000"));
  std::shared_ptr<CResultSelector> selector;
  CDataServices::NewResultSelector("", "Acq", "Any", "EmWl;Int", selector);
  m->SetOnlineResultCount(1);
  m->SetOnlineResult(1, CDataServices::NewOnlineGraph("Online Results", selector, Variant(), ""));
  m->StdTable()->AddColumn(MethodDef("SampleID", 4));
  m->StdTable()->AddColumn(MethodDef("Expected", 2));
  m->SampleTable()->AddColumn(MethodDef("SampleID", 4));
  m->BatchInfo()->Add(MethodDef("BatchInfo", 4), Variant("batch 7"));
  return m;
}

CParamSet Info(const QString& pID) {
  CParamSet info;
  info.Add(MethodDef("SampleID", 4), Variant(pID));
  return info;
}

CVector One(double pValue) { return CVector({pValue}); }
}  // namespace

TEST(MethAcquis, ParametersByKeyAxesAndTables) {
  auto m = MapMethod();
  EXPECT_EQ(m->ParamIndex("wlstart1"), 1);
  EXPECT_EQ(m->ParamIndex("None"), -1);
  EXPECT_EQ(m->ParamValueOf("WLStart1", Variant(-1.0)), Variant(250.0));
  EXPECT_EQ(m->ParamValueOf("WLEnd1", Variant(-1.0)), Variant(-1.0));
  EXPECT_EQ(m->SetupValues()->Def(2)->DataType(), 4);
  EXPECT_EQ(m->AccValueOf("YAutoMax", Variant(false)), Variant(true));
  // Appending a parameter the way entries do: raise the count, then define.
  m->SetParamCount(m->ParamCount() + 1);
  m->SetParamDef(3, MethodDef("Response", 2));
  m->SetParamValue(3, Variant(0.5));
  EXPECT_EQ(m->ParamIndex("Response"), 3);
  EXPECT_EQ(m->AxisTable(1)->RowCount(), 3);
  EXPECT_EQ(m->PointValue(1, 1, 3), 301.0);
  m->SetPointCount(1, 4);
  EXPECT_EQ(m->PointValue(1, 1, 4), kNoValueNumber);
  EXPECT_EQ(ErrorOf([&] { m->PointValue(3, 1, 1); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(m->Get("AppId").ToString(), "ZOLKScan3D:1.00.00");
  EXPECT_EQ(m->Get("StdColIndex", {Variant("expected")}).ToLong(), 2);
}

TEST(MethAcquis, EqualityIgnoresIdentityAndStampsAndCopiesAreDeep) {
  auto a = MapMethod();
  auto b = MapMethod();
  b->SetIdentity("{NEW}");
  b->AddStamp(CDataServices::NewStamp("anna", "Created", 1));
  EXPECT_TRUE(a->IsEqual(*b));
  EXPECT_TRUE(a->Call("IsEqual", {Variant(Variant::ObjectRef(b))}).ToBool());
  b->SetPointValue(2, 1, 2, 260);
  EXPECT_FALSE(a->IsEqual(*b));

  CMethAcquis copy;
  copy.Call("CopyFrom", {Variant(Variant::ObjectRef(b))});
  EXPECT_TRUE(copy.IsEqual(*b));
  EXPECT_EQ(copy.Identity(), "{NEW}");
  EXPECT_EQ(copy.Stamps()->Count(), 1);
  copy.AxisTable(1)->SetValue(1, 1, Variant(1.0));
  EXPECT_EQ(b->PointValue(1, 1, 1), 300.0);
  // The online definition and the result definition come back as their own
  // classes.
  EXPECT_EQ(copy.OnlineResult(1)->ClassID(), "COnlineGraph");
  EXPECT_EQ(std::static_pointer_cast<COnlineGraph>(copy.OnlineResult(1))->Selector()->Items(), "EmWl;Int");
  EXPECT_EQ(copy.ResultDef(1)->Format(), "0.0000");

  CMethCalc calc;
  EXPECT_FALSE(calc.Call("IsEqual", {Variant(Variant::ObjectRef(a))}).ToBool());
}

TEST(AcqData, CurvesOfPartlyMeasuredItemsRunOverTheWholeAxis) {
  CAcqData data;
  auto m = MapMethod();
  m->SetAxisCount(1);
  data.SetMethod(*m);
  data.SetupFromMethod();
  EXPECT_EQ(data.StdCount(), 0);
  EXPECT_EQ(data.StdTable()->ColCount(), 2);
  int32_t std1 = data.AddStd(Info("Std1"));
  int32_t s1 = data.AddSample(Info("S1"));
  int32_t s2 = data.AddSample(Info("S2"));
  EXPECT_EQ(std1, 1);
  EXPECT_EQ(s2, 2);
  EXPECT_EQ(data.SampleID(s2), "S2");
  data.StoreValues(std1, 1, 1, One(10), 0);
  data.StoreValues(s1, 1, 3, One(20), 0);
  data.StoreValues(s1, 2, 3, One(21), 0);  // point 3 never measured
  EXPECT_EQ(data.RecordCount(), 3);

  CVector x, y;
  data.Curve(3, s1, 1, x, y);
  EXPECT_EQ(x.Values(), (std::vector<double>{300, 300.5, 301}));
  EXPECT_EQ(y.Values(), (std::vector<double>{20, 21, kNoValueNumber}));
  data.Curve(3, s2, 1, x, y);
  EXPECT_EQ(y.Values(), (std::vector<double>(3, kNoValueNumber)));
  EXPECT_EQ(data.ItemInfo(3, s1)->ValueOf("SampleID"), Variant("S1"));
  EXPECT_EQ(ErrorOf([&] { data.StoreValues(1, 1, 2, One(1), 0); }), PlatformError::InvalidCall);
}

TEST(AcqData, MapsFillOneColumnPerSecondAxisPoint) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  int32_t item = data.AddStd(Info("Std1"));
  data.StoreMapValues(item, 2, 1, 1, One(5));
  data.StoreMapValues(item, 3, 2, 1, One(6));
  CVector x;
  CMatrix matrix;
  data.Map(1, item, 1, x, matrix);
  EXPECT_EQ(x.Count(), 3);
  ASSERT_EQ(matrix.ColCount(), 2);
  EXPECT_EQ(matrix.Column(1)->Values(), (std::vector<double>{kNoValueNumber, 5, kNoValueNumber}));
  EXPECT_EQ(matrix.Column(2)->Values(), (std::vector<double>{kNoValueNumber, kNoValueNumber, 6}));
  EXPECT_EQ(data.AxisValue(2, 1, 2), 255.0);
}

TEST(AcqData, DeleteExcludedRenumbersTheRemainingItems) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  for (const char* id : {"S1", "S2", "S3"}) {
    int32_t n = data.AddSample(Info(id));
    data.StoreValues(n, 1, 3, One(n * 10.0), 0);
    data.SetMeasured(3, n, true);
  }
  data.AddStd(Info("Std1"));
  data.StoreValues(1, 1, 1, One(1), 0);
  data.SetExcluded(3, 2, true);
  data.DeleteExcluded();
  ASSERT_EQ(data.SampleCount(), 2);
  EXPECT_EQ(data.SampleID(2), "S3");
  EXPECT_FALSE(data.Excluded(3, 2));
  EXPECT_TRUE(data.Measured(3, 2));
  EXPECT_EQ(data.StdCount(), 1);
  CVector x, y;
  data.Curve(3, 2, 1, x, y);
  EXPECT_EQ(y.Item(1), 30.0);
  EXPECT_EQ(data.RecordCount(), 3);
}

// A standard or sample measured again keeps its number: its points and its
// measured flag go, its information is the new measurement's, and every
// other item stays as it was.
TEST(AcqData, AnItemRenewedKeepsItsNumberAndLosesItsPoints) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  for (const char* id : {"S1", "S2"}) {
    const int32_t n = data.AddSample(Info(id));
    data.StoreValues(n, 1, 3, One(n * 10.0), 0);
    data.StoreValues(n, 2, 3, One(n * 10.0 + 1), 0);
  }
  data.AddStd(Info("Std1"));
  data.StoreValues(1, 1, 1, One(1), 0);
  data.SetMeasured(3, 1, true);
  data.SetExcluded(3, 1, true);
  data.RenewItem(3, 1, Info("S1b"));
  ASSERT_EQ(data.SampleCount(), 2);
  EXPECT_EQ(data.SampleID(1), "S1b");
  EXPECT_FALSE(data.Measured(3, 1));
  EXPECT_TRUE(data.Excluded(3, 1));
  ASSERT_EQ(data.RecordCount(), 3);
  for (int32_t r = 1; r <= data.RecordCount(); ++r) EXPECT_FALSE(data.Record(r).ResType == 3 && data.Record(r).Item == 1);
  // Its new points are its own, and the others' are still found in place.
  data.StoreValues(1, 1, 3, One(5), 0);
  data.StoreValues(2, 1, 3, One(25), 0);
  EXPECT_EQ(data.RecordCount(), 4);
  CVector x, y;
  data.Curve(3, 2, 1, x, y);
  EXPECT_EQ(y.Item(1), 25.0);
  EXPECT_EQ(ErrorOf([&] { data.RenewItem(3, 3, Info("S3")); }), PlatformError::SubscriptOutOfRange);
}

// An item's measured and excluded flags are the data's own: an
// information set never makes them columns of a table, and every reader
// of the item's information gets them after its columns, as the data say.
// A file written while the tables held them as columns, with the values of
// whenever the columns were last copied, reads with the file's flags, and
// the growth appended to such a file still fits it.
TEST(AcqData, AnItemsFlagsAreTheDatasOwnWhereverItsInformationComesFrom) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  data.SetupFromMethod();
  CParamSet info = Info("S1");
  info.Add(MethodDef("Measured", 1), Variant(true));
  info.Add(MethodDef("Excluded", 1), Variant(true));
  data.AddSample(info);
  data.SetSampleInfo(1, info);
  data.RenewItem(3, 1, info);
  EXPECT_LT(data.SampleTable()->IndexOf("Measured"), 0);
  EXPECT_LT(data.SampleTable()->IndexOf("Excluded"), 0);
  EXPECT_FALSE(data.Measured(3, 1));
  EXPECT_FALSE(data.Excluded(3, 1));
  data.SetMeasured(3, 1, true);
  const auto flagsOf = [](const CParamSet& pInfo) {
    QStringList texts;
    for (int32_t i = 1; i <= pInfo.Count(); ++i) texts << pInfo.Def(i)->ID() + "=" + pInfo.Value(i).ToString();
    return texts;
  };
  EXPECT_EQ(flagsOf(*data.ItemInfo(3, 1)), (QStringList{"SampleID=S1", "Measured=True", "Excluded=False"}));

  data.SampleTable()->AddColumn(MethodDef("Measured", 1));
  data.SampleTable()->SetValue(2, 1, Variant(false));
  CAcqData loaded;
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(SavedBytes(data));
  loaded.LoadFromBuffer(buffer, false);
  EXPECT_EQ(flagsOf(*loaded.ItemInfo(3, 1)), (QStringList{"SampleID=S1", "Measured=True", "Excluded=False"}));
  // Readers by member name see the same columns, the stale flag column
  // left out; the flags themselves come from Measured and Excluded.
  for (CAcqData* read : {&data, &loaded}) {
    EXPECT_EQ(read->Get("SampleColCount").ToLong(), 1);
    EXPECT_EQ(read->Get("SampleColDef", {1}).ToObjectAs<CParamDef>()->ID(), "SampleID");
    EXPECT_EQ(read->Get("SampleInfoValue", {1, 1}), Variant("S1"));
    EXPECT_EQ(ErrorOf([&] { read->Get("SampleInfoValue", {2, 1}); }), PlatformError::SubscriptOutOfRange);
  }
  CAcqData::SMark mark = data.Mark();
  data.AddSample(Info("S2"));
  const auto growth = data.GrowthSince(mark);
  ASSERT_TRUE(growth);
  loaded.AddGrowth(*growth);
  EXPECT_EQ(flagsOf(*loaded.ItemInfo(3, 2)), (QStringList{"SampleID=S2", "Measured=False", "Excluded=False"}));
}

// The sync before the flags were the data's own wrote each list row into
// its item's table whole, the columns the table lacked appended in the
// list's order: a result of those days holds "Measured" among the
// information and "Excluded" after it, standards and samples alike, with
// the values of whenever the list was last copied. Every reader passes
// over them wherever they stand: the information is read from the columns
// it is in, and the flags are the data's own.
TEST(AcqData, FlagColumnsAnOlderFileHoldsAmongTheInformationAreNotRead) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  const auto fill = [](CGenericList& pTable, const QStringList& pIDs, const std::vector<std::vector<Variant>>& pRows) {
    for (const QString& id : pIDs) pTable.AddColumn(MethodDef(id, 4));
    for (const auto& cells : pRows) {
      const int32_t row = pTable.AddRow();
      for (size_t c = 0; c < cells.size(); ++c) pTable.SetValue(static_cast<int32_t>(c + 1), row, cells[c]);
    }
  };
  // The method's columns, then those of the list's row it lacked.
  fill(*data.StdTable(), {"SampleID", "Expected", "Measured", "SamplePos", "Excluded"},
       {{Variant("Std1"), Variant("1.5"), Variant(true), Variant("A1"), Variant(true)}});
  fill(*data.SampleTable(), {"SampleID", "Measured", "SamplePos", "Required", "Excluded"},
       {{Variant("S1"), Variant(true), Variant("B1"), Variant(true), Variant(false)},
        {Variant("S2"), Variant(false), Variant("B2"), Variant(false), Variant(true)}});
  data.SetExcluded(3, 1, true);
  data.SetMeasured(3, 2, true);
  CAcqData loaded;
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(SavedBytes(data));
  loaded.LoadFromBuffer(buffer, false);

  const struct {
    int32_t ResType;
    QStringList Columns;  // the item's information, then its flags
    std::vector<QStringList> Rows;
  } kinds[] = {
      {1, {"SampleID", "Expected", "SamplePos", "Measured", "Excluded"}, {{"Std1", "1.5", "A1", "False", "False"}}},
      {3,
       {"SampleID", "SamplePos", "Required", "Measured", "Excluded"},
       {{"S1", "B1", "True", "False", "True"}, {"S2", "B2", "False", "True", "False"}}},
  };
  for (const CAcqData* read : {&data, &loaded}) {
    SCOPED_TRACE(read == &data ? "in memory" : "read from its file");
    for (const auto& kind : kinds) {
      SCOPED_TRACE(kind.ResType);
      const bool standards = kind.ResType == 1;
      const int32_t columns = static_cast<int32_t>(kind.Columns.size());
      // The information alone, by the readers of standards and samples.
      ASSERT_EQ(standards ? read->StdColCount() : read->SampleColCount(), columns - 2);
      for (int32_t c = 1; c <= columns - 2; ++c) {
        EXPECT_EQ((standards ? read->StdColDef(c) : read->SampleColDef(c))->ID(), kind.Columns[c - 1]);
        for (int32_t i = 1; i <= static_cast<int32_t>(kind.Rows.size()); ++i)
          EXPECT_EQ((standards ? read->StdInfoValue(c, i) : read->SampleInfoValue(c, i)).ToString(), kind.Rows[i - 1][c - 1]);
      }
      EXPECT_EQ(ErrorOf([&] { standards ? read->StdColDef(columns - 1) : read->SampleColDef(columns - 1); }),
                PlatformError::SubscriptOutOfRange);
      // With the flags, by every reader of an item's information.
      ASSERT_EQ(read->InfoColCount(kind.ResType), columns);
      const auto table = read->InfoTable(kind.ResType);
      ASSERT_EQ(table->ColCount(), columns);
      ASSERT_EQ(table->RowCount(), static_cast<int32_t>(kind.Rows.size()));
      for (int32_t c = 1; c <= columns; ++c) {
        EXPECT_EQ(read->InfoColDef(kind.ResType, c)->ID(), kind.Columns[c - 1]);
        EXPECT_EQ(table->ColDef(c)->ID(), kind.Columns[c - 1]);
        for (int32_t i = 1; i <= table->RowCount(); ++i) {
          EXPECT_EQ(read->InfoValue(kind.ResType, c, i).ToString(), kind.Rows[i - 1][c - 1]);
          EXPECT_EQ(table->Value(c, i).ToString(), kind.Rows[i - 1][c - 1]);
        }
      }
    }
  }
}

TEST(AcqData, StoringAPointAgainReplacesItsRecordInPlace) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  const int32_t std1 = data.AddStd(Info("Std1"));
  const int32_t s1 = data.AddSample(Info("S1"));
  data.StoreValues(s1, 1, 3, One(10), 1);
  data.StoreValues(s1, 2, 3, One(20), 2);
  data.StoreValues(std1, 2, 1, One(5), 0);  // same point, other kind: its own record
  data.StoreValues(s1, 2, 3, One(21), 3);
  data.StoreMapValues(s1, 2, 1, 3, One(30));  // a map point beside the curve point 2
  data.StoreMapValues(s1, 2, 1, 3, One(31));
  ASSERT_EQ(data.RecordCount(), 4);
  EXPECT_EQ(data.Record(2).Values, (std::vector<double>{21}));
  EXPECT_EQ(data.Record(2).Extra, 3.0);
  EXPECT_EQ(data.Record(4).Values, (std::vector<double>{31}));

  // After deleting an item the points left are still replaced, not added.
  data.SetExcluded(1, std1, true);
  data.DeleteExcluded();
  data.StoreValues(s1, 1, 3, One(11), 0);
  EXPECT_EQ(data.RecordCount(), 3);
  EXPECT_EQ(data.Record(1).Values, (std::vector<double>{11}));

  // Data read anew hold their points in order: storing one again still
  // replaces it, and a point of three channels keeps all three.
  CAcqData ordered;
  ordered.SetMethod(*MapMethod());
  const int32_t s = ordered.AddSample(Info("S1"));
  for (int32_t p = 1; p <= 3; ++p) ordered.StoreValues(s, p, 3, CVector({p * 1.0, 2.0, 3.0}), 0);
  CAcqData read;
  read.CopyFrom(ordered);
  read.StoreValues(s, 2, 3, One(22), 0);
  read.StoreValues(s, 4, 3, One(4), 0);
  ASSERT_EQ(read.RecordCount(), 4);
  EXPECT_EQ(read.Record(1).Values, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(read.Record(2).Values, (std::vector<double>{22}));
  EXPECT_EQ(read.Record(4).Values, (std::vector<double>{4}));
}

TEST(AcqData, DataHoldingAPointTwiceReadsWithTheLaterValues) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  const int32_t s1 = data.AddSample(Info("S1"));
  data.StoreValues(s1, 7, 3, One(1), 0);
  data.StoreValues(s1, 8, 3, One(2), 0);
  // Data saved before points were replaced in place: the second record
  // renumbered to point 7, as a second store of point 7 used to leave it.
  CDataBuffer second;
  for (int32_t n : {s1, 8, 0, 3}) second.WriteLong(n);
  CDataBuffer renumbered;
  for (int32_t n : {s1, 7, 0, 3}) renumbered.WriteLong(n);
  QByteArray bytes = SavedBytes(data);
  ASSERT_EQ(bytes.count(second.GetBytes()), 1);
  bytes.replace(second.GetBytes(), renumbered.GetBytes());

  CAcqData loaded;
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(bytes);
  loaded.LoadFromBuffer(buffer, false);
  ASSERT_EQ(loaded.RecordCount(), 1);
  EXPECT_EQ(loaded.Record(1).Values, (std::vector<double>{2}));
  loaded.StoreValues(s1, 7, 3, One(3), 0);
  EXPECT_EQ(loaded.RecordCount(), 1);
}

// A result measured with the map method without its axes: a curve runs
// over the stored point numbers.
namespace {
std::shared_ptr<CResults> AxislessResult() {
  auto result = std::make_shared<CResults>();
  auto process = std::make_shared<CProcess>();
  auto method = MapMethod();
  method->SetAxisCount(0);
  process->SetEntryCount(1);
  process->SetEntry(1, method, 0);
  result->SetProcess(process);
  return result;
}

// A result measured with the map method: standard "Std1" and its first
// point.
std::shared_ptr<CResults> MapResult() {
  auto process = std::make_shared<CProcess>();
  process->SetEntryCount(1);
  process->SetEntry(1, MapMethod(), 0);
  auto result = std::make_shared<CResults>();
  result->SetName("R1");
  result->SetProcess(process);
  const auto data = result->AcqData(1);
  data->StoreMapValues(data->AddStd(Info("Std1")), 1, 1, 1, One(1));
  return result;
}
}  // namespace

// A reading is an item's one point of data without an axis, its point 1.
// Files written before stored it at the table row that showed it; read,
// such points become 1. Data whose items hold several points, or that have
// an axis, keep theirs.
TEST(AcqData, AReadingAnOlderFileKeptAtItsTableRowReadsAsPoint1) {
  const struct {
    const char* Meaning;
    bool Axis;
    std::vector<std::pair<int32_t, int32_t>> Points;  // item, point; standards first
    std::vector<int32_t> Read;
  } cases[] = {
      {"one reading an item, at its row", false, {{2, 1}, {1, 2}, {2, 3}, {1, 4}}, {1, 1, 1, 1}},
      {"an item of two points", false, {{1, 1}, {2, 2}, {1, 3}, {1, 4}}, {1, 2, 3, 4}},
      {"a scan", true, {{1, 2}, {2, 3}, {1, 3}, {2, 1}}, {2, 3, 3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const auto method = MapMethod();
    if (!c.Axis) method->SetAxisCount(0);
    CAcqData data;
    data.SetMethod(*method);
    data.SetupFromMethod();
    for (int32_t i = 1; i <= 2; ++i) data.AddStd(Info(QStringLiteral("R%1").arg(i)));
    for (int32_t i = 1; i <= 2; ++i) data.AddSample(Info(QStringLiteral("S%1").arg(i)));
    for (size_t r = 0; r < c.Points.size(); ++r)
      data.StoreValues(c.Points[r].first, c.Points[r].second, r < 2 ? 1 : 3, One(10.0 + r), 0);
    CAcqData read;
    read.CopyFrom(data);
    ASSERT_EQ(read.RecordCount(), static_cast<int32_t>(c.Read.size()));
    for (int32_t r = 1; r <= read.RecordCount(); ++r) {
      EXPECT_EQ(read.Record(r).Point, c.Read[static_cast<size_t>(r - 1)]) << "record " << r;
      EXPECT_EQ(read.Record(r).Values, (std::vector<double>{10.0 + r - 1})) << "record " << r;
    }
    // A point stored again replaces its record.
    const CAcqRecord again = read.Record(2);
    read.StoreValues(again.Item, again.Point, again.ResType, One(20), 0);
    EXPECT_EQ(read.RecordCount(), static_cast<int32_t>(c.Read.size()));
  }
}

// A stored point names an item of its kind's table and points from 1 on;
// a curve is as long as its highest point. Data read from a file, whole or
// grown by an appended growth, holding any other point are damage: the
// curve of such a point would be written before its vector or cost
// gigabytes.
TEST(AcqData, APointTheDataCannotHoldIsRefusedWhenStoredAndWhenRead) {
  const auto axisless = [] {
    auto result = AxislessResult();
    result->AcqData(1)->AddStd(Info("Std1"));
    result->AcqData(1)->AddSample(Info("S1"));
    return result;
  };
  const auto pointBytes = [](int32_t pItem, int32_t pPoint, int32_t pPoint2, int32_t pResType) {
    CDataBuffer bytes;
    for (int32_t n : {pItem, pPoint, pPoint2, pResType}) bytes.WriteLong(n);
    return bytes.GetBytes();
  };
  const QByteArray stored = pointBytes(1, 7, 0, 3);
  const struct {
    const char* Meaning;
    int32_t Item, Point, Point2, ResType;
  } cases[] = {
      {"point 0", 1, 0, 0, 3},
      {"a negative point", 1, -1, 0, 3},
      {"the highest point a Long holds", 1, 2147483647, 0, 3},
      {"a point past the limit of data without axes", 1, CAcqData::kPointLimit + 1, 0, 3},
      {"a negative point on the second axis", 1, 7, -1, 3},
      {"item 0", 0, 7, 0, 3},
      {"a sample past the last", 2, 7, 0, 3},
      {"a result type that does not exist", 1, 7, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    const QByteArray damaged = pointBytes(c.Item, c.Point, c.Point2, c.ResType);
    const auto source = axisless();
    const auto data = source->AcqData(1);
    if (c.ResType == 3 && c.Point2 == 0) {
      EXPECT_NE(ErrorOf([&] { data->StoreValues(c.Item, c.Point, c.ResType, One(1), 0); }), 0);
    }
    EXPECT_EQ(data->RecordCount(), 0);

    // The data read whole.
    data->StoreValues(1, 7, 3, One(1), 0);
    QByteArray whole = SavedBytes(*data);
    ASSERT_EQ(whole.count(stored), 1);
    whole.replace(stored, damaged);
    CAcqData target;
    EXPECT_EQ(ExpectLoadFailsAndKeeps(target, whole), RecordError::BadRecord());

    // The data grown by a growth read from a copy's file.
    const auto copy = axisless();
    CResults::SMark mark = copy->Mark();
    copy->AcqData(1)->StoreValues(1, 7, 3, One(1), 0);
    CDataBuffer block;
    copy->GrowthSince(mark)->Save(block);
    QByteArray grown = block.GetBytes();
    ASSERT_EQ(grown.count(stored), 1);
    grown.replace(stored, damaged);
    block.SetBytes(grown);
    const auto grownCopy = axisless();
    EXPECT_EQ(ErrorOf([&] { grownCopy->ReadAppendedItem(block); }), RecordError::BadRecord());
  }
  // Within the limit, and past the method's points where it has an axis,
  // points store and read as they always did.
  auto data = axisless()->AcqData(1);
  data->StoreValues(1, CAcqData::kPointLimit, 3, One(2), 0);
  CAcqData read;
  read.CopyFrom(*data);
  EXPECT_EQ(read.RecordCount(), 1);
  CAcqData scan;
  scan.SetMethod(*MapMethod());
  scan.AddSample(Info("S1"));
  scan.StoreValues(1, 4, 3, One(3), 0);
  read.CopyFrom(scan);
  CVector x, y;
  read.Curve(3, 1, 1, x, y);
  EXPECT_EQ(y.Count(), 3);
}

// Without an axis every item's curve runs to its highest point: a few
// points numbered high, one an item, would cost gigabytes when shown. The
// curves of all items together hold at most as many points as one map,
// whether the points are stored, read whole or grown by a copy's growth.
TEST(AcqData, CurvesWithoutAnAxisTogetherHoldNoMorePointsThanAMap) {
  constexpr int32_t kItems = static_cast<int32_t>(CAcqData::kMapCellLimit / CAcqData::kPointLimit);
  const auto axisless = [] {
    auto result = AxislessResult();
    for (int32_t i = 1; i <= kItems + 1; ++i) result->AcqData(1)->AddSample(Info(QStringLiteral("S%1").arg(i)));
    return result;
  };
  // As many items as fit with one point each at the limit; a point of an
  // item that has one already costs nothing more.
  const auto source = axisless();
  const auto data = source->AcqData(1);
  for (int32_t i = 1; i <= kItems; ++i) data->StoreValues(i, CAcqData::kPointLimit, 3, One(i), 0);
  data->StoreValues(1, 5, 3, One(5), 0);
  CAcqData read;
  read.CopyFrom(*data);
  EXPECT_EQ(read.RecordCount(), kItems + 1);

  // One item more.
  EXPECT_EQ(ErrorOf([&] { data->StoreValues(kItems + 1, 2, 3, One(1), 0); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(data->RecordCount(), kItems + 1);
  // The same point read from a file: the last item's point, written as
  // item 1's, is moved to the item after the last full one.
  data->StoreValues(1, 6, 3, One(6), 0);
  const auto pointBytes = [](int32_t pItem, int32_t pPoint) {
    CDataBuffer bytes;
    for (int32_t n : {pItem, pPoint, 0, 3}) bytes.WriteLong(n);
    return bytes.GetBytes();
  };
  QByteArray whole = SavedBytes(*data);
  ASSERT_EQ(whole.count(pointBytes(1, 6)), 1);
  whole.replace(pointBytes(1, 6), pointBytes(kItems + 1, 2));
  CAcqData target;
  EXPECT_EQ(ExpectLoadFailsAndKeeps(target, whole), RecordError::BadRecord());

  // A copy's growth that brings it.
  const auto copy = std::static_pointer_cast<CResults>(source->CloneRecord());
  CResults::SMark mark = source->Mark();
  source->AcqData(1)->StoreValues(2, 7, 3, One(7), 0);
  CDataBuffer block;
  source->GrowthSince(mark)->Save(block);
  QByteArray grown = block.GetBytes();
  ASSERT_EQ(grown.count(pointBytes(2, 7)), 1);
  grown.replace(pointBytes(2, 7), pointBytes(kItems + 1, 2));
  block.SetBytes(grown);
  EXPECT_EQ(ErrorOf([&] { copy->ReadAppendedItem(block); }), RecordError::BadRecord());
}

TEST(AcqData, CurvesAndMapsOfAMissingItemOrChannelFailWith9) {
  CAcqData data;
  data.SetMethod(*MapMethod());  // one channel
  data.AddStd(Info("Std1"));
  data.AddSample(Info("S1"));
  data.AddSample(Info("S2"));
  struct Case {
    const char* Meaning;
    int32_t ResType, Item, Channel;
  } cases[] = {
      {"item 0", 3, 0, 1},
      {"a sample past the last", 3, 3, 1},
      {"a standard past the last", 1, 2, 1},
      {"channel 0", 3, 1, 0},
      {"a channel the method lacks", 3, 1, 2},
  };
  for (const Case& c : cases) {
    CVector x, y;
    CMatrix matrix;
    EXPECT_EQ(ErrorOf([&] { data.Curve(c.ResType, c.Item, c.Channel, x, y); }), PlatformError::SubscriptOutOfRange)
        << c.Meaning;
    EXPECT_EQ(ErrorOf([&] { data.Map(c.ResType, c.Item, c.Channel, x, matrix); }), PlatformError::SubscriptOutOfRange)
        << c.Meaning;
  }
  CVector x, y;
  data.Curve(1, 1, 1, x, y);
  EXPECT_EQ(y.Count(), 3);
}

// All curves of a kind at once are each item's own curve, over the axis
// and without one (each curve then as long as its item's points run, its X
// the point numbers), the points stored in any order.
TEST(AcqData, AllCurvesOfAKindAreEachItemsCurve) {
  constexpr double no = kNoValueNumber;
  auto overAxis = MapMethod();
  overAxis->SetAxisCount(1);
  const struct {
    const char* Meaning;
    std::shared_ptr<CMethAcquis> Method;
    std::vector<std::vector<double>> Samples;
  } cases[] = {
      {"over the axis", overAxis, {{11, 12, no}, {no, no, 23}, {no, no, no}}},
      {"without an axis", std::dynamic_pointer_cast<CMethAcquis>(AxislessResult()->Process()->Entry(1)->Method()),
       {{11, 12}, {no, no, 23}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Meaning);
    ASSERT_TRUE(c.Method);
    CAcqData data;
    data.SetMethod(*c.Method);
    data.SetupFromMethod();
    data.AddStd(Info("Std1"));
    for (const char* id : {"S1", "S2", "S3"}) data.AddSample(Info(id));
    data.StoreValues(1, 2, 1, One(10), 0);
    data.StoreValues(2, 3, 3, One(23), 0);
    data.StoreValues(1, 2, 3, One(12), 0);
    data.StoreValues(1, 1, 3, One(11), 0);
    std::vector<CVector> ys;
    data.Curves(3, 1, ys);
    ASSERT_EQ(ys.size(), c.Samples.size());
    for (size_t i = 0; i < ys.size(); ++i) EXPECT_EQ(ys[i].Values(), c.Samples[i]) << "sample " << i + 1;
    for (int32_t resType : {1, 3}) {
      data.Curves(resType, 1, ys);
      const int32_t items = resType == 1 ? data.StdCount() : data.SampleCount();
      ASSERT_EQ(static_cast<int32_t>(ys.size()), items);
      for (int32_t i = 1; i <= items; ++i) {
        CVector x, y, curveX;
        data.Curve(resType, i, 1, x, y);
        data.CurveX(ys[i - 1].Count(), curveX);
        EXPECT_EQ(curveX.Values(), x.Values()) << "kind " << resType << ", item " << i;
        EXPECT_EQ(ys[i - 1].Values(), y.Values()) << "kind " << resType << ", item " << i;
      }
    }
    EXPECT_EQ(ErrorOf([&] { data.Curves(3, 2, ys); }), PlatformError::SubscriptOutOfRange);
  }
}

// The maps of all items of a kind at once are each item's own map, and the
// curves of one y step its column, the points stored in any order; a step
// or channel the maps lack fails with 9.
TEST(AcqData, AllMapsOfAKindAndTheCurvesOfAStepAreEachItemsMap) {
  CAcqData data;
  data.SetMethod(*MapMethod());
  data.AddStd(Info("Std1"));
  for (const char* id : {"S1", "S2", "S3"}) data.AddSample(Info(id));
  data.StoreMapValues(2, 3, 2, 3, One(232));
  data.StoreMapValues(1, 1, 1, 1, One(111));
  data.StoreMapValues(1, 2, 1, 3, One(121));
  data.StoreValues(1, 2, 3, One(5), 0);  // a curve's point takes no part
  data.StoreMapValues(1, 1, 2, 3, One(112));
  for (int32_t resType : {1, 3}) {
    std::vector<CMatrix> maps;
    CVector mapsX;
    data.Maps(resType, 1, mapsX, maps);
    const int32_t items = resType == 1 ? data.StdCount() : data.SampleCount();
    ASSERT_EQ(static_cast<int32_t>(maps.size()), items);
    for (int32_t i = 1; i <= items; ++i) {
      SCOPED_TRACE(QStringLiteral("kind %1, item %2").arg(resType).arg(i).toStdString());
      CVector x;
      CMatrix map;
      data.Map(resType, i, 1, x, map);
      EXPECT_EQ(mapsX.Values(), x.Values());
      ASSERT_EQ(maps[i - 1].ColCount(), map.ColCount());
      for (int32_t step = 1; step <= map.ColCount(); ++step) {
        EXPECT_EQ(maps[i - 1].Column(step)->Values(), map.Column(step)->Values()) << "step " << step;
        CVector stepX;
        std::vector<CVector> ys;
        data.StepCurves(resType, 1, step, stepX, ys);
        EXPECT_EQ(stepX.Values(), x.Values());
        EXPECT_EQ(ys[i - 1].Values(), map.Column(step)->Values()) << "step " << step;
      }
    }
  }
  std::vector<CMatrix> maps;
  CVector x;
  data.Maps(3, 1, x, maps);
  EXPECT_EQ(maps[0].Column(2)->Values(), (std::vector<double>{112, kNoValueNumber, kNoValueNumber}));
  std::vector<CVector> ys;
  EXPECT_EQ(ErrorOf([&] { data.StepCurves(3, 1, 3, x, ys); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { data.StepCurves(3, 2, 1, x, ys); }), PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(ErrorOf([&] { data.Maps(3, 2, x, maps); }), PlatformError::SubscriptOutOfRange);
}

// Axis tables a few hundred kilobytes long can name billions of cells: such
// a map is refused before anything is laid out for it, also as one of the
// maps of all items, and before a y step of it is looked for.
TEST(AcqData, AMapOfMoreCellsThanAScanMakesIsRefusedNotLaidOut) {
  auto m = MapMethod();
  m->SetPointCount(1, 5000);
  m->SetPointCount(2, 5000);
  CAcqData data;
  data.SetMethod(*m);
  data.AddSample(Info("S1"));
  CVector x;
  CMatrix matrix;
  EXPECT_EQ(ErrorOf([&] { data.Map(3, 1, 1, x, matrix); }), PlatformError::Overflow);
  EXPECT_EQ(matrix.RowCount(), 0);
  std::vector<CMatrix> maps;
  std::vector<CVector> ys;
  EXPECT_EQ(ErrorOf([&] { data.Maps(3, 1, x, maps); }), PlatformError::Overflow);
  EXPECT_EQ(ErrorOf([&] { data.StepCurves(3, 1, 5001, x, ys); }), PlatformError::Overflow);
  EXPECT_TRUE(maps.empty() && ys.empty());
}

TEST(AcqData, AnswersTheExportAndSampleListMembersByName) {
  auto m = MapMethod();
  m->BatchInfo()->Add(MethodDef("Operator", 4), Variant("anna"));
  CAcqData data;
  data.SetMethod(*m);
  data.SetupFromMethod();
  CParamSet info = Info("S1");
  info.Add(MethodDef("Dilution", 2), Variant(2.5));
  const int32_t s1 = data.AddSample(info);
  data.AddStd(Info("Std1"));
  data.StoreMapValues(s1, 3, 2, 3, CVector({4.5}));
  data.StoreValues(s1, 1, 3, CVector({6.5}), 0.25);

  EXPECT_EQ(data.Get("BatchInfoCount").ToLong(), 2);
  EXPECT_EQ(data.Get("BatchInfoDef", {2}).ToObjectAs<CParamDef>()->ID(), "Operator");
  EXPECT_EQ(data.Get("BatchInfoValue", {2}), Variant("anna"));
  EXPECT_EQ(data.Get("StdColCount").ToLong(), 2);
  EXPECT_EQ(data.Get("StdColDef", {2}).ToObjectAs<CParamDef>()->ID(), "Expected");
  EXPECT_EQ(data.Get("StdInfoValue", {1, 1}), Variant("Std1"));
  EXPECT_EQ(data.Get("SampleColCount").ToLong(), 2);  // the information's Dilution was added
  EXPECT_EQ(data.Get("SampleColDef", {2}).ToObjectAs<CParamDef>()->ID(), "Dilution");
  EXPECT_EQ(data.Get("SampleInfoValue", {2, s1}).ToDouble(), 2.5);
  EXPECT_EQ(ErrorOf([&] { data.Get("SampleInfoValue", {3, s1}); }), PlatformError::SubscriptOutOfRange);

  // Records come back through by-reference arguments; the values fill the
  // caller's vector.
  auto values = std::make_shared<CVector>();
  Args map = {Variant(1), Variant(), Variant(), Variant(), Variant(), Variant(Variant::ObjectRef(values)), Variant()};
  data.Call("MapRecord", map);
  EXPECT_EQ(map[1].ToLong(), s1);
  EXPECT_EQ(map[2].ToLong(), 3);
  EXPECT_EQ(map[3].ToLong(), 2);
  EXPECT_EQ(map[4].ToLong(), 3);
  EXPECT_EQ(values->Values(), (std::vector<double>{4.5}));
  Args record = {Variant(2), Variant(), Variant(), Variant(), Variant(), Variant()};
  data.Call("Record", record);
  EXPECT_EQ(record[2].ToLong(), 1);
  EXPECT_EQ(record[3].ToLong(), 3);
  EXPECT_EQ(record[4].ToObjectAs<CVector>()->Values(), (std::vector<double>{6.5}));
  EXPECT_EQ(record[5].ToDouble(), 0.25);

  auto x = std::make_shared<CVector>();
  auto y = std::make_shared<CVector>();
  data.Call("Curve", {3, s1, 1, Variant(Variant::ObjectRef(x)), Variant(Variant::ObjectRef(y))});
  EXPECT_EQ(y->Values(), (std::vector<double>{6.5, kNoValueNumber, kNoValueNumber}));
  Args item = {3, s1, Variant()};
  data.Call("ItemInfo", item);
  EXPECT_EQ(item[2].ToObjectAs<CParamSet>()->ValueOf("Dilution").ToDouble(), 2.5);
  EXPECT_EQ(ErrorOf([&] { data.Call("StoreValues", {1, 1, 3, Variant()}); }), PlatformError::ObjectRequired);
}

TEST(AcqData, RoundTripWithCurvesMapsFlagsAndCorrections) {
  CAcqData data;
  data.SetName("Result 1");
  data.SetIdentity("{ID}");
  data.AddStamp(std::make_shared<CSignature>("anna", "Created", 46000.25));
  data.SetMethod(*MapMethod());
  data.SetupFromMethod();
  CParamSet identity;
  identity.Add(MethodDef("Name", 4), Variant("LS"));
  data.SetInstInfo(1, identity);
  int32_t item = data.AddSample(Info("S1"));
  data.SetExcluded(3, item, true);
  data.StoreMapValues(item, 1, 2, 3, One(7));
  data.StoreValues(item, 2, 3, CVector({1.5, kNoValueNumber}), 9);
  data.SetCorrectionCount(1);
  data.Correction(1)->SetID("EMCorrID");
  data.Correction(1)->SetNrPoints(2);
  data.Results()->AddColumn(MethodDef("Conc", 2));

  CAcqData loaded;
  ExpectEveryTruncationFails(data, loaded);
  EXPECT_EQ(loaded.Name(), "Result 1");
  EXPECT_EQ(loaded.InstInfo(1)->ValueOf("Name"), Variant("LS"));
  EXPECT_TRUE(loaded.Excluded(3, 1));
  EXPECT_EQ(loaded.Record(2).Values, (std::vector<double>{1.5, kNoValueNumber}));
  EXPECT_EQ(loaded.Record(2).Extra, 9.0);
  EXPECT_EQ(loaded.Record(1).Point2, 2);
  EXPECT_EQ(loaded.Correction(1)->ID(), "EMCorrID");
  EXPECT_TRUE(loaded.Method()->IsEqual(*data.Method()));
  EXPECT_EQ(loaded.BatchInfo()->ValueOf("BatchInfo"), Variant("batch 7"));
}

TEST(Results, ProcessGivesTheDataItsMethodUntilPointsAreStored) {
  auto process = std::make_shared<CProcess>();
  process->SetName("Method A");
  process->SetEntryCount(2);
  process->SetEntry(1, std::make_shared<CMethCalc>(), 0);
  process->SetEntry(2, MapMethod(), 0);
  EXPECT_EQ(process->Entry(2)->ClassName(), "CMethAcquis");
  EXPECT_EQ(process->Entry(1)->Get("ClassName").ToString(), "CMethCalc");
  EXPECT_EQ(process->LastEntryOf("cmethacquis"), 2);
  EXPECT_EQ(process->LastEntryOf("CMethPresent"), -1);

  CResults result;
  result.SetProcess(process);
  auto data = result.AcqData(1);
  EXPECT_EQ(data->ScanDimCount(), 2);
  EXPECT_EQ(data->SampleTable()->ColCount(), 1);
  data->StoreValues(data->AddSample(Info("S1")), 1, 3, One(1), 0);

  auto other = std::make_shared<CProcess>();
  other->SetEntryCount(1);
  other->SetEntry(1, std::make_shared<CMethAcquis>(), 0);
  result.SetProcess(other);
  EXPECT_EQ(result.Process(), other);
  EXPECT_EQ(data->ScanDimCount(), 2);  // measured data keep their method
  EXPECT_EQ(ErrorOf([&] { result.AcqData(2); }), PlatformError::SubscriptOutOfRange);
}

TEST(Results, TheDataCarryTheResultsName) {
  // Named in code and by member name, as the result list names it.
  CResults result;
  result.SetName("Run 7");
  EXPECT_EQ(result.AcqData(1)->Name(), "Run 7");
  result.Let("Name", Variant(QStringLiteral("Lab batch")));
  EXPECT_EQ(result.Name(), "Lab batch");
  EXPECT_EQ(result.AcqData(1)->Name(), "Lab batch");
  CStampedRecord& stamped = result;
  stamped.SetName("Renamed");
  EXPECT_EQ(result.AcqData(1)->Name(), "Renamed");
}

TEST(Results, ExperimentRoundTripAndDamagedInput) {
  auto process = std::make_shared<CProcess>();
  process->SetName("Method A");
  process->SetIdentity("{P}");
  process->SetInstType("ZOLK");
  process->SetAuxData(QByteArray("\0\1\2", 3));
  process->AddStamp(std::make_shared<CSignature>("anna", "Created", 46000.5));
  process->SetEntryCount(3);
  process->SetEntry(1, MapMethod(), 0);
  auto calc = std::make_shared<CMethCalc>();
  calc->SetParamValueOf("Fit", 4, Variant("Linear"));
  process->SetEntry(2, calc, 0);  // entry 3 stays without sub-method

  auto result = std::make_shared<CResults>();
  result->SetName("R1");
  result->SetComment("Created today");
  result->SetProcess(process);
  result->AcqData(1)->StoreValues(result->AcqData(1)->AddStd(Info("Std1")), 2, 1, One(3), 0);
  CExperiment experiment;
  experiment.SetName("Exp");
  EXPECT_EQ(experiment.Add(result), 1);
  EXPECT_EQ(experiment.Add(std::make_shared<CResults>()), 2);

  CExperiment loaded;
  ExpectEveryTruncationFails(experiment, loaded);
  ASSERT_EQ(loaded.Count(), 2);
  auto r = loaded.Item(1);
  EXPECT_EQ(r->Name(), "R1");
  EXPECT_EQ(r->Process()->AuxData(), QByteArray("\0\1\2", 3));
  EXPECT_EQ(r->Process()->Entry(3)->ClassName(), "");
  auto loadedCalc = std::dynamic_pointer_cast<CMethCalc>(r->Process()->Entry(2)->Method());
  ASSERT_TRUE(loadedCalc);
  EXPECT_EQ(loadedCalc->ParamValueOf("fit", Variant()), Variant("Linear"));
  EXPECT_EQ(r->AcqData(1)->Record(1).Point, 2);
  loaded.Remove(1);
  EXPECT_EQ(loaded.Item(1)->Name(), "");
  loaded.Clear();
  EXPECT_EQ(loaded.Count(), 0);

  // A result block whose data list is empty is damaged.
  CDataBuffer empty;
  empty.WriteTag("CResults#1");
  for (int i = 0; i < 3; ++i) empty.WriteString("");
  CSignatureList().Save(empty);
  CProcess().Save(empty);
  empty.WriteLong(0);
  empty.WriteTag("\\CResults");
  CResults target;
  EXPECT_EQ(ExpectLoadFailsAndKeeps(target, empty.GetBytes()), RecordError::BadRecord());
}

// An experiment or a result read from a file is handed over to the
// caller's record as it was read: the same result objects, no copies.
TEST(Results, MovingAnExperimentOrAResultHandsOverItsParts) {
  auto first = std::make_shared<CResults>();
  first->SetName("R1");
  CExperiment read;
  read.SetName("Read");
  read.Add(first);
  CExperiment shown;
  shown.Add(std::make_shared<CResults>());
  shown.Add(std::make_shared<CResults>());
  shown.MoveFrom(read);
  EXPECT_EQ(shown.Name(), "Read");
  ASSERT_EQ(shown.Count(), 1);
  EXPECT_EQ(shown.Item(1), first);

  CResults result;
  const auto data = first->AcqData(1);
  const auto process = first->Process();
  result.MoveFrom(*first);
  EXPECT_EQ(result.Name(), "R1");
  EXPECT_EQ(result.AcqData(1), data);
  EXPECT_EQ(result.Process(), process);
  CProcess other;
  EXPECT_EQ(ErrorOf([&] { result.MoveFrom(other); }), RecordError::InvRecType());
}

// A copy written whole and then grown batch by batch reads back as the
// result it follows; a change that a growth cannot carry asks for the whole
// copy instead, and leaves the mark where it was.
TEST(Results, ACopyGrowsByTheItemsFlagsAndPointsTheDataGained) {
  const auto result = MapResult();
  const auto data = result->AcqData(1);

  const auto copy = std::static_pointer_cast<CResults>(result->CloneRecord());
  CResults::SMark mark = result->Mark();
  const auto grow = [&] {
    const auto growth = result->GrowthSince(mark);
    if (!growth) return false;
    // Through its bytes, as the copy's file holds it.
    CDataBuffer block;
    growth->Save(block);
    copy->ReadAppendedItem(block);
    return block.AtEnd();
  };
  const auto empty = result->GrowthSince(mark);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Empty());

  // Points of an earlier item, a new item with a column of its own, its
  // points and flag, a flag of an earlier item.
  data->StoreMapValues(1, 2, 1, 1, One(2));
  CParamSet diluted = Info("S1");
  diluted.Add(MethodDef("Dilution", 2), Variant(2.5));
  const int32_t s1 = data->AddSample(diluted);
  data->StoreMapValues(s1, 1, 1, 3, One(3));
  data->SetMeasured(3, s1, true);
  data->SetExcluded(1, 1, true);
  ASSERT_TRUE(grow());
  EXPECT_EQ(SavedBytes(*copy), SavedBytes(*result));
  data->StoreMapValues(s1, 2, 2, 3, One(4));
  data->SetExcluded(1, 1, false);
  ASSERT_TRUE(grow());
  EXPECT_EQ(SavedBytes(*copy), SavedBytes(*result));

  const struct {
    const char* Name;
    std::function<void(CResults&)> Change;
  } changes[] = {
      {"a point stored again", [](CResults& r) { r.AcqData(1)->StoreMapValues(1, 1, 1, 1, One(9)); }},
      {"an item's information changed", [](CResults& r) { r.AcqData(1)->SetStdInfo(1, Info("Std9")); }},
      {"a new item's column filled in an earlier item",
       [](CResults& r) {
         CParamSet conc = Info("S2");
         conc.Add(MethodDef("Conc", 2), Variant(1.5));
         const auto data = r.AcqData(1);
         data->AddSample(conc);
         data->SampleTable()->SetValue(data->SampleTable()->IndexOf("Conc"), 1, Variant(3.0));
       }},
      {"a new stamp of the data",
       [](CResults& r) { r.AcqData(1)->AddStamp(std::make_shared<CSignature>("bob", "Created", 46001.0)); }},
      {"a column put before the others",
       [](CResults& r) { r.AcqData(1)->SampleTable()->InsertColumn(1, MethodDef("Position", 3)); }},
      {"excluded items removed",
       [](CResults& r) {
         r.AcqData(1)->SetExcluded(3, 1, true);
         r.AcqData(1)->DeleteExcluded();
       }},
      {"an item measured again", [](CResults& r) { r.AcqData(1)->RenewItem(1, 1, Info("Std1")); }},
      {"the result renamed", [](CResults& r) { r.SetName("Renamed"); }},
      // Tables stand in the marks by their revisions: a value changed in
      // one of them, or a column definition changed in place, is seen.
      {"a point of the data's axis moved", [](CResults& r) { r.AcqData(1)->Method()->SetPointValue(1, 1, 2, 999); }},
      {"a point of the method's axis moved",
       [](CResults& r) {
         std::dynamic_pointer_cast<CMethAcquis>(r.Process()->Entry(1)->Method())->SetPointValue(1, 1, 2, 999);
       }},
      {"an axis's definition changed in place", [](CResults& r) { r.AcqData(1)->Method()->AxisDef(1, 1)->SetWidth(9); }},
      {"a calculated value of the data",
       [](CResults& r) {
         const auto results = r.AcqData(1)->Results();
         results->AddColumn(MethodDef("Mean", 2));
         results->SetValue(1, results->AddRow(), Variant(1.5));
       }},
      {"the data read anew", [](CResults& r) { r.AcqData(1)->CopyFrom(*r.AcqData(1)->CloneRecord()); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    const auto changed = std::static_pointer_cast<CResults>(result->CloneRecord());
    CResults::SMark before = changed->Mark();
    const QByteArray frame = before.Frame;
    c.Change(*changed);
    EXPECT_EQ(changed->GrowthSince(before), nullptr);
    EXPECT_EQ(before.Frame, frame);
  }

  // A growth that does not fit the result is damage: here a row of three
  // cells for a table of two columns.
  {
    const auto other = std::static_pointer_cast<CResults>(result->CloneRecord());
    other->AcqData(1)->SampleTable()->AddColumn(MethodDef("Position", 3));
    CResults::SMark otherMark = other->Mark();
    other->AcqData(1)->AddSample(Info("S2"));
    const auto growth = other->GrowthSince(otherMark);
    ASSERT_TRUE(growth);
    CDataBuffer block;
    growth->Save(block);
    EXPECT_EQ(ErrorOf([&] { copy->ReadAppendedItem(block); }), RecordError::BadRecord());
  }
}

// Whatever changes in a result after a copy of it was written, the copy
// grown by what GrowthSince answers reads back as the result: a change a
// growth cannot carry must answer nullptr (the copy is then written whole),
// never a growth that leaves the copy stale. Definitions and tables stand
// in the marks by their revisions, so every setter of theirs counts here,
// wherever the definition sits.
TEST(Results, ACopyGrownAfterAnyChangeReadsBackAsTheResult) {
  const auto measured = [] {
    const auto result = MapResult();
    const auto data = result->AcqData(1);
    data->StoreMapValues(data->AddSample(Info("S1")), 1, 1, 3, One(2));
    data->SetMeasured(3, 1, true);
    CParamSet inst;
    inst.Add(MethodDef("Serial", 4), Variant("0815"));
    data->SetInstInfo(1, inst);
    data->SetCorrectionCount(1);
    const auto correction = data->Correction(1);
    correction->SetXDef(MethodDef("Wl", 2));
    correction->SetYDef(MethodDef("Factor", 2));
    correction->SetX(std::make_shared<CVector>(std::vector<double>{300, 301}));
    correction->SetY(std::make_shared<CVector>(std::vector<double>{1.0, 1.1}));
    const auto results = data->Results();
    results->AddColumn(MethodDef("Mean", 2));
    results->SetValue(1, results->AddRow(), Variant(1.5));
    return result;
  };
  const auto methodOf = [](CResults& r) {
    return std::dynamic_pointer_cast<CMethAcquis>(r.Process()->Entry(1)->Method());
  };
  const auto dataOf = [](CResults& r) { return r.AcqData(1); };
  const auto otherMethod = [] {
    auto method = MapMethod();
    method->SetName("Other");
    return method;
  };
  struct SChange {
    std::string Name;
    std::function<void(CResults&)> Apply;
  };
  std::vector<SChange> changes = {
      // The result and its process.
      {"the result renamed", [](CResults& r) { r.SetName("Renamed"); }},
      {"the result's comment", [](CResults& r) { r.SetComment("noted"); }},
      {"the result's identity", [](CResults& r) { r.SetIdentity("{1}"); }},
      {"a stamp of the result", [](CResults& r) { r.AddStamp(std::make_shared<CSignature>("bob", "Saved", 46001.0)); }},
      {"another process",
       [&](CResults& r) {
         auto process = std::make_shared<CProcess>();
         process->SetEntryCount(1);
         process->SetEntry(1, otherMethod(), 0);
         r.SetProcess(process);
       }},
      {"the process's instrument type", [](CResults& r) { r.Process()->SetInstType("ZOLK2"); }},
      {"the process's text", [](CResults& r) { r.Process()->SetAuxText("aux"); }},
      {"the process's bytes", [](CResults& r) { r.Process()->SetAuxData("\x01\x02"); }},
      {"an entry added to the process", [](CResults& r) { r.Process()->SetEntryCount(2); }},
      {"an entry's flag", [](CResults& r) { r.Process()->Entry(1)->SetFlag(1); }},
      {"an entry's method replaced", [&](CResults& r) { r.Process()->SetEntry(1, otherMethod(), 0); }},
      // The process's method and the data's copy of it.
      {"the method's type", [&](CResults& r) { methodOf(r)->SetMethodType("FL3DX"); }},
      {"the method's module tag", [&](CResults& r) { methodOf(r)->SetModuleTag("ZOLKScan3D:1.00.01"); }},
      {"a parameter of the method", [&](CResults& r) { methodOf(r)->SetParamValue(1, Variant(260.0)); }},
      {"an accessory parameter of the method", [&](CResults& r) { methodOf(r)->SetAccValue(1, Variant(false)); }},
      {"a setup value of the method", [&](CResults& r) { methodOf(r)->Setup(1)->SetValue(1, Variant("4711")); }},
      {"a point of the method's axis", [&](CResults& r) { methodOf(r)->SetPointValue(1, 1, 2, 999); }},
      {"a point added to the method's axis", [&](CResults& r) { methodOf(r)->SetPointCount(1, 4); }},
      {"a result definition replaced",
       [&](CResults& r) { methodOf(r)->SetResultDef(1, CAppServices::NewResultDef("Int2", 2, "Int2", "#", "")); }},
      {"a result definition's flag", [&](CResults& r) { methodOf(r)->ResultDef(1)->SetFlag(7); }},
      {"the online results dropped", [&](CResults& r) { methodOf(r)->SetOnlineResultCount(0); }},
      {"the method's batch information", [&](CResults& r) { methodOf(r)->BatchInfo()->SetValue(1, Variant("b8")); }},
      {"a column of the method's samples",
       [&](CResults& r) { methodOf(r)->SampleTable()->AddColumn(MethodDef("Conc", 2)); }},
      {"a parameter of the data's method", [&](CResults& r) { dataOf(r)->Method()->SetParamValue(1, Variant(260.0)); }},
      {"a point of the data's axis", [&](CResults& r) { dataOf(r)->Method()->SetPointValue(2, 1, 1, 249); }},
      {"a channel's flag", [&](CResults& r) { dataOf(r)->Method()->ResultDef(1)->SetFlag(7); }},
      {"the data's method replaced", [&](CResults& r) { dataOf(r)->SetMethod(*otherMethod()); }},
      {"the data's tables set up anew", [&](CResults& r) { dataOf(r)->SetupFromMethod(); }},
      // The data.
      {"the data renamed", [&](CResults& r) { dataOf(r)->SetName("Renamed"); }},
      {"a stamp of the data",
       [&](CResults& r) { dataOf(r)->AddStamp(std::make_shared<CSignature>("bob", "Created", 46001.0)); }},
      {"an instrument added", [&](CResults& r) { dataOf(r)->SetInstInfo(2, *dataOf(r)->InstInfo(1)); }},
      {"an instrument's value", [&](CResults& r) { dataOf(r)->InstInfo(1)->SetValue(1, Variant("4711")); }},
      {"the batch information replaced", [&](CResults& r) { dataOf(r)->SetBatchInfo(CParamSet()); }},
      {"a batch value", [&](CResults& r) { dataOf(r)->BatchInfo()->SetValue(1, Variant("b8")); }},
      {"a standard added", [&](CResults& r) { dataOf(r)->AddStd(Info("Std2")); }},
      {"a sample with a column of its own",
       [&](CResults& r) {
         CParamSet info = Info("S2");
         info.Add(MethodDef("Dilution", 2), Variant(2.5));
         dataOf(r)->AddSample(info);
       }},
      {"a new point", [&](CResults& r) { dataOf(r)->StoreMapValues(1, 2, 1, 3, One(3)); }},
      {"a point stored again", [&](CResults& r) { dataOf(r)->StoreMapValues(1, 1, 1, 3, One(9)); }},
      {"an item measured again", [&](CResults& r) { dataOf(r)->RenewItem(3, 1, Info("S1b")); }},
      {"a standard's information", [&](CResults& r) { dataOf(r)->SetStdInfo(1, Info("Std9")); }},
      {"a sample's information", [&](CResults& r) { dataOf(r)->SetSampleInfo(1, Info("S9")); }},
      {"a measured flag", [&](CResults& r) { dataOf(r)->SetMeasured(1, 1, true); }},
      {"an excluded flag", [&](CResults& r) { dataOf(r)->SetExcluded(3, 1, true); }},
      {"excluded items removed",
       [&](CResults& r) {
         dataOf(r)->SetExcluded(1, 1, true);
         dataOf(r)->DeleteExcluded();
       }},
      // The data's item tables.
      {"a value of a table", [&](CResults& r) { dataOf(r)->SampleTable()->SetValue(1, 1, Variant("S9")); }},
      {"a value of the last row",
       [&](CResults& r) { dataOf(r)->SampleTable()->SetValue(1, dataOf(r)->SampleCount(), Variant("S9")); }},
      {"the last row removed", [&](CResults& r) { dataOf(r)->SampleTable()->RemoveRow(dataOf(r)->SampleCount()); }},
      {"a column added to a table", [&](CResults& r) { dataOf(r)->SampleTable()->AddColumn(MethodDef("Conc", 2)); }},
      {"a column put first", [&](CResults& r) { dataOf(r)->StdTable()->InsertColumn(1, MethodDef("Pos", 4)); }},
      {"a column removed", [&](CResults& r) { dataOf(r)->SampleTable()->RemoveColumn(1); }},
      {"a column's definition replaced",
       [&](CResults& r) { dataOf(r)->SampleTable()->SetColDef(1, MethodDef("SampleNo", 4)); }},
      {"a row added to a table", [&](CResults& r) { dataOf(r)->SampleTable()->AddRow(); }},
      {"a row removed", [&](CResults& r) { dataOf(r)->StdTable()->RemoveRow(1); }},
      {"a row's values", [&](CResults& r) { dataOf(r)->SampleTable()->SetRowParams(1, Info("S9")); }},
      {"a table's columns counted up", [&](CResults& r) { dataOf(r)->SampleTable()->SetColCount(2); }},
      {"a table's rows counted down", [&](CResults& r) { dataOf(r)->SampleTable()->SetRowCount(0); }},
      {"a table cleared", [&](CResults& r) { dataOf(r)->StdTable()->Clear(); }},
      // Corrections and calculated values.
      {"a correction added", [&](CResults& r) { dataOf(r)->SetCorrectionCount(2); }},
      {"the corrections dropped", [&](CResults& r) { dataOf(r)->SetCorrectionCount(0); }},
      {"a correction's id", [&](CResults& r) { dataOf(r)->Correction(1)->SetID("Em"); }},
      {"a correction's axis replaced", [&](CResults& r) { dataOf(r)->Correction(1)->SetXDef(MethodDef("Ex", 2)); }},
      {"a correction's points replaced",
       [&](CResults& r) { dataOf(r)->Correction(1)->SetY(std::make_shared<CVector>(std::vector<double>{2, 3})); }},
      {"a correction's value in place", [&](CResults& r) { dataOf(r)->Correction(1)->X()->SetItem(2, 302); }},
      {"a correction's length", [&](CResults& r) { dataOf(r)->Correction(1)->SetNrPoints(3); }},
      {"a calculated value", [&](CResults& r) { dataOf(r)->Results()->SetValue(1, 1, Variant(2.5)); }},
      {"a calculated row", [&](CResults& r) { dataOf(r)->Results()->AddRow(); }},
      {"a calculated column", [&](CResults& r) { dataOf(r)->Results()->AddColumn(MethodDef("Sd", 2)); }},
  };
  // Every setter of a definition, on definitions wherever a result holds
  // them.
  const struct {
    const char* Name;
    std::function<CParamDefRef(CResults&)> Of;
  } places[] = {
      {"a sample column", [&](CResults& r) { return dataOf(r)->SampleTable()->ColDef(1); }},
      {"a standard column of the method", [&](CResults& r) { return methodOf(r)->StdTable()->ColDef(1); }},
      {"the data's axis", [&](CResults& r) { return dataOf(r)->AxisDef(1, 1); }},
      {"a channel", [&](CResults& r) { return CParamDefRef(dataOf(r)->ChannelDef(1)); }},
      {"a parameter", [&](CResults& r) { return dataOf(r)->SetupDef(1); }},
      {"a batch item", [&](CResults& r) { return dataOf(r)->BatchInfoDef(1); }},
      {"an instrument's item", [&](CResults& r) { return dataOf(r)->InstInfo(1)->Def(1); }},
      {"a correction's axis", [&](CResults& r) { return dataOf(r)->Correction(1)->XDef(); }},
      {"a calculated column", [&](CResults& r) { return dataOf(r)->Results()->ColDef(1); }},
  };
  const struct {
    const char* Name;
    std::function<void(CParamDef&)> Set;
  } setters[] = {
      {"ID", [](CParamDef& d) { d.SetID("Changed"); }},
      {"DataType", [](CParamDef& d) { d.SetDataType(CParamDef::TypeDate); }},
      {"Caption", [](CParamDef& d) { d.SetCaption("Changed"); }},
      {"Unit", [](CParamDef& d) { d.SetUnit("mm"); }},
      {"EntryKind", [](CParamDef& d) { d.SetEntryKind(3); }},
      {"Format", [](CParamDef& d) { d.SetFormat("0.00"); }},
      {"Range", [](CParamDef& d) { d.SetRange("[0;1]"); }},
      {"Description", [](CParamDef& d) { d.SetDescription("Changed"); }},
      {"Visible", [](CParamDef& d) { d.SetVisible(false); }},
      {"Width", [](CParamDef& d) { d.SetWidth(1200); }},
      {"SaveMode", [](CParamDef& d) { d.SetSaveMode("DontSave"); }},
      {"Flags", [](CParamDef& d) { d.SetFlags(CParamDef::FlagLockInfo | CParamDef::FlagMethod); }},
      {"Editable", [](CParamDef& d) { d.SetEditable(true); }},
      {"Removable", [](CParamDef& d) { d.SetRemovable(true); }},
      {"LockInfo", [](CParamDef& d) { d.SetLockInfo(true); }},
      {"MethodFlag", [](CParamDef& d) { d.SetMethodFlag(true); }},
  };
  for (const auto& place : places)
    for (const auto& setter : setters)
      changes.push_back({std::string(setter.Name) + " of " + place.Name,
                         [&](CResults& r) { setter.Set(*place.Of(r)); }});

  // Each change also after the copy grew by a sample, whose row the change
  // may touch: a copy follows a run batch by batch.
  for (const bool grown : {false, true}) {
    for (const SChange& c : changes) {
      SCOPED_TRACE(c.Name + (grown ? ", after a growth" : ""));
      const auto result = measured();
      const auto copy = std::static_pointer_cast<CResults>(result->CloneRecord());
      CResults::SMark mark = result->Mark();
      if (grown) {
        const auto data = dataOf(*result);
        data->StoreMapValues(data->AddSample(Info("S2")), 1, 1, 3, One(4));
        data->SetMeasured(3, 2, true);
        CDataBuffer block;
        result->GrowthSince(mark)->Save(block);
        copy->ReadAppendedItem(block);
      }
      const QByteArray before = SavedBytes(*result);
      c.Apply(*result);
      if (SavedBytes(*result) == before) {
        ADD_FAILURE() << "the change changed nothing";
        continue;
      }
      const auto growth = result->GrowthSince(mark);
      // Without a growth the copy is written whole, as the result is.
      if (!growth) continue;
      // Through its bytes, as the copy's file holds it.
      CDataBuffer block;
      growth->Save(block);
      copy->ReadAppendedItem(block);
      EXPECT_TRUE(SavedBytes(*copy) == SavedBytes(*result)) << "the grown copy is stale";
    }
  }
}

// A copy follows every batch of a run, so finding what the result gained
// must not cost what its method holds: the marks hold no table of the
// method, neither the result's nor the data's copy of it, however many
// points its axes have.
TEST(Results, AMarkHoldsNoTableOfTheMethod) {
  const auto markBytes = [](int32_t pPoints) {
    auto method = MapMethod();
    method->SetPointCount(1, pPoints);
    for (int32_t p = 1; p <= pPoints; ++p) method->SetPointValue(1, 1, p, 300 + 0.5 * p);
    auto process = std::make_shared<CProcess>();
    process->SetEntryCount(1);
    process->SetEntry(1, method, 0);
    CResults result;
    result.SetProcess(process);
    const CResults::SMark mark = result.Mark();
    return mark.Frame.size() + mark.DataMark.Frame.size();
  };
  EXPECT_EQ(markBytes(10000), markBytes(10));
}

TEST(MethAcquis, AnOnlineTableKeepsItsLayoutThroughSaveAndLoad) {
  auto m = MapMethod();
  std::shared_ptr<CResultSelector> selector;
  CDataServices::NewResultSelector("", "Acq", "Any", "SampleID;Int;Temp;", selector);
  auto layout = CDataServices::NewTableLayout({MethodDef("SampleID", 4), MethodDef("Int", 2), MethodDef("Temp", 2)});
  m->SetOnlineResult(1, CDataServices::NewOnlineTable("Online Result", selector, layout, ""));

  CDataBuffer buffer;
  m->Save(buffer);
  CMethAcquis copy;
  copy.Load(buffer);
  auto table = std::dynamic_pointer_cast<COnlineTable>(copy.OnlineResult(1));
  ASSERT_TRUE(table);
  EXPECT_EQ(table->Title(), "Online Result");
  EXPECT_EQ(table->Selector()->Items(), "SampleID;Int;Temp;");
  ASSERT_EQ(table->Layout()->ColCount(), 3);
  EXPECT_EQ(table->Layout()->ColDef(2)->ID(), "Int");
  EXPECT_EQ(table->Layout()->RowCount(), 0);
}
