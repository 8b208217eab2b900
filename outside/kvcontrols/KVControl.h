#pragma once
#include <functional>
#include <QString>

#include "platform/AxControl.h"

// What every outside control offers its container besides its own members:
// visibility and a place in twips, called by name like the rest, and
// ReleaseExtender, which the owner calls by name when it lets go of the
// control.
class CKVControl : public CAxControl {
  Q_OBJECT
 public:
  explicit CKVControl(QWidget* pParent = nullptr);

  // Places in twips, the unit every layout of the suite is given in.
  int LeftTwips() const;
  int TopTwips() const;
  int WidthTwips() const;
  int HeightTwips() const;
  void SetLeftTwips(int pTwips);
  void SetTopTwips(int pTwips);
  void SetWidthTwips(int pTwips);
  void SetHeightTwips(int pTwips);

  // Cuts the event path to the host; the control itself stays usable.
  void ReleaseExtender();

  static int TwipsToPixels(int pTwips);
  static int PixelsToTwips(int pPixels);

 protected:
  // A property by name whose one argument is a number (a tab position, a
  // column, an axis).
  using IndexedGet = std::function<Variant(int)>;
  using IndexedLet = std::function<void(int, const Variant&)>;
  void DefineIndexedProperty(const QString& pName, IndexedGet pGet, IndexedLet pLet = nullptr);
};
