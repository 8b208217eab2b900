#pragma once
#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The pictures of the instrument panel, drawn at run time by our own vector
// code on one 48-unit grid, so every part of the schematic shares a stroke
// width and palette. Excitation parts carry blue accents, emission parts
// green ones, as the panel's labels do.
namespace PanelArt {

// Every key of the image list, in the list's order.
QStringList Keys();
// The picture of pKey, pSizeTwips square; a null pixmap for an unknown key.
QPixmap Picture(const QString& pKey, int pSizeTwips = 720);
// The image list the panel takes its pictures from: every key at the
// pictures' design size of 720 twips. Drawn once per process.
const QHash<QString, QPixmap>& ImageList();

}  // namespace PanelArt
