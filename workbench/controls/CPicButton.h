#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>

// A decorative piece of a toolbar (start, separator, end, fixed background):
// a picture stretched over its cell. Cells are kept in twips, relative to
// the toolbar.
class CPicPiece : public QWidget {
  Q_OBJECT
 public:
  CPicPiece(const QPixmap& pPicture, QWidget* pParent);
  void SetPicture(const QPixmap& pPicture);
  void SetCell(int pLeft, int pWidth, int pTop = 0, int pHeight = 600);
  int Left() const { return mLeft; }
  int CellWidth() const { return mWidth; }

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  const QPixmap& Picture() const { return mPicture; }

 private:
  QPixmap mPicture;
  int mLeft = 0, mWidth = 105, mTop = 0, mHeight = 600;
};

// A toolbar button: a background picture stretched over the button's cell
// and an icon drawn over it, anywhere in the cell. The released look shows
// the normal background; the pressed look the pressed background with a
// single-line border. A disabled button looks unchanged but ignores the
// mouse, so a locked toolbar does not flicker.
class CPicButton : public CPicPiece {
  Q_OBJECT
 public:
  CPicButton(int pNumber, const QString& pId, QWidget* pParent);

  int Number() const { return mNumber; }
  // The button id that the toolbar reports (the tag of the command image).
  QString Id() const { return mId; }
  void SetId(const QString& pId) { mId = pId; }

  // The two backgrounds belong to the toolbar; the button only shows one.
  void SetBackgrounds(const QPixmap& pNormal, const QPixmap& pPressed);
  void SetPressed(bool pPressed);
  bool IsPressed() const { return mPressed; }

  // pKey names the picture so a caller can tell which icon is shown.
  void SetIcon(const QPixmap& pIcon, const QString& pKey);
  QString IconKey() const { return mIconKey; }

  // Icon place in twips, relative to the toolbar.
  void SetIconPlace(int pLeft, int pTop, int pSize);
  int IconLeft() const { return mIconLeft; }
  int IconTop() const { return mIconTop; }
  int IconSize() const { return mIconSize; }

 Q_SIGNALS:
  void MouseDown(int pNumber);
  void MouseUp(int pNumber);

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;

 private:
  int mNumber;
  QString mId;
  QPixmap mPressedPic;
  QPixmap mIcon;
  QString mIconKey;
  bool mPressed = false;
  int mIconLeft = 60, mIconTop = 60, mIconSize = 480;
};
