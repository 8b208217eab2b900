#pragma once
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// The look the panel and its dialogs share.
namespace PanelLook {

// The background of the panel, its frames and its dialogs.
inline QColor SurfaceColour() { return QColor(216, 228, 248); }

inline void FillBackground(QWidget* pWidget) {
  QPalette palette = pWidget->palette();
  palette.setColor(QPalette::Window, SurfaceColour());
  pWidget->setPalette(palette);
  pWidget->setAutoFillBackground(true);
}

// The design's fonts where the machine has them, else Liberation Sans (the
// project's package list installs it), whose narrow letters keep the
// texts inside the places the layout gives them.
inline QFont FontOf(const QString& pFamily, double pPoints, bool pBold) {
  QFont font;
  font.setFamilies({pFamily, QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pPoints);
  font.setBold(pBold);
  return font;
}
inline QFont Font(double pPoints = 9, bool pBold = false) { return FontOf(QStringLiteral("Tahoma"), pPoints, pBold); }

}  // namespace PanelLook
