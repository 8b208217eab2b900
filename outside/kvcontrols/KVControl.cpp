/*
 * Base of the controls: it gives every control the host properties Visible, Enabled, Left, Top,
 * Width and Height, with positions and sizes in twips that CTwips converts to and from pixels per
 * axis. DefineIndexedProperty lets a subclass define properties that take a position as their
 * first argument.
 */
#include "KVControl.h"

#include <cmath>

#include "platform/Desktop.h"

CKVControl::CKVControl(QWidget* pParent) : CAxControl(pParent) {
  // isHidden reports the control's own flag, so a control shown inside a hidden parent still reads
  // as visible.
  DefineProperty("Visible", [this](Args&) { return Variant(!isHidden()); },
                 [this](Args&, const Variant& v) { setVisible(v.ToBool()); });
  DefineProperty("Enabled", [this](Args&) { return Variant(isEnabled()); },
                 [this](Args&, const Variant& v) { setEnabled(v.ToBool()); });
  DefineProperty("Left", [this](Args&) { return Variant(int32_t(LeftTwips())); },
                 [this](Args&, const Variant& v) { SetLeftTwips(v.ToLong()); });
  DefineProperty("Top", [this](Args&) { return Variant(int32_t(TopTwips())); },
                 [this](Args&, const Variant& v) { SetTopTwips(v.ToLong()); });
  DefineProperty("Width", [this](Args&) { return Variant(int32_t(WidthTwips())); },
                 [this](Args&, const Variant& v) { SetWidthTwips(v.ToLong()); });
  DefineProperty("Height", [this](Args&) { return Variant(int32_t(HeightTwips())); },
                 [this](Args&, const Variant& v) { SetHeightTwips(v.ToLong()); });
  DefineMethod("ReleaseExtender", [this](Args&) {
    ReleaseExtender();
    return Variant();
  });
}

int CKVControl::TwipsToPixels(int pTwips) { return CTwips::ToPixelsX(pTwips); }
// Rounds to the nearest twip rather than truncating.
int CKVControl::PixelsToTwips(int pPixels) { return static_cast<int>(std::lround(CTwips::FromPixelsX(pPixels))); }

// Left and Width use the X scale, Top and Height the Y scale, since CTwips converts each axis on
// its own.
int CKVControl::LeftTwips() const { return PixelsToTwips(x()); }
int CKVControl::TopTwips() const { return static_cast<int>(std::lround(CTwips::FromPixelsY(y()))); }
int CKVControl::WidthTwips() const { return PixelsToTwips(width()); }
int CKVControl::HeightTwips() const { return static_cast<int>(std::lround(CTwips::FromPixelsY(height()))); }
void CKVControl::SetLeftTwips(int pTwips) { move(TwipsToPixels(pTwips), y()); }
void CKVControl::SetTopTwips(int pTwips) { move(x(), CTwips::ToPixelsY(pTwips)); }
// A negative width in twips gives a size of zero pixels, not a negative one.
void CKVControl::SetWidthTwips(int pTwips) { resize(std::max(0, TwipsToPixels(pTwips)), height()); }
void CKVControl::SetHeightTwips(int pTwips) { resize(width(), std::max(0, CTwips::ToPixelsY(pTwips))); }

void CKVControl::ReleaseExtender() { SetEventSink(nullptr); }

void CKVControl::DefineIndexedProperty(const QString& pName, IndexedGet pGet, IndexedLet pLet) {
  LetFn let;
  if (pLet) {
    // Without a setter, let stays empty and is passed on as it is.
    let = [pLet](Args& a, const Variant& v) {
      RequireArgs(a, 1);
      // Example: TabCaption(2) = "X" arrives as a = {2} and v = "X", and calls pLet(2, "X").
      pLet(a[0].ToLong(), v);
    };
  }
  DefineProperty(
      pName,
      [pGet](Args& a) {
        RequireArgs(a, 1);
        return pGet(a[0].ToLong());
      },
      std::move(let));
}
