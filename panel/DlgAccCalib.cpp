/*
 * Builds and runs the four pages of the accessory calibration dialog: the Peltier cell holder's
 * temperature table and accuracy, the autosampler tray, the plate reader's plate with its
 * alignment and white light, and the sipper's pump direction. The constructor sizes the frames and
 * creates every page's controls. LoadValues fills the current page from the panel's configuration.
 * ApplyValues checks the page, writes it back and, under direct access, sends it to the
 * instrument, while CancelPage gives the instrument back what the plate page changed. The plate
 * page shares state with the alignment methods: the holder filled by the ".." buttons, the saved
 * excitation wavelength and lamp state, and mWhiteLightOn, which both ApplyValues and CancelPage
 * clear first by restoring the light.
 */
#include "DlgAccCalib.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "panel/CalibTables.h"
#include "panel/PanelHolderFile.h"
#include "panel/PanelInst.h"
#include "panel/PanelLook.h"
#include "panel/UCZOLK.h"
#include "platform/Desktop.h"
#include "holders/CHolder.h"

namespace {

// Size of one page's frame, handed to SetFrameSize by the constructor.
struct SCalibFrame {
  int Width;
  int Height;
};
// One entry per page, in page order; the constructor reads entry n-1 for each frame up to
// FrameCount(), so the array needs at least as many entries as there are frames.
constexpr SCalibFrame kCalibFrames[] = {{6225, 4335}, {4185, 1215}, {5085, 4515}, {4185, 1065}};

// The ID that marks the temperature table among the configuration's calibration tables; LoadValues
// and ApplyValues both look the table up by it.
const QString kTempCorrID = QStringLiteral("TempCorrID");
// Both keys come from PanelHolderFile, so the definitions stored here are found under the same
// keys as those it uses.
const QString kCalibTrayKey = PanelHolderFile::DefinitionKey(PanelHolderFile::EKind::Tray);
const QString kCalibPlateKey = PanelHolderFile::DefinitionKey(PanelHolderFile::EKind::Plate);

// The label is always 345 high in bold; its parent owns it, and most callers drop the returned
// pointer.
QLabel* CalibLabel(QWidget* pParent, const char* pName, const QString& pText, int pLeft, int pTop, int pWidth) {
  auto* label = new QLabel(pText, pParent);
  label->setObjectName(QLatin1String(pName));
  label->setFont(PanelLook::Font(9.75, true));
  CTwips::Place(label, pLeft, pTop, pWidth, 345);
  return label;
}

QPushButton* CalibButton(QWidget* pParent, const char* pName, const QString& pText, int pLeft, int pTop, int pWidth,
                         int pHeight, bool pBold) {
  auto* button = new QPushButton(pText, pParent);
  button->setObjectName(QLatin1String(pName));
  // Not auto-default, so focusing the button does not make it the dialog's default button.
  button->setAutoDefault(false);
  if (pBold) button->setFont(PanelLook::Font(9, true));
  CTwips::Place(button, pLeft, pTop, pWidth, pHeight);
  return button;
}

// The name and the ".." of a tray or plate.
KVEntry* CalibHolderName(QWidget* pParent, const char* pName, int pLeft, int pTop, int pWidth) {
  // Locked: the name only changes when a tray or plate file is loaded.
  return KVEntry::Create(pParent, {.Name = pName, .Caption = QStringLiteral("Name"), .DataType = KVEntry::TypeText,
                                   .Left = pLeft, .Top = pTop, .Width = pWidth, .LabelWidth = 750, .Locked = true});
}

void SetCalibIndex(QWidget* pWidget, int pIndex) {
  // The index is stored as text under the localizer's index property, so that widgets sharing one
  // object name (the two wells, the four arrows, the three steps) carry 1, 2, 3 apart.
  pWidget->setProperty(CLocalizer::kIndexProperty, QString::number(pIndex));
}

// The pictures of the alignment buttons, drawn for the button sizes: a
// well seen from above, and an arrow.
constexpr int kAlignIcon = 18;

QPixmap CalibWellPicture() {
  QPixmap picture(kAlignIcon, kAlignIcon);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0, 0, 128), 1.5));
  painter.setBrush(QColor(255, 255, 255));
  // An 18-pixel square: the outer circle is inset by 1.5 for the pen, and the inner dot is 6
  // pixels wide, centred at 6 to 12.
  painter.drawEllipse(QRectF(1.5, 1.5, kAlignIcon - 3, kAlignIcon - 3));
  painter.setBrush(QColor(0, 0, 255));
  painter.drawEllipse(QRectF(6, 6, kAlignIcon - 12, kAlignIcon - 12));
  return picture;
}

