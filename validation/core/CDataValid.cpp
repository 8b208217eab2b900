#include "CDataValid.h"

#include <algorithm>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CSignature.h"

KV_REGISTER_RECORD(CDataValid)

namespace {
// The least a stored test can take: the setup text's length and a curve
// block's two frame tags with their lengths.
constexpr int32_t kMinTestBytes = 4 + 2 * (4 + 6);

// Both lists sized to max(n, 1); tests 1..n get an empty curve where they
// have none, entries that remain keep what they hold.
void ResizeTests(std::vector<QString>& pSetup, std::vector<CCurveRef>& pCurve, int32_t pTests) {
  const size_t size = static_cast<size_t>(std::max(pTests, 1));
  pSetup.resize(size);
  pCurve.resize(size);
  for (int32_t i = 0; i < pTests; ++i)
    if (!pCurve[static_cast<size_t>(i)]) pCurve[static_cast<size_t>(i)] = std::make_shared<CCurve>();
}
}  // namespace

CDataValid::CDataValid() : mHeader(std::make_shared<CRecordHeader>()) {}

std::shared_ptr<CRecordIndex> CDataValid::GetDBIndex() const {
  return std::make_shared<CRecordIndex>(ClassID(), mHeader->Name(), mHeader->CreationSignature()->Date());
}

QString CDataValid::Name() const { return mHeader->Name(); }
void CDataValid::SetName(const QString& pName) { mHeader->SetName(pName); }
QString CDataValid::GUID() const { return mHeader->GUID(); }
void CDataValid::SetGUID(const QString& pGUID) { mHeader->SetGUID(pGUID); }
void CDataValid::ClearSignatures() { mHeader->ClearSignatures(); }
void CDataValid::SetCreationSignature(const std::shared_ptr<CSignature>& pSignature) {
  mHeader->SetCreationSignature(pSignature);
}
void CDataValid::AddSignature(const std::shared_ptr<CSignature>& pSignature) { mHeader->AddSignature(pSignature); }
CSignatureListRef CDataValid::SignaturesRef() const { return mHeader->Signatures(); }

void CDataValid::SetNrTests(int32_t pTests) {
  if (pTests < 0 || pTests > kMaxTests) CErrorService::Check(PlatformError::InvalidCall);
  ResizeTests(mSetup, mCurve, pTests);
  mNrTests = pTests;
}

QString CDataValid::Setup(int32_t pIdx) const {
  KvCheckIndex(pIdx, static_cast<int32_t>(mSetup.size()));
  return mSetup[static_cast<size_t>(pIdx - 1)];
}

void CDataValid::SetSetup(int32_t pIdx, const QString& pSetup) {
  KvCheckIndex(pIdx, static_cast<int32_t>(mSetup.size()));
  mSetup[static_cast<size_t>(pIdx - 1)] = pSetup;
}

CCurveRef CDataValid::Curve(int32_t pIdx) const {
  KvCheckIndex(pIdx, static_cast<int32_t>(mCurve.size()));
  return mCurve[static_cast<size_t>(pIdx - 1)];
}

void CDataValid::SetCurve(int32_t pIdx, const CCurveRef& pCurve) {
  KvCheckIndex(pIdx, static_cast<int32_t>(mCurve.size()));
  if (!pCurve) CErrorService::Check(PlatformError::ObjectRequired);
  mCurve[static_cast<size_t>(pIdx - 1)] = pCurve;
}

void CDataValid::WriteItems(CDataBuffer& pBuffer) const {
  mHeader->Save(pBuffer);
  pBuffer.WriteDate(mValidDate);
  pBuffer.WriteString(mComment);
  pBuffer.WriteLong(mNrTests);
  for (int32_t i = 1; i <= mNrTests; ++i) {
    pBuffer.WriteString(Setup(i));
    Curve(i)->Save(pBuffer);
  }
}

void CDataValid::ReadItems(CDataBuffer& pBuffer, int32_t) {
  auto header = std::make_shared<CRecordHeader>();
  header->Load(pBuffer);
  const double validDate = pBuffer.ReadDate();
  if (!Variant::IsSerialDateInRange(validDate)) CErrorService::Check(RecordError::BadRecord());
  QString comment = pBuffer.ReadString();
  const int32_t tests = pBuffer.ReadLong();
  // A damaged or hostile file must not decide how much is allocated.
  if (tests < 0 || tests > kMaxTests || static_cast<int64_t>(tests) * kMinTestBytes > pBuffer.Remaining())
    CErrorService::Check(RecordError::BadRecord());

  std::vector<QString> setup = mSetup;
  std::vector<CCurveRef> curve = mCurve;
  ResizeTests(setup, curve, tests);
  for (int32_t i = 0; i < tests; ++i) {
    setup[static_cast<size_t>(i)] = pBuffer.ReadString();
    // Read into a curve of its own: the one held may belong to a window.
    // A held curve with the same content stays, so that putting back the
    // previous content after a failed load gives the very same objects.
    auto read = std::make_shared<CCurve>();
    read->Load(pBuffer);
    CCurveRef& held = curve[static_cast<size_t>(i)];
    if (!held || !held->IsEqual(*read)) held = read;
  }

  mHeader = header;
  mValidDate = validDate;
  mComment = comment;
  mNrTests = tests;
  mSetup = std::move(setup);
  mCurve = std::move(curve);
}
