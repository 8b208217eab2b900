/*
 * Renders each toolbar variant offscreen and checks the picture before keeping it as
 * screenshots/<name>.png beside the test program. The test puts each toolbar into a state through
 * its Setup codes or status calls, then hands it to CheckRendering. CheckRendering checks the
 * grabbed size, that the image has enough distinct colours, and that each visible button has a
 * known icon that visibly differs from its background.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QSet>

#include "workbench/controls/CPicButton.h"
#include "workbench/controls/TBGraphic.h"
#include "workbench/controls/TBMain.h"
#include "workbench/controls/TBReport.h"
#include "workbench/controls/TBResults.h"
#include "workbench/controls/TBTable.h"
#include "workbench/controls/ToolbarArt.h"

namespace {

// Renders each toolbar offscreen and keeps the picture beside the test
// program (screenshots/<name>.png), so a layout change can be looked at.
void CheckRendering(CPicToolbar& pBar, const QString& pName) {
  SCOPED_TRACE(pName.toStdString());
  pBar.show();
  const QImage image = pBar.grab().toImage();
  // Twips become pixels at 15 per pixel, so a toolbar 3000 twips wide must grab as 200 pixels.
  EXPECT_EQ(image.width(), pBar.WidthTwips() / 15);
  EXPECT_EQ(image.height(), 41);
  QSet<QRgb> colours;
  // Sampling every second pixel in both directions reads a quarter of the image; a single flat
  // fill would leave one colour in the set.
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 40) << "a toolbar of pictures, not a plain area";
  for (int n = 1; n <= pBar.ButtonCount(); ++n) {
    CPicButton* button = pBar.Button(n);
    // Hidden buttons are not drawn, so they are not checked for an icon.
    if (button->isHidden()) continue;
    EXPECT_TRUE(ToolbarArt::HasIcon(button->IconKey())) << button->IconKey().toStdString();
    // The icon is drawn: count the pixels that differ
    // from the bare background at the cell's left edge of the same row.
    const QImage cell = button->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < cell.height(); ++y) {
      // Column 1 is the reference for the row, so counting starts at 2; each comparison adds 0 or
      // 1.
      for (int x = 2; x < cell.width(); ++x) drawn += cell.pixel(x, y) != cell.pixel(1, y);
    }
    EXPECT_GT(drawn, 30) << button->Id().toStdString();
  }
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // mkpath creates the folder when it is missing, and save replaces the picture on each run.
  QDir().mkpath(folder);
  image.save(folder + QLatin1Char('/') + pName + QStringLiteral(".png"));
}

TEST(ToolbarScreenshotTest, EveryToolbarRendersWithItsIcons) {
  TBMain main;
  main.SetStatusCanStart();
  CheckRendering(main, "TBMain");
  TBMain reduced;
  reduced.Setup(-1);
  CheckRendering(reduced, "TBMain-reduced");
  TBResults results;
  CheckRendering(results, "TBResults");
  TBGraphic graph;
  graph.Setup(509);
  graph.UpdateStatus("ShowCursorX", "True");
  CheckRendering(graph, "TBGraphic");
  TBTable table;
  table.Setup(189);
  CheckRendering(table, "TBTable");
  TBReport editing;
  editing.Setup(5);
  CheckRendering(editing, "TBReport-editing");
  TBReport output;
  output.Setup(6);
  CheckRendering(output, "TBReport-output");
}

}  // namespace
