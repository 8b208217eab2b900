/*
 * Supplies the fixed port choice list: the simulation and three serial ports.
 */
#include "InstPorts.h"

QString InstPorts::PortList() { return QStringLiteral("{Simulation;Com1;Com2;Com3}"); }
