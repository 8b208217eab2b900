#pragma once
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

#include "platform/Desktop.h"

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

inline QFont Font(double pPoints = 9, bool pBold = false) { return CDesignFont::Tahoma(pPoints, pBold); }

}  // namespace PanelLook
