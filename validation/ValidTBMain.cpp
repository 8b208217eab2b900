#include "ValidTBMain.h"

#include "kvbase/CLocalizer.h"
#include "workbench/controls/CPicButton.h"
#include "workbench/controls/ToolbarArt.h"

namespace Validation {

namespace {
struct SButton {
  const char* Tag;
  const char* Picture;  // the picture it shows when created
  int Left;             // cell and icon in twips
  int IconLeft;
};
constexpr SButton kButtons[] = {
    {"Start", "Start", 0, 60},
    {"Stop", "Stop", 600, 660},
    {"CopyClip", "Copy", 1320, 1380},
    {"Print", "Print", 1920, 1980},
};
constexpr int kButtonWidth = 600;
constexpr int kIconTop = 60;
constexpr int kEndWidth = 135;
constexpr int kToolbarWidth = 2655;

const QString kStartOn = QStringLiteral("Start");
const QString kStartOff = QStringLiteral("StartInactive");
const QString kStopOn = QStringLiteral("Stop");
const QString kStopOff = QStringLiteral("StopInactive");

// The English texts are the localiser's keys; the CopyClip key keeps the
// spelling the language tables were written with.
QString ToolTipText(int pNumber) {
  switch (pNumber) {
    case TBMain::Start: return CLocalizer::GetText(QStringLiteral("Start Acquisition"));
    case TBMain::Stop: return CLocalizer::GetText(QStringLiteral("Stop"));
    case TBMain::CopyClip:
      return CLocalizer::GetText(QStringLiteral("Copy ti clipboarrd"), QStringLiteral("Copy to clipboard"));
    default: return CLocalizer::GetText(QStringLiteral("Print"));
  }
}
}  // namespace

TBMain::TBMain(QWidget* pParent) : CPicToolbar(pParent) {
  setObjectName(QStringLiteral("TBMain"));
  const QPixmap end = ToolbarArt::Piece(ToolbarArt::EPiece::End);
  AddPiece(QStringLiteral("ImgEnd(0)"), end, 1200, kEndWidth);
  AddPiece(QStringLiteral("ImgEnd(1)"), end, 2520, kEndWidth);
  int number = Start;
  for (const SButton& b : kButtons) {
    AddButton(QString::fromLatin1(b.Tag), ToolTipText(number), b.Left, kButtonWidth, b.IconLeft, kIconTop);
    SetButtonState(number, true, QString::fromLatin1(b.Picture));
    ++number;
  }
  SetWidthTwips(kToolbarWidth);
  // The host lays the bar out in its toolbar strip; it keeps its design size.
  setFixedSize(size());

  DefineMethod(QStringLiteral("SetStatusInit"), [this](Args&) { SetStatusInit(); return Variant(); });
  DefineMethod(QStringLiteral("SetStatusCanStart"), [this](Args&) { SetStatusCanStart(); return Variant(); });
  DefineMethod(QStringLiteral("SetStatusStarted"), [this](Args&) { SetStatusStarted(); return Variant(); });
  DefineMethod(QStringLiteral("SetStatusStopped"), [this](Args&) { SetStatusStopped(); return Variant(); });
}

void TBMain::SetButtonState(int pNumber, bool pEnabled, const QString& pPicture) {
  if (pNumber == Start) {
    mStartWanted = pEnabled;
    pEnabled = pEnabled && !mLocked;
  }
  if (pPicture.isEmpty()) {
    EnableButton(pNumber, pEnabled);
    return;
  }
  const QPixmap picture = ToolbarArt::Icon(pPicture);
  EnableButton(pNumber, pEnabled, &picture, pPicture);
}

void TBMain::SetStatusInit() {
  SetButtonState(Start, false, kStartOff);
  SetPressed(Start, false);
  SetButtonState(Stop, false, kStopOff);
  SetPressed(Stop, false);
}

void TBMain::SetStatusCanStart() {
  SetButtonState(Start, true, kStartOn);
  SetPressed(Start, false);
  SetButtonState(Stop, false, kStopOff);
  SetPressed(Stop, false);
}

void TBMain::SetStatusStarted() {
  // Start keeps its picture and stays pressed for the whole run; Stop keeps
  // its look.
  SetButtonState(Start, false);
  SetPressed(Start, true);
  SetButtonState(Stop, true, kStopOn);
}

void TBMain::SetStatusStopped() {
  // Stop stays pressed and disabled until the run has wound down and the
  // window sets "can start" again: the user sees that the stop is pending.
  SetButtonState(Start, false, kStartOff);
  SetPressed(Start, false);
  SetButtonState(Stop, false, kStopOff);
  SetPressed(Stop, true);
}

void TBMain::LockUserAction(bool pLock) {
  mLocked = pLock;
  EnableButton(Start, mStartWanted && !mLocked);
}

bool TBMain::IsButtonEnabled(const QString& pTag) const { return IsButtonEnabled(ButtonIndex(pTag)); }

bool TBMain::IsButtonPressed(const QString& pTag) const { return IsPressed(ButtonIndex(pTag)); }

QString TBMain::ButtonPicture(const QString& pTag) const {
  const CPicButton* button = Button(ButtonIndex(pTag));
  return button ? button->IconKey() : QString();
}

void TBMain::Click(const QString& pTag) {
  const int number = ButtonIndex(pTag);
  if (!IsButtonEnabled(number)) return;
  RunUserAction([this, number] {
    OnMouseDown(number);
    OnMouseUp(number);
  });
}

void TBMain::SetPiecePictures(const QPixmap&, const QPixmap& pEnd) {
  Piece(QStringLiteral("ImgEnd(0)"))->SetPicture(pEnd);
  Piece(QStringLiteral("ImgEnd(1)"))->SetPicture(pEnd);
}

void TBMain::OnMouseUp(int pNumber) {
  const CPicButton* button = Button(pNumber);
  if (!button) return;
  // Released first: the host's answer runs inside the event and may press
  // the button again (Stop stays pressed in the state stopped).
  SetPressed(pNumber, false);
  const QString tag = button->Id();
  Q_EMIT StatusChanged(tag, QStringLiteral("0"));
}

}  // namespace Validation
