/*
 * Tests the numeric helpers of ModFit and the judging rules of ValidEvaluation. For ModFit these
 * are the peak search, the mean and the linear regression, including its failure codes and exact
 * cases. For ValidEvaluation they are the inclusive limits for scans, the signal-to-noise ratio
 * and drift of time drives, the Raman-shifted excitation wavelength and the per-row text formats.
 * The Fit struct starts every output at 99, so a test can see which outputs LinearFit writes on
 * each path. Noisy data comes from fixed-seed generators, so the results are repeatable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <QLocale>

#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "validation/core/ModFit.h"
#include "validation/core/ValidEvaluation.h"

namespace {
// The converter's marker for a missing value. It is used both as input (a Y point without value)
// and as the expected output when a result cannot be calculated.
const double kNone = CConvert::NoValue();

CCurve MakeCurve(std::vector<double> pX, std::vector<double> pY) {
  CCurve curve;
  curve.X()->SetValues(std::move(pX));
  curve.Y()->SetValues(std::move(pY));
  return curve;
}

// Gives pCount values 0, pStep, 2 pStep, and so on; Steps(6001, 0.1), for example, runs from 0 to
// 600.
std::vector<double> Steps(int pCount, double pStep) {
  std::vector<double> x;
  for (int i = 0; i < pCount; ++i) x.push_back(i * pStep);
  return x;
}

// The 99 start values show whether LinearFit wrote an output.
struct Fit {
  int32_t Error = 0;
  double Slope = 99, Intercept = 99, ResSD = 99, Correlation = 99;
};

Fit FitOf(const std::vector<double>& pX, const std::vector<double>& pY) {
  Fit fit;
  fit.Error = ModFit::LinearFit(CVector(pX), CVector(pY), fit.Slope, fit.Intercept, fit.ResSD, fit.Correlation);
  return fit;
}
}  // namespace

TEST(ModFit, MessagesAreRegisteredUnderFit) {
  ModFit::RegisterMessages();
  // Registering a second time is allowed and keeps the same codes, the group "Fit" and the keys.
  ModFit::RegisterMessages();  // may be repeated
  EXPECT_EQ(CErrorService::Group(ModFit::TooFewPtsError()), "Fit");
  EXPECT_EQ(CErrorService::Key(ModFit::TooFewPtsError()), "TooFewPts");
  EXPECT_EQ(CErrorService::Key(ModFit::InvDataError()), "InvData");
  EXPECT_NE(ModFit::TooFewPtsError(), ModFit::InvDataError());
  // With an empty context, ErrorText gives the plain registered message.
  CErrorService::SetContext(QString());
  EXPECT_EQ(CErrorService::ErrorText(ModFit::TooFewPtsError()), "Too few points available to calculate fit");
  EXPECT_EQ(CErrorService::ErrorText(ModFit::InvDataError()), "Cannot calculate fit from data");
}

// X is 10 i, and Height is the maximum minus the minimum. In {1, 5, 5, 2} the first 5 wins, which
// gives X 20 and height 5 - 1 = 4. In {-4, -2, -9} the maximum is -2 at X 20, with height -2 -
// (-9) = 7.
TEST(ModFit, FindPeakTakesTheFirstHighestPoint) {
  struct Case {
    std::vector<double> Y;
    double PeakX, Max, Height;
  } cases[] = {
      {{1, 5, 5, 2}, 20, 5, 4},
      {{3}, 10, 3, 0},
      {{-4, -2, -9}, 20, -2, 7},
      {{7, 7, 7}, 10, 7, 0},
      {{0, 1, 2, 8}, 40, 8, 8},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    for (size_t i = 1; i <= c.Y.size(); ++i) x.push_back(10.0 * i);
    double peakX = 0, max = 0, height = 0;
    ModFit::FindPeak(MakeCurve(x, c.Y), peakX, max, height);
    EXPECT_EQ(peakX, c.PeakX);
    EXPECT_EQ(max, c.Max);
    EXPECT_EQ(height, c.Height);
  }
}

TEST(ModFit, FindPeakWithoutPointsOrBeyondXWritesNothing) {
  double peakX = 1, max = 2, height = 3;
  ModFit::FindPeak(CCurve(), peakX, max, height);
  EXPECT_EQ(peakX, 1);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(height, 3);
  // The peak at Y(3) has no X.
  EXPECT_EQ(ErrorOf([&] { ModFit::FindPeak(MakeCurve({1, 2}, {1, 2, 9}), peakX, max, height); }),
            PlatformError::SubscriptOutOfRange);
  EXPECT_EQ(peakX, 1);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(height, 3);
  // A peak inside a shorter X is found.
  ModFit::FindPeak(MakeCurve({1, 2}, {1, 9, 3}), peakX, max, height);
  EXPECT_EQ(peakX, 2);
}

TEST(ModFit, MeanValue) {
  double mean = 42;
  // An empty vector gives a mean of 0; {1, 2, 3, 6} gives 12 / 4 = 3.
  ModFit::MeanValue(CVector(), mean);
  EXPECT_EQ(mean, 0);
  ModFit::MeanValue(CVector({1, 2, 3, 6}), mean);
  EXPECT_EQ(mean, 3);
}

// On each failure Slope becomes 0 and ResSD and Correlation become the no-value marker, while
// Intercept is not touched. "No value before the short end" gives InvData rather than a subscript
// error, because the missing Y at point 1 is met before the missing index 2. Squares of 1e200 give
// Overflow.
TEST(ModFit, LinearFitFailures) {
  struct Case {
    const char* Name;
    std::vector<double> X, Y;
    int32_t Error;
  } cases[] = {
      {"no point", {}, {}, ModFit::TooFewPtsError()},
      {"one point", {1}, {1}, ModFit::TooFewPtsError()},
      {"Y without value", {1, 2, 3}, {1, kNone, 3}, ModFit::InvDataError()},
      {"all X equal", {2, 2, 2}, {1, 2, 3}, ModFit::InvDataError()},
      {"fewer Y than X", {1, 2, 3}, {1, 2}, PlatformError::SubscriptOutOfRange},
      {"no value before the short end", {1, 2, 3}, {kNone}, ModFit::InvDataError()},
      {"overflow", {1, 2, 3}, {1e200, 2e200, 3e200}, PlatformError::Overflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Fit fit = FitOf(c.X, c.Y);
    EXPECT_EQ(fit.Error, c.Error);
    EXPECT_EQ(fit.Slope, 0);
    EXPECT_EQ(fit.Intercept, 99);  // written only on success
    EXPECT_EQ(fit.ResSD, kNone);
    EXPECT_EQ(fit.Correlation, kNone);
  }
}

TEST(ModFit, LinearFitExactCases) {
  // Two points: exact line, correlation 1 or -1, no residual.
  Fit two = FitOf({1, 3}, {5, 1});
  EXPECT_EQ(two.Error, 0);
  EXPECT_DOUBLE_EQ(two.Slope, -2);
  EXPECT_DOUBLE_EQ(two.Intercept, 7);
  EXPECT_DOUBLE_EQ(two.Correlation, -1);
  EXPECT_EQ(two.ResSD, kNone);

  // Integer points exactly on a line: v is 0, so no residual deviation.
  Fit line = FitOf({0, 1, 2, 3, 4, 5}, {3, 5, 7, 9, 11, 13});
  EXPECT_EQ(line.Error, 0);
  EXPECT_EQ(line.Slope, 2);
  EXPECT_EQ(line.Intercept, 3);
  EXPECT_EQ(line.Correlation, 1);
  EXPECT_EQ(line.ResSD, kNone);

  // Constant integer Y: slope 0, Syy 0, neither correlation nor residual.
  Fit flat = FitOf(Steps(50, 1), std::vector<double>(50, 1000));
  EXPECT_EQ(flat.Error, 0);
  EXPECT_EQ(flat.Slope, 0);
  EXPECT_DOUBLE_EQ(flat.Intercept, 1000);
  EXPECT_EQ(flat.Correlation, kNone);
  EXPECT_EQ(flat.ResSD, kNone);

  // Three points off a line: v = (Sxx Syy - Sxy^2) / Sxx / (n - 2).
  Fit bent = FitOf({0, 1, 2}, {0, 1, 0});
  EXPECT_EQ(bent.Error, 0);
  EXPECT_EQ(bent.Slope, 0);
  EXPECT_DOUBLE_EQ(bent.Intercept, 1.0 / 3);
  EXPECT_DOUBLE_EQ(bent.ResSD, std::sqrt(2.0 / 3));
  EXPECT_EQ(bent.Correlation, 0);  // Sxy is 0 while Sxx Syy > 0
}

TEST(ModFit, LinearFitOfANoisyLine) {
  std::mt19937 random(4711);
  std::normal_distribution<double> noise(0.0, 1.0);
  const std::vector<double> x = Steps(6001, 0.1);
  std::vector<double> y;
  for (double t : x) y.push_back(1000 + 2 * t + noise(random));
  const Fit fit = FitOf(x, y);
  EXPECT_EQ(fit.Error, 0);
  EXPECT_NEAR(fit.Slope, 2, 0.01);
  EXPECT_NEAR(fit.Intercept, 1000, 0.1);
  EXPECT_NEAR(fit.ResSD, 1, 0.05);
  EXPECT_GT(fit.Correlation, 0.99);
}

// The peak sits at c.Peak with maximum 90 and height 90 - 10 = 80. The limits 392 and 402 both
// pass, and 0.1 beyond either side fails.
TEST(ValidEvaluation, ScansAreJudgedWithInclusiveLimits) {
  CScanParams limits;
  limits.Min = 392;
  limits.Max = 402;
  struct Case {
    double Peak;
    bool Passed;
  } cases[] = {{391.9, false}, {392.0, true}, {397.0, true}, {402.0, true}, {402.1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Peak);
    const auto outcome = ValidEvaluation::JudgeScan(MakeCurve({c.Peak - 1, c.Peak, c.Peak + 1}, {10, 90, 20}), limits);
    EXPECT_EQ(outcome.PeakX, c.Peak);
    EXPECT_EQ(outcome.Max, 90);
    EXPECT_EQ(outcome.Height, 80);
    EXPECT_EQ(outcome.Passed, c.Passed);
  }
}

TEST(ValidEvaluation, AScanWithoutPointsFailsWithoutValues) {
  CScanParams limits;
  limits.Min = kNone;  // even limits that take anything
  limits.Max = 1e9;
  // An empty curve has every result without value and fails, even against limits that would take
  // any peak.
  const auto outcome = ValidEvaluation::JudgeScan(CCurve(), limits);
  EXPECT_EQ(outcome.PeakX, kNone);
  EXPECT_EQ(outcome.Max, kNone);
  EXPECT_EQ(outcome.Height, kNone);
  EXPECT_FALSE(outcome.Passed);
  // The Y maximum at index 2 has no X, so judging throws.
  EXPECT_EQ(ErrorOf([&] { ValidEvaluation::JudgeScan(MakeCurve({1}, {1, 5}), limits); }),
            PlatformError::SubscriptOutOfRange);
}

TEST(ValidEvaluation, InLimitsNeverPassesAMissingValue) {
  EXPECT_TRUE(ValidEvaluation::InLimits(5, 5, 5));
  // A missing value fails even when the lower limit is itself the no-value marker.
  EXPECT_FALSE(ValidEvaluation::InLimits(kNone, kNone, 10));
  EXPECT_FALSE(ValidEvaluation::InLimits(4.999, 5, 6));
}

TEST(ValidEvaluation, TimeDriveSignalToNoiseAndDrift) {
  std::mt19937 random(17);
  std::normal_distribution<double> noise(0.0, 1.0);
  const std::vector<double> x = Steps(6001, 0.1);
  std::vector<double> noisy, rising;
  for (double t : x) {
    noisy.push_back(1000 + noise(random));
    rising.push_back(1000 + t / 360.0 + noise(random));  // 1 % of 1000 per hour
  }
  // The second argument is the Raman maximum, 1000, and the third the minimum S/N. Noise of
  // deviation 1 gives an S/N near 1000 / 1 = 1000, which passes 500 and fails 1100.
  const auto good = ValidEvaluation::JudgeTD(MakeCurve(x, noisy), 1000, 500);
  EXPECT_NEAR(good.SignalToNoise, 1000, 50);
  EXPECT_NEAR(good.Drift, 0, 0.5);
  EXPECT_TRUE(good.Passed);
  EXPECT_FALSE(ValidEvaluation::JudgeTD(MakeCurve(x, noisy), 1000, 1100).Passed);

  const auto drift = ValidEvaluation::JudgeTD(MakeCurve(x, rising), 1000, 500);
  // With X taken as seconds, a slope of 1/360 is 10 per hour, which is 1 % of the Raman maximum
  // 1000, and Drift comes out near 1.0.
  EXPECT_NEAR(drift.Drift, 1.0, 0.2);

  // S/N = maximum / residual deviation, judged against the whole-number minimum.
  const CCurve bent = MakeCurve({0, 1, 2}, {0, 1, 0});
  // ResSD is sqrt(2/3) and the Raman maximum 25 sqrt(2/3), so S/N is 25. The slope is 0, so Drift
  // is 0; 25 passes a minimum of 24 and fails one of 26.
  const auto exact = ValidEvaluation::JudgeTD(bent, 25 * std::sqrt(2.0 / 3), 24);
  EXPECT_NEAR(exact.SignalToNoise, 25, 1e-9);
  EXPECT_EQ(exact.Drift, 0);
  EXPECT_TRUE(exact.Passed);
  EXPECT_FALSE(ValidEvaluation::JudgeTD(bent, 25 * std::sqrt(2.0 / 3), 26).Passed);
}

// Each case says whether S/N and drift get a value. An exact or constant line has drift but no
// S/N; a failed fit or a Y shorter than X gives neither; a Raman maximum of 0 keeps the S/N but
// loses the drift.
TEST(ValidEvaluation, TimeDriveWithoutValues) {
  const std::vector<double> x = Steps(100, 0.1);
  struct Case {
    const char* Name;
    CCurve Curve;
    double RamanMax;
    bool SNValue, DriftValue;
  } cases[] = {
      {"integer line: no residual", MakeCurve({0, 1, 2, 3}, {10, 12, 14, 16}), 1000, false, true},
      {"constant output", MakeCurve(x, std::vector<double>(100, 1000)), 1000, false, true},
      {"one point: the fit fails", MakeCurve({0}, {1000}), 1000, false, false},
      {"no points", CCurve(), 1000, false, false},
      {"fewer Y than X", MakeCurve({0, 1, 2}, {5, 6}), 1000, false, false},
      {"Raman maximum 0", MakeCurve({0, 1, 2}, {0, 1, 0}), 0, true, false},
      {"Raman maximum without value", MakeCurve({0, 1, 2}, {0, 1, 0}), kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto outcome = ValidEvaluation::JudgeTD(c.Curve, c.RamanMax, 0);
    EXPECT_EQ(outcome.SignalToNoise != kNone, c.SNValue);
    EXPECT_EQ(outcome.Drift != kNone, c.DriftValue);
    EXPECT_EQ(outcome.Passed, c.SNValue);  // no S/N never passes, not even a minimum of 0
  }
}

TEST(ValidEvaluation, RamanShiftedExcitation) {
  // The result is ex k / (k - ex); 350 gives about 396.97. A missing input, or an input equal to k
  // where the denominator is 0, gives no value.
  const double k = 1.0e7 / 3380;
  EXPECT_DOUBLE_EQ(ValidEvaluation::RamanShiftedExWl(350), 350 * k / (k - 350));
  EXPECT_NEAR(ValidEvaluation::RamanShiftedExWl(350), 396.97, 0.01);
  EXPECT_EQ(ValidEvaluation::RamanShiftedExWl(kNone), kNone);
  EXPECT_EQ(ValidEvaluation::RamanShiftedExWl(k), kNone);
}

// Rows 1, 2, 4, 5 and 6 give one decimal. Row 3 gives the value rounded to a whole number, at
// least three digits wide, followed by ":1": 87 gives "087:1" and 5.5 gives "006:1". A missing
// value gives "~", and row 7 does not exist.
TEST(ValidEvaluation, RowFormats) {
  struct Case {
    int32_t Row;
    double Value;
    const char* Text;
  } cases[] = {
      {1, 397, "397.0"},     {1, 391.94, "391.9"}, {2, 0.04, "0.0"},      {2, 1234.56, "1234.6"},
      {3, 1234.6, "1235:1"}, {3, 87, "087:1"},     {3, 999.4, "999:1"},   {3, 5.5, "006:1"},
      {4, 1.04, "1.0"},      {4, -0.26, "-0.3"},   {5, 350, "350.0"},     {6, 550.06, "550.1"},
      {1, kNone, "~"},       {3, kNone, "~"},      {4, kNone, "~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ValidEvaluation::FormatRow(c.Row, c.Value), c.Text);
  }
  EXPECT_EQ(ErrorOf([] { ValidEvaluation::FormatRow(7, 1); }), PlatformError::SubscriptOutOfRange);
}

// Under a German default locale, rows with a decimal show a comma, while row 3 has no decimal and
// is unchanged; the old default is put back at the end.
TEST(ValidEvaluation, RowsShowTheUsersDecimalSeparator) {
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(ValidEvaluation::FormatRow(1, 397), "397,0");
  EXPECT_EQ(ValidEvaluation::FormatRow(3, 1234.6), "1235:1");
  EXPECT_EQ(ValidEvaluation::FormatRow(4, -1.26), "-1,3");
  QLocale::setDefault(previous);
}
