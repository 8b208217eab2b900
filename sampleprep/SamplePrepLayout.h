#pragma once
#include <functional>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

// The sample preparation surfaces are designed in twips (1/1440 inch) and
// their layouts read places back to compute others (a splitter's top gives
// the grid's). Pixels would round every place that is read back; these
// helpers keep the twips a layout set and place the widgets from them.

// The places of a surface's widgets, in twips.
class CTwipsPlaces {
 public:
  // The place last set, or the widget's own geometry in twips when it was
  // never set here.
  QRect Get(const QWidget* pWidget) const;
  void Set(QWidget* pWidget, const QRect& pTwips);
  void Set(QWidget* pWidget, int pLeft, int pTop, int pWidth, int pHeight) {
    Set(pWidget, QRect(pLeft, pTop, pWidth, pHeight));
  }
  int Left(const QWidget* pWidget) const { return Get(pWidget).left(); }
  int Top(const QWidget* pWidget) const { return Get(pWidget).top(); }
  int Width(const QWidget* pWidget) const { return Get(pWidget).width(); }
  int Height(const QWidget* pWidget) const { return Get(pWidget).height(); }
  void SetLeft(QWidget* pWidget, int pLeft);
  void SetTop(QWidget* pWidget, int pTop);
  void SetWidth(QWidget* pWidget, int pWidth);
  void SetHeight(QWidget* pWidget, int pHeight);

  // A widget's size in twips.
  static int WidthOf(const QWidget* pWidget);
  static int HeightOf(const QWidget* pWidget);

 private:
  QHash<const QWidget*, QRect> mPlaces;
};

// A fixed separator line: a bar of the line's width in its colour, placed
// from (x1, y) to (x2, y) in twips.
class CSeparatorLine : public QWidget {
  Q_OBJECT
 public:
  CSeparatorLine(const QString& pName, int pWidthPixels, const QColor& pColour, QWidget* pParent);
  void PlaceAt(CTwipsPlaces& pPlaces, int pX1, int pX2, int pY);
  int Y() const { return mY; }

 private:
  int mWidthPixels;
  int mY = 0;
};

// A draggable splitter bar with the vertical-sizing pointer. It tells its
// owner about a press, each move while pressed (the pointer's vertical
// offset within the bar, in twips) and the release.
class CSplitterBar : public QWidget {
  Q_OBJECT
 public:
  CSplitterBar(const QString& pName, QWidget* pParent);
  bool Dragging() const { return mDragging; }

  // What a user's drag does, for tests and the mouse alike.
  void Press();
  void Move(int pOffsetTwips);
  void Release();

 Q_SIGNALS:
  void Moved(int pOffsetTwips);

 protected:
  void mousePressEvent(class QMouseEvent* pEvent) override;
  void mouseMoveEvent(class QMouseEvent* pEvent) override;
  void mouseReleaseEvent(class QMouseEvent* pEvent) override;

 private:
  bool mDragging = false;
};

// The design font "Tahoma" at pPoints, else a sans-serif of about its width
// that the project installs, so that captions fit the widths they were
// laid out for.
QFont DesignFont(qreal pPoints, bool pBold = false);

// The background of the sample-side surfaces (&H00F8E4D8&).
extern const QColor kSamplePrepBackColour;
// The colour of an active window caption, which the separators take.
QColor ActiveCaptionColour();
// Gives a widget a filled background of pColour.
void SetBackColour(QWidget* pWidget, const QColor& pColour);
