/*
 * Tests reloading a stored validation into the main window. WriteRecord builds a record with four
 * setups and synthetic curves and saves it to a file. LoadValidationRecord then must show its
 * header, parameters and rows judged by the record's own limits, without touching the live run's
 * state. A refused record, of any kind, must leave everything in the Shown snapshot as it was.
 * ShowResultCurve puts a row's curve, axes and limit band on the graph, and both row clicks and
 * ShowResultCurve do nothing to the graph while a run measures.
 */
#include <cmath>
#include <QFile>

#include "validation/core/CDataValid.h"
#include "kvbase/CParamDef.h"
#include "RunTestSupport.h"

// A stored validation shown again: its parameters, curves and header, and
// the rows judged again by its own limits; the result curves in the graph.
namespace {

const QDateTime kRecordDate(QDate(2024, 3, 5), QTime(14, 7, 9));

// A curve of evenly spaced X with Y = f(X).
CCurveRef MakeCurve(const QString& pID, double pStart, double pEnd, double pStep,
                    const std::function<double(int, double)>& pY) {
  auto curve = std::make_shared<CCurve>();
  curve->SetID(pID);
  std::vector<double> x;
  std::vector<double> y;
  // X is start + i·step rather than a running sum, and the 1e-9 slack keeps the end point. For
  // example, 380 to 420 in 0.5 steps gives 81 points, and 0 to 600 in 1 gives 601.
  for (int i = 0; pStart + i * pStep <= pEnd + 1e-9; ++i) {
    x.push_back(pStart + i * pStep);
    y.push_back(pY(i, x.back()));
  }
  curve->X()->SetValues(x);
  curve->Y()->SetValues(y);
  return curve;
}
// A peak 1000 high above a baseline of 100, with width 3. At the centre it is 1100, and 20 away it
// is essentially 100.
double Band(double pX, double pCentre) { return 100 + 1000 * std::exp(-std::pow((pX - pCentre) / 3, 2)); }

struct RecordText {
  QString Name = "Lab 2(1234)";
  // Fields are separated by semicolons and "~" marks a missing value. The tests below read the
  // Raman limits, the time drive's interval and minimum S/N, and the scatter start and end from
  // these fields.
  QString Raman = "380;420;0.5;120;350;10;10;775;398;402;100;";  // limits narrower than the defaults
  QString TD = "600;1;10;~;~;10;10;775;500;350;397;100;";
  QString Scatter1 = "330;370;0.5;120;350;5;5;775;346;354;100;";
  QString Scatter2 = "530;570;0.5;120;550;5;5;775;546;554;100;";
  // The number of tests stored. Fewer than four makes the load fail.
  int Tests = 4;
};

class RecordLoad : public ValidRunTest {
 protected:
  // A validation record as a run would have stored it: Raman peak at
  // 397 nm, a flat time drive with +-1 noise, scatter peaks at 350 and 550.
  QString WriteRecord(const RecordText& pText = RecordText()) {
    auto record = std::make_shared<CDataValid>();
    record->SetName(pText.Name);
    record->SetValidDate(Variant::SerialFromDateTime(kRecordDate));
    record->SetComment("stored comment");
    record->SetNrTests(pText.Tests);
    const QString setups[] = {pText.Raman, pText.TD, pText.Scatter1, pText.Scatter2};
    const CCurveRef curves[] = {
        MakeCurve("RamanScan", 380, 420, 0.5, [](int, double x) { return Band(x, 397); }),
        MakeCurve("RamanTD", 0, 600, 1, [](int i, double) { return 1100.0 + (i % 2 ? 1 : -1); }),
        MakeCurve("Rayleigh1", 330, 370, 0.5, [](int, double x) { return Band(x, 350); }),
        MakeCurve("Rayleigh2", 530, 570, 0.5, [](int, double x) { return Band(x, 550); })};
    for (int i = 1; i <= pText.Tests; ++i) {
      record->SetSetup(i, setups[i - 1]);
      record->SetCurve(i, curves[i - 1]);
    }
    // The counter gives every record written in a test its own file.
    const QString path = mDir.path() + "/stored" + QString::number(++mFiles) + ".vld";
    EXPECT_EQ(CDataServices::SaveRecordFile(path, *record), 0);
    return path;
  }

