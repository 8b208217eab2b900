// The panel's surface: where the pictures, labels and beam lines stand, and
// how the current setup is drawn into them.
#include <QFrame>
#include <QLabel>
#include <QPainter>

#include "kvbase/CConvert.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "panel/PanelLook.h"
#include "panel/UCZOLK.h"
#include "platform/Desktop.h"

namespace {

// The surface, in twips, and its colours.
constexpr int kSurfaceWidth = 10485;
// With kSurfaceWidth this fixes sizeHint; both pass through TwipRect, so the size in pixels
// follows CTwips' X and Y scales.
constexpr int kSurfaceHeight = 7725;
// The ink of labels marked EInk::Ex and EInk::Em; the beams do not use these but take their
// colours from WavelengthColor.
const QColor kExColour(0, 0, 255);
const QColor kEmColour(0, 128, 0);
// Used only for the captions of the identity rows in FrmInstInfo.
const QColor kIdentityColour(255, 0, 0);
// Every picture is a square of this many twips, and setScaledContents stretches its image to fill
// it.
constexpr int kPictureSize = 720;

// Each of the four values is converted on its own, so width and height are scaled as lengths
// rather than found from converted corners.
QRect TwipRect(int pLeft, int pTop, int pWidth, int pHeight) {
  return QRect(CTwips::ToPixelsX(pLeft), CTwips::ToPixelsY(pTop), CTwips::ToPixelsX(pWidth),
               CTwips::ToPixelsY(pHeight));
}

// Used for labels sized to their text and, at every paint, for the end points of the beams.
QPoint TwipPoint(const QPoint& pTwips) { return QPoint(CTwips::ToPixelsX(pTwips.x()), CTwips::ToPixelsY(pTwips.y())); }

// The colour of a label's text in every state, so that a label on the
// disabled cover stays readable.
void SetTextColour(QLabel* pLabel, const QColor& pColour) {
  QPalette palette = pLabel->palette();
  palette.setColor(QPalette::WindowText, pColour);
  pLabel->setPalette(palette);
}

// Captions and values of the identity rows share this font; the other labels take PanelLook::Font.
QFont IdentityFont() { return CDesignFont::Of(QStringLiteral("MS Sans Serif"), 8.25, true); }

enum class EInk { Plain, Ex, Em };
// Bit flags, combined with |: for example LblSmplAcc's kBold | kCentred | kWrap is 7, giving a
// bold, centred, wrapping label.
enum ELabelStyle { kPlainStyle = 0, kBold = 1, kCentred = 2, kWrap = 4 };

// One label of the surface. A size of 0 sizes the label to its text.
struct SLabel {
  // The label's objectName, by which RefreshDisplay and CreateSurface find it through NamedLabel,
  // so a rename must be made in both places.
  const char* Name;
  const char* Caption;
  int Left, Top, Width, Height;
  EInk Ink;
  int Style;
};

// Positions and sizes are in twips. Labels with an empty caption are filled by RefreshDisplay;
// "10" and "775" stay shown until a redraw reads the slit or voltage key.
const SLabel kLabels[] = {
    // Source, top left.
    {"LblSource", "Source", 45, 90, 1005, 255, EInk::Ex, kBold},
    {"LblCapLum", "Mode:", 45, 345, 0, 0, EInk::Plain, kPlainStyle},
    {"LblLumStat", "", 600, 345, 525, 240, EInk::Plain, kPlainStyle},
    {"LblCapExCorr", "Corr:", 45, 570, 0, 0, EInk::Plain, kPlainStyle},
    {"LblExCorr", "", 600, 570, 525, 240, EInk::Plain, kPlainStyle},
    // Excitation monochromator, left.
    {"LblExMono", "Ex. Mono", 45, 1515, 1080, 255, EInk::Ex, kBold},
    {"LblCapExMono", "At:", 45, 1755, 0, 0, EInk::Plain, kPlainStyle},
    {"LblExMonoStat", "", 480, 1755, 495, 240, EInk::Plain, kPlainStyle},
    {"LblExMonoUnit", "nm", 990, 1755, 0, 0, EInk::Plain, kPlainStyle},
    {"LblCapExSlit", "Slit:", 45, 1980, 0, 0, EInk::Plain, kPlainStyle},
    {"LblExSlitStat", "10", 480, 1980, 255, 240, EInk::Plain, kPlainStyle},
    {"LblExSlitUnit", "nm", 720, 1980, 0, 0, EInk::Plain, kPlainStyle},
    // Detector, top right.
    {"LblDetector", "Detector", 8370, 90, 1125, 255, EInk::Em, kBold},
    {"LbLCapGain", "Gain.:", 8370, 330, 0, 0, EInk::Plain, kPlainStyle},
    {"LbLVoltage", "775", 8910, 330, 405, 240, EInk::Plain, kPlainStyle},
    {"LblGainUnit", "V", 9270, 330, 0, 0, EInk::Plain, kPlainStyle},
    // Emission monochromator, right.
    {"LblEmMono", "Em. Mono", 8370, 1485, 1185, 255, EInk::Em, kBold},
    {"LblCapEmMono", "At:", 8370, 1725, 0, 0, EInk::Plain, kPlainStyle},
    {"LblEmMonoStat", "", 8880, 1710, 495, 240, EInk::Plain, kPlainStyle},
    {"LblEmMonoUnit", "nm", 9390, 1710, 0, 0, EInk::Plain, kPlainStyle},
    {"LblCapEmSlit", "Slit:", 8370, 1950, 0, 0, EInk::Plain, kPlainStyle},
    {"LblEmSlitStat", "10", 8880, 1950, 255, 240, EInk::Plain, kPlainStyle},
    {"LblEmSlitUnit", "nm", 9150, 1950, 0, 0, EInk::Plain, kPlainStyle},
    {"LblCapEmFilter", "Filter:", 8370, 2175, 0, 0, EInk::Plain, kPlainStyle},
    {"LblEmFilterStat", "", 8880, 2175, 1365, 480, EInk::Plain, kWrap},
    // Accessories, centre.
    {"LblOptAccEx", "", 2490, 1830, 1260, 255, EInk::Ex, kBold | kCentred},
    {"LblAccOptExVal", "", 2520, 2895, 1200, 435, EInk::Plain, kCentred | kWrap},
    {"LblOptAccEm", "", 5730, 1830, 1260, 255, EInk::Em, kBold | kCentred},
    {"LblAccOptEmVal", "", 5760, 2895, 1200, 435, EInk::Plain, kCentred | kWrap},
    {"LblSmplAcc", "", 3930, 2280, 1485, 240, EInk::Plain, kBold | kCentred | kWrap},
};

// Only the top-left corner is given; the size is always kPictureSize.
struct SPicture {
  EPicture Picture;
  const char* Name;
  int Left, Top;
};
// The order of entries does not matter, since each picture is stored at mPictures[Picture].
const SPicture kPictures[] = {
    {EPicture::Src, "ImgSrc", 1290, 120},          {EPicture::Detect, "ImgDetect", 7350, 60},
    {EPicture::ExMono, "ImgExMono", 1290, 1500},   {EPicture::EmMono, "ImgEmMono", 7320, 1470},
    {EPicture::OptAccEx, "ImgOptAccEx", 2760, 2100}, {EPicture::OptAccEm, "ImgOptAccEm", 5970, 2100},
    {EPicture::SmplAcc, "ImgSmplAcc", 4290, 2580},
};

// The label becomes a Qt child of pParent, which then deletes it.
QLabel* NewLabel(QWidget* pParent, const char* pName, const QString& pCaption, const QFont& pFont) {
  auto* label = new QLabel(pCaption, pParent);
  label->setObjectName(QLatin1String(pName));
  label->setFont(pFont);
  return label;
}

// With a width of 0 the height is ignored: for example LblCapLum is moved to (45, 345) twips and
// sized to fit "Mode:".
void PlaceLabel(QLabel* pLabel, int pLeft, int pTop, int pWidth, int pHeight) {
  if (pWidth > 0) {
    pLabel->setGeometry(TwipRect(pLeft, pTop, pWidth, pHeight));
  } else {
    pLabel->move(TwipPoint(QPoint(pLeft, pTop)));
    pLabel->adjustSize();
  }
}

// Case is ignored, so a setup value of "on" or "ON" matches "On".
bool SameText(const QString& pA, const char* pB) { return pA.compare(QLatin1String(pB), Qt::CaseInsensitive) == 0; }

}  // namespace

