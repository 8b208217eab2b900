/*
 * Shows a holder view and passes the sampler's position contract on to it. The constructor lays
 * out, scales and loads the built-in holder description, and holder events reappear as this
 * control's events. Resizing either redraws the view at its set size or stretches it to the
 * sampler's edges. A holder description comes from the method's accessory value, from the built-in
 * text or from a plate or tray file picked by the user; errors while loading from a file are
 * caught and shown instead of raised.
 */
#include "CMultiPosSampler.h"

#include <algorithm>
#include <QFileInfo>
#include <QResizeEvent>

#include "kvbase/CAppServices.h"
#include "kvbase/CBusyGuard.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CStringList.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "sampleprep/ModMain.h"
#include "sampleprep/SamplePrepFct.h"
#include "holders/ReadTextLines.h"
#include "holders/UCHolder.h"
#include "services/DlgFile.h"

namespace {
// Space left between a stretched view and the sampler's right and bottom
// edges, in twips.
constexpr int kViewMarginRight = 90;
constexpr int kViewMarginBottom = 30;
}  // namespace

// The holder view is created with this control as its parent. Until a method or a file replaces
// it, it shows the built-in description.
CMultiPosSampler::CMultiPosSampler(const QString& pClassName, int pWidthTwips, int pHeightTwips,
                                   const SViewDesign& pView, QWidget* pParent)
    : CSamplerControl(pClassName, pWidthTwips, pHeightTwips, pParent), mHolder(new UCHolder(this)), mView(pView) {
  CTwips::Place(mHolder, pView.PlaceTwips.x(), pView.PlaceTwips.y(), pView.PlaceTwips.width(),
             pView.PlaceTwips.height());
  mHolder->SetOffset(pView.OffsetX, pView.OffsetY);
  mHolder->SetScale(pView.ScaleX, pView.ScaleY);
  mHolder->DefineHolder(pView.BuiltIn);
  // Holder events are raised again under the same name; their arguments are dropped.
  mHolder->SetEventSink([this](const QString& pName, Args&) { RaiseEvent(pName); });
}

CHolder& CMultiPosSampler::Desc() const { return *mHolder->Desc(); }

// Locking disables both the holder view and the entry fields.
void CMultiPosSampler::Display(bool pLocked) {
  mHolder->setEnabled(!pLocked);
  EnableFields(!pLocked);
}

void CMultiPosSampler::SetCalibMode(int32_t pMode) { mHolder->SetCalibMode(pMode); }

int32_t CMultiPosSampler::RemoveSamples() {
  mHolder->ClearStandardsAndSamples();
  return 0;
}

// Marking an empty position ID clears the current mark; like RemoveSamples, this always reports 0.
int32_t CMultiPosSampler::ReleaseSample() {
  mHolder->MarkPos(QString());
  return 0;
}

void CMultiPosSampler::SetSampleMeasured(const QString& pPosID, bool pMeasured) {
  mHolder->SetSampleMeasured(pPosID, pMeasured);
}

void CMultiPosSampler::SetStdMeasured(const QString& pPosID, bool pMeasured) {
  mHolder->SetStdMeasured(pPosID, pMeasured);
}

void CMultiPosSampler::SetBlankPosition(const QString& pPos, bool& pNewPosAssigned) {
  mHolder->SetBlankPosition(pPos, pNewPosAssigned);
}

QString CMultiPosSampler::BlankPosID() const { return mHolder->BlankPosID(); }

void CMultiPosSampler::GetStdPositions(CStringList& pPos) const { mHolder->GetStdPositions(pPos); }

void CMultiPosSampler::SetStdPositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) {
  mHolder->SetStdPositions(pPos, pMeas, pNewPosAssigned);
}

void CMultiPosSampler::GetSamplePositions(CStringList& pPos) const { mHolder->GetSamplePositions(pPos); }

void CMultiPosSampler::SetSamplePositions(const CStringList& pPos, const CBoolList& pMeas, bool& pNewPosAssigned) {
  mHolder->SetSamplePositions(pPos, pMeas, pNewPosAssigned);
}

