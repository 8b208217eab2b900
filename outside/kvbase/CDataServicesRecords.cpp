#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "CDataBuffer.h"
#include "CDataServices.h"
#include "CErrorService.h"
#include "CGenericList.h"
#include "COnlineResult.h"
#include "CParamDef.h"
#include "CRecord.h"
#include "CSignature.h"

// Record file layout, little-endian:
//   4 bytes  "TVRX"
//   Long     file format version (1)
//   String   class identifier of the record
//   Bytes    the record's buffer (Long length, then the bytes)
// and nothing after it.
namespace {
const QByteArray kMagic("TVRX");
constexpr int32_t kFileVersion = 1;
}  // namespace

std::shared_ptr<CSignature> CDataServices::NewStamp(const QString& pUser, const QString& pAction, int32_t pFlag) {
  return std::make_shared<CSignature>(pUser, pAction, Variant::SerialFromDateTime(QDateTime::currentDateTime()),
                                      pFlag);
}

int32_t CDataServices::RecordTypeOf(const QString& pClassID) { return CRecordTypes::TypeOf(pClassID); }

namespace {
void WriteRecordFile(const QString& pPath, const CRecord& pRecord) {
  CDataBuffer content;
  pRecord.Save(content);
  CDataBuffer file;
  file.WriteLong(kFileVersion);
  file.WriteString(pRecord.ClassID());
  file.WriteBytes(content.GetBytes());

  QFileInfo info(pPath);
  if (pPath.isEmpty() || info.isDir()) CErrorService::Check(PlatformError::BadFileName);
  if (!info.absoluteDir().exists()) CErrorService::Check(PlatformError::PathNotFound);
  QSaveFile out(pPath);
  if (!out.open(QIODevice::WriteOnly)) CErrorService::Check(PlatformError::PathFileAccess);
  if (out.write(kMagic) != kMagic.size() || out.write(file.GetBytes()) != file.Size()) {
    out.cancelWriting();
    CErrorService::Check(PlatformError::DeviceIO);
  }
  if (!out.commit()) CErrorService::Check(PlatformError::PathFileAccess);
}

void ReadRecordFile(const QString& pPath, std::shared_ptr<CRecord>& pRecord) {
  QFile in(pPath);
  if (!in.exists()) CErrorService::Check(PlatformError::FileNotFound);
  if (!in.open(QIODevice::ReadOnly)) CErrorService::Check(PlatformError::PathFileAccess);
  const QByteArray bytes = in.readAll();
  if (!bytes.startsWith(kMagic)) CErrorService::Check(RecordError::InvRecType());

  CDataBuffer file;
  file.SetBytes(bytes.mid(kMagic.size()));
  if (file.ReadLong() != kFileVersion) CErrorService::Check(RecordError::InvRecType());
  const QString classID = file.ReadString();
  auto content = std::make_shared<CDataBuffer>();
  content->SetBytes(file.ReadBytes());
  if (!file.AtEnd()) CErrorService::Check(RecordError::BadRecord());

  if (pRecord && pRecord->ClassID() != classID) CErrorService::Check(RecordError::InvRecType());
  // Read into a fresh record first: a file with bytes after the record is
  // damaged, and that is only known once the record has been read.
  std::shared_ptr<CRecord> loaded = CRecordTypes::Create(classID);
  if (!loaded) CErrorService::Check(RecordError::InvRecType());
  loaded->LoadFromBuffer(content, false);
  if (!content->AtEnd()) CErrorService::Check(RecordError::BadRecord());
  if (pRecord)
    pRecord->CopyFrom(*loaded);
  else
    pRecord = loaded;
}
}  // namespace

int32_t CDataServices::SaveRecordFile(const QString& pPath, const CRecord& pRecord) {
  try {
    WriteRecordFile(pPath, pRecord);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CDataServices::LoadRecordFile(const QString& pPath, std::shared_ptr<CRecord>& pRecord) {
  try {
    ReadRecordFile(pPath, pRecord);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void CDataServices::NewResultSelector(const QString& pFilter, const QString& pSource, const QString& pKind,
                                      const QString& pItems, std::shared_ptr<CResultSelector>& pSelector) {
  pSelector = std::make_shared<CResultSelector>(pFilter, pSource, pKind, pItems);
}

std::shared_ptr<COnlineGraph> CDataServices::NewOnlineGraph(const QString& pTitle,
                                                            const std::shared_ptr<CResultSelector>& pSelector,
                                                            const Variant& pAxes, const QString& pOptions) {
  auto graph = std::make_shared<COnlineGraph>();
  graph->SetTitle(pTitle);
  graph->SetSelector(pSelector ? pSelector : std::make_shared<CResultSelector>());
  graph->SetAxes(pAxes);
  graph->SetOptions(pOptions);
  return graph;
}

std::shared_ptr<CGenericList> CDataServices::NewTableLayout(const std::vector<std::shared_ptr<CParamDef>>& pColumns) {
  auto layout = std::make_shared<CGenericList>();
  for (const auto& def : pColumns) {
    if (!def) CErrorService::Check(PlatformError::ObjectRequired);
    layout->AddColumn(def->Clone());
  }
  return layout;
}

std::shared_ptr<COnlineTable> CDataServices::NewOnlineTable(const QString& pTitle,
                                                            const std::shared_ptr<CResultSelector>& pSelector,
                                                            const std::shared_ptr<CGenericList>& pLayout,
                                                            const QString& pOptions) {
  auto table = std::make_shared<COnlineTable>();
  table->SetTitle(pTitle);
  table->SetSelector(pSelector ? pSelector : std::make_shared<CResultSelector>());
  table->SetLayout(pLayout ? pLayout : std::make_shared<CGenericList>());
  table->SetOptions(pOptions);
  return table;
}
