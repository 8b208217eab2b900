#pragma once
#include <QLoggingCategory>

// The program's logging categories. Each is off unless QT_LOGGING_RULES
// turns it on ("tavrix.*=true", or "tavrix.instrument.debug=true" for
// one), so a lab machine writes nothing until someone looks for a fault.
// Exported, so that the control libraries, built with hidden symbols, log
// to the same ones.
//
// tavrix.instrument: every command sent to the instrument and its answer.
Q_DECL_EXPORT const QLoggingCategory& lcInstrument();
// tavrix.controls: every control library loaded, and why one did not load.
Q_DECL_EXPORT const QLoggingCategory& lcControls();
// tavrix.store: every load, save and delete of a record and its result.
Q_DECL_EXPORT const QLoggingCategory& lcStore();
// tavrix.ui: failures that a window handles without showing them.
Q_DECL_EXPORT const QLoggingCategory& lcUi();
