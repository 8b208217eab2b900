/*
 * Builds the spectrometer configuration dialog over the panel's CInstInfo configuration. It holds
 * a start-up lamp switch, data switches with an emission correction curve, and one shared grid
 * that shows the filter names of whichever of pages 3 to 6 is current. LoadValues reads
 * configuration properties into the controls, and ApplyValues writes them back, also sending page
 * 2 to the instrument under direct access. The curve stays in mCorrection from PreparePage, which
 * empties it, until OK copies it into the EMCorrID calibration table. Grid edits are checked as
 * they are typed, against mFilterNames, and again when the names are joined for OK.
 */
#include "DlgLSCalib.h"

#include <QGroupBox>
#include <algorithm>
#include <QHeaderView>
#include <QTableView>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRecord.h"
#include "kvbase/CSpectrumFile.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"
#include "panel/CalibTables.h"
#include "panel/PanelInst.h"
#include "panel/UCZOLK.h"
#include "platform/Desktop.h"
#include "services/DlgFile.h"

namespace {

// ID of the calibration table that holds the emission correction curve.
const QString kEmCorrID = QStringLiteral("EMCorrID");
const QString kOnOff = QStringLiteral("{On;Off}");
// Form in which the instrument takes the data switches; EMCorr goes out as On/Off instead.
const QString kTrueFalse = QStringLiteral("{True;False}");
// The filter pages' configuration keys, from page 3 on.
const char* const kFilterKeys[] = {"ExFilter", "EmFilter", "ExFFA", "EmFFA"};
// A fast filter accessory blocks the beam at both ends of its slide.
const QString kFastFilterLabels = QStringLiteral("~;1;2;3;4;~;");

// Page frames and rows, twips.
constexpr int kInitLampPageWidth = 4185;
constexpr int kDataPageWidth = 3135;
constexpr int kFilterPageWidth = 2655;
constexpr int kCalibLeft = 90;
constexpr int kCalibRowHeight = 315;
// Row 3 starts at 180 + 3*375 = 1305 twips.
int CalibRowTop(int pRow) { return 180 + pRow * 375; }
// The grid: a header and rows of fixed height, so its height tells its
// row count.
constexpr int kGridTop = 75;
constexpr int kGridRowHeight = 260;
// A grid of 4 rows is 4*260 + 250 = 1290 twips tall, and its page is 1290 + 150 = 1440.
constexpr int kGridHeaderHeight = 250;
constexpr int kGridMargin = 150;  // the page round the grid

// A switch of the configuration read the way the instrument reads it.
bool ConfigSwitch(const CInstInfo& pConfig, const char* pKey) {
  // Reads a stored property as a switch, whatever its text form.
  return CConvert::IsSwitchOn(pConfig.Prop(QLatin1String(pKey)).ToString());
}

// A text column definition for the filter grid.
std::shared_ptr<CParamDef> FilterColumn(const char* pID, const char* pCaption) {
  auto def = std::make_shared<CParamDef>();
  def->SetID(QLatin1String(pID));
  def->SetCaption(QLatin1String(pCaption));
  def->SetDataType(CParamDef::TypeText);
  return def;
}

}  // namespace

