/*
 * Drives a four-cell changer turret with a stirrer. It builds a fixed four-cell layout for the
 * holder view and stores only the stirrer speed in the method. Each sample is sent by turning the
 * turret to the cell's number.
 */
#include "UCCellChanger4R.h"

#include "kvbase/CConvert.h"
#include "kvcontrols/KVEntry.h"
#include "sampleprep/SamplePrepFct.h"
#include "holders/CHolder.h"
#include "holders/StirrerWords.h"
#include "holders/UCHolder.h"

namespace {
// The method key under which the stirrer speed is loaded and stored, in both cases as an index
// into the entry's range.
const QString kChangerStirKey = QStringLiteral("StirSpeed");
}

const QString UCCellChanger4R::kProgID = QStringLiteral("ZOLKSamplePrep.UCCellChanger4R");

UCCellChanger4R::UCCellChanger4R(QWidget* pParent)
    : CMultiPosSampler(QStringLiteral("UCCellChanger4R"), 6255, 3150,
                       SViewDesign{QRect(2850, 90, 3255, 2925), EViewSizing::Keep, 0, 0, 100, 100,
                                   DefaultChangerDefinition()},
                       pParent) {
  // Its range gives Off, Low and High as the three choices. The instrument command takes the word
  // for the chosen speed from StirrerWords.
  mStirrer = KVEntry::Create(this, {.Name = "KVEStirrer", .Caption = QStringLiteral("Stirrer Speed"), .DataType = 4,
                             .CtrlType = 5, .Range = QStringLiteral("{Off;Low;High}"), .Left = 390, .Top = 930,
                             .Width = 2295, .LabelWidth = 1370});
  mStirrer->SetValue(Variant(QStringLiteral("Off")));
}

QString UCCellChanger4R::DefaultChangerDefinition() {
  QString desc = QStringLiteral("4Pos\n4\n");
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) {
      // Label is 2j+i-2, x is 50i-25, y is 50j-25. For example, (i=1,j=1) gives cell 1 at 25:25,
      // (1,2) gives cell 3 at 25:75, (2,1) gives cell 2 at 75:25 and (2,2) gives cell 4 at 75:75.
      desc += CConvert::FormatLong(2 * j + i - 2) + QLatin1Char(':') + CConvert::FormatDouble(50 * i - 25) +
              QLatin1Char(':') + CConvert::FormatDouble(50 * j - 25) + QLatin1Char(':') + CConvert::FormatDouble(15) +
              QLatin1Char(':') + CConvert::FormatDouble(2) + QLatin1Char(':') + CConvert::FormatBool(true) +
              QLatin1Char('\n');
    }
  }
  return desc;
}

int32_t UCCellChanger4R::SetupRights(bool pAllowEdit) {
  mStirrer->setVisible(pAllowEdit);
  return 0;
}

void UCCellChanger4R::EnableFields(bool pEnabled) { mStirrer->setEnabled(pEnabled); }

int32_t UCCellChanger4R::ClearMethod() {
  Holder().ClearSamples();
  // Resets the stirrer to the first item of its range, which is Off, while the holder's samples
  // are cleared.
  mStirrer->SetValue(Variant(KVRange(mStirrer->Range()).Items().value(0)));
  return 0;
}

int32_t UCCellChanger4R::DisplayMethod(const CMethAcquis& pMethod) {
  SamplePrepFct::LoadEntryFromMethod(pMethod, kChangerStirKey, *mStirrer, true);
  return 0;
}

int32_t UCCellChanger4R::UpdateMethod(CMethAcquis& pMethod) {
  SamplePrepFct::StoreEntryToMethod(pMethod, kChangerStirKey, *mStirrer, true);
  return 0;
}

int32_t UCCellChanger4R::Initialize() {
  return SamplePrepFct::Trapped([this] {
    // The turret is reset first, without waiting for it. The stirrer command is then sent and
    // checked before Initialize returns.
    CheckAsynch(QStringLiteral("Reset Changer.Pos"));
    CheckSynch(QStringLiteral("Set Stirrer=") + StirrerWords::Word(*mStirrer));
  });
}

int32_t UCCellChanger4R::Park() {
  // Parking turns the turret to cell 1.
  return Asynch(QStringLiteral("Set Changer.Pos=1"));
}

// The cells are numbered by their labels, which the sample list records
// and the instrument's changer counts by; their order in the layout is only
// the order they are drawn in. A cell the layout lacks is refused with the
// holder's "Subscript out of range" (9) before the changer is sent
// anywhere.
int32_t UCCellChanger4R::PrepareSample(const QString& pPosID) {
  const int32_t cell = CConvert::ParseLong(Desc().PosID(MarkAndFind(pPosID)));
  return Asynch(QStringLiteral("Set Changer.Pos=") + CConvert::FormatLong(cell));
}
