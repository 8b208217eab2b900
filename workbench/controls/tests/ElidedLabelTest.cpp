#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>

#include "workbench/controls/CElidedLabel.h"

namespace {

// The label at a width of its own, as a layout would give it.
void Place(CElidedLabel& pLabel, int pWidth) {
  pLabel.resize(pWidth, pLabel.sizeHint().height());
}

QString AskedToolTip(CElidedLabel& pLabel) {
  QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), pLabel.mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(&pLabel, &help);
  return pLabel.toolTip();
}

TEST(ElidedLabel, ALongTextAsksForNoMoreThanTheHintAndIsCutWithItsWholeTextAsToolTip) {
  CElidedLabel label(nullptr, 120);
  const QString path = "/var/lib/tavrix/store/Data/Validation/" + QString(200, 'x') + ".vld";
  label.setText(path);
  EXPECT_EQ(label.sizeHint().width(), 120);
  EXPECT_LE(label.minimumSizeHint().width(), 120);
  Place(label, 120);
  EXPECT_TRUE(label.IsElided());
  EXPECT_TRUE(label.ShownText().endsWith(QChar(0x2026))) << label.ShownText().toStdString();
  EXPECT_LE(label.fontMetrics().horizontalAdvance(label.ShownText()), 120);
  EXPECT_EQ(label.text(), path) << "whoever reads the label gets the whole text";
  EXPECT_EQ(AskedToolTip(label), path);

  // A text that fits is shown whole, asks for its own width and has no tip.
  label.setText("Lab 2");
  EXPECT_LT(label.sizeHint().width(), 120);
  EXPECT_FALSE(label.IsElided());
  EXPECT_EQ(label.ShownText(), "Lab 2");
  EXPECT_EQ(AskedToolTip(label), "");
}

TEST(ElidedLabel, ASecondLineCountsAsCut) {
  CElidedLabel label(nullptr, 400);
  label.setText("Instrument is offline\n(port Com1)");
  Place(label, 400);
  EXPECT_EQ(label.ShownText(), "Instrument is offline");
  EXPECT_TRUE(label.IsElided());
  EXPECT_EQ(AskedToolTip(label), label.text());
}

}  // namespace
