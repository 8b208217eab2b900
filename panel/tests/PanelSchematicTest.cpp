/*
 * Checks what the schematic panel draws from a setup: the wavelength colour bands, the status
 * labels and their locale formatting, and how mirror, mode and lamp values swap pictures and
 * beams. It also covers fallbacks for values that cannot be read, placement in twips, and the
 * image list's drawings. Most tests build a fresh PanelFixture, feed values through DisplaySetup,
 * DisplaySingleSetup or DisplayCurrentSetup, then read labels by object name and pictures and
 * beams through PictureKey, BeamColor and BeamVisible. Tests that change the default locale or the
 * localizer's messages put them back at the end.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>

#include "kvbase/CLocalizer.h"
#include "panel/PanelArt.h"
#include "panel/tests/PanelTestSupport.h"

// What the schematic draws from the setup: pictures, labels, beams and
// their colours.
namespace {

TEST(PanelSchematicTest, WavelengthColourBands) {
  struct SCase {
    double Wl;
    QColor Colour;
  };
  // Each band edge is pinned from both sides: 380 is still navy while 380.5 is blue, and 460 is
  // blue while 460.1 is green. From 500, 560 and 630 on, each value starts a new band.
  const SCase cases[] = {
      {0, QColor(255, 255, 255)},   {199.9, QColor(255, 255, 255)}, {200, QColor(0, 0, 128)},
      {380, QColor(0, 0, 128)},     {380.5, QColor(0, 0, 255)},     {460, QColor(0, 0, 255)},
      {460.1, QColor(0, 128, 64)},  {499.9, QColor(0, 128, 64)},    {500, QColor(0, 255, 0)},
      {559.9, QColor(0, 255, 0)},   {560, QColor(255, 255, 0)},     {580, QColor(255, 0, 0)},
      {629.9, QColor(255, 0, 0)},   {630, QColor(128, 0, 0)},       {900, QColor(128, 0, 0)},
  };
  // Streaming the wavelength names the failing case in the report.
  for (const SCase& c : cases) EXPECT_EQ(UCZOLK::WavelengthColor(c.Wl), c.Colour) << c.Wl;
}

TEST(PanelSchematicTest, SetupValuesAppearBesideTheirParts) {
  PanelFixture f;
  CParamSet setup;
  setup.SetValueOf(QStringLiteral("ExWl"), Variant(350.25));
  setup.SetValueOf(QStringLiteral("EmWl"), Variant(612));
  setup.SetValueOf(QStringLiteral("ExSlit"), Variant(2.5));
  setup.SetValueOf(QStringLiteral("EmSlit"), Variant(20));
  setup.SetValueOf(QStringLiteral("Voltage"), Variant(650));
  setup.SetValueOf(QStringLiteral("LumMode"), Variant("Phos"));
  setup.SetValueOf(QStringLiteral("ExCorr"), Variant("Off"));
  setup.SetValueOf(QStringLiteral("EmCutFilter"), Variant("430 nm"));
  setup.SetValueOf(QStringLiteral("ExFilter"), Variant("Hor"));
  setup.SetValueOf(QStringLiteral("EmFilter"), Variant("Ver"));
  f.Panel->DisplaySetup(setup);
  const UCZOLK& p = *f.Panel;
  // Both wavelengths show one decimal, so 350.25 rounds to "350.3" and 612 shows as "612.0". The
  // slits keep the form they were given, "2.5" and "20".
  EXPECT_EQ(LabelText(p, "LblExMonoStat"), QStringLiteral("350.3"));
  EXPECT_EQ(LabelText(p, "LblEmMonoStat"), QStringLiteral("612.0"));
  EXPECT_EQ(LabelText(p, "LblExSlitStat"), QStringLiteral("2.5"));
  EXPECT_EQ(LabelText(p, "LblEmSlitStat"), QStringLiteral("20"));
  EXPECT_EQ(LabelText(p, "LbLVoltage"), QStringLiteral("650"));
  EXPECT_EQ(LabelText(p, "LblLumStat"), QStringLiteral("Phos"));
  EXPECT_EQ(LabelText(p, "LblExCorr"), QStringLiteral("Off"));
  EXPECT_EQ(LabelText(p, "LblEmFilterStat"), QStringLiteral("430 nm"));
  EXPECT_EQ(LabelText(p, "LblAccOptExVal"), QStringLiteral("Hor"));
  EXPECT_EQ(LabelText(p, "LblAccOptEmVal"), QStringLiteral("Ver"));
  // 350.25 falls in the 200 to 380 band, giving navy, and 612 falls in the 580 to 629.9 band,
  // giving red, as in the band table.
  EXPECT_EQ(p.BeamColor(EBeam::Ex2), QColor(0, 0, 128));
  EXPECT_EQ(p.BeamColor(EBeam::Em2), QColor(255, 0, 0));
  // The monochromator's lead-in beams stay white.
  EXPECT_EQ(p.BeamColor(EBeam::Ex1), QColor(Qt::white));
  EXPECT_EQ(p.BeamColor(EBeam::Em1), QColor(Qt::white));
}

TEST(PanelSchematicTest, NumbersFollowTheUsersLocale) {
  // The default is saved first so it can be restored; the EXPECT checks are non-fatal, so the
  // restore at the end still runs.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  PanelFixture f;
  f.Panel->DisplaySingleSetup(QStringLiteral("ExSlit"), Variant(2.5));
  // The excitation wavelength is not set in this test, so 400 is the value the panel holds after
  // the fixture. The German locale turns the decimal point into a comma.
  EXPECT_EQ(LabelText(*f.Panel, "LblExMonoStat"), QStringLiteral("400,0"));
  EXPECT_EQ(LabelText(*f.Panel, "LblExSlitStat"), QStringLiteral("2,5"));
  QLocale::setDefault(previous);
}

TEST(PanelSchematicTest, MirrorInWhateverItsCase) {
  // The "Mirror" to "Spiegel" message makes the label show the translated word; Reset at the end
  // removes it.
  CLocalizer::SetMessages({QStringLiteral("Mirror\tSpiegel")}, {});
  // The mirror value is matched regardless of letter case.
  for (const char* value : {"In", "in", "IN", "iN"}) {
    SCOPED_TRACE(value);
    PanelFixture f;
    // The wavelength is set before the mirror, so that taking the mirror out brings back "520.0"
    // and a green beam, since 520 lies in the 500 to 559.9 band.
    f.Panel->DisplaySingleSetup(QStringLiteral("EmWl"), Variant(520));
    f.Panel->DisplaySingleSetup(QStringLiteral("EmMirror"), Variant(value));
    EXPECT_EQ(f.Panel->PictureKey(EPicture::EmMono), QStringLiteral("EmMirror"));
    EXPECT_EQ(LabelText(*f.Panel, "LblEmMonoStat"), QStringLiteral("Spiegel"));
    EXPECT_TRUE(f.Panel->findChild<QLabel*>(QStringLiteral("LblEmMonoUnit"))->isHidden());
    EXPECT_EQ(f.Panel->BeamColor(EBeam::Em2), QColor(Qt::white));
    // Out again: the monochromator, its wavelength and unit come back.
    f.Panel->DisplaySingleSetup(QStringLiteral("EmMirror"), Variant("Out"));
    EXPECT_EQ(f.Panel->PictureKey(EPicture::EmMono), QStringLiteral("EmMono"));
    EXPECT_EQ(LabelText(*f.Panel, "LblEmMonoStat"), QStringLiteral("520.0"));
    EXPECT_FALSE(f.Panel->findChild<QLabel*>(QStringLiteral("LblEmMonoUnit"))->isHidden());
    EXPECT_EQ(f.Panel->BeamColor(EBeam::Em2), QColor(0, 255, 0));
  }
  CLocalizer::Reset();
}

TEST(PanelSchematicTest, BeamsFollowModeAndLamp) {
  struct SCase {
    const char* Mode;
    const char* Lamp;
    bool Excitation;
    bool Emission;
    const char* Source;
  };
  // Mode is read regardless of case. Excitation beams show only for Fluor with the lamp on, while
  // Phos and Biolum show emission whatever the lamp does. The source picture follows the lamp
  // alone.
  const SCase cases[] = {
      {"Fluor", "On", true, true, "LampOn"},   {"fluor", "OFF", false, false, "LampOff"},
      {"Phos", "On", false, true, "LampOn"},   {"Biolum", "Off", false, true, "LampOff"},
      {"Phos", "Off", false, true, "LampOff"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.Mode) + "/" + c.Lamp);
    PanelFixture f;
    f.Panel->DisplaySingleSetup(QStringLiteral("LumMode"), Variant(c.Mode));
    f.Panel->DisplaySingleSetup(QStringLiteral("Lamp"), Variant(c.Lamp));
    EXPECT_EQ(f.Panel->BeamVisible(EBeam::Ex1), c.Excitation);
    EXPECT_EQ(f.Panel->BeamVisible(EBeam::Ex2), c.Excitation);
    EXPECT_EQ(f.Panel->BeamVisible(EBeam::Em1), c.Emission);
    EXPECT_EQ(f.Panel->BeamVisible(EBeam::Em2), c.Emission);
    EXPECT_EQ(f.Panel->PictureKey(EPicture::Src), QLatin1String(c.Source));
  }
}

TEST(PanelSchematicTest, UnreadableValuesFallBackOrKeepTheirLabels) {
  PanelFixture f;
  f.Panel->DisplaySingleSetup(QStringLiteral("Voltage"), Variant(500));
  // Values that do not read as what the drawing needs: an object.
  const Variant unreadable(Variant::ObjectRef(std::make_shared<CParamSet>()));
  // The values go straight into the panel's setup through SetupRef, bypassing the Display calls;
  // DisplayCurrentSetup then redraws everything from it.
  for (const char* key : {"Lamp", "ExWl", "Voltage", "LumMode"})
    f.Panel->SetupRef()->SetValueOf(QLatin1String(key), unreadable);
  f.Panel->DisplayCurrentSetup();
  // The lamp shows on, the wavelength 0 with a white beam.
  EXPECT_EQ(f.Panel->PictureKey(EPicture::Src), QStringLiteral("LampOn"));
  EXPECT_EQ(LabelText(*f.Panel, "LblExMonoStat"), QStringLiteral("0.0"));
  EXPECT_EQ(f.Panel->BeamColor(EBeam::Ex2), QColor(Qt::white));
  // The gain and the mode keep what they showed; the steps after them ran.
  EXPECT_EQ(LabelText(*f.Panel, "LbLVoltage"), QStringLiteral("500"));
  EXPECT_EQ(LabelText(*f.Panel, "LblLumStat"), QStringLiteral("Fluor"));
  EXPECT_EQ(LabelText(*f.Panel, "LblEmMonoStat"), QStringLiteral("500.0"));
  // Without a mode no beam is shown.
  EXPECT_FALSE(f.Panel->BeamVisible(EBeam::Ex1));
  EXPECT_FALSE(f.Panel->BeamVisible(EBeam::Em2));
}

TEST(PanelSchematicTest, ElementsStandAtTheirTwipPlaces) {
  UCZOLK panel;
  // Sizes are given in twips and converted to pixels separately for each axis.
  EXPECT_EQ(panel.size(), QSize(CTwips::ToPixelsX(10485), CTwips::ToPixelsY(7725)));
  struct SPlace {
    EPicture Picture;
    int Left, Top;
  };
  for (const SPlace& place : {SPlace{EPicture::Src, 1290, 120}, SPlace{EPicture::Detect, 7350, 60},
                              SPlace{EPicture::EmMono, 7320, 1470}, SPlace{EPicture::SmplAcc, 4290, 2580}}) {
    // Every listed picture is a square of 720 by 720 twips.
    EXPECT_EQ(panel.Picture(place.Picture)->geometry(),
              QRect(CTwips::ToPixelsX(place.Left), CTwips::ToPixelsY(place.Top), CTwips::ToPixelsX(720),
                    CTwips::ToPixelsY(720)));
  }
  EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("LblEmFilterStat"))->geometry(),
            QRect(CTwips::ToPixelsX(8880), CTwips::ToPixelsY(2175), CTwips::ToPixelsX(1365), CTwips::ToPixelsY(480)));
  // The fixed pictures are there from the start.
  EXPECT_EQ(panel.PictureKey(EPicture::Detect), QStringLiteral("DetectStd"));
  EXPECT_EQ(panel.PictureKey(EPicture::ExMono), QStringLiteral("ExMono"));
  EXPECT_EQ(panel.PictureKey(EPicture::EmMono), QStringLiteral("EmMono"));
}

TEST(PanelSchematicTest, EveryImageListKeyIsDrawn) {
  const QStringList keys = PanelArt::Keys();
  EXPECT_EQ(keys.size(), 19);
  for (const QString& key : keys) {
    const QImage image = PanelArt::ImageList().value(key).toImage();
    ASSERT_FALSE(image.isNull()) << key.toStdString();
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
      // Pixels with any alpha count as drawn, and more than an eighth of the area must be drawn: a
      // 32 by 32 image needs more than 128.
      for (int x = 0; x < image.width(); ++x) drawn += qAlpha(image.pixel(x, y)) > 0;
    }
    EXPECT_GT(drawn, image.width() * image.height() / 8) << key.toStdString();
  }
  // Pictures differ from one another: no two keys share a drawing.
  for (int i = 0; i < keys.size(); ++i) {
    for (int j = i + 1; j < keys.size(); ++j)
      EXPECT_NE(PanelArt::ImageList().value(keys[i]).toImage(), PanelArt::ImageList().value(keys[j]).toImage())
          << keys[i].toStdString() << " " << keys[j].toStdString();
  }
  // An unknown key gives a null pixmap.
  EXPECT_TRUE(PanelArt::Picture(QStringLiteral("NoSuchPicture")).isNull());
}

}  // namespace
