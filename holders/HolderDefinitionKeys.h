#pragma once
#include <QString>

// The keys under which a holder definition is kept: in a method, the holder
// the sampler uses for the run's positions; in the instrument
// configuration, the holder last calibrated with the accessory.
namespace HolderDefinitionKey {

// The autosampler's tray.
inline QString Tray() { return QStringLiteral("ASTrayDef"); }
// The plate reader's plate.
inline QString Plate() { return QStringLiteral("WPRPlateDef"); }

}  // namespace HolderDefinitionKey
