#pragma once
#include <cstdint>
#include <memory>
#include <QByteArray>
#include <QString>

#include "platform/AutoObject.h"
#include "KvBaseExport.h"

// The byte buffer every record saves into and loads from, and that travels
// to the instrument server and the calculator program.
//
// Item encodings, all little-endian:
//   Long    4 bytes, two's complement
//   Double  8 bytes, IEEE 754
//   Date    8 bytes, IEEE 754 serial day count (days since 1899-12-30, the
//           time of day as the fraction), so fractions of a second survive
//   Bool    1 byte, 0 or 1 (any other value reads as True)
//   String  Long byte count, then that many bytes of UTF-8 (NUL allowed)
//   Tag     as String; records open with "<ClassID>#<version>" and close
//           with "\<ClassID>"
//   Bytes   Long byte count, then the raw bytes
//   Variant 1 byte kind, then the value in its own encoding (an array as a
//           Long count and its elements)
//
// Writes always go to the end; reads advance a read position of their own,
// so a buffer can be filled and then read, or read by several readers in
// turn. A read that would pass the end fails with "Input past end of file"
// (62) and leaves the read position where it was.
class KVBASE_EXPORT CDataBuffer : public CAutoObject {
 public:
  CDataBuffer();
  CDataBuffer(const CDataBuffer& pOther);
  CDataBuffer& operator=(const CDataBuffer& pOther);
  ~CDataBuffer() override;

  // Empties the buffer; reading starts again at the beginning.
  void Clear();
  // Reading starts again at the beginning; the content stays.
  void Rewind();
  // The whole content, whatever has been read of it.
  QByteArray GetBytes() const { return mData; }
  QByteArrayView View() const { return mData; }
  // A buffer that only tells states apart, never read back: a record whose
  // content carries a revision (CGenericList) writes the revision instead
  // of what it holds, so that comparing two states costs what the records
  // hold besides, not the length of their tables.
  void SetStateOnly(bool pOn) { mStateOnly = pOn; }
  bool StateOnly() const { return mStateOnly; }
  // Hands the whole content over without a copy; the buffer is left empty.
  QByteArray TakeBytes();
  // Replaces the content; reading starts at the beginning.
  void SetBytes(const QByteArray& pBytes);

  int32_t Size() const { return static_cast<int32_t>(mData.size()); }
  int32_t ReadPosition() const { return static_cast<int32_t>(mRead); }
  int32_t WritePosition() const { return Size(); }
  int32_t Remaining() const { return static_cast<int32_t>(mData.size() - mRead); }
  bool AtEnd() const { return mRead >= mData.size(); }
  // Moves the read position; outside 0..Size() fails with 62.
  void SetReadPosition(int32_t pPosition);

  void WriteTag(const QString& pTag);
  void WriteString(const QString& pText);
  void WriteLong(int32_t pValue);
  // Writes pValue over the Long written at pPosition: a count that is
  // known only once what it counts has been written after it.
  void OverwriteLong(int32_t pPosition, int32_t pValue);
  void WriteDouble(double pValue);
  void WriteDate(double pSerial);
  void WriteBool(bool pValue);
  void WriteBytes(const QByteArray& pBytes);
  // A value in the form of a parameter data type (1 Boolean, 2 number,
  // 3 integer, 4 text, 5 date); ReadValue with the same type reads it back.
  void WriteValue(const Variant& pValue, int32_t pDataType);
  // A value of any kind, with its kind, so it reads back as it was. Objects
  // cannot be written (type mismatch, 13).
  void WriteVariant(const Variant& pValue);

  QString ReadTag();
  QString ReadString();
  int32_t ReadLong();
  double ReadDouble();
  double ReadDate();
  bool ReadBool();
  QByteArray ReadBytes();
  Variant ReadValue(int32_t pDataType);
  Variant ReadVariant();
  // A count written by WriteLong before pCount items of at least
  // pMinItemBytes each: a negative count, or one that claims more items than
  // the rest of the buffer can hold, fails with 62 before anything is
  // allocated for it.
  int32_t ReadCount(int32_t pMinItemBytes);

 protected:
  bool Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) override;

 private:
  const char* Take(qsizetype pBytes);
  Variant ReadVariantAt(int pDepth);
  void WriteVariantAt(const Variant& pValue, int pDepth);

  QByteArray mData;
  qsizetype mRead = 0;
  bool mStateOnly = false;
  // Texts read before, by their bytes: the blocks of a file repeat their
  // tags and their definitions' texts thousands of times, each then shared
  // instead of made anew. Made on the first read; a copy of the buffer
  // starts without.
  class CTextCache;
  std::unique_ptr<CTextCache> mTexts;
};
