/*
 * Checks the framing of LumProtocol messages. Frame wraps a request or a reply, TakeFrame cuts
 * whole frames from a growing receive buffer, and Decode turns a frame's payload back into a
 * request or reply. TakeFrame returns false both when it needs more bytes and when the length is
 * damaged; only the bad flag tells the two apart.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>

#include "lumserver/LumProtocol.h"

using namespace LumProtocol;

namespace {
TEST(Protocol, RequestsAndRepliesSurviveTheWireInPieces) {
  SRequest request{EOp::ExecCommand, QStringLiteral("SetM Wl=350.0;397.0"), QByteArray("\0\1\2", 3), true, 41};
  SReply reply;
  reply.Id = 41;
  reply.Result = QStringLiteral("LumStopped:Action stopped");
  reply.Answer = QStringLiteral("1.00;2.00");
  reply.Bytes = QByteArray(1000, 'x');
  reply.Status = 3;
  reply.Intensity = 309.25;
  reply.Temp = 22;
  reply.ErrorKey = QStringLiteral("DBBadRecord");
  const QByteArray wire = Frame(request) + Frame(reply);

  // Arriving a few bytes at a time, as a socket may deliver them.
  QByteArray buffer;
  QList<QByteArray> frames;
  // Seven-byte pieces split the length prefix and the fields, and the 1000-byte reply body spans
  // many pieces.
  for (qsizetype at = 0; at < wire.size(); at += 7) {
    buffer += wire.mid(at, 7);
    QByteArray frame;
    bool bad = false;
    while (TakeFrame(buffer, frame, bad)) frames << frame;
    ASSERT_FALSE(bad);
  }
  ASSERT_EQ(frames.size(), 2);
  SRequest gotRequest;
  ASSERT_TRUE(Decode(frames[0], gotRequest));
  EXPECT_EQ(gotRequest.Op, EOp::ExecCommand);
  EXPECT_EQ(gotRequest.Text, request.Text);
  EXPECT_EQ(gotRequest.Bytes, request.Bytes);
  EXPECT_TRUE(gotRequest.Flag);
  EXPECT_EQ(gotRequest.Id, 41);
  SReply gotReply;
  ASSERT_TRUE(Decode(frames[1], gotReply));
  EXPECT_EQ(gotReply.Id, 41);
  EXPECT_EQ(gotReply.Result, reply.Result);
  EXPECT_EQ(gotReply.Answer, reply.Answer);
  EXPECT_EQ(gotReply.Bytes, reply.Bytes);
  EXPECT_EQ(gotReply.Status, 3);
  EXPECT_DOUBLE_EQ(gotReply.Intensity, 309.25);
  EXPECT_EQ(gotReply.ErrorKey, reply.ErrorKey);
}

TEST(Protocol, DamagedFramesAreRefused) {
  // Writes a length prefix as a qint32 through QDataStream, the form in which these tests give a
  // frame its length.
  auto sized = [](qint32 pSize) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << pSize;
    return bytes;
  };
  struct Case {
    const char* Name;
    QByteArray Buffer;
    bool Bad;
  };
  const Case cases[] = {{"NegativeLength", sized(-5), true},
                        {"LongerThanAnyFrame", sized(kMaxFrame + 1), true},
                        {"LengthNotComplete", QByteArray("\0\0", 2), false},
                        {"BodyNotComplete", sized(10) + "abc", false}};
  for (const Case& c : cases) {
    QByteArray buffer = c.Buffer;
    QByteArray frame;
    bool bad = false;
    EXPECT_FALSE(TakeFrame(buffer, frame, bad)) << c.Name;
    EXPECT_EQ(bad, c.Bad) << c.Name;
  }
  // A well framed payload that is no request: unknown operation, short data.
  SRequest request;
  EXPECT_FALSE(Decode(QByteArray("\0\0\0\x63", 4), request));
  EXPECT_FALSE(Decode(QByteArray("\0\0", 2), request));
}
}  // namespace