void UCZOLK::CreateSurface() {
  PanelLook::FillBackground(this);
  resize(sizeHint());
  setFont(PanelLook::Font());

  // The beams lie under the pictures; they are drawn white until the first
  // redraw colours them.
  mBeams[static_cast<size_t>(EBeam::Ex1)] = SBeam{QLine(1650, 870, 1650, 1890), 6};
  // The aggregate sets Twips and Width; Colour stays white and Visible stays true. Ex2 starts
  // where Ex1 ends, at (1650, 1890). Em1 and Em2 are the emission side's pair.
  mBeams[static_cast<size_t>(EBeam::Ex2)] = SBeam{QLine(1650, 1890, 4260, 2910), 5};
  mBeams[static_cast<size_t>(EBeam::Em1)] = SBeam{QLine(7650, 1860, 5040, 2940), 5};
  mBeams[static_cast<size_t>(EBeam::Em2)] = SBeam{QLine(7680, 810, 7680, 1830), 6};

  // Each picture routes its mouse presses to UCZOLK::eventFilter. Because the pictures are created
  // first, the labels and frames made later stack above them.
  for (const SPicture& item : kPictures) {
    auto* picture = new QLabel(this);
    picture->setObjectName(QLatin1String(item.Name));
    picture->setGeometry(TwipRect(item.Left, item.Top, kPictureSize, kPictureSize));
    picture->setScaledContents(true);
    picture->installEventFilter(this);
    mPictures[static_cast<size_t>(item.Picture)] = picture;
  }

  for (const SLabel& item : kLabels) {
    // The bold flag is passed to PanelLook::Font as a nonzero or zero value.
    QLabel* label = NewLabel(this, item.Name, QLatin1String(item.Caption), PanelLook::Font(9, item.Style & kBold));
    if (item.Ink == EInk::Ex) SetTextColour(label, kExColour);
    if (item.Ink == EInk::Em) SetTextColour(label, kEmColour);
    // Centred labels stay top-aligned, so wrapped text grows downward from Top.
    if (item.Style & kCentred) label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(item.Style & kWrap);
    PlaceLabel(label, item.Left, item.Top, item.Width, item.Height);
  }
  // The wavelengths as the default setup shows them.
  NamedLabel("LblExMonoStat")->setText(CConvert::FormatDouble(400, QStringLiteral("0.0"), CConvert::kDisplayForm));
  NamedLabel("LblEmMonoStat")->setText(CConvert::FormatDouble(500, QStringLiteral("0.0"), CConvert::kDisplayForm));

  // Who the instrument is: shown under direct access only.
  mFrmInstInfo = new QFrame(this);
  mFrmInstInfo->setObjectName(QStringLiteral("FrmInstInfo"));
  // Child positions below are relative to this frame, not to the panel.
  mFrmInstInfo->setGeometry(TwipRect(3090, 90, 2805, 1275));
  PanelLook::FillBackground(mFrmInstInfo);
  struct SIdentityRow {
    const char* Caption;
    const char* CaptionText;
    const char* Value;
    int Top;
  };
  for (const SIdentityRow& row : {SIdentityRow{"LblCapInstName", "Instrument :", "LblInstName", 150},
                                  SIdentityRow{"LblCapSerNo", "Serial Number:", "LblSerNo", 390},
                                  SIdentityRow{"LblCapValidated", "Validated:", "LblValidated", 630}}) {
    QLabel* caption = NewLabel(mFrmInstInfo, row.Caption, QLatin1String(row.CaptionText), IdentityFont());
    SetTextColour(caption, kIdentityColour);
    PlaceLabel(caption, 90, row.Top, 0, 0);
    QLabel* value = NewLabel(mFrmInstInfo, row.Value, QStringLiteral("xx"), IdentityFont());
    PlaceLabel(value, 1380, row.Top, 0, 0);
  }
  mFrmInstInfo->hide();

  // The status cover, over the schematic until the instrument is ready. It
  // takes no clicks, so none reaches the pictures under it.
  mFrmInit = new QFrame(this);
  mFrmInit->setObjectName(QStringLiteral("FrmInit"));
  mFrmInit->setGeometry(TwipRect(0, 3750, 10425, 3855));
  PanelLook::FillBackground(mFrmInit);
  // Disabling the frame also disables its status label, which is why the next lines pin the
  // label's text colour.
  mFrmInit->setEnabled(false);
  mLblStatus = NewLabel(mFrmInit, "LblStatus", QStringLiteral("Connecting to instrument ..."), PanelLook::Font(18));
  // Copies the panel's active text colour into every colour group of the label, so the disabled
  // cover does not grey it.
  SetTextColour(mLblStatus, palette().color(QPalette::Active, QPalette::WindowText));
  mLblStatus->setGeometry(TwipRect(1410, 1410, 6015, 495));
  // Puts the cover above every sibling created before it, including the pictures, the labels and
  // FrmInstInfo.
  mFrmInit->raise();
}

