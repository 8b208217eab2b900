/*
 * Checks a byte buffer that writes typed items one after another and reads them back in the same
 * order: strings, 32-bit integers, doubles, dates, booleans, raw bytes, kind-tagged values and
 * variants. Reading and writing keep separate positions, so a buffer can be filled, drained,
 * rewound, copied or loaded from raw bytes. Short or malformed input fails with
 * PlatformError::InputPastEnd and leaves the read position where it was. Members can also be
 * reached by name through Call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <QDateTime>

#include "kvbase/CDataBuffer.h"
#include "platform/PlatformErrors.h"
#include "RecordTestSupport.h"

TEST(DataBuffer, EveryItemKindReadsBackAsWritten) {
  const QString awkward = QString::fromUtf8("a\0b\xc3\xa9\xc3\xbf\xe2\x82\xac", 9);  // NUL, é, ÿ, €
  // 2026-12-14 08:17:44.250, a quarter second past.
  const double serial = 46370.0 + (8 * 3600 + 17 * 60 + 44.25) / 86400.0;
  const QByteArray raw("\x00\x80\xff\x01", 4);
  Variant::Array array{Variant(int32_t(3)), Variant("x"), Variant::Null()};

  CDataBuffer buffer;
  buffer.WriteTag("CThing#1");
  buffer.WriteString(awkward);
  buffer.WriteString(QString());
  buffer.WriteLong(INT32_MIN);
  buffer.WriteLong(-1);
  buffer.WriteDouble(-0.1);
  buffer.WriteDate(serial);
  buffer.WriteBool(true);
  buffer.WriteBool(false);
  buffer.WriteBytes(raw);
  // The second argument gives the value's kind, and each ReadValue below passes the same number
  // back, so writer and reader must agree on it.
  buffer.WriteValue(Variant(2.5), 2);
  buffer.WriteValue(Variant("text"), 4);
  buffer.WriteValue(Variant::FromSerialDate(serial), 5);
  buffer.WriteValue(Variant(int32_t(7)), 3);
  buffer.WriteValue(Variant(true), 1);
  buffer.WriteVariant(Variant(array));
  buffer.WriteVariant(Variant());
  buffer.WriteVariant(Variant::FromSerialDate(serial));

  EXPECT_EQ(buffer.ReadTag(), "CThing#1");
  EXPECT_EQ(buffer.ReadString(), awkward);
  EXPECT_EQ(buffer.ReadString(), QString());
  EXPECT_EQ(buffer.ReadLong(), INT32_MIN);
  EXPECT_EQ(buffer.ReadLong(), -1);
  EXPECT_EQ(buffer.ReadDouble(), -0.1);
  EXPECT_EQ(buffer.ReadDate(), serial);
  EXPECT_TRUE(buffer.ReadBool());
  EXPECT_FALSE(buffer.ReadBool());
  EXPECT_EQ(buffer.ReadBytes(), raw);
  EXPECT_EQ(buffer.ReadValue(2), Variant(2.5));
  EXPECT_EQ(buffer.ReadValue(4), Variant("text"));
  Variant date = buffer.ReadValue(5);
  EXPECT_EQ(date.GetKind(), Variant::Kind::Date);
  EXPECT_EQ(date.ToSerialDate(), serial);
  EXPECT_EQ(date.ToDateTime().time().msec(), 250);
  EXPECT_EQ(buffer.ReadValue(3), Variant(int32_t(7)));
  EXPECT_EQ(buffer.ReadValue(1), Variant(true));
  EXPECT_EQ(buffer.ReadVariant(), Variant(array));
  EXPECT_TRUE(buffer.ReadVariant().IsEmpty());
  EXPECT_EQ(buffer.ReadVariant().GetKind(), Variant::Kind::Date);
  EXPECT_TRUE(buffer.AtEnd());
}

// A text read again is the text its bytes give, however often it comes,
// among more different texts than the buffer keeps, long ones, and bytes
// that are no UTF-8; in a copy of the buffer too.
TEST(DataBuffer, TextsReadAgainAreTheTextsTheirBytesGive) {
  std::vector<QByteArray> texts;
  for (int i = 0; i < 1500; ++i) {
    // For i = 77 the text is "77", six x's (77 % 71), the é and the two stray bytes, since 77 is a
    // multiple of both 7 and 11.
    QByteArray text = QByteArray::number(i) + QByteArray(i % 71, 'x');
    if (i % 7 == 0) text += "\xc3\xa9";  // é
    if (i % 11 == 0) text += "\xff\xc3";  // no UTF-8
    texts.push_back(text);
  }
  texts.push_back(QByteArray());
  CDataBuffer buffer;
  for (int round = 0; round < 3; ++round)
    for (const QByteArray& text : texts) buffer.WriteBytes(text);
  for (int round = 0; round < 3; ++round) {
    if (round == 2) {
      // Round 2 reads from a buffer assigned from a copy. The AtEnd check afterwards shows the
      // read position came across too, because a reset would reread the first round's identical
      // texts without any assertion failing.
      const CDataBuffer copy = buffer;
      buffer = copy;
    }
    for (const QByteArray& text : texts) ASSERT_EQ(buffer.ReadString(), QString::fromUtf8(text)) << round;
  }
  EXPECT_TRUE(buffer.AtEnd());
}

TEST(DataBuffer, LayoutIsLittleEndianWithLengthPrefixes) {
  CDataBuffer buffer;
  buffer.WriteLong(0x01020304);
  buffer.WriteString("ab");
  buffer.WriteDouble(1.0);
  // Eighteen bytes in all. The integer's four bytes come lowest first, then a four-byte length of
  // 2 and the two characters with no terminator, then the double's eight bytes, also lowest first.
  EXPECT_EQ(buffer.GetBytes(), QByteArray("\x04\x03\x02\x01\x02\x00\x00\x00"
                                          "ab"
                                          "\x00\x00\x00\x00\x00\x00\xf0\x3f",
                                          18));
}

TEST(DataBuffer, ReadsPastTheEndFailAndKeepThePosition) {
  struct Case {
    const char* Name;
    QByteArray Bytes;
    std::function<void(CDataBuffer&)> Read;
  };
  // In the count case, three items of eight bytes would need 24 bytes, but only 8 follow the
  // count. A length of four 0xff bytes reads as -1 and counts as past the end as well.
  const std::vector<Case> cases = {
      {"long from three bytes", QByteArray("\1\2\3", 3), [](CDataBuffer& b) { b.ReadLong(); }},
      {"double from seven bytes", QByteArray(7, '\0'), [](CDataBuffer& b) { b.ReadDate(); }},
      {"string longer than the rest", QByteArray("\x05\0\0\0abc", 7), [](CDataBuffer& b) { b.ReadString(); }},
      {"string of negative length", QByteArray("\xff\xff\xff\xff", 4), [](CDataBuffer& b) { b.ReadString(); }},
      {"bytes of a huge count", QByteArray("\xff\xff\xff\x7f", 4), [](CDataBuffer& b) { b.ReadBytes(); }},
      {"variant array of a huge count", QByteArray("\x08\xff\xff\xff\x7f", 5),
       [](CDataBuffer& b) { b.ReadVariant(); }},
      {"variant of an unknown kind", QByteArray("\x63", 1), [](CDataBuffer& b) { b.ReadVariant(); }},
      {"count beyond the items left", QByteArray("\x03\0\0\0\0\0\0\0\0\0\0\0", 12),
       [](CDataBuffer& b) { b.ReadCount(8); }},
      {"bool from nothing", QByteArray(), [](CDataBuffer& b) { b.ReadBool(); }},
  };
  for (const Case& c : cases) {
    CDataBuffer buffer;
    buffer.SetBytes(c.Bytes);
    EXPECT_EQ(ErrorOf([&] { c.Read(buffer); }), PlatformError::InputPastEnd) << c.Name;
    // Every failure puts the position back to 0, even where a length prefix had already been
    // consumed.
    EXPECT_EQ(buffer.ReadPosition(), 0) << c.Name;
  }
}

TEST(DataBuffer, DeeplyNestedVariantIsRefused) {
  QByteArray bytes;
  // Each group is the array tag 8 with a count of one, so 100 arrays nest inside one another, and
  // the final zero byte is the innermost item. Every byte the items need is present, yet the read
  // fails with the past-the-end error.
  for (int i = 0; i < 100; ++i) bytes.append("\x08\x01\0\0\0", 5);
  bytes.append('\0');
  CDataBuffer buffer;
  buffer.SetBytes(bytes);
  EXPECT_EQ(ErrorOf([&] { buffer.ReadVariant(); }), PlatformError::InputPastEnd);
}

TEST(DataBuffer, ReadAndWritePositionsAreSeparate) {
  CDataBuffer buffer;
  buffer.WriteLong(1);
  EXPECT_EQ(buffer.ReadLong(), 1);
  // Writing after a read goes to the end and does not move the reader.
  buffer.WriteLong(2);
  buffer.WriteLong(3);
  // The one read consumed four bytes, and the three longs written make 12.
  EXPECT_EQ(buffer.ReadPosition(), 4);
  EXPECT_EQ(buffer.WritePosition(), 12);
  EXPECT_EQ(buffer.ReadLong(), 2);
  // Rewind moves only the reader back to 0; the size stays 12.
  buffer.Rewind();
  EXPECT_EQ(buffer.ReadLong(), 1);
  EXPECT_EQ(buffer.Size(), 12);

  CDataBuffer copy;
  copy.SetBytes(buffer.GetBytes());
  EXPECT_EQ(copy.ReadLong(), 1);
  buffer.Clear();
  EXPECT_EQ(buffer.Size(), 0);
  EXPECT_EQ(buffer.ReadPosition(), 0);
}

TEST(DataBuffer, MembersAnswerByName) {
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->Call("WriteLong", {Variant(int32_t(42))});
  buffer->Call("WriteString", {Variant("hi")});
  buffer->Call("Rewind");
  EXPECT_EQ(buffer->Call("ReadLong").ToLong(), 42);
  // Member names match without regard to case. An unknown name fails with MemberNotFound rather
  // than returning an empty value.
  EXPECT_EQ(buffer->Call("readstring").ToString(), "hi");
  EXPECT_EQ(ErrorOf([&] { buffer->Call("NoSuchMember"); }), PlatformError::MemberNotFound);
}
