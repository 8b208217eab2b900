/*
 * Lays out a language resource as a zero Long, the block's upper index, one data buffer with the
 * message list, error-message list and window-text table in that order, and a closing zero Long.
 * It then writes the file through a replace that refuses links.
 */
#include "LangResource.h"

#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGuiResource.h"
#include "kvbase/CStringList.h"
#include "platform/SafeFile.h"

QByteArray CLangResource::FileBytes(const CStringList& pMsg, const CStringList& pErrMsg, const CGuiResource& pTable) {
  auto block = std::make_shared<CDataBuffer>();
  pMsg.SaveToBuffer(block, true);
  pErrMsg.SaveToBuffer(block, true);
  pTable.SaveToBuffer(block, true);
  CDataBuffer file;
  file.WriteLong(0);
  // A 10-byte block is stored as 9.
  file.WriteLong(block->Size() - 1);
  QByteArray bytes = file.GetBytes() + block->GetBytes();
  CDataBuffer trailer;
  trailer.WriteLong(0);
  return bytes + trailer.GetBytes();
}

void CLangResource::WriteFile(const QString& pPath, const CStringList& pMsg, const CStringList& pErrMsg,
                              const CGuiResource& pTable) {
  // A resource file lies in the store: a link in its place is refused.
  CErrorService::Check(SafeFile::Replace(pPath, FileBytes(pMsg, pErrMsg, pTable), SafeFile::ELinks::Refuse,
                                         SafeFile::EAccess::Shared));
}