// Turned by quarter turns from an arrow pointing left.
QPixmap CalibArrowPicture(int pQuarterTurns) {
  QPixmap picture(kAlignIcon, kAlignIcon);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Moving the origin to the centre before rotating turns the arrow in place; Qt rotates clockwise
  // on screen, so 0, 1, 2, 3 quarter turns point left, up, right and down.
  painter.translate(kAlignIcon / 2.0, kAlignIcon / 2.0);
  painter.rotate(90.0 * pQuarterTurns);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 128));
  // The tip reaches to -8 and the shaft to +8, so the arrow spans the square's width about its
  // centre.
  const QPointF tip[] = {{-8, 0}, {0, -7}, {0, 7}};
  painter.drawPolygon(tip, 3);
  painter.drawRect(QRectF(0, -3, 8, 6));
  return picture;
}

}  // namespace

DlgAccCalib::DlgAccCalib(QWidget* pParent) : CPanelDlg(EPanelDlg::AccCalib, pParent) {
  // Frames are numbered from 1, the table from 0.
  for (int32_t n = 1; n <= FrameCount(); ++n)
    SetFrameSize(n, kCalibFrames[n - 1].Width, kCalibFrames[n - 1].Height);
  CreatePages();
}

void DlgAccCalib::CreatePages() {
  // Page 1: the Peltier cell holder.
  QGroupBox* page = Dlg(1);
  mUseCalib = KVEntry::Create(page, {.Name = "KVEUseCalib", .Caption = QStringLiteral("Use Calibration"),
                                     .DataType = KVEntry::TypeBoolean, .CtrlType = KVEntry::CtrlCheckBox,
                                     .Range = QStringLiteral("{On;Off}"), .Format = QStringLiteral("{On;Off}"),
                                     .Left = 150, .Top = 300, .Width = 1815, .Height = 285, .LabelWidth = 1600,
                                     .LeftAligned = false});
  mAddTemp = CalibButton(page, "BtnAddTemp", QStringLiteral("Add Point"), 2940, 270, 1575, 345, true);
  mRemTemp = CalibButton(page, "BtnRemTemp", QStringLiteral("Remove Point"), 4560, 270, 1575, 345, true);
  mCalib = new KVSpread(page);
  mCalib->setObjectName(QStringLiteral("KVSCalib"));
  // Each column holds one temperature with one decimal; ApplyValues copies column 1 into the
  // table's X and column 2 into its Y.
  mCalib->AddColumn(CAppServices::NewParamDef(QStringLiteral("PeltTemp"), 2, QStringLiteral("Temperature Peltier"),
                                              QStringLiteral("°C"), 1, QStringLiteral("0.0"), QString(), QString(),
                                              true, 3000, 0),
                    3000);
  mCalib->AddColumn(CAppServices::NewParamDef(QStringLiteral("SampleTemp"), 2, QStringLiteral("Temperature Sample"),
                                              QStringLiteral("°C"), 1, QStringLiteral("0.0"), QString(), QString(),
                                              true, 3000, 0),
                    3000);
  mCalib->SetRowCaptionsVisible(false);
  mCalib->SetPopupEnabled(false);
  // No row captions, popup or selection: rows change only through the two buttons.
  mCalib->SetSelectionMode(KVSpread::Selection::None);
  CTwips::Place(mCalib, 90, 690, 6015, 2685);
  // The two columns fill the grid at design; its frame would take the
  // last pixels and ask for a scroll bar over nothing.
  mCalib->View()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The list offers 0.5, 0.2 and 0.1, but being editable it takes any text; ApplyValues refuses
  // one that is not above zero.
  mTempAcc = KVEntry::Create(page, {.Name = "KVETempAcc", .Caption = QStringLiteral("Temperature Accuracy"),
                                    .DataType = KVEntry::TypeNumber, .CtrlType = KVEntry::CtrlEditableList,
                                    .Range = QStringLiteral("{0.5;0.2;0.1}"), .Unit = QStringLiteral("°C"),
                                    .Left = 120, .Top = 3720, .Width = 3645, .Height = 345, .LabelWidth = 2800});
  // Neither button touches the configuration; OK writes the rows.
  connect(mAddTemp, &QPushButton::clicked, this, [this] { mCalib->AddRow(); });
  // Only the last row goes; on an empty grid nothing happens.
  connect(mRemTemp, &QPushButton::clicked, this, [this] {
    if (mCalib->NrRows() != 0) mCalib->SetNrRows(mCalib->NrRows() - 1);
  });

  // Page 2: the autosampler's tray.
  page = Dlg(2);
  CalibLabel(page, "LblTray", QStringLiteral("Tray:"), 240, 270, 1935);
  mTrayID = CalibHolderName(page, "KVETrayID", 540, 600, 2655);
  mLoadTray = CalibButton(page, "KVBLoadTray", QStringLiteral(".."), 3210, 600, 315, 315, false);
  // false picks the tray.
  connect(mLoadTray, &QPushButton::clicked, this, [this] { LoadHolderFile(false); });

  // Page 3: the plate reader.
  CreatePlatePage();

  // Page 4: the sipper.
  page = Dlg(4);
  CalibLabel(page, "LblSipper", QStringLiteral("Sipper:"), 240, 240, 1935);
  // Checked means "Reverse" in the configuration, unchecked "Normal".
  mSipper = KVEntry::Create(page, {.Name = "KVESipper4Cell", .Caption = QStringLiteral("Reverse pump direction"),
                                   .DataType = KVEntry::TypeBoolean, .CtrlType = KVEntry::CtrlCheckBox,
                                   .Range = QStringLiteral("{On;Off}"), .Format = QStringLiteral("{On;Off}"),
                                   .Left = 450, .Top = 540, .Width = 2745, .LabelWidth = 2500});
}

