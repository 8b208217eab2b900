#include "CZOLKProxy.h"

#include <random>
#include <vector>

#include "kvbase/CAppServices.h"
#include "kvbase/CConvert.h"
#include "kvbase/CCurve.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "platform/Diagnostics.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CSetupDesc.h"
#include "kvbase/CStringUtil.h"
#include "lumserver/IInstrumentServer.h"

namespace {
int32_t gInstOfflineHandle = 0;
int32_t gInstBusyHandle = 0;

// Every deliverable that carries the proxy knows its messages from the
// moment the library is loaded.
const bool gMessagesRegistered = (CZOLKProxy::RegisterMessages(), true);

// A status below this is not ready: 0 offline, 1 initialising.
constexpr int32_t kStatusOffline = 0;
constexpr int32_t kStatusInitialising = 1;
// Bytes of the smallest message record: three empty strings and the flag.
constexpr int32_t kMinMessageBytes = 4 * 4;

struct Message {
  QString Group;
  QString Key;
  QString Text;
  int32_t Flag;
};
}  // namespace

struct CZOLKProxy::RandomSource {
  std::mt19937 Engine{std::random_device{}()};
};

void CZOLKProxy::RegisterMessages() {
  CErrorService::RegisterError(QStringLiteral("AcqModule"), QStringLiteral("InstOffline"),
                               QStringLiteral("Instrument is offline"), 0, gInstOfflineHandle);
  CErrorService::RegisterError(QStringLiteral("AcqModule"), QStringLiteral("InstBusy"),
                               QStringLiteral("The instrument is still busy with another command"), 0,
                               gInstBusyHandle);
}

int32_t CZOLKProxy::InstOfflineError() {
  if (gInstOfflineHandle == 0) RegisterMessages();
  return CErrorService::ErrNumber(gInstOfflineHandle);
}

int32_t CZOLKProxy::InstBusyError() {
  if (gInstBusyHandle == 0) RegisterMessages();
  return CErrorService::ErrNumber(gInstBusyHandle);
}

CZOLKProxy::CZOLKProxy() : CZOLKProxy(CInstrumentServerFactory::Create()) {}

CZOLKProxy::CZOLKProxy(std::unique_ptr<IInstrumentServer> pServer)
    : mServer(std::move(pServer)), mRandom(std::make_unique<RandomSource>()) {
  Q_UNUSED(gMessagesRegistered);
  DefineAutomation();
}

CZOLKProxy::~CZOLKProxy() {
  if (!mServer) return;
  // The server releases only a lock this object holds, so ending one proxy
  // never unlocks the instrument under another proxy's measurement.
  try {
    mServer->SetLock(false);
  } catch (const KvError&) {
    // A server that is gone holds no lock of ours.
  }
}

void CZOLKProxy::ConnectAnew() { CInstrumentServerFactory::ConnectAnew(); }

int32_t CZOLKProxy::ReachInstrument(const CInstInfo& pInfo) {
  ConnectAnew();
  int32_t status = kStatusOffline;
  double intensity = 0;
  double temp = 0;
  try {
    Srv().GetStatus(status, intensity, temp);
  } catch (const KvError& error) {
    return error.Number();
  }
  if (status > kStatusInitialising) return 0;
  CAppServices::ShowStatus(CLocalizer::GetText(QStringLiteral("Instrument initalizing...")));
  int32_t answer = 0;
  try {
    // Whoever may start a run may bring up the instrument it runs on: a
    // server started anew holds one that answers every command with "not
    // connected" until it is initialised.
    if (status == kStatusOffline) {
      Reset();
      answer = Initialize(pInfo);
    }
    if (answer == 0) answer = WaitInitialized();
  } catch (const KvError& error) {
    answer = error.Number();
  }
  // No "initialising" text stays behind, whatever the end.
  CAppServices::ShowStatus(QString());
  return answer;
}

void CZOLKProxy::SeedRandom(uint32_t pSeed) { mRandom->Engine.seed(pSeed); }

std::shared_ptr<CDataBuffer> CZOLKProxy::Fetch(void (IInstrumentServer::*pTransfer)(QByteArray&)) {
  QByteArray bytes;
  (Srv().*pTransfer)(bytes);
  auto buffer = std::make_shared<CDataBuffer>();
  buffer->SetBytes(bytes);
  return buffer;
}

