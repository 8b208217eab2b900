/*
 * Implements the record services of CDataServices: creation stamps, saving and loading record
 * files with any thrown KvError turned into a returned number, and factories for online graphs,
 * tables and table layouts. Save sets a file context for the path, so its returned failure names
 * the file, while load returns the bare number. The graph and table factories replace a null
 * selector or layout with a default-constructed one, so what they build holds no null part.
 */
#include <QDateTime>

#include "AppClock.h"
#include "CDataBuffer.h"
#include "CDataServices.h"
#include "CErrorService.h"
#include "CGenericList.h"
#include "COnlineResult.h"
#include "CParamDef.h"
#include "CRecord.h"
#include "CRecordFile.h"
#include "CSignature.h"
#include "platform/FileErrors.h"

std::shared_ptr<CSignature> CDataServices::NewStamp(const QString& pUser, const QString& pAction, int32_t pFlag) {
  // The date is the wall clock's current time as a serial date, the same form CEventEntry uses for
  // its own date.
  return std::make_shared<CSignature>(pUser, pAction, Variant::SerialFromDateTime(CWallClock::Now()),
                                      pFlag);
}

int32_t CDataServices::RecordTypeOf(const QString& pClassID) { return CRecordTypes::TypeOf(pClassID); }

// Files outside the store: a symbolic link the user chose is written through.
int32_t CDataServices::SaveRecordFile(const QString& pPath, const CRecord& pRecord) {
  // Made before the save, so that Failed can turn a failure number into the one reported for this
  // path.
  PlatformError::CFileContext context(pPath);
  try {
    CRecordFile::Save(pPath, pRecord, SafeFile::ELinks::Follow, SafeFile::EAccess::Shared);
    return 0;
  } catch (const KvError& error) {
    return context.Failed(error.Number());
  }
}

int32_t CDataServices::LoadRecordFile(const QString& pPath, std::shared_ptr<CRecord>& pRecord) {
  try {
    CRecordFile::Load(pPath, pRecord);
    return 0;
  } catch (const KvError& error) {
    // No file context is set here, unlike SaveRecordFile, so only the error's own number comes
    // back.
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
  // A null selector becomes an empty default one; the graph itself still keeps the title, axes and
  // options given.
  graph->SetSelector(pSelector ? pSelector : std::make_shared<CResultSelector>());
  graph->SetAxes(pAxes);
  graph->SetOptions(pOptions);
  return graph;
}

std::shared_ptr<CGenericList> CDataServices::NewTableLayout(const std::vector<std::shared_ptr<CParamDef>>& pColumns) {
  auto layout = std::make_shared<CGenericList>();
  for (const auto& def : pColumns) {
    // Check raises for a null definition, so the whole call fails and the partly built layout is
    // dropped.
    if (!def) CErrorService::Check(PlatformError::ObjectRequired);
    // Each column gets its own clone, so later edits to a definition in pColumns do not reach this
    // layout.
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
