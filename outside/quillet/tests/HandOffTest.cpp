/*
 * Tests the hand-off encoding through Write, Read and DumpLine, using buffers from
 * QuilletTestData. The tests check that a written buffer reads back with its fields and order, and
 * that an empty hand-off gives no items. They also check that damaged or foreign buffers raise an
 * error, that every truncation of a good buffer is refused, and that tabs and line breaks cannot
 * shift DumpLine's columns.
 */
#include <gtest/gtest.h>

#include "kvbase/CErrorService.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "quillet/QuilletHandOff.h"
#include "QuilletTestData.h"

using namespace QuilletTestData;

TEST(HandOff, TheValidationProgramsBufferReadsBackWhole) {
  const auto items = QuilletHandOff::Read(OneCurve(QStringLiteral("Raman"), 5));
  ASSERT_EQ(items.size(), 1u);
  const auto& item = items[0];
  EXPECT_EQ(item.SampleID, QStringLiteral("Sealed Water Cell"));
  EXPECT_EQ(item.Analyst, QStringLiteral("Ann Analyst"));
  EXPECT_EQ(item.Created, QStringLiteral("2026-03-05 14:07:09"));
  EXPECT_EQ(item.CurveID, QStringLiteral("Raman"));
  EXPECT_EQ(item.Points, 5);
  // Besides the extracted fields, the loaded curve must equal a freshly built one, and the list
  // must hold three entries.
  EXPECT_TRUE(item.Curve->IsEqual(*Curve(QStringLiteral("Raman"), 5)));
  EXPECT_EQ(item.Info->Count(), 3);
  EXPECT_EQ(QuilletHandOff::DumpLine(item),
            QStringLiteral("Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tRaman\t5"));
}

TEST(HandOff, SeveralPairsKeepTheirOrderAndAnEmptyHandOffIsValid) {
  CDataBuffer buffer;
  QuilletHandOff::Write(buffer, {{Info("A", "x", Created()), Curve("c1", 3)},
                                 {Info("B", "y", Created()), Curve("c2", 0)}});
  const auto items = QuilletHandOff::Read(buffer.GetBytes());
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].SampleID + items[0].CurveID, QStringLiteral("Ac1"));
  EXPECT_EQ(items[1].SampleID + items[1].CurveID, QStringLiteral("Bc2"));
  EXPECT_EQ(items[1].Points, 0);

  CDataBuffer none;
  // Zero pairs writes only the count, which Read accepts as an empty hand-off.
  QuilletHandOff::Write(none, {});
  EXPECT_TRUE(QuilletHandOff::Read(none.GetBytes()).empty());
}

// Whatever the bytes, reading either gives the items or raises an error:
// no crash, and no allocation from a count the bytes cannot back.
TEST(HandOff, DamagedOrForeignDataIsRefused) {
  const QByteArray good = OneCurve();
  // Replaces a good buffer's first four bytes, its count, with pCount and keeps the pairs after it
  // unchanged.
  auto withCount = [&](int32_t pCount) -> QByteArray {
    CDataBuffer buffer;
    buffer.WriteLong(pCount);
    return buffer.GetBytes() + good.mid(4);
  };
  // Writes a valid pair in the wrong order, so the first block Read loads as a list is a curve
  // block.
  auto curveFirst = [&]() -> QByteArray {
    CDataBuffer buffer;
    buffer.WriteLong(1);
    Curve("c", 2)->Save(buffer);
    Info("A", "x", Created())->Save(buffer);
    return buffer.GetBytes();
  };
  // Stores a Created value whose conversion during Read is expected to raise Overflow.
  auto createdBeyondEveryCalendar = [&]() -> QByteArray {
    CDataBuffer buffer;
    buffer.WriteLong(1);
    auto info = Info("A", "x", Created());
    info->SetValueOf("Created", Variant::FromSerialDate(1e300));
    info->Save(buffer);
    Curve("c", 2)->Save(buffer);
    return buffer.GetBytes();
  };
  // Writes one pair more than kMaxItems with all its bytes present, so only the kMaxItems check
  // can refuse it.
  auto tooMany = [&]() -> QByteArray {
    std::vector<std::pair<CParamSetRef, CCurveRef>> items;
    for (int i = 0; i <= QuilletHandOff::kMaxItems; ++i) items.push_back({std::make_shared<CParamSet>(), std::make_shared<CCurve>()});
    CDataBuffer buffer;
    QuilletHandOff::Write(buffer, items);
    return buffer.GetBytes();
  };
  struct Case {
    const char* Name;
    QByteArray Bytes;
    int32_t Error;  // 0: any error will do
  };
  // A negative count and a count too large for the bytes both fail in ReadCount with InputPastEnd.
  const Case cases[] = {
      {"empty", QByteArray(), PlatformError::InputPastEnd},
      {"count only", withCount(1).left(4), PlatformError::InputPastEnd},
      {"negative count", withCount(-1), PlatformError::InputPastEnd},
      {"huge count", withCount(2000000000), PlatformError::InputPastEnd},
      {"count above the pairs", withCount(2), 0},
      {"curve where the list belongs", curveFirst(), RecordError::InvRecType()},
      {"not a record", withCount(1).left(4) + QByteArray(64, 'x'), 0},
      {"bytes after the last pair", good + QByteArray("zz"), QuilletError::BadData()},
      {"more pairs than a hand-off may carry", tooMany(), QuilletError::BadData()},
      {"a date beyond every calendar", createdBeyondEveryCalendar(), PlatformError::Overflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const int32_t error = ErrorOf([&]() { QuilletHandOff::Read(c.Bytes); });
    if (c.Error != 0) {
      EXPECT_EQ(error, c.Error) << CErrorService::ErrorText(error).toStdString();
    } else {
      EXPECT_NE(error, 0);
    }
  }
  // Cut anywhere, the hand-off is refused.
  for (qsizetype length = 0; length < good.size(); ++length) {
    ASSERT_NE(ErrorOf([&]() { QuilletHandOff::Read(good.left(length)); }), 0) << "cut at " << length;
  }
}

TEST(HandOff, AFieldCannotShiftTheDumpLinesColumns) {
  QuilletHandOff::SItem item;
  item.SampleID = QStringLiteral("a\tb");
  item.Analyst = QStringLiteral("c\r\nd");
  item.CurveID = QStringLiteral("e");
  item.Points = 2;
  // The tab becomes one blank and CR LF becomes two, while the empty Created field keeps its place
  // as an empty column.
  EXPECT_EQ(QuilletHandOff::DumpLine(item), QStringLiteral("a b\tc  d\t\te\t2"));
}
