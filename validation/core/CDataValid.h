#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <QString>

#include "kvbase/CCurve.h"
#include "kvbase/CRecord.h"
#include "kvbase/CRecordHeader.h"

// One validation run as a record of the table "Validation" (".vld"): when
// it ran, the comment, and per test its parameter text and its curve.
// Curves are held by reference; the record releases only its references.
class CDataValid : public CRecord {
 public:
  // The most tests a stored record may hold; a file naming more is damaged.
  static constexpr int32_t kMaxTests = 64;

  CDataValid();
  QString ClassID() const override { return QStringLiteral("CDataValid"); }

  std::shared_ptr<CRecordIndex> GetDBIndex() const;
  std::shared_ptr<CRecordIndex> RecordID() const override { return GetDBIndex(); }
  QString Name() const;
  void SetName(const QString& pName);
  QString GUID() const;
  void SetGUID(const QString& pGUID);
  void ClearSignatures();
  void SetCreationSignature(const std::shared_ptr<CSignature>& pSignature);
  void AddSignature(const std::shared_ptr<CSignature>& pSignature);
  CSignatureListRef SignaturesRef() const;
  std::shared_ptr<CRecordHeader> Header() const { return mHeader; }

  double ValidDate() const { return mValidDate; }  // serial date
  void SetValidDate(double pDate) { mValidDate = pDate; }
  QString Comment() const { return mComment; }
  void SetComment(const QString& pComment) { mComment = pComment; }

  int32_t NrTests() const { return mNrTests; }
  // Resizes both lists to 1..max(n, 1), keeping what remains and giving
  // every test 1..n without a curve a new empty one. A count below 0 or
  // above kMaxTests raises 5, so that every record saved can be read back.
  void SetNrTests(int32_t pTests);
  // 1-based; an index outside the lists raises 9.
  QString Setup(int32_t pIdx) const;
  void SetSetup(int32_t pIdx, const QString& pSetup);
  // nullptr for the one element of a record without tests.
  CCurveRef Curve(int32_t pIdx) const;
  // Keeps the curve itself, not a copy; nullptr raises 424.
  void SetCurve(int32_t pIdx, const CCurveRef& pCurve);

 protected:
  void WriteItems(CDataBuffer& pBuffer) const override;
  void ReadItems(CDataBuffer& pBuffer, int32_t pVersion) override;
  QString IDText() const override { return Name(); }
  // Stored validations are read whatever class name or version their
  // frame tags carry; only the items between them must fit.
  bool ChecksFrameTags() const override { return false; }

 private:
  std::shared_ptr<CRecordHeader> mHeader;
  double mValidDate = 0;
  QString mComment;
  int32_t mNrTests = 0;
  std::vector<QString> mSetup;
  std::vector<CCurveRef> mCurve;
};
