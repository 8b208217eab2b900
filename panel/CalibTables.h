#pragma once
#include <cstdint>
#include <QString>

class CInstInfo;

// The calibration tables of an instrument configuration, told apart by the
// ID of their curve ("EMCorrID", "TempCorrID"). IDs compare without regard
// to case, the instrument information's own rule, and storing a table
// replaces the one of the same ID, so an ID names one table.

// The position of the table with that ID, counting from 1; -1 when there
// is none.
int32_t FindCalibTable(const QString& pID, const CInstInfo& pConfig);
// Appends an empty table and returns its position; its ID stays unset for
// the caller to give. A list that cannot grow fails with "Overflow" (6).
int32_t AddCalibTable(CInstInfo& pConfig);