void DlgAccCalib::CreatePlatePage() {
  QGroupBox* page = Dlg(3);
  CalibLabel(page, "LblPlate", QStringLiteral("Plate:"), 270, 330, 2025);
  mPlateID = CalibHolderName(page, "KVEPlateID", 480, 660, 2985);
  mLoadPlate = CalibButton(page, "KVBLoadPlate", QStringLiteral(".."), 3480, 660, 315, 315, false);
  connect(mLoadPlate, &QPushButton::clicked, this, [this] { LoadHolderFile(true); });

  CalibLabel(page, "LblAlign", QStringLiteral("Align"), 270, 1320, 2025);
  mReset = CalibButton(page, "BtnReset", QStringLiteral("Reset"), 900, 1290, 915, 315, true);
  connect(mReset, &QPushButton::clicked, this, [this] { ResetClick(); });

  // The first and the last well of the plate: they stay pressed once
  // clicked, and pressing one releases the other.
  const int wellTops[] = {1770, 2340};
  // Two wells: k 0 is the first well (index 1), k 1 the last (index 2); the second's picture sits
  // further left so the digit fits.
  for (int k = 0; k < 2; ++k) {
    auto* well = new KVPicButton(page);
    well->setObjectName(QStringLiteral("KVPAlign"));
    SetCalibIndex(well, k + 1);
    well->SetStaySelected(true);
    well->SetPicture(CalibWellPicture());
    // The label room the design leaves beside the picture holds a digit:
    // well 1 and well 2; the tool tip names the plate's position.
    well->SetCaption(QString::number(k + 1));
    well->SetLabelLeft(690);
    if (k == 1) well->SetPictureLeft(90);
    CTwips::Place(well, 480, wellTops[k], 915, 525);
    mAlign[static_cast<size_t>(k)] = well;
  }
  // Each well gets the other's pointer, taken before connecting, so pressing one releases its
  // partner; the click then moves the reader to well 1 or 2.
  for (int k = 0; k < 2; ++k) {
    KVPicButton* other = mAlign[static_cast<size_t>(1 - k)];
    connect(mAlign[static_cast<size_t>(k)], &KVPicButton::Pressed, this, [other] { other->SetSelected(false); });
    connect(mAlign[static_cast<size_t>(k)], &KVPicButton::Clicked, this, [this, k] { WellClick(k + 1); });
  }

  // The arrows around a cross: left, up, right, down.
  struct SArrow {
    int Left;
    int Top;
  };
  // The order matters: j passes to CalibArrowPicture(j) and StepClick(j + 1), where 1 subtracts
  // the step from X, 2 from Y, 3 adds it to X and 4 to Y.
  const SArrow arrows[] = {{1800, 2130}, {2190, 1770}, {2610, 2130}, {2220, 2490}};
  for (int j = 0; j < 4; ++j) {
    auto* arrow = new KVPicButton(page);
    arrow->setObjectName(QStringLiteral("KVPAlignWPR"));
    SetCalibIndex(arrow, j + 1);
    arrow->SetPicture(CalibArrowPicture(j));
    arrow->SetPictureLeft(15);
    arrow->SetLabelLeft(0);
    CTwips::Place(arrow, arrows[j].Left, arrows[j].Top, 405, 375);
    connect(arrow, &KVPicButton::Clicked, this, [this, j] { StepClick(j + 1); });
    mAlignWPR[static_cast<size_t>(j)] = arrow;
  }

  mLampOn = KVEntry::Create(page, {.Name = "KVELampOn", .Caption = QStringLiteral("White light"),
                                   .DataType = KVEntry::TypeBoolean, .CtrlType = KVEntry::CtrlCheckBox,
                                   .Range = QStringLiteral("{TRUE;FALSE}"), .Left = 3450, .Top = 1740, .Width = 1395,
                                   .Height = 285, .LabelWidth = 1200, .LeftAligned = false});
  // SwitchWhiteLight reads the checkbox itself, so the handler needs no argument.
  connect(mLampOn, &KVEntry::ItemChosen, this, [this] { SwitchWhiteLight(); });

  auto* steps = new QFrame(page);
  steps->setObjectName(QStringLiteral("PnlStep"));
  steps->setFrameShape(QFrame::NoFrame);
  CTwips::Place(steps, 3450, 2040, 1095, 975);
  // The group belongs to the dialog and numbers its options 1 to 3; StepSize reads which is
  // checked (0.2, 1 or 5 mm) and PrepareAlignment rewrites the captions in display number form.
  mStepGroup = new QButtonGroup(this);
  const char* const stepCaptions[] = {"0.2 mm", "1 mm", "5 mm"};
  for (int i = 0; i < 3; ++i) {
    auto* option = new QRadioButton(QLatin1String(stepCaptions[i]), steps);
    option->setObjectName(QStringLiteral("OptStep"));
    SetCalibIndex(option, i + 1);
    CTwips::Place(option, 0, 60 + 270 * i, 1065, 255);
    mStepGroup->addButton(option, i + 1);
    mOptStep[static_cast<size_t>(i)] = option;
  }
  // The smallest step is the default, here and again in each PrepareAlignment.
  mOptStep[0]->setChecked(true);

  CalibLabel(page, "LblCalibX", QStringLiteral("Calibration X-Axis:"), 240, 3240, 1935);
  CalibLabel(page, "LblCalibY", QStringLiteral("Calibration Y-Axis:"), 2490, 3240, 1935);
  struct SCorrEntry {
    KVEntry** Entry;
    const char* Name;
    const char* Caption;
    const char* Format;
    int Left;
    int Top;
  };
  // Each row holds the address of the member it fills, so one loop creates all four locked
  // entries.
  const SCorrEntry corr[] = {{&mXFactor, "KVEWPRXFactor", "Factor", "0.000000", 480, 3540},
                             {&mXOffset, "KVEWPRXOffset", "Offset", "0.0000", 480, 3900},
                             {&mYFactor, "KVEWPRYFactor", "Factor", "0.000000", 2730, 3540},
                             {&mYOffset, "KVEWPRYOffset", "Offset", "0.0000", 2730, 3900}};
  for (const SCorrEntry& c : corr) {
    // Wider than at design (1575), so that "1.000000" fits its field in
    // the fonts the project installs.
    *c.Entry = KVEntry::Create(page, {.Name = c.Name, .Caption = QLatin1String(c.Caption),
                                      .DataType = KVEntry::TypeNumber, .Format = QLatin1String(c.Format),
                                      .Left = c.Left, .Top = c.Top, .Width = 1850, .LabelWidth = 750,
                                      .Locked = true});
  }
  // The identity until PrepareAlignment shows the configuration's correction.
  SetCorrection(1, 0, 1, 0);
}

