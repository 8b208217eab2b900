/*
 * Tests the Quillet window and its receiver without a running program. Receive is fed hand-off
 * bytes directly, and the text it returns, the list rows, the graph, the status line and the dump
 * file are checked. The receiver test feeds framed bytes to Take one byte at a time, gathers its
 * answers and watches its two signals. The last test raises each end signal in this process and
 * lets events run, so the shown window closes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "kvbase/CErrorService.h"
#include "quillet/app/CQuilletReceiver.h"
#include "quillet/app/CQuilletWindow.h"
#include "kvcontrols/KVGraph.h"
#include "kvbase/CAppServices.h"
#include "platform/LocalService.h"
#include "platform/testsupport/EndSignals.h"
#include "QuilletTestData.h"

using namespace QuilletTestData;

class QuilletWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(mDir.isValid());
    // Set in SetUp, before any Receive, so every dumped line lands in this test's own temporary
    // folder.
    mWindow.SetDumpFile(DumpPath());
  }
  QString DumpPath() const { return mDir.filePath(QStringLiteral("dump.txt")); }
  QByteArray Dump() const {
    QFile file(DumpPath());
    // A missing file reads as empty, so a test can compare the dump before anything was written.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir mDir;
  CQuilletWindow mWindow;
};

TEST_F(QuilletWindow, ATakenCurveIsListedShownAndDumped) {
  // An empty returned text means the hand-off was taken.
  EXPECT_EQ(mWindow.Receive(OneCurve(QStringLiteral("Raman"), 5)), QString());
  EXPECT_EQ(mWindow.Receive(OneCurve(QStringLiteral("Scatter 1"), 3)), QString());

  ASSERT_EQ(mWindow.List()->topLevelItemCount(), 2);
  const QTreeWidgetItem* row = mWindow.List()->topLevelItem(0);
  EXPECT_EQ(row->text(0), QStringLiteral("Sealed Water Cell"));
  EXPECT_EQ(row->text(1), QStringLiteral("Ann Analyst"));
  EXPECT_EQ(row->text(2), QStringLiteral("2026-03-05 14:07:09"));
  EXPECT_EQ(row->text(3), QStringLiteral("Raman"));
  // The last column holds the point count, which is 5 for the first hand-off.
  EXPECT_EQ(row->text(4), QStringLiteral("5"));
  // The newest curve is the one shown.
  ASSERT_EQ(mWindow.Graph()->CurveCount(), 1);
  EXPECT_EQ(mWindow.Graph()->CurveID(1), QStringLiteral("Scatter 1"));
  EXPECT_EQ(mWindow.Graph()->Data().Curve(1).Y, (std::vector<double>{1000, 2000, 3000}));
  EXPECT_EQ(mWindow.Graph()->Data().Axis(1).Title(), QStringLiteral("Wavelength [nm]"));
  // It reads one curve after two hand-offs: the status speaks of the latest hand-off, not of the
  // rows listed.
  EXPECT_EQ(mWindow.StatusText(), QStringLiteral("Received 1 curve(s)"));
  EXPECT_EQ(Dump(), QByteArray("Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tRaman\t5\r\n"
                               "Sealed Water Cell\tAnn Analyst\t2026-03-05 14:07:09\tScatter 1\t3\r\n"));

  // Choosing a row shows its curve.
  mWindow.List()->setCurrentItem(mWindow.List()->topLevelItem(0));
  ASSERT_EQ(mWindow.Graph()->CurveCount(), 1);
  EXPECT_EQ(mWindow.Graph()->CurveID(1), QStringLiteral("Raman"));
  EXPECT_EQ(mWindow.Graph()->Data().Curve(1).X.size(), 5u);
}

TEST_F(QuilletWindow, ARefusedHandOffLeavesTheWindowAsItWasAndSaysWhy) {
  ASSERT_EQ(mWindow.Receive(OneCurve()), QString());
  const QByteArray dumped = Dump();
  QByteArray damaged = OneCurve();
  // Cutting the last three bytes makes reading run past the end, and the returned text is that
  // error's text.
  damaged.chop(3);

  const QString why = mWindow.Receive(damaged);
  EXPECT_EQ(why, CErrorService::ErrorText(PlatformError::InputPastEnd));
  EXPECT_EQ(mWindow.StatusText(), QStringLiteral("Refused: ") + why);
  EXPECT_EQ(mWindow.ItemCount(), 1);
  EXPECT_EQ(mWindow.List()->topLevelItemCount(), 1);
  // The dump is unchanged byte for byte, so nothing of the refused hand-off was written.
  EXPECT_EQ(Dump(), dumped);
}

TEST(QuilletReceiverFrames, HandOffsAreAnsweredShowRequestsSignalledAndOversizedFramesEndTheConnection) {
  std::vector<QByteArray> handled;
  CQuilletReceiver receiver([&](const QByteArray& pBytes) {
    handled.push_back(pBytes);
    return pBytes == "bad" ? QStringLiteral("no good") : QString();
  });
  QSignalSpy shows(&receiver, &CQuilletReceiver::ShowRequested);
  QSignalSpy refused(&receiver, &CQuilletReceiver::ConnectionRefused);

  // Frames arrive in pieces; each whole one is handled and answered.
  const QByteArray wire = LocalService::Frame("good") + LocalService::Frame(QByteArray()) + LocalService::Frame("bad");
  QByteArray incoming;
  QByteArray answers;
  // One byte at a time checks that Take keeps a partial frame in incoming until it is whole. The
  // empty frame raises ShowRequested once, never reaches the handler and gets no answer; "good" is
  // answered with an empty frame.
  for (char c : wire) {
    incoming += c;
    QByteArray answer;
    bool close = true;
    // close starts true so each call must clear it: neither a partial frame nor a whole one ends
    // the connection.
    receiver.Take(incoming, answer, close);
    EXPECT_FALSE(close);
    answers += answer;
  }
  EXPECT_EQ(handled, (std::vector<QByteArray>{"good", "bad"}));
  EXPECT_EQ(shows.count(), 1);
  EXPECT_EQ(answers, LocalService::Frame(QByteArray()) + LocalService::Frame("no good"));

  // A count beyond a hand-off's size (or below 0) ends the connection at
  // once, before its bytes are awaited or kept.
  for (qint32 count : {QuilletHandOff::kMaxBytes + 1, -1}) {
    // The count is written high byte first, so -1 becomes four 0xff bytes.
    QByteArray header(4, '\0');
    header[0] = static_cast<char>((count >> 24) & 0xff);
    header[1] = static_cast<char>((count >> 16) & 0xff);
    header[2] = static_cast<char>((count >> 8) & 0xff);
    header[3] = static_cast<char>(count & 0xff);
    QByteArray data = header + "xyz";
    QByteArray answer;
    bool close = false;
    receiver.Take(data, answer, close);
    EXPECT_TRUE(close) << count;
    EXPECT_TRUE(answer.isEmpty());
    // The three bytes after the header are dropped along with it, not kept for a later call.
    EXPECT_TRUE(data.isEmpty());
  }
  // Each of the two bad counts emits ConnectionRefused once, and neither reaches the handler.
  EXPECT_EQ(refused.count(), 2);
  EXPECT_EQ(handled.size(), 2u);
}

// A logout, a shutdown or Ctrl+C closes the window as its close box does.
TEST(QuilletWindowEnd, ASignalFromTheSystemClosesTheWindow) {
  for (const SEndSignal& sig : kEndSignals) {
    SCOPED_TRACE(sig.Name);
    CQuilletWindow window;
    window.show();
    ::raise(sig.Number);
    // A short wait lets pending events run before the window's visibility is checked.
    CAppServices::Wait(1);
    EXPECT_FALSE(window.isVisible());
  }
}
