/*
 * Implements a scriptable toolbar made of picture pieces and numbered buttons, where a button's
 * number is its place in mButtons plus one. Subclasses add the pieces and buttons and lay them
 * out, while the toolbar owns the normal and pressed backgrounds and hands both to each button.
 * Presses and releases run through RunUserAction, which logs a KvError instead of letting it leave
 * the signal, and then reach the OnMouseDown and OnMouseUp hooks. The constructor registers the
 * script methods and properties. The width is kept in twips and serves both the Width property and
 * sizeHint.
 */
#include "CPicToolbar.h"

#include <QDebug>

#include "platform/Diagnostics.h"
#include "kvbase/CErrorService.h"
#include "CPicButton.h"
#include "platform/PlatformErrors.h"
#include "ToolbarArt.h"
#include "kvcontrols/KVControl.h"

namespace {
constexpr int kToolbarHeight = 615;  // twips: one 600-twip button row and its rim
}

// QPixmap loads from the file or resource name the argument holds. A picture that fails to load
// reports InvalidCall through the error service.
QPixmap PictureFromArg(const Variant& pValue) {
  const QPixmap picture(pValue.ToString());
  if (picture.isNull()) CErrorService::Check(PlatformError::InvalidCall);
  return picture;
}

CPicToolbar::CPicToolbar(QWidget* pParent)
    : CAxControl(pParent), mNormal(ToolbarArt::Background(false)), mPressed(ToolbarArt::Background(true)) {
  DefineMethod(QStringLiteral("SetBGImages"), [this](Args& pArgs) {
    // All four pictures are required, and SetBGImages replaces them together.
    RequireArgs(pArgs, 4);
    SetBGImages(PictureFromArg(pArgs[0]), PictureFromArg(pArgs[1]), PictureFromArg(pArgs[2]),
                PictureFromArg(pArgs[3]));
    return Variant();
  });
  // ToolTip has a setter and no getter; its index argument is the button number.
  DefineProperty(QStringLiteral("ToolTip"), nullptr, [this](Args& pArgs, const Variant& pValue) {
    SetToolTip(ArgAt(pArgs, 0).ToLong(), pValue.ToString());
  });
  DefineMethod(QStringLiteral("LockUserAction"), [this](Args& pArgs) {
    LockUserAction(ArgAt(pArgs, 0).ToBool());
    return Variant();
  });
  DefineMethod(QStringLiteral("Enable"), [this](Args& pArgs) {
    Enable(ArgAt(pArgs, 0).ToBool());
    return Variant();
  });
  // Width is read-only and in twips.
  DefineProperty(QStringLiteral("Width"), [this](Args&) { return Variant(mWidth); });
}

CPicToolbar::~CPicToolbar() = default;

CPicButton* CPicToolbar::Button(int pNumber) const {
  // Number 0 or one past the end yields null, which the callers below treat as no such button.
  if (pNumber < 1 || pNumber > ButtonCount()) return nullptr;
  return mButtons[static_cast<size_t>(pNumber - 1)];
}

int CPicToolbar::ButtonIndex(const QString& pId) const {
  for (CPicButton* button : mButtons) {
    if (button->Id() == pId) return button->Number();
  }
  // 0 means no button has this id, since numbers start at 1. With duplicate ids, the first match
  // wins.
  return 0;
}

CPicPiece* CPicToolbar::Piece(const QString& pName) const { return mPieces.value(pName, nullptr); }

bool CPicToolbar::IsPressed(int pNumber) const {
  CPicButton* button = Button(pNumber);
  return button && button->IsPressed();
}

bool CPicToolbar::IsButtonEnabled(int pNumber) const {
  CPicButton* button = Button(pNumber);
  // isEnabledTo the toolbar checks the button's own state and not the toolbar's, so Enable(false)
  // on the whole toolbar does not change this answer.
  return button && button->isEnabledTo(const_cast<CPicToolbar*>(this));
}

bool CPicToolbar::IsButtonShown(int pNumber) const {
  CPicButton* button = Button(pNumber);
  // isHidden reads the button's own flag, so a button set shown reads as shown even while the
  // toolbar is hidden.
  return button && !button->isHidden();
}