void DlgAccCalib::LoadValues() {
  switch (Page()) {
    case 1: {
      mTempAcc->SetValue(Config().Prop(QStringLiteral("TempAcc")));
      // Only the exact text "On" checks the box; any other text, an empty one included, leaves it
      // unchecked.
      mUseCalib->SetValue(Variant(Config().Prop(QStringLiteral("TempCorr")).ToString() == QLatin1String("On")));
      // The table OK writes into, so the grid shows what OK will store.
      // Without one the grid starts empty: rows of an earlier use (maybe
      // another instrument's) would be stored as this one's.
      const int32_t index = FindCalibTable(kTempCorrID, Config());
      // FindCalibTable gives an index below 1 when no table carries the ID.
      if (index < 1) {
        mCalib->SetNrRows(0);
        break;
      }
      const CCurveRef table = Config().Calib(index);
      const int32_t points = table->NrPoints();
      mCalib->SetNrRows(points);
      // Table and grid are both indexed from 1, so point i becomes row i.
      for (int32_t i = 1; i <= points; ++i) {
        mCalib->SetCell(1, i, Variant(table->X()->Item(i)));
        mCalib->SetCell(2, i, Variant(table->Y()->Item(i)));
      }
      break;
    }
    case 2: {
      // A configuration without a tray keeps this Setup's empty holder.
      const QString definition = Config().Prop(kCalibTrayKey).ToString();
      // Holder().Define replaces the holder only when a definition is stored.
      if (!definition.isEmpty()) Holder().Define(definition);
      mTrayID->SetValue(Variant(Holder().Name()));
      break;
    }
    case 3: {
      const QString definition = Config().Prop(kCalibPlateKey).ToString();
      if (!definition.isEmpty()) Holder().Define(definition);
      // While white light is still on from an earlier use (its switching
      // off failed), the instrument's values now are the white light's:
      // the ones saved before it are the ones to go back to.
      if (Panel() && Panel()->InstAccessEnabled() && !mWhiteLightOn) {
        CPanelInst inst(Panel());
        QString answer;
        mSavedExWl.reset();
        mSavedLamp.reset();
        if (inst.ReadProperty(QStringLiteral("ExWl"), answer) == 0)
          mSavedExWl = CConvert::ParseDouble(answer, CConvert::kStoredForm);
        if (inst.ReadProperty(QStringLiteral("Lamp"), answer) == 0) mSavedLamp = answer;
      }
      // The checkbox shows mWhiteLightOn, which stays true after a switch-off that failed.
      mLampOn->SetValue(Variant(mWhiteLightOn));
      mPlateID->SetValue(Variant(Holder().Name()));
      // Must come after the plate's definition: SeedWells works on the holder just defined.
      PrepareAlignment();
      break;
    }
    case 4:
      // Only the exact text "Reverse" checks the box.
      mSipper->SetValue(Variant(Config().Prop(QStringLiteral("SipperDir")).ToString() == QLatin1String("Reverse")));
      break;
    default: break;
  }
}

