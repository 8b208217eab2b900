#include "Diagnostics.h"

// Critical as the lowest level that is on: the categories write debug,
// info and warning messages only, so they stay silent until a rule turns
// them on.
Q_LOGGING_CATEGORY(lcInstrument, "tavrix.instrument", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcControls, "tavrix.controls", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStore, "tavrix.store", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcUi, "tavrix.ui", QtCriticalMsg)
