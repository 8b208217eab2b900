/*
 * Checks how calibration tables are found and added in an instrument configuration. FindCalibTable
 * returns a table's 1-based position by case-insensitive ID, or -1. AddCalibTable appends an
 * unnamed, empty table and returns its position.
 */
#include <gtest/gtest.h>

#include "kvbase/CInstInfo.h"
#include "panel/CalibTables.h"
#include "panel/tests/PanelTestSupport.h"

namespace {

CCurve NamedCurve(const QString& pID) {
  CCurve curve;
  curve.SetID(pID);
  return curve;
}

TEST(CalibTablesTest, FindsByIdWithoutRegardToCase) {
  CInstInfo config;
  config.StoreCalib(NamedCurve(QStringLiteral("Other")));
  config.StoreCalib(NamedCurve(QStringLiteral("EMCorrID")));
  config.StoreCalib(NamedCurve(QStringLiteral("TempCorrID")));
  struct SCase {
    const char* ID;
    int32_t Position;
  };
  // Positions count from 1 in store order, so "Other" holds 1 and "EMCorrID" holds 2. An empty ID
  // is not found.
  for (const SCase& c : {SCase{"EMCorrID", 2}, SCase{"emcorrid", 2}, SCase{"TempCorrID", 3}, SCase{"Missing", -1},
                         SCase{"", -1}}) {
    EXPECT_EQ(FindCalibTable(QLatin1String(c.ID), config), c.Position) << c.ID;
  }
}

TEST(CalibTablesTest, AddAppendsAnEmptyTableWithoutAnId) {
  CInstInfo config;
  EXPECT_EQ(FindCalibTable(QStringLiteral("EMCorrID"), config), -1);
  EXPECT_EQ(AddCalibTable(config), 1);
  EXPECT_EQ(config.CalibCount(), 1);
  EXPECT_TRUE(config.Calib(1)->ID().isEmpty());
  EXPECT_EQ(config.Calib(1)->NrPoints(), 0);
  // The dialogs name it next; then it is found.
  config.Calib(1)->SetID(QStringLiteral("TempCorrID"));
  // The second add returns 2 because the named table keeps position 1.
  EXPECT_EQ(AddCalibTable(config), 2);
  EXPECT_EQ(FindCalibTable(QStringLiteral("tempcorrid"), config), 1);
}

}  // namespace
