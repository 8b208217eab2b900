// The plate reader's alignment on the plate page of the accessory
// calibration. Per axis, instrument position = nominal position x factor +
// offset. The user drives the reader to the first well, steps it until it
// sits right (that sets the offsets), then to the last well, where the
// steps set the factors from the two wells.
#include <QRadioButton>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "panel/DlgAccCalib.h"
#include "panel/PanelInst.h"
#include "panel/UCZOLK.h"
#include "holders/CHolder.h"

namespace {
const QString kIdentityCorr = QStringLiteral("1;0;1;0");
const QString kCorrKey = QStringLiteral("WPRXYCorr");
const QString kCorrProperty = QStringLiteral("WPR.XYCorr");

QString AlignNumber(double pValue, const QString& pFormat = QString()) {
  return CConvert::FormatDouble(pValue, pFormat, CConvert::kStoredForm);
}
}  // namespace

double DlgAccCalib::Factor(bool pY) const { return (pY ? mYFactor : mXFactor)->Value().ToDouble(); }
double DlgAccCalib::Offset(bool pY) const { return (pY ? mYOffset : mXOffset)->Value().ToDouble(); }

void DlgAccCalib::SetCorrection(double pXFactor, double pXOffset, double pYFactor, double pYOffset) {
  mXFactor->SetValue(Variant(pXFactor));
  mXOffset->SetValue(Variant(pXOffset));
  mYFactor->SetValue(Variant(pYFactor));
  mYOffset->SetValue(Variant(pYOffset));
}

void DlgAccCalib::RequirePlate() const {
  if (Holder().NrPos() > 0) return;
  CErrorService::SetContext(CLocalizer::GetText(QStringLiteral("No plate is loaded")));
  CErrorService::Check(PlatformError::SubscriptOutOfRange);
}

QPointF DlgAccCalib::Corrected(int32_t pPos) const {
  return QPointF(Holder().PosX(pPos) * Factor(false) + Offset(false), Holder().PosY(pPos) * Factor(true) + Offset(true));
}

void DlgAccCalib::ShowXYCorr(const QString& pText) {
  SetCorrection(1, 0, 1, 0);
  if (pText.isEmpty()) return;
  QString rest = pText;
  KVEntry* const entries[] = {mXFactor, mXOffset, mYFactor, mYOffset};
  for (KVEntry* entry : entries) {
    const QString token = CStringUtil::GetToken(rest, QStringLiteral(";"));
    // A text with fewer values keeps the identity's for the missing ones.
    if (!token.isEmpty()) entry->SetValue(Variant(CConvert::ParseDouble(token, CConvert::kStoredForm)));
  }
}

QString DlgAccCalib::XYCorrText() const {
  return AlignNumber(Factor(false)) + QLatin1Char(';') + AlignNumber(Offset(false)) + QLatin1Char(';') +
         AlignNumber(Factor(true)) + QLatin1Char(';') + AlignNumber(Offset(true));
}

void DlgAccCalib::PrepareAlignment() {
  mSavedCorr = Config().Prop(kCorrKey).ToString();
  ShowXYCorr(mSavedCorr);
  // The page corrects the positions itself while it is open.
  if (Panel() && Panel()->InstAccessEnabled()) CPanelInst(Panel()).SendProperty(kCorrProperty, kIdentityCorr);
  mSelWell = 0;
  mAlign[1]->SetSelected(false);
  mAlign[0]->SetSelected(false);
  const double steps[] = {0.2, 1, 5};
  for (size_t i = 0; i < mOptStep.size(); ++i)
    mOptStep[i]->setText(CConvert::FormatDouble(steps[i], QString(), CConvert::kDisplayForm) + QStringLiteral(" mm"));
  mOptStep[0]->setChecked(true);
  SeedWells();
}