QSize UCZOLK::sizeHint() const { return TwipRect(0, 0, kSurfaceWidth, kSurfaceHeight).size(); }

// Worked values: 630 gives (128,0,0); 500 gives (0,255,0); 460 is not above 460 and gives
// (0,0,255); 380 gives (0,0,128); 199.9 and 0 give white.
QColor UCZOLK::WavelengthColor(double pX) {
  // From the top down; the lower bands end inclusively.
  if (pX >= 630) return QColor(128, 0, 0);
  if (pX >= 580) return QColor(255, 0, 0);
  if (pX >= 560) return QColor(255, 255, 0);
  if (pX >= 500) return QColor(0, 255, 0);
  if (pX > 460) return QColor(0, 128, 64);
  if (pX > 380) return QColor(0, 0, 255);
  if (pX > 199.9) return QColor(0, 0, 128);
  return QColor(255, 255, 255);
}

// pText is assigned only after ToString returns, so it keeps its old value whenever false is
// returned.
bool UCZOLK::SetupText(ESetupKey pKey, QString& pText) const {
  const int32_t index = SetupKeyIndex(pKey);
  if (index <= 0) return false;
  try {
    pText = mPanelSetup->Value(index).ToString();
    return true;
  } catch (const KvError&) {
    return false;
  }
}

