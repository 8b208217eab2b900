/*
 * Tests the six-row results panel on its own: clearing, the state codes with their texts and
 * colours, the limit labels and report view filled from validation parameters, and which labels
 * report their row when clicked. Rows 2 and 4 have no state column. Every test reads the panel
 * back through its label and state accessors.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "validation/PnlResults.h"
#include "WidgetsTestSupport.h"

namespace {

// These are the colours expected for passed, checking or blank states and for a failure.
const QColor kGreen(0, 192, 0);
const QColor kRed(255, 0, 0);

TEST(ResultPanel, ClearResultsEmptiesEveryRowAndBlanksOnlyTheStateRows) {
  PnlResults panel;
  for (int row = 1; row <= 6; ++row) {
    panel.SetResultText(row, QStringLiteral("r%1").arg(row));
    panel.SetResultState(row, 3);
  }
  panel.ClearResults();
  for (int row = 1; row <= 6; ++row) {
    SCOPED_TRACE(row);
    // Rows 2 and 4 have no LblPassed label, so their state reads -1 instead of the cleared 0.
    const bool hasState = row != 2 && row != 4;
    EXPECT_EQ(panel.ResultText(row), "");
    EXPECT_EQ(panel.StateText(row), "");
    EXPECT_EQ(panel.State(row), hasState ? 0 : -1);
    EXPECT_EQ(panel.Label(QStringLiteral("LblPassed%1").arg(row)) != nullptr, hasState);
    if (hasState) {
      EXPECT_EQ(panel.StateColour(row), kGreen);
    }
  }
  EXPECT_EQ(panel.Label("LblResult0")->text(), "RESULT");
  EXPECT_EQ(panel.Label("LblMin")->text(), "MIN");
}

TEST(ResultPanel, StatesShowTheirTextAndColourAndUnknownNumbersChangeNothing) {
  struct SStep {
    int State;
    const char* Text;
    QColor Colour;
  };
  // The steps run in order on one row, so the unknown codes 7 and -1 are checked against the state
  // left by the step before, and they keep Passed in green.
  const SStep steps[] = {
      {3, "Failed", kRed},
      {2, "Passed", kGreen},  // green again after a failure
      {7, "Passed", kGreen},  // not a state
      {-1, "Passed", kGreen},
      {1, "Checking ..", kGreen},
      {0, "", kGreen},
  };
  PnlResults panel;
  for (const SStep& step : steps) {
    SCOPED_TRACE(step.State);
    panel.SetResultState(3, step.State);
    EXPECT_EQ(panel.StateText(3), step.Text);
    EXPECT_EQ(panel.StateColour(3), step.Colour);
  }
  // Setting a state on row 4 is ignored, because that row has no state label.
  panel.SetResultState(4, 3);
  EXPECT_EQ(panel.State(4), -1) << "the drift row has no state";
}

TEST(ResultPanel, ShowLimitsFillsTheLimitLabelsAndTheReportView) {
  CValidParams params;
  params.RamanScan.Min = 390.5;
  params.RamanScan.Max = 401;
  params.RamanTD.MinSN = 250;
  params.Scatter[0].Min = 345.25;
  params.Scatter[0].Max = 355;
  params.Scatter[1].Min = 546;
  params.Scatter[1].Max = 554.5;
  PnlResults panel;
  panel.ShowLimits(params);
  // The signal-to-noise minimum is shown as a ratio with ":1". The other limits are shown as plain
  // numbers without trailing zeros, such as 401 and 554.5.
  const std::pair<const char*, const char*> expected[] = {
      {"MinRamW", "390.5"}, {"MaxRamW", "401"},    {"MinRamSN", "250:1"}, {"MinRay0", "345.25"},
      {"MaxRay0", "355"},   {"MinRay1", "546"},    {"MaxRay1", "554.5"},
  };
  for (const auto& [name, text] : expected) EXPECT_EQ(panel.Label(name)->text(), text) << name;
  params.RamanTD.MinSN = 500;
  panel.ShowLimits(params);
  EXPECT_EQ(panel.Label("MinRamSN")->text(), "500:1");

  panel.SetResultText(3, QStringLiteral("812:1"));
  panel.SetResultState(3, 2);
  CValidReportView view;
  panel.FillView(view);
  // The view's Rows are zero-based, so Rows[2] is panel row 3 and Rows[5] is panel row 6.
  EXPECT_EQ(view.Rows[2].Desc, "Raman S/N ratio");
  EXPECT_EQ(view.Rows[2].Result, "812:1");
  EXPECT_EQ(view.Rows[2].State, "Passed");
  EXPECT_EQ(view.Rows[5].Desc, "Rayleigh Scatter Wavelength 2 [nm]");
  EXPECT_EQ(view.MinRamSN, "500:1");
  EXPECT_EQ(view.MaxRay[1], "554.5");
}

TEST(ResultPanel, ClicksOnDescriptionOrStateReportTheRow) {
  PnlResults panel;
  std::vector<int> rows;
  QObject::connect(&panel, &PnlResults::RowClicked, [&rows](int pRow) { rows.push_back(pRow); });
  // Five labels are clicked in this order, and only LblResDesc4, LblPassed5 and LblResDesc1 add
  // their row digit, in click order.
  for (const char* name : {"LblResDesc4", "LblPassed5", "LblResult1", "MinRamW", "LblResDesc1"}) {
    LeftClick(panel.Label(name));
  }
  EXPECT_EQ(rows, (std::vector<int>{4, 5, 1})) << "results and limits are not clickable";
}

}  // namespace
