#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "modules/acquisition/AcqModuleBase.h"

class CParamDef;
class CSetupDesc;
class CVector;
class KVButton;

// The read module: one fixed-wavelength reading per standard and sample,
// either a plain intensity or the polarization P or anisotropy r worked
// out from the vertical-vertical and vertical-horizontal intensities of
// the polarizers on the excitation and emission filter wheels. Methods of
// type "FLRead", tag "ZOLKRead:1.00.00".
//
// The method entries: Read Mode ("ReadMode"), Int. Time ("IntTime") and
// Auto Lamp ("AutoLamp"), bound; the backgrounds "BG" (intensity) or
// "BGIvv", "BGIvh" and "GFactor" (polarized modes), by their own IDs. Two
// "Read" buttons read a background and a G factor from the instrument
// outside a run. The results show only in the table: one row per item.
class UCRead : public CAcqModuleBase {
  Q_OBJECT
 public:
  static const QString kProgID;
  enum ReadMode : int32_t { ModeIntensity = 1, ModePolarization = 2, ModeAnisotropy = 3 };

  explicit UCRead(QWidget* pParent = nullptr);

  // Registers the module's own message with the error service (once per
  // process) and answers its number: "GFactor could not be calculated:
  // Ihh=0 or Ihv=0".
  static int32_t InvalidGFactorError();
  // Likewise "The filter wheels have no polarizers": a polarized read mode
  // on an instrument without them.
  static int32_t NoPolarizersError();

  // The design wording of the read modes, as the method stores them.
  static const QString kReadModes;

  int32_t Mode() const { return mReadMode; }
  bool FastFilters() const { return mFastFilters; }
  // The polarizer positions: excitation and emission, horizontal and
  // vertical ("" when the wheel has none).
  QString ExHor() const { return mExHor; }
  QString EmHor() const { return mEmHor; }
  QString ExVer() const { return mExVer; }
  QString EmVer() const { return mEmVer; }
  // Whether both wheels have both polarizers: what the polarized read
  // modes need.
  bool PolarizersFitted() const;
  KVButton* BGReadButton() const { return mBGRead; }
  KVButton* GFactorReadButton() const { return mGFactorRead; }

  // The first position of the option list of the filter pFilterID in pDesc
  // whose name begins with pPrefix (any letter case); "" when none does or
  // the description lacks the filter.
  static QString FindPositionName(const CSetupDesc& pDesc, const QString& pPrefix, const QString& pFilterID);

  // P and r of the corrected intensities with the G factor; a zero
  // denominator fails with the division error.
  static double Polarization(double pIvv, double pIvh, double pG);
  static double Anisotropy(double pIvv, double pIvh, double pG);

  // The read mode changed: entries shown for it, Read button moved, table
  // laid out again.
  void ApplyReadMode();
  // The user's gestures that the page's handlers run.
  void ReadBackground();
  void ReadGFactor();

 protected:
  void CreateEntries() override;
  void InitResultViews() override;
  void BindMethodEntries() override;
  void SetMethodDefaults() override;
  void SetEntryRanges(const CSetupDesc& pDesc) override;
  int32_t ValidateControls() override;
  int32_t ControlsToMethod(CMethAcquis& pMethod) override;
  int32_t MethodToControls(const CMethAcquis& pMethod) override;
  void SetOnlineResult(CMethAcquis& pMethod) override;
  void ClearResultViews() override;
  int32_t ShowAcqData() override;
  int32_t MeasureInit(CMethAcquis& pMethod, const std::shared_ptr<CAcqData>& pAcqData) override;
  int32_t MeasureItem(CMethAcquis& pMethod, int32_t pResType, int32_t pSampleNo,
                      const std::shared_ptr<CParamSet>& pSampleInfo) override;
  int32_t MeasureExit(CMethAcquis& pMethod) override;

 private:
  // The module's channel definitions, in their order: Int, Temp, Polar,
  // Anis, Ivv, Ivh.
  void BuildResultDefs();
  std::shared_ptr<CParamDef> ResultDef(const QString& pID) const;
  // The IDs of the value columns of the present read mode.
  QStringList ModeColumns() const;
  // Only the sample-ID column stays; the present mode's value columns
  // follow; no rows.
  void LayoutResultTable();
  // A polarized mode pWanted on an instrument without the polarizers: the
  // page reads Intensity, and the error panel says what is missing.
  void FallBackToIntensity(int32_t pWanted);

  // One "Int" read; a polarized one sets the excitation and the emission
  // filter to pEx and pEm first (and, with the fast filters, gives them 1 s
  // to settle). The answer's fields: intensity, temperature and what
  // follows the second comma.
  struct SReading {
    double Intensity = 0;
    double Temp = 0;
    QString Event;
  };
  SReading ReadInt(bool pPolarized, const QString& pEx, const QString& pEm);
  void ReadIntensity(double pBG, CVector& pValues);
  void ReadPolarized(double pBGIvv, double pBGIvh, double pG, CVector& pValues);

  int32_t mReadMode = ModeIntensity;
  bool mFastFilters = false;
  QString mExHor, mEmHor, mExVer, mEmVer;
  std::vector<std::shared_ptr<CParamDef>> mResultDefs;
  KVButton* mBGRead = nullptr;
  KVButton* mGFactorRead = nullptr;
};
