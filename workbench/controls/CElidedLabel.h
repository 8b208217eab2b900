#pragma once
#include <QLabel>
#include <QString>

// A one-line label for texts of any length in a window of fixed size (an
// information panel, a status bar panel): it asks its layout for no more
// than its hint width, shows a text that does not fit cut short with "…",
// and offers the whole text as its tool tip. text() stays the whole text,
// so whoever reads the label (a log line, a report) gets all of it.
class CElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit CElidedLabel(QWidget* pParent = nullptr, int pHintWidth = 200);

  // The most width, in pixels, the label asks for; a shorter text asks for
  // its own.
  int HintWidth() const { return mHintWidth; }
  void SetHintWidth(int pPixels);

  // The text as it is shown in the room the label has now.
  QString ShownText() const;
  bool IsElided() const { return ShownText() != text(); }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* pEvent) override;
  // A tool tip asked for shows the whole text while the label cuts it.
  bool event(QEvent* pEvent) override;

 private:
  QRect TextRoom() const;

  int mHintWidth;
};
