#pragma once
#include <functional>
#include <vector>
#include <QHash>
#include <QPixmap>
#include <QString>

#include "platform/AxControl.h"

class CPicButton;
class CPicPiece;

// The frame every workbench toolbar shares: numbered picture buttons whose
// ids are reported through the one event StatusChanged(ButtonID, Status),
// the normal and pressed background pictures, tooltips, the lock and the
// enable of the whole bar. Positions and widths are in twips.
//
// Members the host calls by name: SetBGImages (pictures given as file or
// resource paths), ToolTip (write, indexed), LockUserAction, Enable and the
// read-only Width (twips).
class CPicToolbar : public CAxControl {
  Q_OBJECT
 public:
  ~CPicToolbar() override;

  int ButtonCount() const { return static_cast<int>(mButtons.size()); }
  // Button pNumber in the toolbar's own numbering (1-based); nullptr outside.
  CPicButton* Button(int pNumber) const;
  // Number of the button whose id equals pId exactly (case counts); 0 for none.
  int ButtonIndex(const QString& pId) const;
  // A decorative piece by its design name ("ImgStart", "ImgSep(1)", "ImgEnd");
  // nullptr when the toolbar has none of that name.
  CPicPiece* Piece(const QString& pName) const;
  int WidthTwips() const { return mWidth; }
  // The design size, so that a layout gives the toolbar its width; Setup
  // changes it with the buttons shown.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  // Looks of one button, for the container and for tests.
  bool IsPressed(int pNumber) const;
  bool IsButtonEnabled(int pNumber) const;
  bool IsButtonShown(int pNumber) const;

  // PicBG and PicSel become the normal and pressed backgrounds; every button
  // shows PicBG afterwards (pressed looks are dropped). What the separators
  // and the end piece take is the toolbar's own (SetPiecePictures).
  void SetBGImages(const QPixmap& PicBG, const QPixmap& PicSel, const QPixmap& PicSep, const QPixmap& PicEnd);
  // Tooltip of button pIdx; an index outside the numbering fails with
  // "subscript out of range" and changes nothing.
  void SetToolTip(int pIdx, const QString& pText);
  QString ToolTipOf(int pIdx) const;
  virtual void LockUserAction(bool pLock) = 0;
  // Enables or disables the whole bar; the buttons' own enabled states are
  // kept and come back with the bar.
  void Enable(bool pEnabled);

  // The design property set: "NrButtons" and "ToolTip1".."ToolTipN". A
  // property the writer refuses is skipped; the others are still written.
  using PropertyWriter = std::function<void(const QString& pName, const Variant& pValue)>;
  void WriteProperties(const PropertyWriter& pWriter) const;

 protected:
  explicit CPicToolbar(QWidget* pParent);

  // Appends button number ButtonCount()+1 with its design cell (twips).
  CPicButton* AddButton(const QString& pId, const QString& pToolTip, int pLeft, int pWidth, int pIconLeft,
                        int pIconTop, int pIconSize = 480);
  CPicPiece* AddPiece(const QString& pName, const QPixmap& pPicture, int pLeft, int pWidth);
  void SetWidthTwips(int pWidth);

  void SetPressed(int pNumber, bool pPressed);
  // Enables or disables button pNumber; a given icon replaces its picture.
  void EnableButton(int pNumber, bool pEnabled, const QPixmap* pIcon = nullptr, const QString& pIconKey = QString());
  void ShowButton(int pNumber, bool pVisible);
  void RaiseStatus(const QString& pButtonId, const QString& pStatus);

  const QPixmap& NormalPicture() const { return mNormal; }
  const QPixmap& PressedPicture() const { return mPressed; }

  // What the separators and the end piece take from SetBGImages.
  virtual void SetPiecePictures(const QPixmap& pSep, const QPixmap& pEnd);
  // Mouse on a button (icon or background). The default press shows the
  // pressed look; the default release does nothing.
  virtual void OnMouseDown(int pNumber);
  virtual void OnMouseUp(int pNumber);
  // Runs the reaction to a user action (a click, a list choice). It is the
  // outermost handler: the container's handlers report their own failures,
  // and nothing may unwind through the event loop.
  void RunUserAction(const std::function<void()>& pAction);

 private:

  std::vector<CPicButton*> mButtons;
  QHash<QString, CPicPiece*> mPieces;
  QPixmap mNormal;
  QPixmap mPressed;
  int mWidth = 0;
};

// A picture handed over by name: a file or resource path. An empty or
// unreadable path is an invalid argument.
QPixmap PictureFromArg(const Variant& pValue);