  // Everything a load may change.
  struct Shown {
    QStringList Labels;
    QStringList Rows;
    QStringList Params;
    bool ReloadMark;
    QDateTime RunTime;
    QList<int> Points;
    // The defaulted comparison checks every field, so any change a refused load makes shows up.
    bool operator==(const Shown&) const = default;
  };
  Shown WhatIsShown() const {
    Shown shown;
    for (const char* name : {"LblInst", "LblSerial", "LblDate", "LblValidDate", "LblComment"})
      shown.Labels.append(Label(name));
    // Value and state alternate per row, so index 1 is row 1's state.
    for (int row = 1; row <= 6; ++row) shown.Rows << Row(row) << State(row);
    const CValidParams& params = mWindow->Params();
    shown.Params = {ModParams::FormatScanParams(params.RamanScan), ModParams::FormatTDParams(params.RamanTD),
                    ModParams::FormatScanParams(params.Scatter[0]), ModParams::FormatScanParams(params.Scatter[1])};
    shown.ReloadMark = mWindow->ReloadMark();
    shown.RunTime = mWindow->RunTime();
    for (int i = 1; i <= 4; ++i) shown.Points.append(Points(i));
    return shown;
  }

  int mFiles = 0;
};

TEST_F(RecordLoad, ShowsTheStoredRunAndJudgesItByItsOwnLimits) {
  frmMain& window = Window();
  const bool passed = window.Passed();
  const CCurveRef current = window.CurrentCurve();
  const double validated = window.InstInfo()->ValidationDate();
  window.LoadValidationRecord(WriteRecord());

  EXPECT_EQ(Label("LblInst"), "Lab 2");
  EXPECT_EQ(Label("LblSerial"), "1234");
  EXPECT_EQ(Label("LblDate"), "05.03.2024");
  // A loaded record clears the last validation date label.
  EXPECT_EQ(Label("LblValidDate"), "");
  EXPECT_EQ(Label("LblComment"), "stored comment");
  EXPECT_EQ(window.RunTime(), kRecordDate);
  EXPECT_TRUE(window.ReloadMark());
  EXPECT_EQ(ModParams::FormatTDParams(window.Params().RamanTD), "600;1;10;~;~;10;10;775;500;350;397;100;");
  EXPECT_EQ(window.Results()->Label("MinRamW")->text(), "398");

  // 397 nm passes the defaults (392..402), but not the record's 398..402.
  EXPECT_EQ(Row(1), "397.0");
  // The intensity is the peak less the value at the scan's end, 420 nm.
  EXPECT_EQ(Row(2), CConvert::FormatDouble(Band(397, 397) - Band(420, 397), "##0.0", CConvert::kDisplayForm));
  ASSERT_TRUE(Row(3).endsWith(":1"));
  EXPECT_NEAR(Row(3).chopped(2).toDouble(), 1100, 5);
  EXPECT_EQ(Row(4), CConvert::FormatDouble(0.0, "0.0", CConvert::kDisplayForm));
  EXPECT_EQ(Row(5), "350.0");
  EXPECT_EQ(Row(6), "550.0");
  // Only the wavelength row fails, because 397 nm is below the record's 398 minimum.
  EXPECT_EQ(States(), (QStringList{"Failed", "Passed", "Passed", "Passed"}));
  EXPECT_EQ(window.ResultCurve(2)->Y()->Count(), 601);
  EXPECT_EQ(window.ResultCurve(2)->ID(), "RamanTD");

  // Untouched by a load.
  EXPECT_EQ(window.Passed(), passed);
  EXPECT_EQ(window.CurrentCurve(), current);
  EXPECT_EQ(window.InstInfo()->ValidationDate(), validated);

  // The next run initialises the instrument again before it starts.
  Run();
  const QStringList commands = TakeCommands();
  ASSERT_TRUE(commands.contains("<Initialize>"));
  EXPECT_LT(commands.indexOf("<Initialize>"), commands.indexOf("Get Lamp"));
  EXPECT_FALSE(window.ReloadMark());
}

TEST_F(RecordLoad, NameIsSplitAtItsLastParenthesis) {
  struct Case {
    const char* Name;
    const char* Inst;
    const char* Serial;
  };
  frmMain& window = Window();
  // The split is at the last opening parenthesis, and the closing one is dropped. A name without a
  // parenthesis leaves the serial empty.
  const Case cases[] = {{"Lab 2(1234)", "Lab 2", "1234"}, {"A(b)(5)", "A(b)", "5"}, {"Plain", "Plain", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordText text;
    text.Name = c.Name;
    window.LoadValidationRecord(WriteRecord(text));
    EXPECT_EQ(Label("LblInst"), c.Inst);
    EXPECT_EQ(Label("LblSerial"), c.Serial);
  }
}

TEST_F(RecordLoad, StricterStoredSignalToNoiseFailsTheRow) {
  Window();
  RecordText text;
  text.TD = "600;1;10;~;~;10;10;775;2000;350;397;100;";
  mWindow->LoadValidationRecord(WriteRecord(text));
  EXPECT_EQ(mWindow->Results()->Label("MinRamSN")->text(), "2000:1");
  EXPECT_EQ(State(3), "Failed");
}

TEST_F(RecordLoad, RefusedRecordLeavesTheWindowAsItWas) {
  frmMain& window = Window();
  // A run first fills rows and states, so a refused load would have something to overwrite.
  Run();
  const Shown before = WhatIsShown();
  ASSERT_EQ(before.Rows[1], "Passed");

  RecordText zeroInterval;
  zeroInterval.TD = "600;0;10;~;~;10;10;775;500;350;397;100;";
  RecordText badScatter;
  badScatter.Scatter2 = "570;530;0.5;120;550;5;5;775;546;554;100;";  // start after end
  RecordText openLimit;
  openLimit.Raman = "380;420;0.5;120;350;10;10;775;398;~;100;";  // no maximum
  RecordText twoTests;
  twoTests.Tests = 2;
  const QString damaged = mDir.path() + "/damaged.vld";
  WriteAll(damaged, QByteArray("not a record at all"));
  struct Case {
    const char* Name;
    QString Path;
    // For missing or damaged files any nonzero error is accepted.
    int32_t Error;  // 0: any
  };
  const Case cases[] = {
      {"missing file", mDir.path() + "/none.vld", 0},
      {"damaged file", damaged, 0},
      {"time drive interval 0", WriteRecord(zeroInterval), ModParams::InvParamsError()},
      {"scatter scan start after its end", WriteRecord(badScatter), ModParams::InvParamsError()},
      {"Raman limit without its maximum", WriteRecord(openLimit), ModParams::InvParamsError()},
      {"two tests only", WriteRecord(twoTests), PlatformError::SubscriptOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int32_t error = 0;
    // Only KvError is caught. Any other exception escapes and fails the test.
    try {
      window.LoadValidationRecord(c.Path);
    } catch (const KvError& e) {
      error = e.Number();
    }
    EXPECT_NE(error, 0);
    if (c.Error != 0) {
      EXPECT_EQ(error, c.Error);
    }
    EXPECT_TRUE(WhatIsShown() == before);
  }
}

TEST_F(RecordLoad, ResultCurvesKeepTheirIdentifiersAndAxisDefinitions) {
  frmMain& window = Window();
  struct Case {
    const char* ID;
    const char* XCaption;
    const char* XUnit;
  };
  const Case cases[] = {
      {"RamanScan", "WL", "nm"}, {"RamanTD", "Time", "s"}, {"Rayleigh1", "WL", "nm"}, {"Rayleigh2", "WL", "nm"}};
  for (int i = 1; i <= 4; ++i) {
    const Case& c = cases[i - 1];
    SCOPED_TRACE(c.ID);
    const CCurveRef curve = window.ResultCurve(i);
    ASSERT_TRUE(curve && curve->XDef() && curve->YDef());
    EXPECT_EQ(curve->ID(), c.ID);
    EXPECT_EQ(curve->XDef()->Caption(), c.XCaption);
    EXPECT_EQ(curve->XDef()->Unit(), c.XUnit);
    EXPECT_EQ(curve->XDef()->Format(), "0.0");
    EXPECT_EQ(curve->YDef()->Caption(), "Int");
    EXPECT_EQ(curve->YDef()->Unit(), "#");
    EXPECT_EQ(curve->YDef()->Format(), "0.0000");
  }
  // Result curves are numbered 1 to 4, and numbers outside that give no curve.
  EXPECT_FALSE(window.ResultCurve(0));
  EXPECT_FALSE(window.ResultCurve(5));
}

TEST_F(RecordLoad, ARowShowsTheCurveOfItsTestWithItsAxesAndLimitBand) {
  frmMain& window = Window();
  KVGraph& graph = *window.Graph();
  // Before any test ran, the graph's maximum follows the data, so a record
  // loaded right after the start shows its peaks whole (1100 here, above
  // the Y-Max of 100).
  EXPECT_TRUE(graph.AutoMax(2));
  window.LoadValidationRecord(WriteRecord());
  window.ShowResultCurve(1);
  double shownMin = 0, shownMax = 0;
  graph.PresentEnds(2, shownMin, shownMax);
  EXPECT_GE(shownMax, 1100);
  struct Case {
    int Row;
    double XMin, XMax;
    const char* XCaption;
    const char* XUnit;
    double BandFrom, BandTo;  // 0, 0: no band
    const char* Curve;
    int Points;
  };
  // Two rows share each curve. Only wavelength rows get a band, taken from their limits. The
  // graph's own X captions differ from the curve definitions' captions.
  const Case cases[] = {
      {1, 380, 420, "Wl", "nm", 398, 402, "RamanScan", 81},
      {2, 380, 420, "Wl", "nm", 398, 402, "RamanScan", 81},
      // The time drive's own range, not the one around the peak of a run.
      {3, 0, 600, "Time", "S", 0, 0, "RamanTD", 601},
      {4, 0, 600, "Time", "S", 0, 0, "RamanTD", 601},
      {5, 330, 370, "Wl", "nm", 346, 354, "Rayleigh1", 81},
      {6, 530, 570, "Wl", "nm", 546, 554, "Rayleigh2", 81},
      // Any other row: the current curve again, on the axes as they were.
      {9, 530, 570, "Wl", "nm", 0, 0, "Rayleigh2", 81},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Row);
    window.ShowResultCurve(c.Row);
    EXPECT_TRUE(graph.RedrawEnabled());
    EXPECT_EQ(graph.AxisMin(1), c.XMin);
    EXPECT_EQ(graph.AxisMax(1), c.XMax);
    EXPECT_EQ(graph.Data().Axis(1).Caption, c.XCaption);
    EXPECT_EQ(graph.Data().Axis(1).Unit, c.XUnit);
    EXPECT_EQ(graph.AxisMin(2), 0);
    EXPECT_EQ(graph.AxisMax(2), 100);
    EXPECT_EQ(graph.Data().Axis(2).Caption, "Int");
    EXPECT_EQ(graph.Data().Axis(2).Unit, "#");
    if (c.BandTo > 0) {
      ASSERT_EQ(graph.BandCount(), 1);
      EXPECT_EQ(graph.Band(1).X1, c.BandFrom);
      EXPECT_EQ(graph.Band(1).X2, c.BandTo);
      EXPECT_TRUE(CConvert::IsNoValue(graph.Band(1).Y1));
      EXPECT_TRUE(CConvert::IsNoValue(graph.Band(1).Y2));
      EXPECT_EQ(graph.Band(1).Colour, QColor(0, 0xC0, 0));
    } else {
      EXPECT_EQ(graph.BandCount(), 0);
    }
    ASSERT_EQ(graph.CurveCount(), 1);
    EXPECT_EQ(graph.CurveID(1), c.Curve);
    EXPECT_EQ(graph.Data().Curve(1).Points(), c.Points);
    EXPECT_EQ(window.CurrentCurve()->ID(), c.Curve);
  }
}

TEST_F(RecordLoad, ClickingARowDuringARunChangesNothing) {
  frmMain& window = Window();
  QString curveBefore, curveAfter;
  int bandsBefore = -1, bandsAfter = -1;
  int shownPoints = -1, readPoints = -2;
  CCurveRef current;
  // The action runs while the first test is measuring. The row click and the direct
  // ShowResultCurve call must both leave the live scan and its one band in place.
  ActWhen([this]() { return Measuring(1); },
          [&]() {
            curveBefore = window.Graph()->CurveID(1);
            // The graph holds every point read so far.
            shownPoints = window.Graph()->Data().Curve(1).Points();
            readPoints = Points(1);
            bandsBefore = window.Graph()->BandCount();
            emit window.Results()->RowClicked(5);
            window.ShowResultCurve(3);
            curveAfter = window.Graph()->CurveID(1);
            bandsAfter = window.Graph()->BandCount();
            current = window.CurrentCurve();
          });
  Run();
  EXPECT_EQ(curveBefore, "RamanScan");
  EXPECT_EQ(shownPoints, readPoints);
  EXPECT_EQ(curveAfter, "RamanScan");
  EXPECT_EQ(bandsBefore, 1);
  EXPECT_EQ(bandsAfter, 1);
  // The current curve stays the first result curve, the one being measured.
  EXPECT_EQ(current, window.ResultCurve(1));
}

}  // namespace
