#include "LangResource.h"

#include <QSaveFile>

#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CStringList.h"

QByteArray CLangResource::FileBytes(const CStringList& pMsg, const CStringList& pErrMsg, const CGuiResource& pTable) {
  auto block = std::make_shared<CDataBuffer>();
  pMsg.SaveToBuffer(block, true);
  pErrMsg.SaveToBuffer(block, true);
  pTable.SaveToBuffer(block, true);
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