// Stops at the first empty cell, row by row and, within a row, Peltier column first; an empty
// Sample cell in row 3 fails as "Temperature Sample, row 3" with a type mismatch.
void DlgAccCalib::CheckGrid() const {
  for (int row = 1; row <= mCalib->NrRows(); ++row) {
    for (int col = 1; col <= 2; ++col) {
      const double value = mCalib->Cell(col, row).ToDouble();
      if (!CConvert::IsNoValue(value)) continue;
      CErrorService::SetContext(mCalib->Model().HeaderText(col) + QStringLiteral(", ") +
                                CLocalizer::GetText(QStringLiteral("row")) + QLatin1Char(' ') + QString::number(row));
      CErrorService::Check(PlatformError::TypeMismatch);
    }
  }
}

void DlgAccCalib::ApplyValues() {
  const bool direct = Panel() && Panel()->InstAccessEnabled();
  switch (Page()) {
    case 1: {
      // A row left half empty would reach the instrument as a point at
      // the missing-value marker, an accuracy none of the choices as 0:
      // both are refused before anything is written.
      CheckGrid();
      const double accuracyValue = mTempAcc->Value().ToDouble();
      // The accuracy must be valid, above zero and not the missing-value marker: 0, a negative
      // number or an empty entry all fail with the entry's caption as context.
      if (!mTempAcc->IsValid() || !(accuracyValue > 0) || CConvert::IsNoValue(accuracyValue)) {
        CErrorService::SetContext(mTempAcc->Caption());
        CErrorService::Check(PlatformError::InvalidCall);
      }
      const Variant accuracy = mTempAcc->Value();
      Config().SetProp(QStringLiteral("TempAcc"), accuracy);
      // Formatted with the same "{On;Off}" that LoadValues compares against.
      const QString useCalib = CConvert::FormatBool(mUseCalib->Value().ToBool(), QStringLiteral("{On;Off}"));
      Config().SetProp(QStringLiteral("TempCorr"), Variant(useCalib));
      int32_t index = FindCalibTable(kTempCorrID, Config());
      // A missing table is added and then given the ID, so the next FindCalibTable finds it.
      if (index < 1) index = AddCalibTable(Config());
      const CCurveRef table = Config().Calib(index);
      table->SetID(kTempCorrID);
      const int32_t rows = mCalib->NrRows();
      // The table takes exactly the grid's rows; an empty grid stores and sends a table with no
      // points.
      table->SetNrPoints(rows);
      for (int32_t i = 1; i <= rows; ++i) {
        table->X()->SetItem(i, mCalib->Cell(1, i).ToDouble());
        table->Y()->SetItem(i, mCalib->Cell(2, i).ToDouble());
      }
      // The configuration is already written; the instrument then gets the table, the accuracy in
      // stored number form and the correction switch, in that order.
      if (direct) {
        CPanelInst inst(Panel());
        CErrorService::Check(inst.UpdateCalibration(table), QStringLiteral("*"));
        CErrorService::Check(inst.SendProperty(QStringLiteral("TempAcc"),
                                               CConvert::FormatDouble(accuracy.ToDouble(), QString(),
                                                                      CConvert::kStoredForm)),
                             QStringLiteral("*"));
        CErrorService::Check(inst.SendProperty(QStringLiteral("TempCorr"), useCalib), QStringLiteral("*"));
      }
      break;
    }
    // The holder's definition is stored whether or not a file was loaded during this use.
    case 2: Config().SetProp(kCalibTrayKey, Variant(Holder().Definition())); break;
    case 3: {
      // White light goes off first: should that fail, nothing of the page
      // is written yet.
      if (mWhiteLightOn) {
        CPanelInst inst(Panel());
        RestoreLight(inst);
      }
      Config().SetProp(kCalibPlateKey, Variant(Holder().Definition()));
      // XYCorrText builds the text from the four entries, and the instrument gets the same text
      // read back from the configuration.
      Config().SetProp(QStringLiteral("WPRXYCorr"), Variant(XYCorrText()));
      if (direct) {
        CPanelInst inst(Panel());
        CErrorService::Check(inst.SendProperty(QStringLiteral("WPR.XYCorr"),
                                               Config().Prop(QStringLiteral("WPRXYCorr")).ToString()),
                             QStringLiteral("*"));
      }
      break;
    }
    case 4: {
      // Checked gives "Reverse", unchecked "Normal", the same text LoadValues compares.
      const QString direction = CConvert::FormatBool(mSipper->Value().ToBool(), QStringLiteral("{Reverse;Normal}"));
      Config().SetProp(QStringLiteral("SipperDir"), Variant(direction));
      if (direct) {
        CPanelInst inst(Panel());
        CErrorService::Check(inst.SendProperty(QStringLiteral("Sipper.Dir"), direction), QStringLiteral("*"));
      }
      break;
    }
    default: break;
  }
}