DlgLSCalib::DlgLSCalib(QWidget* pParent)
    : CPanelDlg(EPanelDlg::LSCalib, pParent), mCorrection(std::make_shared<CCurve>()) {
  SetFrameSize(1, kInitLampPageWidth, 645);
  SetFrameSize(2, kDataPageWidth, 1725);
  // Frame 3 starts at the height of an empty grid, 250 + 150 = 400 twips; FilterTableLoad resizes
  // it for each filter page.
  SetFrameSize(3, kFilterPageWidth, kGridHeaderHeight + kGridMargin);

  // The switches have bold labels.
  const auto switchEntry = [](QWidget* pFrame, const char* pName, const char* pCaption, int pTop, int pWidth,
                              int pLabelWidth) {
    KVEntry::Design design;
    design.Name = pName;
    design.Caption = QLatin1String(pCaption);
    design.DataType = KVEntry::TypeBoolean;
    design.CtrlType = KVEntry::CtrlCheckBox;
    design.Left = kCalibLeft;
    design.Top = pTop;
    design.Width = pWidth - 2 * kCalibLeft;
    design.Height = kCalibRowHeight;
    design.LabelWidth = pLabelWidth;
    design.BoldLabel = true;
    return KVEntry::Create(pFrame, design);
  };
  mInitLampOn = switchEntry(Dlg(1), "KVEInitLampOn", "Turn lamp on when instrument starts", 165, kInitLampPageWidth,
                            3600);
  // The start-up switch gets the range {TRUE;FALSE}, unlike the other switches.
  mInitLampOn->SetRange(QStringLiteral("{TRUE;FALSE}"));
  mHighRes = switchEntry(Dlg(2), "KVEHighRes", "High Resoloution Data", CalibRowTop(0), kDataPageWidth, 2500);
  mOverInvalid = switchEntry(Dlg(2), "KVEOverInvalid", "Mark Overrange Invalid", CalibRowTop(1), kDataPageWidth, 2500);
  mUseCorr = switchEntry(Dlg(2), "KVEUseCorr", "Emission Correction", CalibRowTop(2), kDataPageWidth, 2500);
  // Only a loaded file unlocks the switch.
  mUseCorr->SetLocked(true);
  // LoadValues enables it again when the configuration holds a correction table.
  mUseCorr->setEnabled(false);
  const auto button = [this](const char* pName, const QString& pCaption, int pLeft, int pWidth) {
    auto* made = new KVButton(Dlg(2));
    made->setObjectName(QLatin1String(pName));
    made->SetCaption(pCaption);
    CTwips::Place(made, pLeft, CalibRowTop(3), pWidth, kCalibRowHeight);
    return made;
  };
  // Button, file name and Clear share row 3 at 90–465, 525–2325 and 2385–3045 twips, which fills
  // the 3045-twip inner width.
  mLoadCorr = button("KVBLoadCorr", QStringLiteral(".."), kCalibLeft, 375);
  KVEntry::Design name;
  name.Name = "KVECorrName";
  name.DataType = KVEntry::TypeText;
  name.Left = 525;
  name.Top = CalibRowTop(3);
  name.Width = 1800;
  name.Height = kCalibRowHeight;
  // Set only by loading or clearing a file, never by typing.
  name.Locked = true;
  mCorrName = KVEntry::Create(Dlg(2), name);
  mClearCorr = button("KVBClearCorr", QStringLiteral("Clear"), 2385, 660);

  mFilter = new KVSpread(Dlg(3));
  mFilter->setObjectName(QStringLiteral("KVSFilter"));
  mFilter->AddColumn(FilterColumn("Pos", "Pos."), 500);
  // Width 0 together with the stretched last section lets the name column fill the rest of the
  // grid.
  mFilter->AddColumn(FilterColumn("Filter", "Filter"), 0);
  mFilter->SetRowCaptionsVisible(false);
  mFilter->SetPopupEnabled(false);
  // Only the names can be edited; the position labels stay fixed.
  mFilter->SetColLocked(1, true);
  QTableView* view = mFilter->View();
  view->setSelectionBehavior(QAbstractItemView::SelectItems);
  view->horizontalHeader()->setStretchLastSection(true);
  // The header fills the 250-twip header band less the frame above and below, so a grid height of
  // count*260 + 250 shows every row.
  view->horizontalHeader()->setFixedHeight(CTwips::ToPixelsY(kGridHeaderHeight) - 2 * view->frameWidth());
  // The minimum first: it bounds the default.
  view->verticalHeader()->setMinimumSectionSize(1);
  view->verticalHeader()->setDefaultSectionSize(CTwips::ToPixelsY(kGridRowHeight));
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  CTwips::Place(mFilter, kCalibLeft, kGridTop, kFilterPageWidth - 2 * kCalibLeft, kGridHeaderHeight);

  // Also follows the overrange switch, so unticking it while the correction is on ticks it again.
  connect(mUseCorr, &KVEntry::ItemChosen, this, [this] { CorrectionChanged(); });
  connect(mOverInvalid, &KVEntry::ItemChosen, this, [this] { CorrectionChanged(); });
  connect(mLoadCorr, &KVButton::Clicked, this, [this] { LoadCorrClick(); });
  connect(mClearCorr, &KVButton::Clicked, this, [this] { ClearCorrClick(); });
  connect(mFilter, &KVSpread::CellChanged, this, [this](int pCol, int pRow) { FilterNameEdited(pCol, pRow); });
}

// The static's initializer registers the message once, on the first call; each call returns the
// error number for the stored handle.
int32_t DlgLSCalib::FilterNameError() {
  static const int32_t handle = [] {
    int32_t registered = 0;
    CErrorService::RegisterError(QStringLiteral("ZOLKUI"), QStringLiteral("FilterName"),
                                 QStringLiteral("A filter name must not hold \";\", \"{\", \"}\" or a line break"), 0,
                                 registered);
    return registered;
  }();
  return CErrorService::ErrNumber(handle);
}

