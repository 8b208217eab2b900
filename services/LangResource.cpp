#include "LangResource.h"

#include <QSaveFile>

#include "CDataBuffer.h"
#include "CErrorService.h"
#include "CGuiResource.h"
#include "CStringList.h"

namespace {
const QString kOpenTag = QStringLiteral("CGuiResource#1");
const QString kCloseTag = QStringLiteral("\\CGuiResource");
}  // namespace

void CLangResource::SaveGuiResource(CDataBuffer& pBuffer, const CGuiResource& pTable) {
  pBuffer.WriteTag(kOpenTag);
  pBuffer.WriteString(pTable.ToText());
  pBuffer.WriteTag(kCloseTag);
}

void CLangResource::LoadGuiResource(CDataBuffer& pBuffer, CGuiResource& pTable) {
  const int32_t start = pBuffer.ReadPosition();
  try {
    if (pBuffer.ReadTag() != kOpenTag) CErrorService::Check(RecordError::InvRecType());
    const QString text = pBuffer.ReadString();
    if (pBuffer.ReadTag() != kCloseTag) CErrorService::Check(RecordError::BadRecord());
    // Sections already in the table stay; those of the resource are added.
    pTable.LoadFromText(text);
  } catch (...) {
    pBuffer.SetReadPosition(start);
    throw;
  }
}

QByteArray CLangResource::FileBytes(const CStringList& pMsg, const CStringList& pErrMsg, const CGuiResource& pTable) {
  auto block = std::make_shared<CDataBuffer>();
  pMsg.SaveToBuffer(block, true);
  pErrMsg.SaveToBuffer(block, true);
  SaveGuiResource(*block, pTable);
  CDataBuffer file;
  file.WriteLong(0);
  file.WriteLong(block->Size() - 1);
  QByteArray bytes = file.GetBytes() + block->GetBytes();
  CDataBuffer trailer;
  trailer.WriteLong(0);
  return bytes + trailer.GetBytes();
}

void CLangResource::WriteFile(const QString& pPath, const CStringList& pMsg, const CStringList& pErrMsg,
                              const CGuiResource& pTable) {
  const QByteArray bytes = FileBytes(pMsg, pErrMsg, pTable);
  QSaveFile out(pPath);
  if (!out.open(QIODevice::WriteOnly)) CErrorService::Check(PlatformError::PathFileAccess);
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    CErrorService::Check(PlatformError::DeviceIO);
  }
  if (!out.commit()) CErrorService::Check(PlatformError::PathFileAccess);
}
