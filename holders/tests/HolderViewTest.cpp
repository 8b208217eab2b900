#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <QStringList>
#include <QTest>

#include "kvbase/CStringList.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "platform/AxControl.h"
#include "platform/ProgIdRegistry.h"
#include "holders/HolderErrors.h"
#include "holders/UCHolder.h"

namespace {
// Four cells, labelled row by row, listed column by column.
const QString kCells = QStringLiteral(
    "4Pos\n4\n1:25:25:15:2:True\n3:25:75:15:2:True\n2:75:25:15:2:True\n4:75:75:15:2:True\n");
// A tray corner: a large frame and the rinse place inside it, both refusing
// samples, beside two sample places.
const QString kTrayCorner = QStringLiteral(
    "Corner\n4:-1:-1\n:30:30:28:145:False\nrinse:30:30:5:145:False\nA:75:20:10:145:True\nB:75:60:10:145:True\n");
// Six wells, two rows of three, stored row by row.
const QString kPlate = QStringLiteral(
    "P6\n6:3:2\nA1:20:20:8:-1:True\nA2:50:20:8:-1:True\nA3:80:20:8:-1:True\n"
    "B1:20:60:8:-1:True\nB2:50:60:8:-1:True\nB3:80:60:8:-1:True\n");

const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kLightBlue = qRgb(192, 192, 255);
const QRgb kGreen = qRgb(0, 192, 0);
const QRgb kLightGreen = qRgb(192, 255, 192);
const QRgb kGrey = qRgb(128, 128, 128);
const QRgb kYellow = qRgb(255, 255, 0);

// A view on 100 x 100 user units drawn 200 x 200 pixels, so one user unit
// is two pixels; its events are counted by name.
class HolderView : public ::testing::Test {
 protected:
  void SetUp() override {
    mView = std::make_unique<UCHolder>();
    mView->SetScale(100, 100);
    mView->resize(200, 200);
    mView->show();
    mView->SetEventSink([this](const QString& pName, Args&) { mEvents << pName; });
  }

  void Define(const QString& pDesc) {
    mView->DefineHolder(pDesc);
    mEvents.clear();
  }
  QWidget* Pic() const { return mView->hWnd(); }
  // Not (0, 0): QTest takes a null point for the widget's centre.
  static QPoint Px(double pX, double pY) { return {qRound(pX * 2), qRound(pY * 2)}; }
  void Drag(Qt::MouseButton pButton, Qt::KeyboardModifiers pKeys, QPointF pFrom, QPointF pTo) {
    QTest::mousePress(Pic(), pButton, pKeys, Px(pFrom.x(), pFrom.y()));
    QTest::mouseMove(Pic(), Px(pTo.x(), pTo.y()));
    QTest::mouseRelease(Pic(), pButton, pKeys, Px(pTo.x(), pTo.y()));
  }
  QRgb ColourAt(double pX, double pY) const { return mView->Picture().pixel(Px(pX, pY)); }
  QStringList Samples() const {
    CStringList ids;
    mView->GetSamplePositions(ids);
    return ids.ToStringList();
  }
  QStringList Standards() const {
    CStringList ids;
    mView->GetStdPositions(ids);
    return ids.ToStringList();
  }
  void SetSamples(const QStringList& pIDs, const QList<bool>& pMeasured, bool& pNewPosAssigned) {
    CBoolList measured;
    for (bool flag : pMeasured) measured.Add(flag);
    mView->SetSamplePositions(CStringList(pIDs), measured, pNewPosAssigned);
  }

