/*
 * Builds a toolbar whose buttons appear by bits of a menu code and packs the shown ones from the
 * left, in twips. The constructor adds the start, the two separator and the end pieces, then one
 * button per definition, and records each button's bit. Setup turns a code into per-button flags
 * and lays out the row from start to end. It is also offered to scripts as the method Setup. The
 * last two definitions are the separated buttons, each placed after its own separator.
 */
#include "CMenuCodeToolbar.h"

#include "CPicButton.h"
#include "ToolbarArt.h"

namespace {
using ToolbarArt::kStartWidth;
using ToolbarArt::kSeparatorWidth;
using ToolbarArt::kEndWidth;
// Twips.
constexpr int kButtonWidth = 570;
constexpr int kIconInset = 60;
}  // namespace

CMenuCodeToolbar::CMenuCodeToolbar(const std::vector<SButtonDef>& pButtons, const QString& pFirstSeparator,
                                   const QString& pSecondSeparator, QWidget* pParent)
    : CPressToolbar(pParent), mSeparators{pFirstSeparator, pSecondSeparator} {
  AddPiece(QStringLiteral("ImgStart"), ToolbarArt::Piece(ToolbarArt::EPiece::Start), 0, kStartWidth);
  AddPiece(pFirstSeparator, ToolbarArt::Piece(ToolbarArt::EPiece::Separator), 0, kSeparatorWidth);
  AddPiece(pSecondSeparator, ToolbarArt::Piece(ToolbarArt::EPiece::Separator), 0, kSeparatorWidth);
  AddPiece(QStringLiteral("ImgEnd"), ToolbarArt::Piece(ToolbarArt::EPiece::End), 0, kEndWidth);
  for (const SButtonDef& def : pButtons) {
    CPicButton* button = AddButton(QString::fromLatin1(def.Id), QString::fromLatin1(def.ToolTip), 0, kButtonWidth,
                                   kIconInset, def.IconTop, def.IconSize);
    SetKind(button->Number(), def.Kind);
    mBits.push_back(def.MenuBit);
    // mBits and mFlags are indexed by button number minus one, so they grow in step with
    // AddButton.
    mFlags.push_back(true);
  }
  // At creation every button is shown, as with every bit set.
  int32_t all = 0;
  // For example, bits 0, 2 and 5 give all = 37 (binary 100101).
  for (int bit : mBits) all |= (1 << bit);
  Setup(all);

  DefineMethod(QStringLiteral("Setup"), [this](Args& pArgs) {
    Setup(ArgAt(pArgs, 0).ToLong());
    return Variant();
  });
}

bool CMenuCodeToolbar::ButtonFlag(int pNumber) const {
  if (pNumber < 1 || static_cast<size_t>(pNumber) > mFlags.size()) return false;
  return mFlags[static_cast<size_t>(pNumber - 1)];
}

void CMenuCodeToolbar::Setup(int32_t pMenuCode) {
  const int count = ButtonCount();
  for (int n = 1; n <= count; ++n) {
    // The cast to unsigned lets bit 31 of a negative code read as set.
    mFlags[static_cast<size_t>(n - 1)] = (static_cast<uint32_t>(pMenuCode) >> mBits[static_cast<size_t>(n - 1)]) & 1u;
  }
  // Only visibility and positions change: pressed looks, and with them the
  // toggle states, stay.
  auto place = [this](int pNumber, int pLeft) {
    CPicButton* button = Button(pNumber);
    button->SetCell(pLeft, kButtonWidth);
    button->SetIconPlace(pLeft + kIconInset, button->IconTop(), button->IconSize());
  };
  int x = kStartWidth;
  // mainRow counts every button but the last two, the separated ones.
  const int mainRow = count - 2;
  // Example: with three main buttons and the second one clear, the first sits at kStartWidth and
  // the third at kStartWidth + 570.
  for (int n = 1; n <= mainRow; ++n) {
    ShowButton(n, ButtonFlag(n));
    if (!ButtonFlag(n)) continue;
    place(n, x);
    x += kButtonWidth;
  }
  for (int group = 0; group < 2; ++group) {
    const int n = mainRow + 1 + group;
    CPicPiece* separator = Piece(mSeparators[group]);
    // A separator is shown and moved only together with its button. A hidden one keeps its old
    // cell.
    separator->setVisible(ButtonFlag(n));
    ShowButton(n, ButtonFlag(n));
    if (!ButtonFlag(n)) continue;
    separator->SetCell(x, kSeparatorWidth);
    place(n, x + kSeparatorWidth);
    x += kSeparatorWidth + kButtonWidth;
  }
  // The end piece follows the last shown button, and the toolbar's width ends with it.
  Piece(QStringLiteral("ImgEnd"))->SetCell(x, kEndWidth);
  SetWidthTwips(x + kEndWidth);
}

void CMenuCodeToolbar::SetPiecePictures(const QPixmap& pSep, const QPixmap& pEnd) {
  // Both separators take the same picture. The start piece keeps its own.
  Piece(mSeparators[0])->SetPicture(pSep);
  Piece(mSeparators[1])->SetPicture(pSep);
  Piece(QStringLiteral("ImgEnd"))->SetPicture(pEnd);
}
