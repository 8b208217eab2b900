/*
 * Drives a plate reader stage over a 96-well plate. The plate layout is shown in a stretching
 * holder view. It can be replaced by loading or importing a plate description file, which also
 * sets the locked Plate ID field. The method stores the whole holder definition under the plate
 * key, and DisplayMethod rebuilds the holder from that key. Each sample is reached by sending the
 * well's X and Y plate coordinates to the stage.
 */
#include "UCPlateReader.h"

#include <cmath>

#include "instrument/CZOLKProxy.h"
#include "kvbase/CConvert.h"
#include "kvbase/CMethAcquis.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "sampleprep/SamplePrepFct.h"
#include "holders/CHolder.h"
#include "holders/HolderDefinitionKeys.h"
#include "holders/UCHolder.h"

namespace {
// Rounded to the tenth, as the plate's places are given.
double PlateTenth(double pValue) { return std::round(pValue * 10) / 10; }
}  // namespace

const QString UCPlateReader::kProgID = QStringLiteral("ZOLKSamplePrep.UCPlateReader");

UCPlateReader::UCPlateReader(QWidget* pParent)
    : CMultiPosSampler(QStringLiteral("UCPlateReader"), 7710, 3900,
                       SViewDesign{QRect(2910, 0, 4695, 3795), EViewSizing::Stretch, 0, 0, 127.5, 85.5,
                                   DefaultPlateDefinition()},
                       pParent) {
  mPlateID = KVEntry::Create(this, {.Name = "KVEPlateID", .Caption = QStringLiteral("Plate ID"), .DataType = 4,
                             .Left = 300, .Top = 1140, .Width = 2085, .LabelWidth = 785});
  // The name of the plate shown; typing another one would change nothing.
  mPlateID->SetLocked(true);
  // Starts with the name of the default plate that the constructor's view design built.
  mPlateID->SetValue(Variant(Holder().HolderName()));
  mLoadPlate = new KVButton(this);
  mLoadPlate->setObjectName(QStringLiteral("KVBLoadPlate"));
  mLoadPlate->SetCaption(QStringLiteral(".."));
  CTwips::Place(mLoadPlate, 2400, 1140, 270, 345);
  // Loads a plate description file into the holder and puts the plate's name in mPlateID.
  connect(mLoadPlate, &KVButton::Clicked, this, [this] { LoadDescriptionFile(EDescFile::Plate, *mPlateID); });
}

QString UCPlateReader::DefaultPlateDefinition() {
  // The header's 96, 12 and 8 match the wells, columns and rows the loops below write.
  QString desc = QStringLiteral("ZQ96\n96:12:8\n");
  for (int col = 1; col <= 12; ++col) {
    for (int row = 1; row <= 8; ++row) {
      const QString id = QChar(QLatin1Char('A' + row - 1)) + CConvert::FormatLong(col);
      // Wells are listed column by column. For example, A1 is at 14.4:11. H12 is at
      // 14.4+8.88182*11 = 112.1 and 11+9.21429*7 = 75.5, inside the view's 127.5 by 85.5 extent.
      desc += id + QLatin1Char(':') + CConvert::FormatDouble(PlateTenth(14.4 + 8.88182 * (col - 1))) +
              QLatin1Char(':') + CConvert::FormatDouble(PlateTenth(11 + 9.21429 * (row - 1))) + QLatin1Char(':') +
              CConvert::FormatDouble(3.5) + QLatin1Char(':') + CConvert::FormatDouble(0) + QLatin1Char(':') +
              CConvert::FormatBool(true) + QLatin1Char('\n');
    }
  }
  return desc;
}

int32_t UCPlateReader::SetupRights(bool pAllowEdit) {
  mPlateID->setVisible(pAllowEdit);
  mLoadPlate->setVisible(pAllowEdit);
  return 0;
}

void UCPlateReader::EnableFields(bool pEnabled) {
  mPlateID->setEnabled(pEnabled);
  mLoadPlate->setEnabled(pEnabled);
}

int32_t UCPlateReader::ClearMethod() {
  Holder().ClearSamples();
  return 0;
}

int32_t UCPlateReader::DisplayMethod(const CMethAcquis& pMethod) {
  // A key that cannot be read turns into the returned error number instead of escaping the call.
  return SamplePrepFct::Trapped([&] { DefineFromMethod(pMethod, HolderDefinitionKey::Plate(), mPlateID); });
}

int32_t UCPlateReader::UpdateMethod(CMethAcquis& pMethod) {
  // The full definition text is stored, not just the plate name, so the layout comes back even
  // without the file.
  SamplePrepFct::StoreTextToMethod(pMethod, HolderDefinitionKey::Plate(), Holder().HolderDefinition());
  return 0;
}

int32_t UCPlateReader::Initialize() {
  return Asynch(QStringLiteral("Reset WPR"));
}

int32_t UCPlateReader::Park() {
  return Asynch(QStringLiteral("Park WPR"));
}

int32_t UCPlateReader::ImportHolder(const CStringList& pInfo, const QString& pName) {
  // Takes the plate from the given description lines and shows pName in the Plate ID field.
  return ImportDescription(EDescFile::Plate, pName, pInfo, *mPlateID);
}

int32_t UCPlateReader::PrepareSample(const QString& pPosID) {
  // Marks the well in the view and gives its place in the layout. The place is then used to read
  // the well's X and Y.
  const int32_t place = MarkAndFind(pPosID);
  // The stage takes the plate's own coordinates; it corrects them itself.
  return Asynch(QStringLiteral("SetM WPR.Pos=") + CmdNumber(Desc().PosX(place)) + QLatin1Char(';') +
                CmdNumber(Desc().PosY(place)));
}
