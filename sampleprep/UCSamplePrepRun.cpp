// The sample preparation module in a run: the next standard or sample,
// starting each item by its start mode (the operator's prompt, a remote
// contact, a record of the sample-information file), and bringing its
// position into the beam.
#include <algorithm>
#include <utility>
#include <QFileInfo>
#include <QMap>

#include "ModMain.h"
#include "SampleInfoFile.h"
#include "SamplePrepFct.h"
#include "SamplePrompts.h"
#include "UCSamplePrep.h"
#include "instrument/CZOLKProxy.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringList.h"
#include "kvbase/KvMemberTable.h"
#include "platform/ModalDialog.h"

namespace {
// The status bar shows what a wait waits for, and nothing once it is over,
// on every way out.
class CWaitStatus {
 public:
  explicit CWaitStatus(const QString& pText) { CAppServices::ShowStatus(pText); }
  ~CWaitStatus() { CAppServices::ShowStatus(QString()); }
  CWaitStatus(const CWaitStatus&) = delete;
  CWaitStatus& operator=(const CWaitStatus&) = delete;
};

int32_t PrepStatus(const Variant& pAnswer) { return pAnswer.IsEmpty() ? 0 : pAnswer.ToLong(); }

int32_t GraceStopError() { return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::GraceStop); }

// "The measurement was stopped": the operator or the Stop button ended the
// run where it waited.
int32_t StopError() { return SamplePrepFct::ErrNumber(SamplePrepFct::Msg::Stop); }
}  // namespace

std::shared_ptr<CParamSet> UCSamplePrep::ListInfo(const QString& pMember, int32_t pNr) const {
  auto info = ListCall(pMember, Args{Variant(pNr)}).ToObjectAs<CParamSet>();
  if (!info) CErrorService::Check(PlatformError::ObjectRequired);
  return info;
}

void UCSamplePrep::PrepareListed(const QString& pPosMember, const QString& pIDMember, const QString& pStatusKey,
                                 int32_t pNr) {
  // The sampler may take a while (a sipper pumps, a needle travels): the
  // status bar names the item it brings, not the one measured before.
  ShowPreparing(pStatusKey, ListCall(pIDMember, Args{Variant(pNr)}).ToString());
  CErrorService::Check(PrepareSample(ListCall(pPosMember, Args{Variant(pNr)}).ToString()));
}

void UCSamplePrep::ShowPreparing(const QString& pStatusKey, const QString& pID) {
  CAppServices::ShowStatus(CLocalizer::GetText(pStatusKey) + QLatin1Char(' ') + pID);
}

int32_t UCSamplePrep::PrepareSample(const QString& pPosID) {
  // Held from the first command on: a sampler that fails half-way may
  // already hold the item, which its release then returns.
  mHolding = true;
  return PrepStatus(SamplerCall(QStringLiteral("PrepareSample"), Args{Variant(pPosID)}));
}

int32_t UCSamplePrep::ReleaseSample() {
  // Only an item the sampler took is given back: a second release would
  // pump the autosampler's "return" at the rinse station, or purge the
  // sipper again, with nothing to return.
  if (!mHolding) return 0;
  mHolding = false;
  return PrepStatus(SamplerCall(QStringLiteral("ReleaseSample")));
}

int32_t UCSamplePrep::InitalizeSampler() {
  // The run's first step on the instrument: a server that ended since the
  // last run is reached again, or started, and its instrument brought up
  // with this workbench's configuration before the sampler commands it.
  mHolding = false;
  SetEditView(false);
  ListCall(QStringLiteral("SetResultView"), Args{Variant(true)});
  TellHolderDiffersFromConfig();
  if (const std::shared_ptr<CZOLKProxy> proxy = ModMain::InstrumentProxy(); proxy && mInstInfo)
    if (const int32_t failed = proxy->ReachInstrument(*mInstInfo)) return failed;
  return PrepStatus(SamplerCall(QStringLiteral("Initialize")));
}

void UCSamplePrep::LeaveResultView() {
  SetEditView(true);
  ListCall(QStringLiteral("SetResultView"), Args{Variant(false)});
}

int32_t UCSamplePrep::SelectNextStd() { return ListCall(QStringLiteral("NextStd")).ToLong(); }

int32_t UCSamplePrep::SelectNextSample() {
  const int32_t next = ListCall(QStringLiteral("NextSample")).ToLong();
  if (next > 0) return next;
  // The file, or an operator who inserts each sample by hand, may go on
  // past the list, where the sampler can take a sample it was not given a
  // place for before the run.
  const bool bringsMore = mStartMode == StartFile || (mStartMode == StartKeyboard && SamplerPrompts());
  if (bringsMore && SamplerGet(QStringLiteral("AllowsNewSamples")).ToBool())
    return ListCall(QStringLiteral("NrSamples")).ToLong() + 1;
  return next;
}