CPicButton* CPicToolbar::AddButton(const QString& pId, const QString& pToolTip, int pLeft, int pWidth, int pIconLeft,
                                   int pIconTop, int pIconSize) {
  // The number is taken before push_back, so it equals the button's index plus one.
  auto* button = new CPicButton(ButtonCount() + 1, pId, this);
  button->SetBackgrounds(mNormal, mPressed);
  button->SetCell(pLeft, pWidth);
  button->SetIconPlace(pIconLeft, pIconTop, pIconSize);
  // The id doubles as the icon key.
  button->SetIcon(ToolbarArt::Icon(pId, pIconSize), pId);
  button->setToolTip(pToolTip);
  connect(button, &CPicButton::MouseDown, this,
          [this](int pNumber) { RunUserAction([this, pNumber] { OnMouseDown(pNumber); }); });
  connect(button, &CPicButton::MouseUp, this,
          [this](int pNumber) { RunUserAction([this, pNumber] { OnMouseUp(pNumber); }); });
  mButtons.push_back(button);
  return button;
}

CPicPiece* CPicToolbar::AddPiece(const QString& pName, const QPixmap& pPicture, int pLeft, int pWidth) {
  auto* piece = new CPicPiece(pPicture, this);
  piece->SetCell(pLeft, pWidth);
  // Lowered beneath every sibling, so buttons added before or after paint over the piece.
  piece->lower();
  mPieces.insert(pName, piece);
  return piece;
}

void CPicToolbar::SetWidthTwips(int pWidth) {
  mWidth = pWidth;
  // resize applies the new width at once; updateGeometry tells a layout that the hint changed.
  resize(sizeHint());
  updateGeometry();
}

QSize CPicToolbar::sizeHint() const {
  // The height is fixed at kToolbarHeight, whatever the buttons are.
  return QSize(CKVControl::TwipsToPixels(mWidth), CKVControl::TwipsToPixels(kToolbarHeight));
}

void CPicToolbar::SetPressed(int pNumber, bool pPressed) {
  if (CPicButton* button = Button(pNumber)) button->SetPressed(pPressed);
}

void CPicToolbar::EnableButton(int pNumber, bool pEnabled, const QPixmap* pIcon, const QString& pIconKey) {
  CPicButton* button = Button(pNumber);
  if (!button) return;
  button->setEnabled(pEnabled);
  if (pIcon) button->SetIcon(*pIcon, pIconKey);
}

void CPicToolbar::ShowButton(int pNumber, bool pVisible) {
  if (CPicButton* button = Button(pNumber)) button->setVisible(pVisible);
}

void CPicToolbar::RaiseStatus(const QString& pButtonId, const QString& pStatus) {
  RaiseEvent(QStringLiteral("StatusChanged"), Args{Variant(pButtonId), Variant(pStatus)});
}

void CPicToolbar::SetBGImages(const QPixmap& PicBG, const QPixmap& PicSel, const QPixmap& PicSep,
                              const QPixmap& PicEnd) {
  mNormal = PicBG;
  mPressed = PicSel;
  for (CPicButton* button : mButtons) {
    button->SetBackgrounds(mNormal, mPressed);
    // New backgrounds release every button, so no pressed look survives.
    button->SetPressed(false);
  }
  // The base ignores the separator and end pictures. Subclasses with such pieces override
  // SetPiecePictures.
  SetPiecePictures(PicSep, PicEnd);
}

void CPicToolbar::SetPiecePictures(const QPixmap&, const QPixmap&) {}

void CPicToolbar::SetToolTip(int pIdx, const QString& pText) {
  CPicButton* button = Button(pIdx);
  if (!button) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  button->setToolTip(pText);
}

QString CPicToolbar::ToolTipOf(int pIdx) const {
  CPicButton* button = Button(pIdx);
  if (!button) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return button->toolTip();
}

void CPicToolbar::Enable(bool pEnabled) { setEnabled(pEnabled); }

void CPicToolbar::WriteProperties(const PropertyWriter& pWriter) const {
  auto write = [&](const QString& pName, const Variant& pValue) {
    try {
      // A failed write is logged, and the remaining properties are still written.
      pWriter(pName, pValue);
    } catch (const KvError& error) {
      qCWarning(lcUi) << "toolbar property" << pName << "not written:" << error.Number();
    }
  };
  // Writes NrButtons, then ToolTip1, ToolTip2 and so on, one per button in order.
  write(QStringLiteral("NrButtons"), Variant(ButtonCount()));
  for (CPicButton* button : mButtons) {
    write(QStringLiteral("ToolTip%1").arg(button->Number()), Variant(button->toolTip()));
  }
}

// Here a press only shows the pressed look, and a release does nothing unless a subclass overrides
// OnMouseUp.
void CPicToolbar::OnMouseDown(int pNumber) { SetPressed(pNumber, true); }

void CPicToolbar::OnMouseUp(int) {}

void CPicToolbar::RunUserAction(const std::function<void()>& pAction) {
  try {
    // Only KvError is caught; other exceptions pass on.
    pAction();
  } catch (const KvError& error) {
    qCWarning(lcUi) << objectName() << "user action failed:" << error.Number();
  }
}
