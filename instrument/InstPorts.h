#pragma once
#include <QString>

// The ports an instrument or an external accessory can hang on, as every
// port choice of the programs offers them: the simulated instrument and the
// three serial ports. "Simulation" reaches the simulated instrument; the
// serial ports reach only what the instrument server finds behind them.
namespace InstPorts {
// "{Simulation;Com1;Com2;Com3}", the range of a choice list.
QString PortList();
}  // namespace InstPorts
