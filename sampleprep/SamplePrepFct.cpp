#include "SamplePrepFct.h"

#include <array>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVSpread.h"

namespace {
struct SSamplePrepMessage {
  const char* Group;
  const char* Key;
  const char* Text;
};

// In the order of SamplePrepFct::Msg.
constexpr std::array<SSamplePrepMessage, 8> kSamplePrepMessages = {{
    {"System", "Stop", "User stop requested"},
    {"System", "GraceStop", "User stop requested"},
    {"System", "InstOffline", "Instrument is offline"},
    {"SamplePrep", "InvSmplEntry", "Invalid entry in sample table"},
    {"SamplePrep", "InvDupSmplID", "Duplicate sample id detected"},
    {"SamplePrep", "ColReq", "Cannot delete mandatory column"},
    {"SamplePrep", "DelMeas", "Please use Delete Excluded button to delete measured samples"},
    {"SamplePrep", "InvSmplInfo", "Invalid value in the sample information file"},
}};

std::array<int32_t, kSamplePrepMessages.size()>& SamplePrepHandles() {
  static std::array<int32_t, kSamplePrepMessages.size()> handles{};
  return handles;
}

bool& SamplePrepRegistered() {
  static bool registered = false;
  return registered;
}

// Puts pDef with pValue in place of the accessory parameter of its ID, or
// appends it when the method has none.
void PutAccParam(CMethAcquis& pMethod, const CParamDefRef& pDef, const Variant& pValue) {
  const int32_t index = pMethod.AccIndex(pDef->ID());
  if (index > 0) {
    pMethod.AccParams()->SetDef(index, pDef);
    pMethod.SetAccValue(index, pValue);
  } else {
    pMethod.AccParams()->Add(pDef, pValue);
  }
}
}  // namespace

void SamplePrepFct::RegisterSamplePrepErrors() {
  for (size_t i = 0; i < kSamplePrepMessages.size(); ++i) {
    const SSamplePrepMessage& msg = kSamplePrepMessages[i];
    CErrorService::RegisterError(QString::fromLatin1(msg.Group), QString::fromLatin1(msg.Key),
                                 QString::fromLatin1(msg.Text), 0, SamplePrepHandles()[i]);
  }
  SamplePrepRegistered() = true;
}

int32_t SamplePrepFct::ErrNumber(Msg pMsg) {
  if (!SamplePrepRegistered()) RegisterSamplePrepErrors();
  return CErrorService::ErrNumber(SamplePrepHandles()[static_cast<size_t>(pMsg)]);
}

int32_t SamplePrepFct::Trapped(const std::function<void()>& pDo) {
  try {
    pDo();
  } catch (const KvError& error) {
    return error.Number();
  }
  return 0;
}

QString SamplePrepFct::RefusedValue(const QString& pCaption, const QString& pText) {
  return pCaption + QStringLiteral(": \"") + pText + QLatin1Char('"');
}

bool SamplePrepFct::HasDuplicateInColumn(const KVSpread& pGrid, int pCol) {
  return !DuplicatesInColumn(pGrid, pCol).empty();
}

std::vector<std::pair<int, int>> SamplePrepFct::DuplicatesInColumn(const KVSpread& pGrid, int pCol) {
  std::vector<std::pair<int, int>> repeats;
  const int rows = pGrid.NrRows();
  for (int j = 2; j <= rows; ++j) {
    const Variant value = pGrid.Cell(pCol, j);
    for (int i = 1; i < j; ++i) {
      if (pGrid.Cell(pCol, i) == value) {
        repeats.emplace_back(i, j);
        break;
      }
    }
  }
  return repeats;
}

void SamplePrepFct::LoadEntryFromMethod(const CMethAcquis& pMethod, const QString& pKey, KVEntry& pEntry,
                                        bool pAsIndex) {
  const int32_t index = pMethod.AccIndex(pKey);
  if (index < 0) return;
  const Variant value = pMethod.AccValue(index);
  if (pAsIndex)
    pEntry.SetValue(Variant(CStringUtil::ItemAt(value.ToLong(), pEntry.Range())));
  else
    pEntry.SetValue(value);
}

void SamplePrepFct::StoreEntryToMethod(CMethAcquis& pMethod, const QString& pKey, KVEntry& pEntry, bool pAsIndex) {
  pEntry.SetID(pKey);
  Variant value = pEntry.Value();
  if (pAsIndex) value = Variant(CConvert::FormatLong(CStringUtil::IndexOfItem(value.ToString(), pEntry.Range())));
  PutAccParam(pMethod, pEntry.ParamDef(), value);
}

void SamplePrepFct::StoreTextToMethod(CMethAcquis& pMethod, const QString& pKey, const QString& pText) {
  PutAccParam(pMethod,
              CAppServices::NewParamDef(pKey, CParamDef::TypeText, QString(), QString(), 1, QString(), QString(),
                                        QString(), true, 0, 0),
              Variant(pText));
}