  std::unique_ptr<UCHolder> mView;
  QStringList mEvents;
};

TEST_F(HolderView, ThePictureKeepsTheHoldersAspectAndFillsOneSide) {
  EXPECT_EQ(Pic()->size(), QSize(200, 200));
  mView->SetScale(127.5, 85.5);
  struct Case {
    QSize Control, Picture;
  } cases[] = {{{300, 200}, {298, 200}}, {{300, 400}, {300, 201}}};
  for (const Case& c : cases) {
    mView->resize(c.Control);
    EXPECT_EQ(Pic()->size(), c.Picture);
    EXPECT_EQ(mView->Picture().size(), c.Picture);
  }
  EXPECT_EQ(ErrorOf([&] { mView->SetScale(0, 10); }), PlatformError::InvalidCall);
}

TEST_F(HolderView, NextFreePos) {
  struct Case {
    const char* Meaning;
    QString Holder;
    std::function<void(UCHolder&)> Fill;
    int32_t Start, Expected;
  } cases[] = {
      {"a one-position holder has only position 1", "One\n1:-1:-1\nX:50:50:10:0:True\n",
       [](UCHolder& v) { v.InsertSample(1, false); }, 5, 1},
      {"start 1 with position 1 free", kCells, [](UCHolder&) {}, 1, 1},
      {"no start begins at 1", kCells, [](UCHolder&) {}, -1, 1},
      {"the first free one after the start", kCells, [](UCHolder& v) { v.InsertStd(3, false); }, 2, 4},
      {"a start at the last position gives the last", kCells, [](UCHolder&) {}, 4, 4},
      {"nothing free gives the last position", kCells,
       [](UCHolder& v) {
         for (int i = 1; i <= 4; ++i) v.InsertSample(i, false);
       },
       -1, 4},
      {"positions refusing samples and the blank are not free", kTrayCorner,
       [](UCHolder& v) {
         bool assigned = false;
         v.SetBlankPosition("A", assigned);
       },
       -1, 4},
  };
  for (const Case& c : cases) {
    Define(c.Holder);
    c.Fill(*mView);
    EXPECT_EQ(mView->NextFreePos(c.Start), c.Expected) << c.Meaning;
  }
}

TEST_F(HolderView, PositionListsFillUnknownIDsWithFreePositions) {
  Define(kPlate);
  mView->InsertSample(6, true);
  CBoolList measured;
  measured.Add(true);
  measured.Add(false);
  measured.Add(false);
  bool assigned = false;
  mView->SetStdPositions(CStringList(QStringList{"a1", "Z9", "B2"}), measured, assigned);
  EXPECT_TRUE(assigned);
  // The unknown ID took the first free well after A1.
  EXPECT_EQ(Standards(), (QStringList{"A1", "A2", "B2"}));
  EXPECT_TRUE(mView->Desc()->StdMeasured(1));
  EXPECT_FALSE(mView->Desc()->StdMeasured(2));

  // Known IDs are no new assignment; the list adds to what is there.
  SetSamples({"B1"}, {false}, assigned);
  EXPECT_FALSE(assigned);
  EXPECT_EQ(Samples(), (QStringList{"B1", "B3"}));

  // More items than free wells: the surplus share the last well.
  mView->ClearSamples();
  SetSamples({"x1", "x2", "x3", "x4", "x5"}, {false, false, false, false, false}, assigned);
  EXPECT_TRUE(assigned);
  EXPECT_EQ(Samples(), (QStringList{"A3", "B1", "B3"}));
}

// A list's items show on their wells once placed, the surplus on the last
// free one, and clearing both kinds leaves every well empty.
TEST_F(HolderView, PlacedItemsShowOnTheirWellsAndClearedOnesGo) {
  Define(kPlate);
  bool assigned = false;
  CBoolList measured;
  measured.Add(true);
  mView->SetStdPositions(CStringList(QStringList{"b2"}), measured, assigned);
  SetSamples({"A2", "x1", "x2", "x3", "x4", "x5", "x6"}, {true, false, false, false, false, false, false}, assigned);
  // The free wells are sought after the row before's well: A1 stays free.
  ASSERT_EQ(Samples(), (QStringList{"A2", "A3", "B1", "B3"}));
  EXPECT_EQ(ColourAt(20, 24), kWhite);
  EXPECT_EQ(ColourAt(50, 64), kLightGreen);
  EXPECT_EQ(ColourAt(50, 24), kLightBlue);
  for (const QPointF& well : {QPointF(80, 24), QPointF(20, 64), QPointF(80, 64)})
    EXPECT_EQ(ColourAt(well.x(), well.y()), kBlue) << well.x() << ", " << well.y();

  mView->ClearStandardsAndSamples();
  EXPECT_TRUE(Samples().isEmpty());
  EXPECT_TRUE(Standards().isEmpty());
  for (const QPointF& well : {QPointF(20, 24), QPointF(50, 24), QPointF(80, 24), QPointF(20, 64), QPointF(50, 64),
                              QPointF(80, 64)})
    EXPECT_EQ(ColourAt(well.x(), well.y()), kWhite) << well.x() << ", " << well.y();
}

// A list loaded again clears the wells and fills them anew. Whatever was
// drawn before, the picture is the one a fresh view draws for the same
// holder and states, and a paint of the shown view shows it.
TEST_F(HolderView, AReloadedListShowsAsAFreshViewDrawsIt) {
  bool assigned = false;
  const auto load = [&] {
    mView->ClearStandardsAndSamples();
    CBoolList measured;
    measured.Add(false);
    mView->SetStdPositions(CStringList(QStringList{"B1"}), measured, assigned);
    SetSamples({"A1", "A3", "B2"}, {false, true, false}, assigned);
  };
  Define(kPlate);
  load();
  const QImage fresh = mView->Picture();

  for (int round = 0; round < 3; ++round) {
    SetSamples({"A2", "B3"}, {true, false}, assigned);
    mView->Picture();
    load();
    ASSERT_EQ(mView->Picture(), fresh) << "round " << round;
  }
  SetSamples({"A2"}, {false}, assigned);
  load();
  EXPECT_EQ(Pic()->grab().toImage().convertToFormat(QImage::Format_RGB32), fresh);
}

TEST_F(HolderView, BlankBaseCorrectionAndRinsePositions) {
  Define(kTrayCorner);
  EXPECT_EQ(mView->BaseCorrPos(), 3);
  EXPECT_EQ(mView->RinsePosID(), "rinse");
  EXPECT_EQ(mView->BlankPosID(), "~");

  bool assigned = true;
  mView->SetBlankPosition("b", assigned);
  EXPECT_FALSE(assigned);
  EXPECT_EQ(mView->BlankPosID(), "B");
  mView->SetBaseCorrPosition("nowhere", assigned);
  EXPECT_TRUE(assigned);
  EXPECT_EQ(mView->BaseCorrPosID(), "A");

  struct Case {
    int32_t Mode;
    QString Blank;
  } modes[] = {{1, "~"}, {2, "A"}, {3, "~"}};
  for (const Case& c : modes) {
    mView->InsertStd(4, false);
    mView->SetCalibMode(c.Mode);
    EXPECT_EQ(mView->BlankPosID(), c.Blank) << c.Mode;
    EXPECT_EQ(Standards(), QStringList()) << c.Mode;
  }

  Define(kCells);
  EXPECT_EQ(mView->RinsePosID(), "~");
  // The blank outside a smaller holder is no blank.
  mView->SetBlankPosition("4", assigned);
  Define("Two\n2:-1:-1\nA:25:25:10:0:True\nB:75:25:10:0:True\n");
  EXPECT_EQ(mView->BlankPosID(), "~");
}

TEST_F(HolderView, APositionIsTouchedOnlyWhenItsCircleReachesIntoTheRectangle) {
  Define(kCells);  // cell "1" at (25, 25), radius 15
  struct Case {
    const char* Meaning;
    QRectF Rect;
    bool Touched;
  } cases[] = {
      {"inside", {20, 20, 2, 2}, true},
      {"tangent on the right", {40, 0, 5, 50}, false},
      {"just over on the right", {39.9, 0, 5, 50}, true},
      {"tangent below", {0, 40, 50, 5}, false},
      {"tangent above", {0, 0, 50, 10}, false},
      {"corners given the other way round", {39.9, 50, -5, -50}, true},
  };
  for (const Case& c : cases) {
    mView->ClearSamples();
    mView->SelectRange(c.Rect.left(), c.Rect.top(), c.Rect.right(), c.Rect.bottom(), true, true, false);
    EXPECT_EQ(Samples(), c.Touched ? QStringList{"1"} : QStringList()) << c.Meaning;
  }
  mView->SetOffset(50, 0);
  mView->SelectRange(60, 20, 61, 21, true, true, false);
  EXPECT_EQ(Samples(), QStringList{"1"}) << "the offset moves the positions";
}

TEST_F(HolderView, DragsAssignAndRemoveSamplesButLeaveMeasuredOnes) {
  Define(kPlate);
  mView->InsertSample(1, true);
  // Left drag over the top row: A1 stays measured, A2 and A3 become samples.
  Drag(Qt::LeftButton, {}, {5, 5}, {95, 30});
  EXPECT_EQ(Samples(), (QStringList{"A1", "A2", "A3"}));
  EXPECT_TRUE(mView->Desc()->SampleMeasured(1));
  EXPECT_FALSE(mView->Desc()->SampleMeasured(2));
  EXPECT_EQ(mEvents, QStringList{"SamplesChanged"});

  // A right drag over everything removes what is not measured, one event.
  mEvents.clear();
  Drag(Qt::RightButton, {}, {95, 95}, {1, 1});
  EXPECT_EQ(Samples(), QStringList{"A1"});
  EXPECT_EQ(mEvents, QStringList{"SamplesChanged"});
  EXPECT_EQ(ColourAt(20, 20), kLightBlue);
  EXPECT_EQ(ColourAt(50, 20), kWhite);

  // Places that refuse samples take none.
  Define(kTrayCorner);
  Drag(Qt::LeftButton, {}, {1, 1}, {99, 99});
  EXPECT_EQ(Samples(), (QStringList{"A", "B"}));
}

TEST_F(HolderView, ModifierKeysDecideWhatADragDoes) {
  Define(kTrayCorner);
  // Ctrl or Alt on the press: nothing at all.
  Drag(Qt::LeftButton, Qt::ControlModifier, {60, 0}, {99, 99});
  Drag(Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, {60, 0}, {99, 99});
  // Shift without a calibration mode: nothing.
  mView->SetCalibMode(1);
  Drag(Qt::LeftButton, Qt::ShiftModifier, {60, 0}, {99, 99});
  EXPECT_EQ(mEvents, QStringList());
  EXPECT_EQ(Samples(), QStringList());

  // References: Shift assigns standards.
  mView->SetCalibMode(3);
  Drag(Qt::LeftButton, Qt::ShiftModifier, {60, 0}, {99, 40});
  EXPECT_EQ(Standards(), QStringList{"A"});
  EXPECT_EQ(mEvents, QStringList{"StdsChanged"});

  // Blank mode: a Shift drag over empty space raises BlankChanged and keeps
  // the blank; over the frame and the rinse place it takes the first place
  // there that allows samples.
  mView->SetCalibMode(2);
  mEvents.clear();
  EXPECT_EQ(mView->BlankPosID(), "A");
  Drag(Qt::LeftButton, Qt::ShiftModifier, {1, 90}, {5, 99});
  EXPECT_EQ(mEvents, QStringList{"BlankChanged"});
  EXPECT_EQ(mView->BlankPosID(), "A");
  Drag(Qt::LeftButton, Qt::ShiftModifier, {25, 45}, {80, 65});
  EXPECT_EQ(mView->BlankPosID(), "B");
  Drag(Qt::LeftButton, Qt::ShiftModifier, {25, 25}, {35, 35});
  EXPECT_EQ(mView->BlankPosID(), "B") << "the rinse place is never the blank";

  // The host locks the view through Enabled; the picture then takes no
  // mouse input.
  mView->Let("Enabled", Variant(false));
  EXPECT_FALSE(Pic()->isEnabled());
}

TEST_F(HolderView, PositionsShowWhatTheyHold) {
  Define(kTrayCorner);
  bool assigned = false;
  mView->InsertSample(3, false);
  EXPECT_EQ(ColourAt(75, 20), kBlue);
  mView->SetSampleMeasured("a", true);
  EXPECT_EQ(ColourAt(75, 20), kLightBlue);
  mView->InsertStd(4, false);
  EXPECT_EQ(ColourAt(75, 60), kGreen);
  mView->SetStdMeasured("B", true);
  EXPECT_EQ(ColourAt(75, 60), kLightGreen);
  // A sample on the blank shows as a dot inside the grey.
  mView->SetBlankPosition("A", assigned);
  EXPECT_EQ(ColourAt(75, 20), kLightBlue);
  EXPECT_EQ(ColourAt(83.5, 20), kGrey);
  // The marked position is yellow all over, and back when the mark goes.
  mView->MarkPos("a");
  EXPECT_EQ(ColourAt(75, 20), kYellow);
  mView->MarkPos("");
  EXPECT_EQ(ColourAt(75, 20), kLightBlue);
  EXPECT_EQ(ColourAt(83.5, 20), kGrey);
  // Clearing the mark when nothing is marked changes nothing.
  const QImage before = mView->Picture();
  mView->MarkPos("");
  EXPECT_EQ(mView->Picture(), before);

  // A place that refuses samples stays white as the blank or the mark.
  const QRect rinse(Px(25, 25), Px(35, 35));
  const QImage unmarked = mView->Picture().copy(rinse);
  mView->SetBlankPosition("rinse", assigned);
  mView->MarkPos("rinse");
  mView->DisplayContents();
  EXPECT_EQ(mView->Picture().copy(rinse), unmarked);
  EXPECT_EQ(ColourAt(30, 50), kWhite);

  mView->ResetDataMeasured();
  EXPECT_EQ(ColourAt(75, 60), kGreen);
}

// Black pixels of the picture between two user points.
int BlackPixels(const QImage& pPicture, QPoint pFrom, QPoint pTo) {
  int black = 0;
  for (int x = pFrom.x(); x <= pTo.x(); ++x) {
    for (int y = pFrom.y(); y <= pTo.y(); ++y) {
      const QRgb pixel = pPicture.pixel(x, y);
      black += qRed(pixel) < 80 && qGreen(pixel) < 80 && qBlue(pixel) < 80 ? 1 : 0;
    }
  }
  return black;
}

// The tray's small "rinse" place beside cell 7: its label, wider than the
// place, moves left to end short of the cell instead of running over it.
TEST_F(HolderView, ALabelWiderThanItsPlaceKeepsClearOfTheNextPosition) {
  Define(QStringLiteral("Rinse\n3:-1:-1\n:22:30:12:145:False\nrinse:30:30:3:145:False\n7:44:30:10:145:True\n"));
  const QImage picture = mView->Picture();
  EXPECT_EQ(BlackPixels(picture, Px(34.5, 27), Px(38, 34)), 0) << "cell 7 left of its own label";
  EXPECT_GT(BlackPixels(picture, Px(15, 27), Px(34, 34)), 10) << "the label is drawn";
  EXPECT_GT(BlackPixels(picture, Px(39, 25), Px(44, 31)), 4) << "cell 7's own label stays where it was";
}

// Where there is no room to move left, a label that runs onto a
// neighbour's disc stays readable when that disc shows what it holds.
TEST_F(HolderView, ALabelReachingIntoANeighboursDiscIsDrawnOverItsState) {
  Define(QStringLiteral("Rinse\n2:-1:-1\nrinse:3:30:3:145:False\n7:17:30:10:145:True\n"));
  // The label's black where it runs into the cell, left of the cell's own.
  const auto blackPixels = [this] { return BlackPixels(mView->Picture(), Px(8, 28.5), Px(11, 33)); };
  ASSERT_EQ(ColourAt(9, 35), kWhite);
  const int empty = blackPixels();
  ASSERT_GT(empty, 4) << "the label does not reach into the cell";
  mView->InsertSample(2, false);
  ASSERT_EQ(ColourAt(17, 36), kBlue);
  EXPECT_GE(blackPixels(), empty * 3 / 4);
  mView->SetSampleMeasured("7", true);
  EXPECT_GE(blackPixels(), empty * 3 / 4);
}

TEST_F(HolderView, GridsAreCaptionedByRowLetterAndColumnNumber) {
  QString plate = QStringLiteral("ZQ96\n96:12:8\n");
  for (int c = 1; c <= 12; ++c) {
    for (int r = 1; r <= 8; ++r)
      plate += QStringLiteral("%1%2:%3:%4:3.5:0:True\n").arg(QChar('A' + r - 1)).arg(c).arg(14.4 + 9 * (c - 1)).arg(11 + 9 * (r - 1));
  }
  Define(plate);
  mView->Desc()->SortByRow();
  QStringList texts;
  for (const UCHolder::SCaption& caption : mView->RowColCaptions()) texts << caption.Text;
  EXPECT_EQ(texts, (QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                "10", "11", "12"}));
  const auto captions = mView->RowColCaptions();
  // Row "B" one column step left of A1, one row step down, 2.5 up.
  EXPECT_NEAR(captions[1].At.x(), 14.4 - 9, 1e-9);
  EXPECT_NEAR(captions[1].At.y(), 11 + 9 - 2.5, 1e-9);
  // Column "12" above the last column, 2 to the left.
  EXPECT_NEAR(captions[19].At.x(), 14.4 + 99 - 2, 1e-9);
  EXPECT_NEAR(captions[19].At.y(), 11 - 9, 1e-9);

