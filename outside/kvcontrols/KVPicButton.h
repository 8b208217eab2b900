#pragma once
#include <QPixmap>
#include <QString>

#include "KVControl.h"

// A picture button: an optional background picture, an icon and a caption.
// Its only state is its look, pressed or released.
//
// How a press changes the look depends on the design setting Behaviour:
// - Push: pressed while the mouse button is down, released on letting go;
// - StaySelected: a press leaves it pressed until SetSelected(false);
// - Toggle: each press flips between pressed and released.
// Every press is reported at once, while the mouse button is still down
// (Pressed, host event "Pressed"), so a handler sees the new look and may
// change it (SetSelected) before the release. Letting go over the button
// reports Clicked (host event "Click"); letting go anywhere reports Released.
// A disabled button shows unchanged and ignores mouse and keyboard.
// SetSelected never reports anything.
class KVPicButton : public CKVControl {
  Q_OBJECT
 public:
  enum class Behaviour { Push, StaySelected, Toggle };

  explicit KVPicButton(QWidget* pParent = nullptr);

  QString Caption() const { return mCaption; }
  void SetCaption(const QString& pCaption);
  // Text the owner identifies the button by (a toolbar's button id).
  QString Tag() const { return mTag; }
  void SetTag(const QString& pTag) { mTag = pTag; }

  Behaviour GetBehaviour() const { return mBehaviour; }
  void SetBehaviour(Behaviour pBehaviour) { mBehaviour = pBehaviour; }
  bool StaySelected() const { return mBehaviour == Behaviour::StaySelected; }
  void SetStaySelected(bool pStay) { mBehaviour = pStay ? Behaviour::StaySelected : Behaviour::Push; }

  bool IsSelected() const { return mSelected; }
  void SetSelected(bool pSelected);

  // The icon, drawn at PictureLeft (twips from the left edge; centred
  // vertically), and the caption starting at LabelLeft (twips; -1 puts it
  // right of the icon, or centres it when there is no icon).
  QPixmap Picture() const { return mPicture; }
  void SetPicture(const QPixmap& pPicture);
  int PictureLeft() const { return mPictureLeft; }
  void SetPictureLeft(int pTwips);
  int LabelLeft() const { return mLabelLeft; }
  void SetLabelLeft(int pTwips);
  // Background pictures of the two looks, stretched over the button. Without
  // them the palette's button colours are used. The pressed look also draws
  // a single-line border.
  void SetBackgrounds(const QPixmap& pNormal, const QPixmap& pPressed);
  QPixmap NormalBackground() const { return mNormalBg; }
  QPixmap PressedBackground() const { return mPressedBg; }

  // What a user's press and release do, for keyboard handling and tests.
  void Press();
  void Release(bool pInside = true);
  bool IsMouseDown() const { return mDown; }

 Q_SIGNALS:
  void Pressed();
  void Released();
  void Clicked();

 protected:
  void paintEvent(class QPaintEvent* pEvent) override;
  void mousePressEvent(class QMouseEvent* pEvent) override;
  void mouseReleaseEvent(class QMouseEvent* pEvent) override;
  void keyPressEvent(class QKeyEvent* pEvent) override;
  void keyReleaseEvent(class QKeyEvent* pEvent) override;

 private:
  QString mCaption;
  QString mTag;
  Behaviour mBehaviour = Behaviour::Push;
  bool mSelected = false;
  bool mDown = false;
  QPixmap mPicture;
  QPixmap mNormalBg;
  QPixmap mPressedBg;
  int mPictureLeft = 60;
  int mLabelLeft = -1;
};