// An empty name passes too; only the five characters make a name fail.
bool DlgLSCalib::IsValidFilterName(const QString& pName) {
  return std::none_of(pName.begin(), pName.end(), [](QChar pChar) {
    return pChar == QLatin1Char(';') || pChar == QLatin1Char('{') || pChar == QLatin1Char('}') ||
           pChar == QLatin1Char('\r') || pChar == QLatin1Char('\n');
  });
}

// Each preparation starts from an empty curve, so a file loaded but never applied does not carry
// over.
void DlgLSCalib::PreparePage() { mCorrection = std::make_shared<CCurve>(); }

// Pages 3 to 6 map to the four keys in order, so page 5 gives "ExFFA"; any other page gives an
// empty key.
QString DlgLSCalib::FilterKey() const {
  if (Page() < 3 || Page() > 6) return QString();
  return QLatin1String(kFilterKeys[Page() - 3]);
}

void DlgLSCalib::LoadValues() {
  CInstInfo& config = Config();
  switch (Page()) {
    case 1: mInitLampOn->SetValue(Variant(ConfigSwitch(config, "InitLampOn"))); break;
    case 2: {
      mHighRes->SetValue(Variant(ConfigSwitch(config, "HighResData")));
      mOverInvalid->SetValue(Variant(ConfigSwitch(config, "OverInvalid")));
      mUseCorr->SetValue(Variant(ConfigSwitch(config, "EMCorr")));
      mCorrName->SetValue(Variant(config.Prop(QStringLiteral("EMCorrName")).ToString()));
      // A table number above 0 means an EMCorrID table exists. Without one, mCorrection stays the
      // empty curve and the switch stays disabled.
      const int32_t table = FindCalibTable(kEmCorrID, config);
      if (table > 0) mCorrection = config.Calib(table)->Clone();
      mUseCorr->setEnabled(table > 0);
      CorrectionChanged();
      break;
    }
    case 3:
    // Filter wheel rows are numbered; fast filter rows take their labels from kFastFilterLabels.
    case 4: FilterTableLoad(QString(), config.Prop(FilterKey()).ToString()); break;
    case 5:
    case 6: FilterTableLoad(kFastFilterLabels, config.Prop(FilterKey()).ToString()); break;
    default: break;
  }
}

// Splits the option list into names indexed from 1, sizes the grid to count rows, and fills labels
// and names. It also records the names in mFilterNames so FilterNameEdited can restore them.
void DlgLSCalib::FilterTableLoad(const QString& pLabels, const QString& pList) {
  CStringParts names;
  const int32_t count = CStringUtil::SplitList(pList, names);
  mFilter->SetNrRows(count);
  const int gridHeight = count * kGridRowHeight + kGridHeaderHeight;
  CTwips::Place(mFilter, kCalibLeft, kGridTop, kFilterPageWidth - 2 * kCalibLeft, gridHeight);
  mFilter->SetColLocked(1, true);
  // A shared dialog: nothing of the last use stays selected.
  mFilter->SelectRow(0);
  QString labels = pLabels;
  mFilterNames.clear();
  for (int32_t row = 1; row <= count; ++row) {
    // Rows past the labels given get an empty one.
    const QString label =
        pLabels.isEmpty() ? CConvert::FormatLong(row, QString()) : CStringUtil::GetToken(labels, QStringLiteral(";"));
    mFilter->SetCell(1, row, Variant(label));
    mFilter->SetCell(2, row, Variant(names[row]));
    mFilterNames << names[row];
  }
  // The page takes the grid's height plus the margin, then the page is arranged again.
  SetFrameSize(3, kFilterPageWidth, gridHeight + kGridMargin);
  ArrangePage();
}

// At the first bad name, Check throws FilterNameError, so OK fails instead of storing a broken
// list.
QString DlgLSCalib::FilterTableText() const {
  const int rows = mFilter->NrRows();
  QStringList names(std::max(rows, 1));
  for (int row = 1; row <= rows; ++row) {
    const QString name = mFilter->Cell(2, row).ToString();
    if (!IsValidFilterName(name)) CErrorService::Check(FilterNameError());
    names[row - 1] = name;
  }
  return CStringUtil::JoinList(names);
}

// Acts only on the name column and on rows that FilterTableLoad recorded. A valid edit becomes the
// name to fall back on; a refused one puts that name back and shows the message.
void DlgLSCalib::FilterNameEdited(int pCol, int pRow) {
  if (pCol != 2 || pRow < 1 || pRow > mFilterNames.size()) return;
  const QString name = mFilter->Cell(2, pRow).ToString();
  if (IsValidFilterName(name)) {
    mFilterNames[pRow - 1] = name;
    return;
  }
  mFilter->SetCell(2, pRow, Variant(mFilterNames[pRow - 1]));
  // Clears the error context so the message names no file.
  CErrorService::SetContext(QString());
  CAppServices::ShowError(CErrorService::ErrorText(FilterNameError()));
}