void DlgAccCalib::CancelPage() {
  // Busy is dropped while the instrument is put back and set again on every way out, also when
  // RestoreLight fails and its error is passed on.
  SetBusy(false);
  // The instrument gets its correction back whatever the answer.
  RestoreXYCorr();
  try {
    if (Page() == 3 && mWhiteLightOn) {
      CPanelInst inst(Panel());
      RestoreLight(inst);
    }
  } catch (const KvError&) {
    SetBusy(true);
    throw;
  }
  SetBusy(true);
}

void DlgAccCalib::LoadHolderFile(bool pPlate) {
  // Ignored while busy; otherwise the earlier message is cleared, and a failing load is shown
  // rather than passed on.
  if (IsBusy()) return;
  CAppServices::ShowError(QString());
  try {
    using PanelHolderFile::EKind;
    // The tray's file dialog stands on its own, the plate's belongs to
    // this dialog. Only the holder changes: OK stores its definition.
    if (!PanelHolderFile::Load(pPlate ? EKind::Plate : EKind::Tray, pPlate ? this : nullptr, Holder())) return;
    (pPlate ? mPlateID : mTrayID)->SetValue(Variant(Holder().Name()));
    // The alignment works on the new plate's wells from now on.
    if (pPlate) SeedWells();
  } catch (const KvError& e) {
    CAppServices::ShowError(CErrorService::ErrorText(e.Number()));
  }
}