IInstrumentServer& CZOLKProxy::Srv() {
  if (!mServer) throw KvError(PlatformError::ObjectVariableNotSet);
  return *mServer;
}

int32_t CZOLKProxy::KeyedNumber(const QString& pAnswer) {
  // "Key:text": the number belongs to the key; the text may differ between
  // answers of the same key.
  QString text = pAnswer;
  const QString key = CStringUtil::GetToken(text, QStringLiteral(":"));
  return CErrorService::ErrNumber(CErrorService::LookupError(key, text));
}

int32_t CZOLKProxy::ErrCodeFromText(const QString& pText) { return pText.isEmpty() ? 0 : KeyedNumber(pText); }

int32_t CZOLKProxy::ErrCodeEOD() { return KeyedNumber(Srv().EndOfDataText()); }

void CZOLKProxy::Reset() {
  qCDebug(lcInstrument) << "reset";
  Srv().Reset();
}

int32_t CZOLKProxy::Initialize(const CInstInfo& pInfo) {
  try {
    IInstrumentServer& server = Srv();
    // The whole table is read before any message is registered, so a
    // damaged table registers nothing.
    auto buffer = Fetch(&IInstrumentServer::GetMessageTable);
    const int32_t count = buffer->ReadCount(kMinMessageBytes);
    std::vector<Message> messages;
    messages.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      Message message;
      message.Group = buffer->ReadString();
      message.Key = buffer->ReadString();
      message.Text = buffer->ReadString();
      message.Flag = buffer->ReadLong();
      messages.push_back(message);
    }
    for (const Message& message : messages) {
      int32_t handle = 0;
      CErrorService::RegisterError(message.Group, message.Key, message.Text, message.Flag, handle);
    }

    pInfo.Props()->SaveToBuffer(buffer, false);
    qCDebug(lcInstrument) << "initialise with" << buffer->GetBytes().size() << "bytes of configuration";
    server.Initialize(buffer->GetBytes());
    // Started over, the server reports the configuration just sent: all of
    // its next report counts.
    mReported.reset();

    // One call per calibration table, in index order, after the
    // configuration they belong to.
    for (int32_t i = 1; i <= pInfo.CalibCount(); ++i) {
      pInfo.Calib(i)->SaveToBuffer(buffer, false);
      server.SetCalibration(buffer->GetBytes());
    }
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CZOLKProxy::WaitInitialized() {
  try {
    int32_t status = 0;
    double intensity = 0;
    double temp = 0;
    for (;;) {
      Srv().GetStatus(status, intensity, temp);
      if (status != kStatusInitialising || CAppServices::AbortRequested()) break;
      CAppServices::Wait(kInitPollSeconds);
    }
    // An abort wins even over a ready instrument: the user asked to stop.
    if (CAppServices::AbortRequested()) return CAppServices::AbortErrorNumber();
    if (status == kStatusOffline) return InstOfflineError();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CZOLKProxy::GetInstSetupDesc(CSetupDesc& pSetup) {
  try {
    const auto buffer = Fetch(&IInstrumentServer::GetSetupDesc);
    // Loaded into a fresh description first: the panel must never see a
    // description that only part of the transfer reached.
    CSetupDesc loaded;
    loaded.LoadFromBuffer(buffer, false);
    for (int32_t i = 1; i <= loaded.Count(); ++i) {
      CParamDefRef item = loaded.Item(i);
      item->SetCaption(CLocalizer::GetText(item->Caption(), QString()));
    }
    pSetup.CopyFrom(loaded);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CZOLKProxy::GetInstInfo(CInstInfo& pInfo) {
  try {
    const auto buffer = Fetch(&IInstrumentServer::GetInstInfo);
    CParamSet read;
    read.LoadFromBuffer(buffer, false);
    // Only a complete read changes the configuration: an emptied one would
    // be saved as such by the next "save configuration".
    // What the server reports is taken, and a key it does not report stays
    // as the host has it. The server reports the configuration it was
    // initialised with, so an item it reports as it did at the last read is
    // no news: the host's value, changed since (the panel's Calibrate pages
    // write only to the host's configuration), stands. The validation date
    // is the suite's own: the server only echoes the one it was initialised
    // with, which a later validation has outdated.
    const QString validatedKey = CDataServices::LastValidatedKey();
    const CParamSet& host = *pInfo.Props();
    CParamSet merged;
    for (int32_t i = 1; i <= read.Count(); ++i) {
      const QString id = read.Def(i)->ID();
      if (id.compare(validatedKey, Qt::CaseInsensitive) == 0) continue;
      const int32_t own = host.IndexOf(id);
      const int32_t earlier = mReported ? mReported->IndexOf(id) : -1;
      const bool unchanged = own > 0 && earlier > 0 && mReported->Value(earlier) == read.Value(i);
      if (unchanged)
        merged.Add(host.Def(own), host.Value(own));
      else
        merged.Add(read.Def(i), read.Value(i));
    }
    for (int32_t i = 1; i <= host.Count(); ++i)
      if (merged.IndexOf(host.Def(i)->ID()) <= 0) merged.Add(host.Def(i), host.Value(i));
    pInfo.SetPropCount(0);
    pInfo.SetInstType(read.ValueOf(CDataServices::InstTypeKey()).ToString());
    pInfo.SetSerialNo(read.ValueOf(CDataServices::InstIDKey()).ToString());
    for (int32_t i = 1; i <= merged.Count(); ++i) pInfo.AddProp(merged.Def(i), merged.Value(i));
    mReported = read.Clone();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void CZOLKProxy::GetStatus(int32_t& pStatus, double& pIntensity, double& pTemp) {
  Srv().GetStatus(pStatus, pIntensity, pTemp);
}

int32_t CZOLKProxy::UpdateCalibration(const CCurve& pCalib) {
  try {
    std::shared_ptr<CDataBuffer> buffer;
    pCalib.SaveToBuffer(buffer, false);
    Srv().SetCalibration(buffer->GetBytes());
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t CZOLKProxy::SetLock(bool pLock) {
  const QString result = Srv().SetLock(pLock);
  qCDebug(lcInstrument).noquote() << (pLock ? "lock" : "unlock") << "->" << result;
  return ErrCodeFromText(result);
}

bool CZOLKProxy::Locked() { return Srv().Locked(); }

void CZOLKProxy::EmergencyStop() {
  qCDebug(lcInstrument) << "emergency stop";
  Srv().EmergencyStop();
}

int32_t CZOLKProxy::UpdateCurrSetup(CParamSet& pInfo) {
  try {
    const auto buffer = Fetch(&IInstrumentServer::GetCurrentSetup);
    // One value per item, in the order of the setup description; values read
    // before a failure stay stored.
    for (int32_t i = 1; i <= pInfo.Count(); ++i) pInfo.SetValue(i, buffer->ReadValue(pInfo.Def(i)->DataType()));
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

bool CZOLKProxy::IsInSimulation() { return Srv().InSimulation(); }

void CZOLKProxy::SetSimConc(int32_t pDataType, const CParamSet& pSampleInfo) {
  if (!IsInSimulation()) return;
  double factor = 0;
  if (pDataType == 1) {
    // A standard's signal follows its expected concentration; without one
    // (no item, an empty value, or the missing-value marker, which is no
    // amount to scale a signal by) it gets a fixed factor.
    factor = 5.0;
    const int32_t index = pSampleInfo.IndexOf(CDataServices::ConcKey());
    const Variant conc = index > 0 ? pSampleInfo.Value(index) : Variant();
    if (!conc.IsEmpty() && conc.IsNumeric() && !CConvert::IsNoValue(conc.ToDouble())) factor = conc.ToDouble() / 100.0;
  } else {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    factor = 0.1 + 0.8 * unit(mRandom->Engine);
  }
  SendProperty(QStringLiteral("SimFactor"), CConvert::FormatDouble(factor, QString(), CConvert::kStoredForm));
}

void CZOLKProxy::SetSimVal(int32_t pDataType, double pSimVal) {
  Q_UNUSED(pDataType);
  if (!IsInSimulation()) return;
  SendProperty(QStringLiteral("SimFactor"), CConvert::FormatDouble(pSimVal, QString(), CConvert::kStoredForm));
}
