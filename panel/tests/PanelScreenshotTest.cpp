#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QSet>

#include <QPainter>

#include "panel/PanelArt.h"
#include "panel/tests/PanelTestSupport.h"

// Renders the panel offscreen for every accessory set and keeps the
// pictures beside the test program (screenshots/panel-<name>.png), so the
// schematic can be looked at.
namespace {

// Pixels of the picture's place that differ from the panel's background.
int DrawnPixels(const QImage& pImage, const QRect& pRect) {
  const QRgb background = pImage.pixel(2, pImage.height() - 3);
  int drawn = 0;
  for (int y = pRect.top(); y <= pRect.bottom(); ++y) {
    for (int x = pRect.left(); x <= pRect.right(); ++x) drawn += pImage.pixel(x, y) != background;
  }
  return drawn;
}

QImage Render(UCZOLK& pPanel, const QString& pName) {
  pPanel.show();
  const QImage image = pPanel.grab().toImage();
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  image.save(folder + QStringLiteral("/panel-") + pName + QStringLiteral(".png"));
  return image;
}

TEST(PanelScreenshotTest, EveryAccessorySetIsDrawn) {
  struct SSet {
    const char* Name;
    const char* Optical;
    const char* Sample;
    bool MirrorIn;
  };
  const SSet sets[] = {
      {"cellholder", "", "{CellHolder}", false},
      {"sipper-wheels", "{ExFilterWheel;EmFilterWheel}", "{Sipper}", false},
      {"biokin-ffa", "{ExFFA;EmFFA}", "{CellHolder;Stirrer}", false},
      {"cellchanger-mixed", "{ExFFA;EmFilterWheel;EmMirror}", "{CellChanger4}", true},
      {"wpr-exwheel", "{ExFilterWheel}", "{WPR}", false},
      {"autosampler-emffa", "{EmFFA}", "{WPR;Autosampler}", false},
      {"peltier-wheels", "{ExFilterWheel;EmFilterWheel}", "{CellHolder;Peltier}", false},
  };
  QSet<QByteArray> accessoryDrawings;
  for (const SSet& set : sets) {
    SCOPED_TRACE(set.Name);
    PanelFixture f(AccessoryConfig(QLatin1String(set.Optical), QLatin1String(set.Sample)));
    f.Panel->EnableDirectAccess(std::make_shared<CZOLKProxy>(nullptr), true, QString());
    f.Panel->DisplayConfig();
    CParamSet setup;
    setup.SetValueOf(QStringLiteral("ExWl"), Variant(350));
    setup.SetValueOf(QStringLiteral("EmWl"), Variant(585));
    setup.SetValueOf(QStringLiteral("EmMirror"), Variant(set.MirrorIn ? "In" : "Out"));
    setup.SetValueOf(QStringLiteral("EmCutFilter"), Variant("Open 290 nm"));
    f.Panel->DisplaySetup(setup);
    const QImage image = Render(*f.Panel, QLatin1String(set.Name));
    EXPECT_EQ(image.size(), f.Panel->size());
    for (int i = 0; i < kPictureCount; ++i) {
      const QLabel* picture = f.Panel->Picture(static_cast<EPicture>(i));
      if (picture->isHidden()) continue;
      EXPECT_GT(DrawnPixels(image, picture->geometry()), 200) << picture->objectName().toStdString();
    }
    // Each set draws its sample accessory in its own way.
    const QImage accessory = image.copy(f.Panel->Picture(EPicture::SmplAcc)->geometry());
    accessoryDrawings.insert(QByteArray(reinterpret_cast<const char*>(accessory.constBits()), accessory.sizeInBytes()));
    // The beams are on the surface, in their colours: a quarter along the
    // line, clear of every picture.
    struct SBeamPoint {
      EBeam Beam;
      QPoint Twips;
    };
    for (const SBeamPoint& at : {SBeamPoint{EBeam::Ex2, QPoint(2302, 2145)}, SBeamPoint{EBeam::Em1, QPoint(6997, 2130)}}) {
      const QPoint pixel(CTwips::ToPixelsX(at.Twips.x()), CTwips::ToPixelsY(at.Twips.y()));
      EXPECT_EQ(QColor(image.pixel(pixel)), f.Panel->BeamColor(at.Beam));
    }
  }
  // Peltier shares the bio-kinetics drawing.
  EXPECT_EQ(accessoryDrawings.size(), 6);
}

TEST(PanelScreenshotTest, CoveredPanelShowsItsStatus) {
  PanelFixture f;
  f.Panel->DisplayStatus(0);
  const QImage image = Render(*f.Panel, QStringLiteral("offline"));
  // Nothing of the schematic shows through the cover.
  EXPECT_EQ(DrawnPixels(image, f.Panel->Picture(EPicture::Src)->geometry()), 0);
  EXPECT_GT(DrawnPixels(image, f.Panel->findChild<QLabel*>(QStringLiteral("LblStatus"))->geometry()), 100);
}

TEST(PanelScreenshotTest, ImageListSheet) {
  // Every picture of the image list twice its design size, with its key.
  const QStringList keys = PanelArt::Keys();
  constexpr int kCell = 120;
  QImage sheet(kCell * 5, kCell * ((keys.size() + 4) / 5), QImage::Format_ARGB32);
  sheet.fill(QColor(216, 228, 248));
  QPainter painter(&sheet);
  for (int i = 0; i < keys.size(); ++i) {
    const QPoint at((i % 5) * kCell, (i / 5) * kCell);
    const QPixmap picture = PanelArt::Picture(keys[i], 1440);
    ASSERT_FALSE(picture.isNull());
    painter.drawPixmap(at + QPoint(12, 4), picture);
    painter.drawText(QRect(at + QPoint(0, kCell - 18), QSize(kCell, 16)), Qt::AlignHCenter, keys[i]);
  }
  painter.end();
  const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(sheet.save(folder + QStringLiteral("/panel-imagelist.png")));
}

}  // namespace