// Same rules as SetupText: a missing key or a KvError from the read gives false, and pNumber is
// left untouched.
bool UCZOLK::SetupNumber(ESetupKey pKey, double& pNumber) const {
  const int32_t index = SetupKeyIndex(pKey);
  if (index <= 0) return false;
  try {
    pNumber = mPanelSetup->Value(index).ToDouble();
    return true;
  } catch (const KvError&) {
    return false;
  }
}

// The step wrapper swallows only KvError; any other exception leaves RefreshDisplay at once and
// skips the remaining steps, the beam visibility and the update.
void UCZOLK::RefreshDisplay() {
  // Every step stands alone: a value that does not read leaves its label as
  // it was, and the next step runs.
  auto step = [](auto&& pFn) {
    try {
      pFn();
    } catch (const KvError&) {
    }
  };
  auto setText = [this](const char* pLabel, ESetupKey pKey) {
    QString text;
    if (SetupText(pKey, text)) NamedLabel(pLabel)->setText(text);
  };
  auto setNumber = [this](const char* pLabel, ESetupKey pKey, const QString& pFormat) {
    double value = 0;
    if (SetupNumber(pKey, value)) NamedLabel(pLabel)->setText(CConvert::FormatDouble(value, pFormat, CConvert::kDisplayForm));
  };
  auto& exBeam2 = mBeams[static_cast<size_t>(EBeam::Ex2)];
  auto& emBeam2 = mBeams[static_cast<size_t>(EBeam::Em2)];

  step([&] {
    // A lamp state that does not read shows the lamp on.
    QString lamp;
    // The lamp shows off only when its value reads and differs from "On": for example "Off" or ""
    // gives LampOff, while a missing key gives LampOn.
    const bool off = SetupText(ESetupKey::Lamp, lamp) && !SameText(lamp, "On");
    ShowPicture(EPicture::Src, off ? QStringLiteral("LampOff") : QStringLiteral("LampOn"));
  });
  step([&] { setText("LblLumStat", ESetupKey::LumMode); });
  step([&] { setText("LblExCorr", ESetupKey::ExCorr); });
  step([&] {
    // A wavelength that does not read shows 0 and a white beam.
    double exWl = 0;
    SetupNumber(ESetupKey::ExWl, exWl);
    // Only Ex2 takes the wavelength colour; Ex1, like Em1, is never recoloured here and keeps the
    // white it was created with.
    exBeam2.Colour = WavelengthColor(exWl);
    NamedLabel("LblExMonoStat")->setText(CConvert::FormatDouble(exWl, QStringLiteral("0.0"), CConvert::kDisplayForm));
  });
  step([&] {
    QString mirror;
    // A mirror value that does not read counts as not in, so the wavelength branch runs.
    const bool mirrorIn = SetupText(ESetupKey::EmMirror, mirror) && SameText(mirror, "In");
    // Wrapped in its own step so that a failure here still lets the picture and the text below be
    // set.
    step([&] { NamedLabel("LblEmMonoUnit")->setVisible(!mirrorIn); });
    if (mirrorIn) {
      // WavelengthColor(0) falls to its last case, so the mirror draws Em2 white.
      emBeam2.Colour = WavelengthColor(0);
      step([&] { ShowPicture(EPicture::EmMono, QStringLiteral("EmMirror")); });
      // The text comes from CLocalizer under the key "Mirror"; the "nm" unit label is hidden
      // above.
      NamedLabel("LblEmMonoStat")->setText(CLocalizer::GetText(QStringLiteral("Mirror"), QString()));
    } else {
      double emWl = 0;
      SetupNumber(ESetupKey::EmWl, emWl);
      emBeam2.Colour = WavelengthColor(emWl);
      step([&] { ShowPicture(EPicture::EmMono, QStringLiteral("EmMono")); });
      NamedLabel("LblEmMonoStat")->setText(CConvert::FormatDouble(emWl, QStringLiteral("0.0"), CConvert::kDisplayForm));
    }
  });
  // A slit or voltage that does not read leaves its label unchanged, initially "10" or "775".
  step([&] { setNumber("LblExSlitStat", ESetupKey::ExSlit, QString()); });
  step([&] { setNumber("LblEmSlitStat", ESetupKey::EmSlit, QString()); });
  // The cut filter goes to the label on the right, while ExFilter and EmFilter go under the two
  // accessory pictures.
  step([&] { setText("LblEmFilterStat", ESetupKey::EmCutFilter); });
  step([&] { setNumber("LbLVoltage", ESetupKey::Voltage, QString()); });
  step([&] { setText("LblAccOptExVal", ESetupKey::ExFilter); });
  step([&] { setText("LblAccOptEmVal", ESetupKey::EmFilter); });
  // Excitation light only while the lamp lights a fluorescence measurement;
  // emission except from a fluorescence sample in the dark. Both stay hidden
  // when the mode or the lamp does not read.
  bool exVisible = false;
  bool emVisible = false;
  QString mode;
  QString lamp;
  // Worked cases: mode "Fluor" with lamp "On" shows both beams; "Fluor" with "Off" hides both; any
  // other mode shows only the emission beams.
  if (SetupText(ESetupKey::LumMode, mode) && SetupText(ESetupKey::Lamp, lamp)) {
    const bool fluor = SameText(mode, "Fluor");
    exVisible = fluor && SameText(lamp, "On");
    emVisible = !(fluor && SameText(lamp, "Off"));
  }
  mBeams[static_cast<size_t>(EBeam::Ex1)].Visible = exVisible;
  exBeam2.Visible = exVisible;
  mBeams[static_cast<size_t>(EBeam::Em1)].Visible = emVisible;
  emBeam2.Visible = emVisible;
  // Only the beams need this repaint; the labels and pictures repaint themselves when their text
  // or image changes.
  update();
}

void UCZOLK::paintEvent(QPaintEvent* pEvent) {
  // The base control paints first, so the beams lie over the background. Child widgets paint after
  // the parent, so they cover the beams.
  CKVControl::paintEvent(pEvent);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const SBeam& beam : mBeams) {
    if (!beam.Visible) continue;
    // Round caps let the two lines of a beam pair meet without a notch at their shared point.
    painter.setPen(QPen(beam.Colour, beam.Width, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(TwipPoint(beam.Twips.p1()), TwipPoint(beam.Twips.p2()));
  }
}