int32_t UCSamplePrep::PerformStdPrep(int32_t pStdNr, bool pTakenBack) {
  try {
    auto info = std::make_shared<CParamSet>();
    switch (mStartMode) {
      case StartKeyboard:
        if (SamplerPrompts()) {
          DlgAddSample prompt(this);
          const auto proposed = ListInfo(QStringLiteral("StdInfo"), pStdNr);
          prompt.SetupInfo(ListCall(QStringLiteral("UsedStdIDs")).ToObjectAs<CStringList>(), *proposed);
          // While the operator is asked for it, the status bar names this
          // standard, not the item measured before.
          ShowPreparing(QStringLiteral("Prepare standard:"), proposed->ValueOf(CDataServices::SampleIDKey()).ToString());
          CModalDialog::Run(prompt);
          if (!prompt.OK) CErrorService::Check(GraceStopError());
          info = prompt.UpdatedInfo();
          ListObject().Let(QStringLiteral("StdInfo"), KvObjectArg(info), Args{Variant(pStdNr)});
        }
        break;
      case StartTrigger: CErrorService::Check(WaitForTrigger()); break;
      case StartFile:
        // The record a standard took stays its own when the standard is
        // measured again, or prepared again after a run that ended before
        // its item was made; a standard without a record left keeps its
        // listed information.
        ReturnRecordsNoRowShows();
        if (pTakenBack || KeepsRecord(EKind::Standards, pStdNr)) break;
        if (SampleInfoFile::STakenRecord taken; TakeFileRecord(QStringLiteral("[Standards]"),
                                                               *ListInfo(QStringLiteral("StdInfo"), pStdNr), *info,
                                                               taken)) {
          ListObject().Let(QStringLiteral("StdInfo"), KvObjectArg(info), Args{Variant(pStdNr)});
          KeepRecord(EKind::Standards, pStdNr, taken);
        }
        break;
      default: break;
    }
    PrepareListed(QStringLiteral("StdPosID"), QStringLiteral("StdID"), QStringLiteral("Prepare standard:"), pStdNr);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

int32_t UCSamplePrep::PerformSamplePrep(int32_t& pSampleNr, bool pTakenBack) {
  try {
    auto info = std::make_shared<CParamSet>();
    const bool beyondList = pSampleNr > ListCall(QStringLiteral("NrSamples")).ToLong();
    // The place the sampler made for a sample beyond the list.
    QString placed;
    bool obtained = false;
    // The file's record the sample took.
    SampleInfoFile::STakenRecord record;
    switch (mStartMode) {
      case StartKeyboard:
        if (SamplerPrompts()) {
          DlgAddSample prompt(this);
          const auto proposed = ListInfo(QStringLiteral("SampleInfo"), pSampleNr);
          prompt.SetupInfo(ListCall(QStringLiteral("UsedSampleIDs")).ToObjectAs<CStringList>(), *proposed);
          ShowPreparing(QStringLiteral("Prepare sample:"), proposed->ValueOf(CDataServices::SampleIDKey()).ToString());
          CModalDialog::Run(prompt);
          // A declined prompt says "User stop requested", whichever sample it
          // offered. A sample beyond the list is how an operator who inserts
          // each sample by hand is asked for the next one: declining it ends
          // the samples, the list being measured, so the number goes too.
          if (!prompt.OK) {
            if (beyondList) pSampleNr = -1;
            CErrorService::SetContext(QString());
            CErrorService::Check(GraceStopError());
          }
          info = prompt.UpdatedInfo();
          if (beyondList) placed = SamplerAddSample();
          obtained = true;
        }
        break;
      case StartTrigger: CErrorService::Check(WaitForTrigger()); break;
      case StartFile: {
        // The record a listed sample took stays its own when the sample is
        // measured again, or prepared again after a run that ended before
        // its item was made.
        ReturnRecordsNoRowShows();
        if (!beyondList && (pTakenBack || KeepsRecord(EKind::Samples, pSampleNr))) break;
        // The sampler makes the place before the record leaves the file: a
        // sampler that refuses leaves the record where it was. A take that
        // finds the file changing at every look takes its record at a later
        // look, which the place made first serves.
        bool added = false;
        const auto place = [&](const CParamSet&) {
          if (!beyondList || added) return;
          placed = SamplerAddSample();
          added = true;
        };
        const auto takeBackPlace = [&] {
          if (added) SamplePrepFct::Trapped([&] { SamplerCall(QStringLiteral("RemoveNewSample")); });
        };
        bool taken = false;
        try {
          taken = TakeFileRecord(QStringLiteral("[Samples]"), *ListInfo(QStringLiteral("SampleInfo"), pSampleNr),
                                 *info, record, place);
        } catch (const KvError&) {
          // The record stayed in the file: the sampler takes back the
          // place it made.
          takeBackPlace();
          throw;
        }
        // No record left ends the samples.
        if (!taken) {
          takeBackPlace();
          pSampleNr = -1;
          return 0;
        }
        obtained = true;
        break;
      }
      default: break;
    }
    if (obtained) {
      if (beyondList) AddListRow(pSampleNr, placed, *info);
      ListObject().Let(QStringLiteral("SampleInfo"), KvObjectArg(info), Args{Variant(pSampleNr)});
      if (mStartMode == StartFile) KeepRecord(EKind::Samples, pSampleNr, record);
    }
    PrepareListed(QStringLiteral("SamplePosID"), QStringLiteral("SampleID"), QStringLiteral("Prepare sample:"),
                  pSampleNr);
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

namespace {
const char* const kInfoMembers[] = {"StdInfo", "SampleInfo"};
const int32_t kResTypes[] = {CAcqData::ResStandard, CAcqData::ResSample};
}  // namespace

void UCSamplePrep::KeepRecord(EKind pKind, int32_t pNr, const SampleInfoFile::STakenRecord& pTaken) {
  mKept.append({pKind, pNr, ListInfo(QLatin1String(kInfoMembers[static_cast<int>(pKind)]), pNr),
                SampleInfoFile::Path(ModMain::ExchangeDir()), pTaken});
}

bool UCSamplePrep::Shows(const SKeptRecord& pKept) const {
  return pKept.Shown &&
         ListInfo(QLatin1String(kInfoMembers[static_cast<int>(pKept.Kind)]), pKept.Row)->IsEqual(*pKept.Shown);
}

bool UCSamplePrep::KeepsRecord(EKind pKind, int32_t pNr) const {
  return std::any_of(mKept.begin(), mKept.end(), [&](const SKeptRecord& pKept) {
    return pKept.Kind == pKind && pKept.Row == pNr && !pKept.Measured && Shows(pKept);
  });
}

void UCSamplePrep::RecordMeasured(EKind pKind, int32_t pNr) {
  for (SKeptRecord& kept : mKept)
    if (kept.Kind == pKind && kept.Row == pNr) kept.Measured = true;
}

int32_t UCSamplePrep::ResultSaved(const CAcqData& pData) {
  int32_t failed = 0;
  for (qsizetype i = 0; i < mKept.size();) {
    SKeptRecord& kept = mKept[i];
    if (!pData.HoldsPoints(kResTypes[static_cast<int>(kept.Kind)], kept.Row)) {
      ++i;
      continue;
    }
    // Measured, whatever the journal says: such a record never goes back.
    kept.Measured = true;
    // Once the journal could not let go, the rest wait for the next file
    // as well; the failure's context names the journal.
    if (failed == 0) {
      failed = SampleInfoFile::ItemHolds(kept.Path, kept.Taken);
      if (failed == 0) {
        mKept.removeAt(i);
        continue;
      }
    }
    ++i;
  }
  return failed;
}

int32_t UCSamplePrep::ResultSaving(const CAcqData& pData, const SafeFile::SPublished& pInto) {
  // One note for each journal: the records of the items the file will hold
  // with points.
  QMap<QString, QList<SampleInfoFile::STakenRecord>> holding;
  for (const SKeptRecord& kept : std::as_const(mKept))
    if (pData.HoldsPoints(kResTypes[static_cast<int>(kept.Kind)], kept.Row)) holding[kept.Path].append(kept.Taken);
  int32_t failed = 0;
  for (auto records = holding.cbegin(); records != holding.cend(); ++records) {
    const int32_t error = SampleInfoFile::ItemsGoInto(records.key(), records.value(), pInto);
    if (failed == 0) failed = error;
  }
  return failed;
}

void UCSamplePrep::ReturnRecordsNoRowShows() {
  for (qsizetype i = 0; i < mKept.size();) {
    // A row the list no longer has shows nothing.
    bool shown = false;
    SamplePrepFct::Trapped([&] { shown = Shows(mKept[i]); });
    if (mKept[i].Measured || shown) {
      ++i;
      continue;
    }
    ReturnKeptRecord(mKept.takeAt(i));
  }
}

void UCSamplePrep::ReturnKeptRecords() {
  const QList<SKeptRecord> kept = std::exchange(mKept, {});
  for (const SKeptRecord& record : kept)
    if (!record.Measured) ReturnKeptRecord(record);
  // A record whose item was measured is the result's now, whether the user
  // keeps that result or not. Each let-go writes the journal whole, so the
  // last one tells whether the journal still keeps any of them: one that
  // does gives it back to be measured again once this program has ended,
  // which the user learns, as of a save that failed.
  QString failure;
  for (const SKeptRecord& record : kept) {
    if (!record.Measured) continue;
    const int32_t error = SampleInfoFile::ItemHolds(record.Path, record.Taken);
    failure = error != 0 ? CErrorService::ErrorText(error) : QString();
  }
  if (!failure.isEmpty()) SamplePrepFct::ReportFailure(failure);
}

void UCSamplePrep::ReturnKeptRecord(const SKeptRecord& pKept) {
  bool returned = false;
  const int32_t error = SampleInfoFile::ReturnRecord(pKept.Path, pKept.Taken, returned);
  // The record is in neither an item, the list nor the file: the user
  // learns which it was, and why it stayed out of the file.
  if (!returned) SamplePrepFct::ReportNotReturned(pKept.Taken.Text, pKept.Path, error);
}

QString UCSamplePrep::SamplerAddSample() { return SamplerCall(QStringLiteral("AddSample")).ToString(); }

void UCSamplePrep::AddListRow(int32_t pSampleNr, const QString& pPlaced, CParamSet& pInfo) {
  ListCall(QStringLiteral("AddSample"));
  // The new row keeps the place the sampler made for it (the list's own
  // when the sampler names none): the information the file or the prompt
  // brings has no position of its own (an empty list proposes the name of
  // a first sample there), and a position the sampler does not know would
  // drop the row at the next position synchronisation.
  const QString pos =
      pPlaced.isEmpty() ? ListCall(QStringLiteral("SamplePosID"), Args{Variant(pSampleNr)}).ToString() : pPlaced;
  const int32_t item = pInfo.IndexOf(CDataServices::PositionKey());
  if (item > 0)
    pInfo.SetValue(item, Variant(pos));
  else
    pInfo.Add(ListInfo(QStringLiteral("SampleInfo"), pSampleNr)->Def(1), Variant(pos));
}

int32_t UCSamplePrep::PerformCorrectionPrep() {
  int32_t answer = 0;
  if (SamplerPrompts()) {
    DlgBaseline prompt(this);
    CModalDialog::Run(prompt);
    if (!prompt.OK) answer = GraceStopError();
  }
  // Prepared as an item is, so that the host's release gives back what
  // the sampler brought for the correction.
  if (answer == 0) CErrorService::Check(PrepareSample(SamplerGet(QStringLiteral("BaseCorrPosID")).ToString()));
  return answer;
}

// ---------------------------------------------------------------------------
// The start-mode waits
// ---------------------------------------------------------------------------

int32_t UCSamplePrep::WaitForTrigger() {
  const CWaitStatus status(CLocalizer::GetText(QStringLiteral("Waiting for external contact...")));
  const std::shared_ptr<CZOLKProxy> proxy = ModMain::InstrumentProxy();
  if (!proxy) return PlatformError::ObjectVariableNotSet;
  // The instrument answers when its contact closes; a stop or an abort
  // ends the wait through the emergency stop the proxy then sends.
  QString answer;
  const int32_t ended = proxy->ExecCommandAsynchGraceStop(QStringLiteral("Wait Trigger"), answer);
  // The instrument answers the emergency stop as an action it stopped; for
  // the Stop button that is the measurement stopped, not a failure of the
  // wait.
  if (ended != 0 && CDataServices::StopRequested() && !CAppServices::AbortRequested()) {
    CErrorService::SetContext(QString());
    return StopError();
  }
  return ended;
}

int32_t UCSamplePrep::WaitForSampleInfoFile() {
  const QString path = SampleInfoFile::Path(ModMain::ExchangeDir());
  bool there = false;
  bool stopped = false;
  do {
    CAppServices::Wait(1.0);
    there = QFileInfo(path).isFile();
    stopped = CAppServices::AbortRequested() || CDataServices::StopRequested();
  } while (!there && !stopped);
  return stopped ? StopError() : 0;
}

bool UCSamplePrep::TakeFileRecord(const QString& pHeader, const CParamSet& pTemplate, CParamSet& pInfo,
                                  SampleInfoFile::STakenRecord& pTaken, const SampleInfoFile::FAccept& pAccept) {
  const QString path = SampleInfoFile::Path(ModMain::ExchangeDir());
  const CWaitStatus status(CLocalizer::GetText(QStringLiteral("Waiting for file: ") + path + QStringLiteral("...")));
  SampleInfoFile::ERecord record = SampleInfoFile::ERecord::NoneYet;
  // A file that is not there, or not yet written as far as the section's
  // next record, is waited for; a stop or an abort ends the wait.
  while (record == SampleInfoFile::ERecord::NoneYet) {
    CErrorService::Check(WaitForSampleInfoFile());
    CErrorService::Check(
        SampleInfoFile::ReadSampleInfoRecord(path, pHeader, pTemplate, pInfo, record, pAccept, &pTaken));
  }
  return record == SampleInfoFile::ERecord::Taken;
}
