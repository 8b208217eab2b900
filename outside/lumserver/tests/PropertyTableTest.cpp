#include <gtest/gtest.h>

#include <cmath>

#include "kvbase/KVRange.h"
#include "LumTestBench.h"

namespace {
// The smallest step a property's values take: a whole number for an
// integer, the last decimal of its format, a thousandth without one.
double Step(const SLumProperty& pProperty) {
  if (pProperty.DataType == 3) return 1;
  const qsizetype point = pProperty.Format.indexOf(QLatin1Char('.'));
  return point < 0 ? (pProperty.Format.isEmpty() ? 0.001 : 1)
                   : std::pow(10.0, -static_cast<double>(pProperty.Format.size() - point - 1));
}

// Every property takes the ends of the range it describes (each item of a
// choice) and refuses a value beyond each end with the invalid-value
// answer, and a panel entry built on the same range agrees with it on
// every such value: the panel offers exactly what the instrument takes.
TEST(PropertyTable, EveryRangeTakesItsEndsAndRefusesWhatLiesBeyond) {
  LumTestBench bench({}, {{QStringLiteral("SampleAcc"), QStringLiteral("{CellChanger4;Stirrer;Peltier}")}});
  for (const SLumProperty& property : CLumInstrument::Properties()) {
    const QString rangeText = bench.Instrument->RangeOf(property);
    const KVRange range(rangeText);
    auto expect = [&](double pNumber, const QString& pText, bool pTaken, bool pEntryToo = true) {
      // The phosphorescence timing is checked in the mode that uses it.
      ASSERT_EQ(bench.Exec(QStringLiteral("Set LumMode=Phos")), QString());
      const QString key = bench.Exec(QStringLiteral("Set %1=%2").arg(property.Id, pText));
      EXPECT_EQ(key, pTaken ? QString() : QStringLiteral("LumInvValue"))
          << property.Id.toStdString() << "=" << pText.toStdString();
      if (pEntryToo && (property.Check != ELumCheck::AlsoZero || pNumber != 0)) {
        EXPECT_EQ(range.Accepts(pText, property.DataType, CConvert::kStoredForm), pTaken)
            << "entry and instrument differ on " << property.Id.toStdString() << "=" << pText.toStdString();
      }
    };
    auto number = [&](double pValue, bool pTaken, bool pEntryToo = true) {
      expect(pValue, QString::number(pValue, 'g', 12), pTaken, pEntryToo);
    };
    if (range.GetKind() == KVRange::Kind::List) {
      for (const QString& item : range.Items()) expect(1, item, true);
      expect(1, QStringLiteral("Nonsense"), false);
    } else if (range.GetKind() == KVRange::Kind::Interval) {
      const double step = Step(property);
      if (range.HasMin()) {
        number(range.Min(), true);
        number(range.Min() - step, false);
      }
      if (range.HasMax()) {
        number(range.Max(), true);
        number(range.Max() + step, false);
      }
      // An integer takes no fraction between its ends (an entry formats
      // its value as a whole number before it is sent).
      if (property.DataType == 3) number(range.Min() + 0.5, false, false);
    }
  }
}

// What the description says of each item is what its row says, in the
// row's order, and the current setup reads as the current text shows.
TEST(PropertyTable, DescriptionCurrentSetupAndTextComeFromTheRows) {
  LumTestBench bench;
  ASSERT_EQ(bench.Exec(QStringLiteral("Set Voltage=612.4")), QString());
  ASSERT_EQ(bench.Exec(QStringLiteral("Set ExWl=396.96")), QString());
  const QList<SLumSetupItem> desc = bench.Instrument->SetupDesc();
  const std::vector<Variant> values = bench.Instrument->CurrentSetup();
  ASSERT_EQ(static_cast<size_t>(desc.size()), values.size());
  for (qsizetype i = 0; i < desc.size(); ++i) {
    const SLumSetupItem& item = desc[i];
    QString text;
    ASSERT_EQ(bench.Exec(QStringLiteral("Get ") + item.Id, &text), QString()) << item.Id.toStdString();
    if (item.DataType == 2 || item.DataType == 3) {
      EXPECT_DOUBLE_EQ(values[i].ToDouble(), text.toDouble()) << item.Id.toStdString();
    } else {
      EXPECT_EQ(values[i].ToString(), text) << item.Id.toStdString();
    }
  }
  QString text;
  bench.Exec(QStringLiteral("Get Voltage"), &text);
  EXPECT_EQ(text, QStringLiteral("612"));
  bench.Exec(QStringLiteral("Get ExWl"), &text);
  EXPECT_EQ(text, QStringLiteral("397.0"));
}

// Numbers far outside anything an instrument measures are refused or held
// to what the clock counts; none of them overflows a conversion.
TEST(PropertyTable, HugeNumbersNeitherOverflowTheClockNorTheGrid) {
  LumTestBench bench({}, {{QStringLiteral("SampleAcc"), QStringLiteral("{Sipper}")}});
  for (const char* cmd : {"Set TD.End=1e300", "Set TD.Interval=1e-300"}) {
    ASSERT_EQ(bench.Exec(QString::fromLatin1(cmd)), QString()) << cmd;
  }
  EXPECT_EQ(bench.Exec(QStringLiteral("Enable TD")), QStringLiteral("LumInvValue"));
  for (const char* cmd : {"Set Scan.Type=2", "Set Scan.Start=300", "Set Scan.End=400", "Set Scan.Interval=1e-300",
                          "Set Scan.Speed=100"}) {
    ASSERT_EQ(bench.Exec(QString::fromLatin1(cmd)), QString()) << cmd;
  }
  EXPECT_EQ(bench.Exec(QStringLiteral("Enable Scan")), QStringLiteral("LumInvValue"));
  // A pump run of 1e300 s runs until it is stopped.
  ASSERT_EQ(bench.Object.StartCommand(QStringLiteral("Set Sipper.Pump=1e300;Pump")), QString());
  TestClock().Advance(24 * 3600 * 1000);
  QString answer;
  EXPECT_EQ(bench.Object.PollCommand(answer), LumMsg::BusyText());
  bench.Object.EmergencyStop();
  EXPECT_EQ(LumMsg::KeyOf(bench.Object.PollCommand(answer)), QStringLiteral("LumStopped"));
}
}  // namespace