void DlgAccCalib::SwitchWhiteLight() {
  // Read before RunInstAction, so the lambda works from the choice the user just made.
  const bool on = mLampOn->Value().ToBool();
  RunInstAction([&](CPanelInst& inst) {
    if (on) {
      // Noted first: whatever part of it reaches the instrument is undone
      // when the dialog closes.
      mWhiteLightOn = true;
      // The excitation wavelength goes to 0 before the lamp is switched on; RestoreLight sends the
      // saved values back.
      CErrorService::Check(inst.SendProperty(QStringLiteral("ExWl"), QStringLiteral("0")), QStringLiteral("*"));
      CErrorService::Check(inst.SendProperty(QStringLiteral("Lamp"), QStringLiteral("On")), QStringLiteral("*"));
    } else {
      RestoreLight(inst);
    }
  });
}

void DlgAccCalib::RestoreLight(CPanelInst& pInst) {
  // Each value is sent only if it was read; when a send fails, Check stops here before the flag is
  // cleared, so the light still counts as on and OK or Cancel tries again.
  if (mSavedExWl)
    CErrorService::Check(pInst.SendProperty(QStringLiteral("ExWl"),
                                            CConvert::FormatDouble(*mSavedExWl, QString(), CConvert::kStoredForm)),
                         QStringLiteral("*"));
  if (mSavedLamp) CErrorService::Check(pInst.SendProperty(QStringLiteral("Lamp"), *mSavedLamp), QStringLiteral("*"));
  mWhiteLightOn = false;
  // The checkbox follows the instrument back to off, so a restore started from OK or Cancel also
  // shows it.
  mLampOn->SetValue(Variant(false));
}