  struct Case {
    const char* Meaning;
    QString Holder;
    QString LastText;
  } cases[] = {
      {"a single row borrows the column step", "R\n3:3:1\nA1:10:10:3:0:True\nA2:20:10:3:0:True\nA3:30:10:3:0:True\n",
       "3"},
      {"a single column borrows the row step", "C\n2:1:2\nA1:10:10:3:0:True\nB1:10:20:3:0:True\n", "1"},
      {"a single well takes its diameter", "W\n1:1:1\nA1:10:10:3:0:True\n", "1"},
      {"rows past Z go on after it", "Z\n1:1:28\nA1:10:10:3:0:True\n", "1"},
  };
  for (const Case& c : cases) {
    Define(c.Holder);
    const auto found = mView->RowColCaptions();
    ASSERT_FALSE(found.empty()) << c.Meaning;
    EXPECT_EQ(found.back().Text, c.LastText) << c.Meaning;
    for (const UCHolder::SCaption& caption : found) {
      EXPECT_TRUE(std::isfinite(caption.At.x()) && std::isfinite(caption.At.y())) << c.Meaning;
    }
  }
  EXPECT_EQ(mView->RowColCaptions()[26].Text, "[");
  Define("E\n0:12:8\n");
  EXPECT_TRUE(mView->RowColCaptions().empty()) << "a grid without wells";
}