// Only ever turns the overrange switch on; switching the correction off leaves it as it is.
void DlgLSCalib::CorrectionChanged() {
  if (mUseCorr->Value().ToBool()) mOverInvalid->SetValue(Variant(true));
}

// Ignored while busy; a non-zero result from the file dialog means it was cancelled.
void DlgLSCalib::LoadCorrClick() {
  if (IsBusy()) return;
  QString path;
  // A cancelled file dialog leaves the correction as it is; Clear removes it.
  if (DlgFile::ShowOpenDialog(this, CLocalizer::GetText(QStringLiteral("Load emission correction spectrum")),
                              QStringLiteral("Corr.spectrum;cor,Spectrum;sp,AllFiles;*"), UCZOLK::PanelConfigDir(),
                              QStringLiteral("cor"), path) != 0)
    return;
  try {
    // A file that cannot be read leaves the previous curve, name and switch.
    CErrorService::SetContext(path);
    // A file whose format is not recognised is reported as a bad record.
    const QString format = CSpectrumFile::FileFormat(path);
    if (format.isEmpty()) CErrorService::Check(RecordError::BadRecord());
    CParamSet info;
    CGenericList table;
    CErrorService::Check(CSpectrumFile::ReadSpectrum(path, info, table, format));
    mCorrection = CConvert::TableToCurve(table);
    // The error context names the file only while it is being read.
    CErrorService::SetContext(QString());
    mCorrName->SetValue(Variant(CFileUtil::StripDirectory(path)));
    // A loaded curve unlocks the switch and turns it on; CorrectionChanged then forces overrange
    // points invalid.
    mUseCorr->SetLocked(false);
    mUseCorr->SetValue(Variant(true));
    CorrectionChanged();
  } catch (const KvError& error) {
    CAppServices::ShowError(CErrorService::ErrorText(error.Number()));
  }
}

// Replaces the curve with an empty one and locks the switch off; OK then stores that empty table.
void DlgLSCalib::ClearCorrClick() {
  if (IsBusy()) return;
  mCorrection = std::make_shared<CCurve>();
  mCorrName->SetValue(Variant(QString()));
  mUseCorr->SetLocked(true);
  mUseCorr->SetValue(Variant(false));
}

void DlgLSCalib::ApplyValues() {
  CInstInfo& config = Config();
  switch (Page()) {
    case 1: config.SetProp(QStringLiteral("InitLampOn"), Variant(mInitLampOn->Value().ToBool())); break;
    case 2: {
      // The configuration is written before the instrument is addressed, so a refusal below leaves
      // the configuration already changed.
      const bool highRes = mHighRes->Value().ToBool();
      const bool overInvalid = mOverInvalid->Value().ToBool();
      const QString emCorr = CConvert::FormatBool(mUseCorr->Value().ToBool(), kOnOff);
      config.SetProp(QStringLiteral("HighResData"), Variant(highRes));
      config.SetProp(QStringLiteral("OverInvalid"), Variant(overInvalid));
      config.SetProp(QStringLiteral("EMCorr"), Variant(emCorr));
      config.SetProp(QStringLiteral("EMCorrName"), Variant(mCorrName->ValueText()));
      // Every OK of the page leaves one "EMCorrID" table, empty without a
      // correction.
      int32_t at = FindCalibTable(kEmCorrID, config);
      // When no table has the ID, AddCalibTable gives a new table's number.
      if (at < 1) at = AddCalibTable(config);
      const std::shared_ptr<CCurve> table = config.Calib(at);
      table->CopyFrom(*mCorrection);
      table->SetID(kEmCorrID);
      if (DirectAccess()) {
        CPanelInst inst(Panel());
        CErrorService::Check(
            inst.SendProperty(QStringLiteral("Scan.HighResData"), CConvert::FormatBool(highRes, kTrueFalse)));
        CErrorService::Check(inst.SendProperty(QStringLiteral("OverInvalid"), CConvert::FormatBool(overInvalid, kTrueFalse)));
        // The instrument's answer to the curve counts like any refusal.
        CErrorService::Check(inst.UpdateCalibration(table));
        CErrorService::Check(inst.SendProperty(QStringLiteral("EMCorr"), emCorr));
      }
      break;
    }
    case 3:
    case 4:
    case 5:
    // FilterKey picks the property of the shown page; a bad name throws before SetProp and leaves
    // the property unchanged.
    case 6: config.SetProp(FilterKey(), Variant(FilterTableText())); break;
    default: break;
  }
}