QString CMultiPosSampler::BaseCorrPosID() const { return mHolder->BaseCorrPosID(); }

void CMultiPosSampler::DisplayHolder() { mHolder->DisplayHolder(); }

void CMultiPosSampler::DisplayContents() { mHolder->DisplayContents(); }

void CMultiPosSampler::resizeEvent(QResizeEvent* pEvent) {
  CSamplerControl::resizeEvent(pEvent);
  // Keep leaves the view at the size set in the constructor and only redraws its contents.
  if (mView.Sizing == EViewSizing::Keep) {
    mHolder->DisplayContents();
    return;
  }
  // With a sampler 6000 twips wide and the view at left 120, the width is 6000 - 120 - 90 = 5790.
  // A sampler narrower than left plus margin gives a negative value, which is clamped to 0.
  const int width = WidthTwips() - mHolder->LeftTwips() - kViewMarginRight;
  const int height = HeightTwips() - mHolder->TopTwips() - kViewMarginBottom;
  mHolder->SetWidthTwips(std::max(0, width));
  mHolder->SetHeightTwips(std::max(0, height));
}

void CMultiPosSampler::DefineFromMethod(const CMethAcquis& pMethod, const QString& pKey, KVEntry* pNameField) {
  const int32_t index = pMethod.AccIndex(pKey);
  // An index above 0 means the method holds this accessory key. Any other index falls back to the
  // built-in description.
  mHolder->DefineHolder(index > 0 ? pMethod.AccValue(index).ToString() : mView.BuiltIn);
  // The name field is optional; when given, it shows the name the holder now has.
  if (pNameField) pNameField->SetValue(Variant(mHolder->HolderName()));
}

int32_t CMultiPosSampler::MarkAndFind(const QString& pPosID) {
  // The mark is set before the index is looked up, and the index is returned as the holder reports
  // it.
  mHolder->MarkPos(pPosID);
  return mHolder->PosIndex(pPosID);
}

void CMultiPosSampler::LoadDescriptionFile(EDescFile pKind, KVEntry& pNameField) {
  // A file loaded while a run waits would move the positions under it.
  if (CBusyGuard::RefuseCommand()) return;
  const bool plate = pKind == EDescFile::Plate;
  // The extension serves both as the dialog's filter and as its default extension.
  const QString extension = plate ? QStringLiteral("wpc") : QStringLiteral("tdf");
  const QString title =
      CLocalizer::GetText(plate ? QStringLiteral("Load Plate Description File") : QStringLiteral("Load Tray Description File"));
  const int32_t number = SamplePrepFct::Trapped([&] {
    QString path;
    // A non-zero result from the dialog ends the lambda normally, so a cancelled dialog shows no
    // error.
    if (DlgFile::ShowOpenDialog(mHolder->hWnd(), title, extension, ModMain::ConfigDir(), extension, path) != 0)
      return;
    CStringList lines;
    CErrorService::Check(ReadTextLines(path, lines));
    // A file that does not read leaves the holder as it was; the user
    // learns why instead of seeing nothing happen.
    CErrorService::Check(ImportDescription(pKind, QFileInfo(path).completeBaseName(), lines, pNameField));
  });
  // Trapped turns anything raised inside the lambda into its number, so a failed read or import is
  // shown rather than raised.
  if (number != 0) CAppServices::ShowError(CErrorService::ErrorText(number));
}

int32_t CMultiPosSampler::ImportDescription(EDescFile pKind, const QString& pName, const CStringList& pLines,
                                            KVEntry& pNameField) {
  const int32_t imported =
      pKind == EDescFile::Plate ? mHolder->ImportPlate(pName, pLines) : mHolder->ImportTray(pName, pLines);
  // The name field is updated even when the import reports a failure, so it shows whichever holder
  // is left in place.
  pNameField.SetValue(Variant(mHolder->HolderName()));
  return imported;
}
