/*
 * Builds the main toolbar from a fixed table of eight button cells and three pieces, and lets the
 * host call Setup and four status members by name. The status members move Start and Stop between
 * enabled, disabled and pressed looks, using active and inactive icons loaded once in the
 * constructor. Each release reports the button with "0" and, for every button but Stop, drops its
 * pressed look.
 */
#include "TBMain.h"

#include "CPicButton.h"
#include "ToolbarArt.h"

namespace {
// One row per design cell; table order gives the numbers EButton uses, since each AddButton
// appends number ButtonCount()+1.
struct SMainButton {
  const char* Id;
  const char* ToolTip;
  int Left;
  int Width;
  int IconLeft;
};
// Design cells in twips; the icons sit 60 twips from the top.
constexpr SMainButton kMainButtons[] = {
    {"NewMethod", "New Method", 0, 570, 60},       {"LoadMethod", "Load Method", 570, 600, 630},
    {"SaveMethod", "Save Method", 1170, 600, 1230}, {"NewData", "Clear Data", 1860, 570, 1920},
    {"LoadData", "Load Data", 2430, 600, 2490},     {"SaveData", "Save Data", 3030, 600, 3090},
    {"Start", "Start Acquisition", 3750, 600, 3840}, {"Stop", "Stop", 4350, 600, 4410},
};
constexpr int kIconTop = 60;
// Index 0 is for Start and 1 for Stop; each key goes to EnableButton together with its icon.
const QString kActiveKey[2] = {QStringLiteral("Start"), QStringLiteral("Stop")};
const QString kInactiveKey[2] = {QStringLiteral("StartInactive"), QStringLiteral("StopInactive")};
}  // namespace

TBMain::TBMain(QWidget* pParent) : CPicToolbar(pParent) {
  setObjectName(QStringLiteral("TBMain"));
  const QPixmap end = ToolbarArt::Piece(ToolbarArt::EPiece::End);
  // The separators fill the gaps between groups: SaveMethod ends at 1170 + 600 = 1770 and NewData
  // starts at 1860; SaveData ends at 3630 and Start starts at 3750.
  AddPiece(QStringLiteral("ImgSep(1)"), end, 1770, 90);
  AddPiece(QStringLiteral("ImgSep(2)"), end, 3630, 120);
  AddPiece(QStringLiteral("ImgEnd"), end, 4950, 105);
  for (const SMainButton& b : kMainButtons) {
    AddButton(QString::fromLatin1(b.Id), QString::fromLatin1(b.ToolTip), b.Left, b.Width, b.IconLeft, kIconTop);
  }
  mStartIcon[0] = ToolbarArt::Icon(kActiveKey[0]);
  mStartIcon[1] = ToolbarArt::Icon(kInactiveKey[0]);
  mStopIcon[0] = ToolbarArt::Icon(kActiveKey[1]);
  mStopIcon[1] = ToolbarArt::Icon(kInactiveKey[1]);
  // ImgEnd's left edge 4950 plus its width 105.
  SetWidthTwips(5055);

  DefineMethod(QStringLiteral("Setup"), [this](Args& pArgs) {
    Setup(ArgAt(pArgs, 0).ToLong());
    return Variant();
  });
  DefineMethod(QStringLiteral("SetStatusNoAcq"), [this](Args&) { SetStatusNoAcq(); return Variant(); });
  DefineMethod(QStringLiteral("SetStatusCanStart"), [this](Args&) { SetStatusCanStart(); return Variant(); });
  DefineMethod(QStringLiteral("SetStatusStarted"), [this](Args&) { SetStatusStarted(); return Variant(); });
  DefineMethod(QStringLiteral("SetStatusStopped"), [this](Args&) { SetStatusStopped(); return Variant(); });
}

void TBMain::Setup(int32_t pMenuCode) {
  // Any other code leaves the layout as it stands.
  if (pMenuCode != -1) return;
  for (int n = NewMethod; n <= SaveData; ++n) ShowButton(n, false);
  Piece(QStringLiteral("ImgSep(1)"))->hide();
  Piece(QStringLiteral("ImgSep(2)"))->hide();
  // Start and Stop take the cells 0 to 570 and 570 to 1170, with icons 60 twips in, so ImgEnd
  // follows at 1170.
  Button(Start)->SetCell(0, 570);
  Button(Start)->SetIconPlace(60, kIconTop, 480);
  Button(Stop)->SetCell(570, 600);
  Button(Stop)->SetIconPlace(630, kIconTop, 480);
  Piece(QStringLiteral("ImgEnd"))->SetCell(1170, 105);
}

void TBMain::SetStatusNoAcq() {
  ShowButton(Start, true);
  EnableButton(Start, false, &mStartIcon[1], kInactiveKey[0]);
  SetPressed(Start, false);
  EnableButton(Stop, false, &mStopIcon[1], kInactiveKey[1]);
  SetPressed(Stop, false);
}

void TBMain::SetStatusCanStart() {
  ShowButton(Start, true);
  EnableButton(Start, true, &mStartIcon[0], kActiveKey[0]);
  SetPressed(Start, false);
  EnableButton(Stop, false, &mStopIcon[1], kInactiveKey[1]);
  SetPressed(Stop, false);
}

void TBMain::SetStatusStarted() {
  // No icon is given, so Start keeps its current picture; Stop's pressed look is left as it was.
  EnableButton(Start, false);
  SetPressed(Start, true);
  EnableButton(Stop, true, &mStopIcon[0], kActiveKey[1]);
}

void TBMain::SetStatusStopped() {
  EnableButton(Start, false, &mStartIcon[1], kInactiveKey[0]);
  SetPressed(Start, false);
  EnableButton(Stop, false, &mStopIcon[1], kInactiveKey[1]);
  SetPressed(Stop, true);
}

void TBMain::LockUserAction(bool pLock) {
  // Numbers 1 to 6; Start and Stop are left out.
  for (int n = NewMethod; n <= SaveData; ++n) EnableButton(n, !pLock);
}

void TBMain::SetPiecePictures(const QPixmap&, const QPixmap& pEnd) {
  // Group separators and the end piece share the end picture.
  for (const char* name : {"ImgSep(1)", "ImgSep(2)", "ImgEnd"}) Piece(QString::fromLatin1(name))->SetPicture(pEnd);
}

void TBMain::OnMouseUp(int pNumber) {
  CPicButton* button = Button(pNumber);
  if (!button) return;
  // The report comes on release, unlike CPressToolbar, which reports on press.
  RaiseStatus(button->Id(), QStringLiteral("0"));
  // Only this button: a status member run inside the handler may have set
  // the other looks, and those stand.
  if (pNumber != Stop) SetPressed(pNumber, false);
}