TEST_F(HolderView, AFailedImportLeavesHolderAndViewAsTheyWere) {
  Define(kTrayCorner);
  mView->InsertSample(4, false);
  bool assigned = false;
  mView->SetBaseCorrPosition("B", assigned);
  mView->DisplayHolder();
  mView->DisplayContents();
  const QImage before = mView->Picture();
  EXPECT_EQ(mView->ImportTray("Bad", CStringList(QStringList{"h", "1", "X:1,1,1,1,1,1"})), HolderError::BadID());
  EXPECT_EQ(mView->HolderDefinition(), kTrayCorner);
  EXPECT_EQ(mView->BaseCorrPosID(), "B");
  EXPECT_EQ(mView->Picture(), before);

  EXPECT_EQ(mView->ImportPlate("Good", CStringList(QStringList{"h", "1", "1", "3", "10 10 A1"})), 0);
  EXPECT_EQ(mView->HolderName(), "Good");
  EXPECT_EQ(mView->BaseCorrPosID(), "A1");
  EXPECT_EQ(ErrorOf([&] { mView->DefineHolder("D\n5:-1:-1\n"); }), PlatformError::InputPastEnd);
  EXPECT_EQ(mView->HolderName(), "Good");
}

TEST(HolderViewControl, IsCreatedByItsProgIDAndCalledByName) {
  QWidget host;
  CAxControl* control = CProgIdRegistry::Instance().CreateControl("ZOLKSamplePrep.UCHolder", &host);
  ASSERT_NE(control, nullptr) << CProgIdRegistry::Instance().LastLoadError("ZOLKSamplePrep.UCHolder").toStdString();
  ASSERT_NE(dynamic_cast<UCHolder*>(control), nullptr);
  CExtender extender("UCHolder", control);
  QStringList events;
  extender.SetEventHandler([&](CExtender&, const QString& pName, Args&) { events << pName; });

  CAutoObject& view = *extender.Object();
  view.Call("SetScale", {Variant(100.0), Variant(100.0)});
  view.Call("DefineHolder", {Variant(kCells)});
  Args blank{Variant("3"), Variant(true)};
  view.Call("SetBlankPosition", blank);
  EXPECT_FALSE(blank[1].ToBool()) << "pNewPosAssigned comes back";
  EXPECT_EQ(view.Get("BlankPosID").ToString(), "3");
  auto ids = std::make_shared<CStringList>(QStringList{"1", "9"});
  auto measured = std::make_shared<CBoolList>();
  measured->Add(false);
  measured->Add(true);
  Args stds{Variant(Variant::ObjectRef(ids)), Variant(Variant::ObjectRef(measured)), Variant(false)};
  view.Call("SetStdPositions", stds);
  EXPECT_TRUE(stds[2].ToBool());
  auto found = std::make_shared<CStringList>();
  view.Call("GetStdPositions", {Variant(Variant::ObjectRef(found))});
  EXPECT_EQ(found->ToStringList(), (QStringList{"1", "2"}));
  view.Let("StdMeasured", Variant(true), {Variant("1")});
  view.Call("SelectRange", {Variant(0.0), Variant(0.0), Variant(100.0), Variant(100.0), Variant(true), Variant(true),
                            Variant(true)});
  EXPECT_EQ(events, QStringList{"SamplesChanged"});
  auto holder = view.Get("Desc").ToObjectAs<CHolder>();
  ASSERT_NE(holder, nullptr);
  EXPECT_TRUE(holder->StdMeasured(1));
  EXPECT_EQ(view.Call("PosIndex", {Variant("4")}).ToLong(), 4);
  EXPECT_EQ(view.Call("NextFreePos", {Variant(-1)}).ToLong(), 4);
  extender.Release();
}
}  // namespace
