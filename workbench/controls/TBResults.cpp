/*
 * Builds the result-list toolbar from three art pieces and four buttons. LockUserAction enables or
 * disables the four buttons together. On mouse-up it reports the released button's id with an
 * empty status text, then clears that button's pressed state.
 */
#include "TBResults.h"

#include "CPicButton.h"
#include "ToolbarArt.h"

TBResults::TBResults(QWidget* pParent) : CPicToolbar(pParent) {
  setObjectName(QStringLiteral("TBResults"));
  AddPiece(QStringLiteral("ImgStart"), ToolbarArt::Piece(ToolbarArt::EPiece::Start), 0, 75);
  AddPiece(QStringLiteral("ImgSep(1)"), ToolbarArt::Piece(ToolbarArt::EPiece::Separator), 1800, 90);
  AddPiece(QStringLiteral("ImgEnd"), ToolbarArt::Piece(ToolbarArt::EPiece::End), 2490, 135);
  AddButton(QStringLiteral("DelResult"), QStringLiteral("Remove Result"), 1890, 600, 1980, 60);
  AddButton(QStringLiteral("NewExp"), QStringLiteral("Clear Experiment Data"), 0, 600, 60, 60);
  AddButton(QStringLiteral("LoadExp"), QStringLiteral("Load Experiment Data"), 600, 600, 660, 60);
  AddButton(QStringLiteral("SaveExp"), QStringLiteral("Save Experiment Data"), 1200, 600, 1260, 60);
  SetWidthTwips(2625);
}

void TBResults::LockUserAction(bool pLock) {
  // The loop runs over the EButton numbers 1 to 4, DelResult through SaveExp, so it reaches every
  // button whatever its place on screen. A button added after SaveExp needs this upper bound
  // moved.
  for (int n = DelResult; n <= SaveExp; ++n) EnableButton(n, !pLock);
}

void TBResults::OnMouseUp(int pNumber) {
  CPicButton* button = Button(pNumber);
  // A number with no button does nothing: no status is raised and no pressed state is touched.
  if (!button) return;
  RaiseStatus(button->Id(), QString());
  SetPressed(pNumber, false);
}