void DlgAccCalib::SeedWells() {
  const int32_t wells = Holder().NrPos();
  mAlign[0]->setToolTip(wells > 0 ? Holder().PosID(1) : QString());
  mAlign[1]->setToolTip(wells > 0 ? Holder().PosID(wells) : QString());
  // Both wells start where the shown correction puts them on this plate,
  // so that aligning the last well first never works from a position
  // left over from another plate or use.
  if (wells > 0) {
    mWellPos[0] = Corrected(1);
    mWellPos[1] = Corrected(wells);
  }
}

int32_t DlgAccCalib::RestoreXYCorr() {
  if (Page() == 3 && Panel() && Panel()->InstAccessEnabled()) {
    try {
      CPanelInst(Panel()).SendProperty(kCorrProperty, mSavedCorr);
    } catch (const KvError&) {
    }
  }
  return 0;
}

double DlgAccCalib::StepSize() const {
  if (mOptStep[1]->isChecked()) return 1;
  if (mOptStep[2]->isChecked()) return 5;
  return 0.2;
}

void DlgAccCalib::MoveReader(CPanelInst& pInst, const QPointF& pPos) {
  CErrorService::Check(pInst.ExecCommandSynch(QStringLiteral("SetM WPR.POS=") + AlignNumber(pPos.x(), QStringLiteral("0.0")) +
                                              QLatin1Char(';') + AlignNumber(pPos.y(), QStringLiteral("0.0"))),
                       QStringLiteral("*"));
}

void DlgAccCalib::WellClick(int32_t pWell) {
  RunInstAction([&](CPanelInst& inst) {
    RequirePlate();
    mSelWell = pWell;
    const int32_t pos = pWell == 1 ? 1 : Holder().NrPos();
    QPointF& well = mWellPos[static_cast<size_t>(pWell - 1)];
    well = Corrected(pos);
    MoveReader(inst, well);
  });
}

void DlgAccCalib::StepClick(int32_t pArrow) {
  if (mSelWell == 0) return;
  RunInstAction([&](CPanelInst& inst) {
    RequirePlate();
    const int32_t last = Holder().NrPos();
    const double spanX = Holder().PosX(last) - Holder().PosX(1);
    const double spanY = Holder().PosY(last) - Holder().PosY(1);
    // Factors come from the two wells' distance on each axis: a plate
    // whose first and last well share an X or a Y cannot give one, and
    // the correction stays as it is.
    if (mSelWell == 2 && (spanX == 0 || spanY == 0)) {
      CErrorService::SetContext(CLocalizer::GetText(
          QStringLiteral("The first and the last well of the plate must differ in X and in Y")));
      CErrorService::Check(PlatformError::DivisionByZero);
    }
    const double step = StepSize();
    QPointF& well = mWellPos[static_cast<size_t>(mSelWell - 1)];
    switch (pArrow) {
      case 1: well.rx() -= step; break;
      case 2: well.ry() -= step; break;
      case 3: well.rx() += step; break;
      default: well.ry() += step; break;
    }
    MoveReader(inst, well);
    const QPointF& first = mWellPos[0];
    const QPointF& second = mWellPos[1];
    if (mSelWell == 1) {
      // The offsets follow the first well; the last is predicted anew.
      SetCorrection(Factor(false), first.x() - Holder().PosX(1) * Factor(false), Factor(true),
                    first.y() - Holder().PosY(1) * Factor(true));
      mWellPos[1] = Corrected(last);
    } else {
      const double xFactor = (second.x() - first.x()) / spanX;
      const double yFactor = (second.y() - first.y()) / spanY;
      SetCorrection(xFactor, second.x() - Holder().PosX(last) * xFactor, yFactor,
                    second.y() - Holder().PosY(last) * yFactor);
    }
  });
}

void DlgAccCalib::ResetClick() {
  if (IsBusy()) return;
  try {
    RequirePlate();
    SetCorrection(1, 0, 1, 0);
    const int32_t last = Holder().NrPos();
    mWellPos[0] = QPointF(Holder().PosX(1), Holder().PosY(1));
    mWellPos[1] = QPointF(Holder().PosX(last), Holder().PosY(last));
  } catch (const KvError& e) {
    CAppServices::ShowError(CErrorService::ErrorText(e.Number()));
  }
}
