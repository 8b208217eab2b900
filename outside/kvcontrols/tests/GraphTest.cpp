/*
 * Exercises KVGraph both as a widget and as a scripted object. The tests cover curve data and the
 * axis ends it sets and draws under auto-scaling and zoom, then mouse zoom, curve selection and
 * the cursor. They also cover full versus partial rendering, request events with their answers,
 * the setup dialog, popup commands, the map display and tick steps. Most tests share the Graph
 * fixture, whose fixed size, axes and two curves let PixelOf turn data points into known pixels.
 * FullRenders and PartialRenders count which drawing path each change took, so several tests
 * assert on those counts rather than on pixels.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "kvbase/CVector.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVGraphAxes.h"
#include "kvcontrols/KVGraphSetupDialog.h"
#include "kvcontrols/KVText.h"
#include "platform/ScriptedUserPrompt.h"
#include "platform/UserPrompt.h"

namespace {
// Builds pCount evenly spaced values from pStart; Ramp(11, 0, 1) gives 0, 1, ..., 10, the x grid
// most tests use.
std::vector<double> Ramp(int pCount, double pStart, double pStep) {
  std::vector<double> values(pCount);
  for (int i = 0; i < pCount; ++i) values[i] = pStart + i * pStep;
  return values;
}

// A graph of two curves over 0..10: a rising line (0..10) and a flat one at 5,
// axes set to 0..10 on x and 0..20 on y.
class Graph : public ::testing::Test {
 protected:
  void SetUp() override {
    // The widget size fixes the plot frame, so PixelOf lands on the same pixels in every test;
    // axis 1 is x and axis 2 is y, as the ends set here and the fixture's comment show.
    mGraph.resize(600, 400);
    mGraph.SetAxisMin(1, 0);
    mGraph.SetAxisMax(1, 10);
    mGraph.SetAxisMin(2, 0);
    mGraph.SetAxisMax(2, 20);
    mRising = mGraph.AddCurve("Rising");
    mFlat = mGraph.AddCurve("Flat");
    // Rising has y equal to x, so its highest point is 10 at x = 10; Flat holds 5 at every x.
    mGraph.SetCurveData(mRising, Ramp(11, 0, 1), Ramp(11, 0, 1));
    mGraph.SetCurveData(mFlat, Ramp(11, 0, 1), std::vector<double>(11, 5.0));
  }
  // Maps a data point to the nearest widget pixel through the frame as it is now, so it follows
  // any zoom; lround rounds rather than truncates.
  QPoint PixelOf(double pX, double pY) const {
    const KVPlotFrame frame = mGraph.Frame();
    return QPoint(int(std::lround(frame.Px(pX))), int(std::lround(frame.Py(pY))));
  }
  // Present ends are what the graph draws at the moment, read through Axes(); the set ends come
  // from AxisMin and AxisMax.
  double PresentMin(int pAxis) const { return mGraph.Axes()->Min(pAxis); }
  double PresentMax(int pAxis) const { return mGraph.Axes()->Max(pAxis); }

  KVGraph mGraph;
  int mRising = 0;
  int mFlat = 0;
};

TEST_F(Graph, CurvesDrawTheCommonLengthOfXAndY) {
  // Eleven x values but four y values: only the four common points count, so XMax is x[3] = 3,
  // like a y that grows over a fixed time grid.
  mGraph.SetCurveData(mRising, Ramp(11, 0, 1), Ramp(4, 0, 1));
  EXPECT_EQ(mGraph.Data().Curve(mRising).Points(), 4) << "X holds the whole grid while Y grows";
  EXPECT_DOUBLE_EQ(mGraph.Data().Curve(mRising).XMax, 3.0);
  // Here x is the shorter list, so two of the five y values are used.
  mGraph.SetCurveData(mFlat, Ramp(2, 0, 1), Ramp(5, 0, 1));
  EXPECT_EQ(mGraph.Data().Curve(mFlat).Points(), 2);
  EXPECT_EQ(mGraph.CurveID(mFlat), "Flat");
  // Curve index 1 passed through the scripted Get names the first curve added.
  EXPECT_EQ(mGraph.Get("CurveID", {Variant(int32_t(1))}).ToString(), "Rising");
}

TEST_F(Graph, SetEndsAndPresentEndsDifferUnderAutoScaleAndZoom) {
  struct Step {
    const char* What;
    std::function<void()> Do;
    double X0, X1, Y0, Y1;
  };
  // The steps run in order on one graph, so each row's expected ends follow from every step before
  // it.
  const Step steps[] = {
      {"as set", [] {}, 0, 10, 0, 20},
      // With a little room above it, so that a flat trace at the top stays
      // off the frame.
      {"AutoMax follows the highest point", [&] { mGraph.SetAutoMax(2, true); }, 0, 10, 0, 10.5},
      {"AutoScaleY spans the data",
       [&] {
         QString c = "AutoScaleY";
         mGraph.DoCommand(c);
       },
       0, 10, 0, 10},
      {"ZoomIn halves about the centre",
       [&] {
         // After AutoScaleY both axes span 0..10; halving each span about 5 gives 2.5..7.5.
         QString c = "ZoomIn";
         mGraph.DoCommand(c);
       },
       2.5, 7.5, 2.5, 7.5},
      {"FullView returns to the set ends",
       [&] {
         QString c = "FullView";
         // AutoMax goes off first so FullView lands on y's set 0..20 and not on the data's 10.5.
         mGraph.SetAutoMax(2, false);
         mGraph.DoCommand(c);
       },
       0, 10, 0, 20},
      {"AutoScaleX spans the data's x", [&] {
         // The set x end becomes 50, yet auto-scaling draws the data's 0..10; the check after the
         // loop shows 50 was kept.
         mGraph.SetAxisMax(1, 50);
         QString c = "AutoScaleX";
         mGraph.DoCommand(c);
       },
       0, 10, 0, 20},
  };
  for (const Step& step : steps) {
    step.Do();
    EXPECT_DOUBLE_EQ(PresentMin(1), step.X0) << step.What;
    EXPECT_DOUBLE_EQ(PresentMax(1), step.X1) << step.What;
    EXPECT_DOUBLE_EQ(PresentMin(2), step.Y0) << step.What;
    EXPECT_DOUBLE_EQ(PresentMax(2), step.Y1) << step.What;
  }
  EXPECT_DOUBLE_EQ(mGraph.AxisMax(1), 50) << "the set end stays what was set";
  // The scripted Get for y's set maximum still gives the 20 from SetUp.
  EXPECT_DOUBLE_EQ(mGraph.Get("AxisMax", {Variant(int32_t(2))}).ToDouble(), 20);
}

TEST(GraphDrawing, AFlatTraceAtTheHighestPointIsDrawnInsideThePlot) {
  // A time drive's steady reading under AutoMax: the trace stands below the
  // frame, not on the frame line where the plot's clip would cut it away.
  KVGraph graph;
  graph.resize(400, 300);
  graph.SetAxisMin(1, 0);
  graph.SetAxisMax(1, 10);
  graph.SetAxisMin(2, 0);
  graph.SetAxisMax(2, 100);
  graph.SetAutoMax(2, true);
  const int curve = graph.AddCurve("Steady");
  // A steady 275 lies far above the set maximum of 100, so only AutoMax brings the trace into
  // view.
  graph.SetCurveData(curve, std::vector<double>{0, 5, 10}, std::vector<double>{275, 275, 275});
  graph.Render();
  const QImage drawn = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect plot = graph.Frame().Plot;
  const QRgb ink = graph.CurveColour(curve).rgb();
  // Counts pixels of exactly the curve colour, two pixels in from the frame on every side, so a
  // trace on the frame line would count none.
  int inked = 0;
  for (int px = plot.left() + 2; px <= plot.right() - 2; ++px)
    for (int py = plot.top() + 2; py <= plot.bottom() - 2; ++py)
      if (drawn.pixel(px, py) == ink) ++inked;
  // The scanned columns number width - 4; the bound leaves four more columns of slack at the
  // trace's ends.
  EXPECT_GE(inked, plot.width() - 8);
}

TEST(GraphDrawing, TheLastXLabelFitsBesideThePlot) {
  // A scan to 700 nm labels the plot's right edge "700.0", centred on it.
  KVGraph graph;
  graph.resize(400, 300);
  graph.SetAxisFormat(1, "0.0");
  graph.SetAxisMin(1, 400);
  graph.SetAxisMax(1, 700);
  // A label centred on the plot's right edge reaches past it by half its advance.
  const int halfLabel = QFontMetrics(graph.font()).horizontalAdvance("700.0") / 2;
  EXPECT_LT(graph.Frame().Plot.right() + halfLabel, graph.width());
  // A short label keeps the narrow margin.
  graph.SetAxisFormat(1, "0");
  graph.SetAxisMin(1, 0);
  graph.SetAxisMax(1, 60);
  // With "0" labels the plot leaves 12 pixel columns right of its last column; QRect::right is
  // left + width - 1, hence the extra 1.
  EXPECT_EQ(graph.Frame().Plot.right(), graph.width() - 12 - 1);
}

TEST_F(Graph, AxesAnswerTheirEndsByReference) {
  mGraph.SetAxisCaption(1, "WL");
  mGraph.SetAxisUnit(1, "nm");
  mGraph.SetAutoMax(2, true);
  auto axes = mGraph.Get("Axes").ToObject();
  // Max answers through its second argument, which the call overwrites in args.
  Args args{Variant(int32_t(2)), Variant(0.0)};
  axes->Call("Max", args);
  // 10.5 is the AutoMax end taken from the fixture's highest point, 10.
  EXPECT_DOUBLE_EQ(args[1].ToDouble(), 10.5);
  EXPECT_EQ(axes->Get("Unit", {Variant(int32_t(1))}).ToString(), "nm");
  // Turning AutoMax off changes the graph but not the axes object already taken, so it still
  // answers 10.5.
  mGraph.SetAutoMax(2, false);
  axes->Call("Max", args);
  EXPECT_DOUBLE_EQ(args[1].ToDouble(), 10.5) << "the axes are a copy taken when asked";
}

TEST_F(Graph, ZoomRectangleDrawnWithTheMouse) {
  // ScaleXY only arms the zoom; the drag that follows draws the rectangle.
  QString command = "ScaleXY";
  mGraph.DoCommand(command);
  ASSERT_TRUE(mGraph.ZoomArmed());
  // Drags from the top-left corner (2, 16) to the bottom-right (6, 4); because pixels are rounded,
  // the expected ends carry a tolerance.
  QTest::mousePress(&mGraph, Qt::LeftButton, {}, PixelOf(2, 16));
  QTest::mouseMove(&mGraph, PixelOf(6, 4));
  QTest::mouseRelease(&mGraph, Qt::LeftButton, {}, PixelOf(6, 4));
  EXPECT_NEAR(PresentMin(1), 2, 0.05);
  EXPECT_NEAR(PresentMax(1), 6, 0.05);
  EXPECT_NEAR(PresentMin(2), 4, 0.1);
  EXPECT_NEAR(PresentMax(2), 16, 0.1);
  EXPECT_FALSE(mGraph.ZoomArmed()) << "one zoom per command";
}

TEST_F(Graph, ClicksSelectOneOrSeveralCurves) {
  QSignalSpy changed(&mGraph, &KVGraph::SelectionChanged);
  // At x = 8, Flat is at 5 and Rising at 8, so this click hits Flat only.
  QTest::mouseClick(&mGraph, Qt::LeftButton, {}, PixelOf(8, 5));
  auto selection = mGraph.CurrentSelection();
  ASSERT_EQ(selection->Count(), 1);
  EXPECT_EQ(selection->CurveIndex(1), mFlat);
  // (3, 3) lies on Rising; in single mode Ctrl does not add, so Rising replaces Flat.
  QTest::mouseClick(&mGraph, Qt::LeftButton, Qt::ControlModifier, PixelOf(3, 3));
  EXPECT_EQ(mGraph.CurrentSelection()->Count(), 1) << "single selection replaces";

  mGraph.SetSelectionMode(KVGraph::Selection::Multiple);
  // In multiple mode Ctrl adds Flat back beside Rising.
  QTest::mouseClick(&mGraph, Qt::LeftButton, Qt::ControlModifier, PixelOf(8, 5));
  auto both = mGraph.Get("Selection").ToObject();
  EXPECT_EQ(both->Get("Count").ToLong(), 2);
  EXPECT_EQ(both->Get("CurveIndex", {Variant(int32_t(1))}).ToLong(), mRising);
  EXPECT_EQ(both->Get("CurveIndex", {Variant(int32_t(2))}).ToLong(), mFlat);
  // (2, 18) is far from Rising's 2 and Flat's 5 at that x.
  QTest::mouseClick(&mGraph, Qt::LeftButton, {}, PixelOf(2, 18));
  EXPECT_EQ(mGraph.CurrentSelection()->Count(), 0) << "a click beside every curve clears";
  // Each of the four clicks changed the selection, and each signalled once.
  EXPECT_EQ(changed.count(), 4);
}

TEST_F(Graph, CursorFollowsTheMouseAndTheToolbarToggle) {
  QString show = "ShowCursorX=True";
  mGraph.DoCommand(show);
  EXPECT_TRUE(mGraph.Get("ShowCursor", {Variant(int32_t(1))}).ToBool());
  EXPECT_DOUBLE_EQ(mGraph.CursorPos(1), 5.0) << "a new cursor stands in the middle";
  QSignalSpy moved(&mGraph, &KVGraph::CursorMoved);
  // The press at x = 2 and the drag to 7.5 carry the x cursor; y = 18 keeps the press away from
  // both curves.
  QTest::mousePress(&mGraph, Qt::LeftButton, {}, PixelOf(2, 18));
  QTest::mouseMove(&mGraph, PixelOf(7.5, 18));
  QTest::mouseRelease(&mGraph, Qt::LeftButton, {}, PixelOf(7.5, 18));
  EXPECT_NEAR(mGraph.Get("CursorPos", {Variant(int32_t(1))}).ToDouble(), 7.5, 0.05);
  // The move and the release each report at least once; the exact count is left open.
  EXPECT_GE(moved.count(), 2);
  const double before = mGraph.CursorPos(1);
  QTest::keyClick(&mGraph, Qt::Key_Left);
  EXPECT_LT(mGraph.CursorPos(1), before);
  QString flip = "ShowCursorX";
  // Without "=True" the command flips the cursor, here from shown to hidden.
  mGraph.DoCommand(flip);
  EXPECT_FALSE(mGraph.ShowCursor(1));
}

TEST_F(Graph, RedrawFalseHoldsThePicture) {
  mGraph.Render();
  const int full = mGraph.FullRenders();
  // Set through the scripted Let; afterwards the adds, the Render and even a grab draw nothing
  // new.
  mGraph.Let("Redraw", Variant(false));
  for (int i = 0; i < 5; ++i) mGraph.SetCurveData(mGraph.AddCurve(QString("C%1").arg(i)), Ramp(10, 0, 1), Ramp(10, 1, 1));
  mGraph.Render();
  mGraph.grab();
  EXPECT_EQ(mGraph.FullRenders(), full);
  // Turning Redraw back on makes the next Render one full render.
  mGraph.SetRedraw(true);
  mGraph.Render();
  EXPECT_EQ(mGraph.FullRenders(), full + 1);
}

TEST_F(Graph, AppendingPointsDrawsOnlyTheNewPart) {
  const int growing = mGraph.AddCurve("Growing");
  std::vector<double> x = Ramp(11, 0, 1);  // the whole time grid
  std::vector<double> y;
  mGraph.Render();
  const int full = mGraph.FullRenders();
  // Each pass adds one y value, so the common length grows by one point and the graph draws just
  // that segment.
  for (int n = 1; n <= 10; ++n) {
    y.push_back(n);
    mGraph.SetCurveData(growing, x, y);
    mGraph.Render();
  }
  EXPECT_EQ(mGraph.FullRenders(), full);
  EXPECT_EQ(mGraph.PartialRenders(), 10) << "the first point as well";
  y[3] = 7;  // not a mere append
  // A changed earlier value cannot be drawn as an append, so the picture is rendered whole once.
  mGraph.SetCurveData(growing, x, y);
  mGraph.Render();
  EXPECT_EQ(mGraph.FullRenders(), full + 1);
}

// A map adds curve after curve: each new one draws its legend line and its
// points onto the picture, which then equals the whole picture drawn again.
TEST_F(Graph, ANewCurveDrawsOnlyItselfOntoThePicture) {
  // Whole marks the case where the added legend row shrinks the plot, so the picture must be
  // redrawn in full.
  const struct {
    const char* What;
    int Legend;
    bool Whole;
  } cases[] = {
      {"legend below, third curve", 2, false},
      {"legend below, a fourth curve takes a row from the plot", 2, true},
      {"legend on the right", 1, false},
      {"no legend", 0, false},
  };
  // The picture as "Copy" puts it onto the clipboard.
  const auto picture = [this] {
    QString copy = "Copy";
    mGraph.DoCommand(copy);
    return QApplication::clipboard()->image();
  };
  // Each new curve starts 2 lower and falls 1.5 per x: 20 to 5, 18 to 3, 16 to 1, 14 to -1, so no
  // two coincide.
  double top = 20;
  for (const auto& c : cases) {
    // Positions 2, 1 and 0 put the legend below, on the right, or nowhere, as the case names say.
    mGraph.SetLegendPosition(c.Legend);
    // Rendering first gives a settled picture and a render count to compare against.
    mGraph.Render();
    const int full = mGraph.FullRenders();
    const int curve = mGraph.AddCurve(QString("S1(%1)").arg(top));
    mGraph.SetCurveData(curve, Ramp(11, 0, 1), Ramp(11, top, -1.5));
    top -= 2;
    const QImage grown = picture();
    EXPECT_EQ(mGraph.FullRenders(), full + (c.Whole ? 1 : 0)) << c.What;
    // Redraw forces the second picture to be drawn whole; equality shows that the incremental one
    // matched it.
    mGraph.SetRedraw(true);
    EXPECT_EQ(grown, picture()) << c.What;
    // The forced redraw adds one full render on top of the one a Whole case already took.
    EXPECT_EQ(mGraph.FullRenders(), full + (c.Whole ? 2 : 1)) << c.What;
  }

  // The whole picture draws later curves over earlier ones: the first
  // points of a curve before one that has points draw it all again.
  const int empty = mGraph.AddCurve("Empty");
  // Later was added after Empty and already has points, so it must stay drawn above Empty.
  mGraph.SetCurveData(mGraph.AddCurve("Later"), Ramp(11, 0, 1), Ramp(11, 0, 2));
  mGraph.Render();
  const int full = mGraph.FullRenders();
  // Filling Empty puts it under Later, which drawing onto the picture cannot do, so one full
  // render follows.
  mGraph.SetCurveData(empty, Ramp(11, 0, 1), Ramp(11, 20, -2));
  mGraph.Render();
  EXPECT_EQ(mGraph.FullRenders(), full + 1);
}

TEST_F(Graph, RequestsAndTheirAnswers) {
  QStringList events;
  // The sink records every event name the graph raises, in order.
  mGraph.SetEventSink([&](const QString& pName, Args&) { events << pName; });
  // Each command succeeds by raising its event; nothing is answered until the Call lines below.
  for (const char* command : {"ToTable", "Setup", "LabelPeaks"}) {
    QString text = command;
    EXPECT_TRUE(mGraph.DoCommand(text)) << command;
  }
  EXPECT_EQ(events, (QStringList{"ShowTable", "RequestA", "RequestB"}));

  // Answering RequestB labels one peak per curve, giving two labels.
  mGraph.Call("AnswerRequestB");
  ASSERT_EQ(mGraph.Labels().size(), 2u);
  EXPECT_DOUBLE_EQ(mGraph.Labels()[0].X, 10) << "the rising line peaks at its end";
  // Flat is 5 at every x, so its first point, at x = 0, wins over the later equal ones.
  EXPECT_DOUBLE_EQ(mGraph.Labels()[1].X, 0) << "the first of equal points";
  QString del = "Delete";
  mGraph.DoCommand(del);
  EXPECT_TRUE(mGraph.Labels().empty());

  // Answering RequestA opens the setup dialog that SetupDialog returns.
  mGraph.Call("AnswerRequestA");
  KVGraphSetupDialog* setup = mGraph.SetupDialog();
  ASSERT_NE(setup, nullptr);
  EXPECT_TRUE(setup->isVisible());
  // Field numbers follow axis numbers; Apply makes 30 y's set maximum.
  setup->MaxField(2)->setText("30");
  setup->Apply();
  EXPECT_DOUBLE_EQ(mGraph.AxisMax(2), 30);
  setup->close();
}

// The setup, opened by the graph's "Setup" command and confirmed without a
// change, shows and keeps what the graph draws however it is scaled; a
// changed axis takes the fields.
TEST_F(Graph, SetupShowsTheDrawnEndsAndOkKeepsAnAxisLeftAsShown) {
  // Wired as a host would wire it, so the Setup command opens the dialog at once.
  QObject::connect(&mGraph, &KVGraph::RequestA, &mGraph, &KVGraph::AnswerRequestA);
  auto command = [&](const char* pName) {
    QString text = pName;
    mGraph.DoCommand(text);
  };
  auto open = [&] {
    command("Setup");
    return mGraph.SetupDialog();
  };
  auto ok = [](KVGraphSetupDialog* pSetup) {
    pSetup->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  };
  auto ends = [&](int pAxis) {
    double lo = 0, hi = 0;
    mGraph.PresentEnds(pAxis, lo, hi);
    return std::pair{lo, hi};
  };
  // x is set to 0..1 but then auto-scaled, so the first step shows the data's 0..10.
  mGraph.SetAxisMin(1, 0);
  mGraph.SetAxisMax(1, 1);
  command("AutoScaleX");

  struct Step {
    const char* Name;
    std::function<void()> Scale;
  };
  const Step steps[] = {
      {"auto-scaled x", [] {}},
      {"zoomed", [&] { command("ZoomIn"); }},
      {"automatic maximum of y",
       [&] {
         command("FullView");
         mGraph.SetAutoMax(2, true);
       }},
  };
  for (const Step& step : steps) {
    step.Scale();
    // The ends are read before the dialog opens, so the fields are checked against what was drawn.
    const auto x = ends(1), y = ends(2);
    KVGraphSetupDialog* setup = open();
    ASSERT_NE(setup, nullptr) << step.Name;
    EXPECT_EQ(setup->MinField(1)->text(), KVText::FormatDisplay(x.first, "")) << step.Name;
    EXPECT_EQ(setup->MaxField(1)->text(), KVText::FormatDisplay(x.second, "")) << step.Name;
    EXPECT_EQ(setup->MaxField(2)->text(), KVText::FormatDisplay(y.second, "")) << step.Name;
    // OK with every field as shown must leave both present ends unchanged.
    ok(setup);
    EXPECT_FALSE(setup->isVisible()) << step.Name;
    EXPECT_EQ(ends(1), x) << step.Name;
    EXPECT_EQ(ends(2), y) << step.Name;
  }

  // Auto-scaled again, x stays so through OK: it follows the growing data.
  command("AutoScaleX");
  // 21 points reach x = 20, and the auto-scaled x follows them.
  mGraph.SetCurveData(mRising, Ramp(21, 0, 1), Ramp(21, 0, 1));
  EXPECT_EQ(ends(1), (std::pair{0.0, 20.0}));
  KVGraphSetupDialog* setup = open();
  ok(setup);
  mGraph.SetCurveData(mRising, Ramp(31, 0, 1), Ramp(31, 0, 1));
  EXPECT_EQ(ends(1), (std::pair{0.0, 30.0})) << "an axis confirmed as shown stays auto-scaled";

  setup = open();
  EXPECT_EQ(setup->MaxField(1)->text(), KVText::FormatDisplay(30, "")) << "opened again, it shows the graph anew";
  // Changing only x's minimum turns x into a set axis of 5..30, so the 41 points reaching 40 no
  // longer move it.
  setup->MinField(1)->setText(KVText::FormatDisplay(5, ""));
  ok(setup);
  mGraph.SetCurveData(mRising, Ramp(41, 0, 1), Ramp(41, 0, 1));
  EXPECT_EQ(ends(1), (std::pair{5.0, 30.0})) << "a changed axis is set to the fields";
}

TEST_F(Graph, AddTextAsksForTheTextAndPlacesItAtTheCursor) {
  CScriptedUserPrompt prompt;
  // The scripted prompt replaces the global one; Set returns the previous prompt so it can be put
  // back.
  IUserPrompt* previous = CUserPrompt::Set(&prompt);
  // The first AddText gets "Peak A"; the second is answered with a cancel.
  prompt.AnswerInputText(QString("Peak A"));
  mGraph.SetShowCursor(1, true);
  mGraph.SetCursorPos(1, 3.0);
  QString command = "AddText";
  mGraph.DoCommand(command);
  prompt.AnswerInputText(std::nullopt);
  mGraph.DoCommand(command);  // cancelled: nothing added
  // Put back before any ASSERT, which returns early and would leave the global pointing at this
  // local prompt.
  CUserPrompt::Set(previous);
  ASSERT_EQ(mGraph.Labels().size(), 1u);
  EXPECT_EQ(mGraph.Labels()[0].Text, "Peak A");
  EXPECT_DOUBLE_EQ(mGraph.Labels()[0].X, 3.0);
}

TEST_F(Graph, PopupOffersTheCommandsOfItsCodeAndCopyPutsAPicture) {
  // The popup code picks the offered commands; the expected list is what the graph offers for 124.
  mGraph.Let("PopupCode", Variant(int32_t(124)));
  EXPECT_EQ(mGraph.PopupCommands(), (QStringList{"AutoScaleX", "AutoScaleY", "ScaleXY", "FullView", "ShowCursorX",
                                                 "ShowCursorY", "Copy", "ToTable"}));
  mGraph.Let("EnablePopup", Variant(false));
  EXPECT_TRUE(mGraph.PopupCommands().isEmpty());
  QString copy = "Copy";
  mGraph.DoCommand(copy);
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());
  // A command the graph does not know returns false.
  QString unknown = "Print";
  EXPECT_FALSE(mGraph.DoCommand(unknown));
}

TEST_F(Graph, ByNameCurvesComeFromVectors) {
  // Clear removes the fixture's curves, so the curve added next is the only one.
  mGraph.Call("Clear");
  Args name{Variant("S1(400.0)")};
  const int curve = mGraph.Call("AddCurve", name).ToLong();
  auto x = std::make_shared<CVector>(Ramp(3, 1, 1));
  auto y = std::make_shared<CVector>(Ramp(3, 2, 2));
  // The vectors go in as object references, the way a script passes them.
  mGraph.Call("SetCurveData", {Variant(int32_t(curve)), Variant(Variant::ObjectRef(x)), Variant(Variant::ObjectRef(y))});
  EXPECT_EQ(mGraph.CurveCount(), 1);
  // y is 2, 4, 6, so YMax is 6.
  EXPECT_DOUBLE_EQ(mGraph.Data().Curve(curve).YMax, 6.0);
  EXPECT_DOUBLE_EQ(mGraph.Data().Curve(curve).Z, 400.0) << "the colour map row comes from the name";
}

TEST(GraphMap, EachCurveIsABandColouredByItsValues) {
  KVGraph graph;
  graph.resize(400, 300);
  // Display mode 1 draws each curve as a band, as the test's name says.
  graph.SetDisplayMode(1);
  graph.SetAxisMin(1, 0);
  graph.SetAxisMax(1, 10);
  const int low = graph.AddCurve("A(400)");
  const int high = graph.AddCurve("A(410)");
  graph.SetCurveData(low, Ramp(11, 0, 1), std::vector<double>(11, 0.0));
  graph.SetCurveData(high, Ramp(11, 0, 1), std::vector<double>(11, 100.0));
  // In this mode AutoScaleY spans the numbers in the curve names, 400 to 410, not the y values.
  graph.SetAutoMax(2, true);
  QString fit = "AutoScaleY";
  graph.DoCommand(fit);
  double y0, y1;
  graph.PresentEnds(2, y0, y1);
  EXPECT_DOUBLE_EQ(y0, 400);
  EXPECT_DOUBLE_EQ(y1, 410);
  const QImage picture = graph.grab().toImage();
  const KVPlotFrame frame = graph.Frame();
  // Sampled at x = 5 and y 401 and 409, inside the bands of the 400 and 410 curves; 0 and 100 are
  // the lowest and highest values, so they take the colour scale's ends 0 and 1.
  const QColor lowColour = picture.pixelColor(int(frame.Px(5)), int(frame.Py(401)));
  const QColor highColour = picture.pixelColor(int(frame.Px(5)), int(frame.Py(409)));
  EXPECT_EQ(lowColour, KVGraphPainter::MapColour(0));
  EXPECT_EQ(highColour, KVGraphPainter::MapColour(1));
}

TEST(GraphTicks, NiceStepsWithinTheRange) {
  // Five ticks over 0..1 step by 0.2; the compare is exact, so the third tick is written as the
  // double that stepping produces.
  EXPECT_EQ(KVGraphPainter::Ticks(0, 1, 5), (std::vector<double>{0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}));
  EXPECT_EQ(KVGraphPainter::Ticks(400, 700, 4), (std::vector<double>{400, 500, 600, 700}));
  // A range with no width has no ticks.
  EXPECT_TRUE(KVGraphPainter::Ticks(1, 1, 5).empty());
}
}  // namespace
