#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <QString>

class CAcqData;
class CInstInfo;
class CMethAcquis;
class CParamDef;
class CParamSet;
class CVector;

// The plain routines every acquisition module shares: the method as text
// on the clipboard, the instrument setup stored in a method, the emission
// correction attached to acquisition data, the Gain choice against the
// detector voltage, an intensity vector filled up to its time vector, and
// the wavelength axis of a scan type.
// They keep no state and handle no failure: a failure reaches the caller.
namespace FLUtils {

// One line per method parameter: caption, TAB, the value as shown, LF (the
// last line too); an empty method gives "".
QString MethodText(const CMethAcquis& pMethod);
// Puts MethodText on the clipboard; 0, or raises the clipboard's failure.
int32_t CopyMethodToClipboard(const CMethAcquis& pMethod);

// Every setup item goes into the method's parameters: an item the method
// has keeps its place, a new one is appended in the setup's order. The
// method takes a copy of the item's definition with the method flag off,
// so it never shares a definition with the panel that showed the setup.
void StoreSetupInMethod(CMethAcquis& pMethod, const CParamSet& pSetup);

// The data carry the instrument's emission correction table ("EMCorrID",
// the last of that id, any letter case) as their one correction curve when
// the configuration switch "EMCorr" is on (read as the instrument reads it:
// "On" in any letter case), and no correction curve otherwise.
void AttachEmCorrection(CAcqData& pData, const CInstInfo& pInfo);

// Position in the Gain list "{Medium;Low;High;Custom}" and detector voltage:
// 1 775 V, 2 650 V, 3 900 V, 4 Custom (-1, no fixed voltage), any other
// position 0. The inverse takes exactly 775, 650 and 900; every other
// voltage is Custom (4).
double GainToVoltage(int32_t pGain);
int32_t VoltageToGain(double pVoltage);

// The intensity vector gets as many entries as the time vector: entries it
// lacks are the missing-value marker, entries beyond the time vector go.
void PadMissingPoints(const CVector& pTime, CVector& pIntensity);

// The setup key of the monochromator a scan type moves, by the type's
// position in the scan lists: "EmWl" for 2 (Emission), "ExWl" for every
// other (the synchronous scans are counted on the excitation side).
QString ScannedKey(int32_t pScanType);
// The wavelength axis (nm) of a scan type, named by its ScannedKey.
std::shared_ptr<CParamDef> WavelengthAxisDef(int32_t pScanType);

}  // namespace FLUtils
