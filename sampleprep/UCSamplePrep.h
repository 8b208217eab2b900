#pragma once
#include <cstdint>
#include <memory>
#include <QList>
#include <QPointer>
#include <QString>

#include "SampleInfoFile.h"
#include "platform/SafeFile.h"
#include "SamplePrepLayout.h"
#include "platform/AxControl.h"

class CAcqData;
class CBoolList;
class CExtender;
class CGenericList;
class CInstInfo;
class CMethAcquis;
class CParamSet;
class CProgIdRegistry;
class CRights;
class CStringList;
class KVButton;
class KVEntry;
class UCSampleList;

// The sample preparation module: the standards and samples of an
// acquisition run. The workbench places it on its samples tab and calls it
// by member name. It holds its two method settings (calibration type and
// start mode), the list control "UCList" with the batch, standards and
// samples, and one sampler control "UCSampler" for the instrument's sample
// accessory; both children are made by ProgID and called by member name.
// Whenever positions may have changed it copies them from the list to the
// sampler and back.
//
// During a run it hands out the next standard or sample, has it started
// (an operator prompt, a remote contact, or a record of the
// sample-information file) and has the sampler bring its position into the
// beam.
//
// Of its members, SetupModule, SetInstrument, LoadMethod, UpdateMethod,
// ResetSampleInfo, PerformStdPrep and PerformSamplePrep answer every
// failure as their status; the others let a failure of the list, the
// sampler or the platform reach the caller as the error it is.
//
// Events: SpreadSelected(menu code), DeleteExcludedSamples,
// ImportSampleInfo, ExportSampleInfo.
class UCSamplePrep : public CAxControl {
  Q_OBJECT
 public:
  static const QString kProgID;
  static void Register(CProgIdRegistry& pRegistry);

  enum EStartMode : int32_t { StartNone = 0, StartKeyboard = 1, StartTrigger = 2, StartFile = 3 };

  explicit UCSamplePrep(QWidget* pParent = nullptr);
  ~UCSamplePrep() override;

  // --- set-up ---
  int32_t SetupModule(const CRights* pRights);
  void DisplayPage(int32_t pPageID, bool pLocked);
  int32_t SetInstrument(int32_t pIndex, std::shared_ptr<CInstInfo> pInstInfo);
  void LocalizeControl();
  int32_t UpdateConfigDisplay();
  // The list's status for the host's table command.
  int32_t HandleMenuCommand(const QString& pType, const QString& pCommand);
  int32_t Terminate();
  void ReleaseExtender();
  void SetCalibMode(int32_t pMode);

  // --- method and result ---
  int32_t ClearMethod();
  int32_t LoadMethod(const std::shared_ptr<CMethAcquis>& pMethod);
  int32_t UpdateMethod(const std::shared_ptr<CMethAcquis>& pMethod);
  void RemoveSamples();
  int32_t LoadSampleInfo(const std::shared_ptr<CAcqData>& pData);
  int32_t UpdateResultSampleInfo(const std::shared_ptr<CAcqData>& pData, bool& pHasChanged);
  int32_t ResetSampleInfo(const std::shared_ptr<CMethAcquis>& pMethod);

  // --- the run ---
  int32_t SelectNextStd();
  // pTakenBack: the listed item holds points of an earlier run that ended
  // it early and is measured again; it keeps the information it took then
  // (in the file start mode no further record is taken for it).
  int32_t PerformStdPrep(int32_t pStdNr, bool pTakenBack = false);
  int32_t SelectNextSample();
  int32_t PerformSamplePrep(int32_t& pSampleNr, bool pTakenBack = false);
  int32_t PerformCorrectionPrep();
  int32_t InitalizeSampler();
  // The sampler brings the item at pPosID into the beam, and gives back the
  // item it holds; a release with no item held sends nothing.
  int32_t PrepareSample(const QString& pPosID);
  int32_t ReleaseSample();
  // Back to the editing view with every standard and sample, its id,
  // position and columns: the run that switched to the result view ended
  // before anything went into a result.
  void LeaveResultView();

  // The start-mode waits.
  int32_t WaitForTrigger();
  int32_t WaitForSampleInfoFile();

  // --- state, for the host's layout and for tests ---
  int32_t CalibMode() const { return mCalibMode; }
  int32_t StartMode() const { return mStartMode; }
  bool MethodCreateRight() const { return mMayCreate; }
  bool ResultView() const { return mResultView; }
  std::shared_ptr<CInstInfo> InstInfo() const { return mInstInfo; }
  UCSampleList* List() const;
  // The sampler's object; nullptr while there is none.
  CAxControl* Sampler() const;
  KVEntry* CalibEntry() const { return mCalibType; }
  KVEntry* StartEntry() const { return mStartOn; }
  KVButton* DelExcludedButton() const { return mDelExcluded; }
  KVButton* ImportButton() const { return mImport; }
  KVButton* ExportButton() const { return mExport; }
  CSplitterBar* Splitter() const { return mImgSplitter; }
  CSeparatorLine* FixedSplitter() const { return mLinSplitter; }
  const CTwipsPlaces& Places() const { return mPlaces; }

 protected:
  void resizeEvent(QResizeEvent* pEvent) override;

 private:
  // UCSamplePrep.cpp: the surface, its children and the members by name.
  void BuildSurface();
  void DefineMembers();
  CExtender* AddChild(const QString& pName, const QString& pProgID);
  void RemoveChild(QPointer<CExtender>& pChild);
  void OnListEvent(const QString& pName, Args& pArgs);
  void OnSamplerEvent(const QString& pName);
  void SetEditView(bool pEdit);
  void LayOut();
  void DragSplitter(int pOffsetTwips);
  void CalibEntryChanged();
  void StartEntryChanged();
  void RaiseButtonEvent(const QString& pName);

  // The children's objects; a missing child is "Object variable not set"
  // (91).
  CAutoObject& ListObject() const;
  CAutoObject& SamplerObject() const;
  // Calls by name: the answer of the child's member.
  Variant ListCall(const QString& pMember, Args&& pArgs = {}) const;
  Variant SamplerCall(const QString& pMember, Args&& pArgs = {}) const;
  Variant SamplerGet(const QString& pMember, Args&& pArgs = {}) const;
  // The sampler prompts for each item's information.
  bool SamplerPrompts() const;
  enum class EKind { Standards = 0, Samples = 1 };
  // Whether SyncPositions reconciles the positions of pKind's rows.
  bool SyncsKind(EKind pKind) const;
  // What a synchronisation did to one kind's rows (UCSamplePrep.cpp).
  struct SPlacement;
  // Copies the positions from the list to the sampler and back; pPlacement
  // (when given) learns what became of its kind's rows, so that a caller
  // reads the list's positions no more than the synchronisation itself.
  void SyncPositions(SPlacement* pPlacement = nullptr);
  // The list's positions of pKind's rows, with pMeasured (when given) their
  // measured flags.
  std::shared_ptr<CStringList> ListPositions(EKind pKind, const std::shared_ptr<CBoolList>& pMeasured = nullptr) const;
  // Tells the user when the tray or plate the sampler uses (the method's)
  // is not the one the instrument configuration keeps (the one last
  // calibrated), so that the run's positions come as no surprise.
  void TellHolderDiffersFromConfig();
  // The list's ImportStandardList or ImportSampleList, the positions
  // reconciled with the sampler, and one message naming what the sampler
  // or the list could not take as the text gave it. Answers the list's
  // answer.
  Variant ImportList(EKind pKind, const Variant& pList);

  // UCSamplePrepRun.cpp: the preparation of the run's items.
  std::shared_ptr<CParamSet> ListInfo(const QString& pMember, int32_t pNr) const;
  // Brings the listed item pNr into the beam; its position and id come
  // from the list's members pPosMember and pIDMember, and the status bar
  // names it after the text of pStatusKey.
  void PrepareListed(const QString& pPosMember, const QString& pIDMember, const QString& pStatusKey, int32_t pNr);
  // The status bar names the item about to be prepared: the text of
  // pStatusKey and pID.
  static void ShowPreparing(const QString& pStatusKey, const QString& pID);
  // A sample beyond the list: first the sampler's place for it, which a
  // sampler that takes none refuses ("member not found"), then the list's
  // row; pInfo, the sample's new information, takes the position the
  // sampler gave it (pPlaced).
  QString SamplerAddSample();
  void AddListRow(int32_t pSampleNr, const QString& pPlaced, CParamSet& pInfo);
  // A record of the sample-information file that left the file for row
  // Row of Kind, kept on disk in this program's journal (Taken.Kept) until
  // a file on disk holds the row's item with points: until then a kill
  // gives it back to the file, and so does this program while no item of
  // the row was measured with it (the run ended before a point: the
  // sampler did not bring it, the instrument went offline, the user
  // pressed Esc, and the run's empty result went). Shown is the row's
  // information as the record left it: a list loaded anew, or a row the
  // user changed, no longer holds the record. Measured: the row's item was
  // measured with it, in memory only so far; it never goes back.
  struct SKeptRecord {
    EKind Kind = EKind::Standards;
    int32_t Row = 0;
    std::shared_ptr<CParamSet> Shown;
    QString Path;
    SampleInfoFile::STakenRecord Taken;
    bool Measured = false;
  };
  // Row pNr of pKind took the record pTaken of the file: the row keeps it
  // until a file on disk holds its item with points.
  void KeepRecord(EKind pKind, int32_t pNr, const SampleInfoFile::STakenRecord& pTaken);
  // Whether row pNr of pKind still holds a file record no item was
  // measured with: its next preparation takes no further record.
  bool KeepsRecord(EKind pKind, int32_t pNr) const;
  // Whether the kept record's row still shows it.
  bool Shows(const SKeptRecord& pKept) const;
  // Row pNr of pKind is measured: the records it kept are its item's.
  void RecordMeasured(EKind pKind, int32_t pNr);
  // A file on disk (the crash copy, the automatic save) now holds pData:
  // every kept record whose row's item holds points there leaves the
  // journal, and is never given back. 0, or the error of a journal that
  // could not let go, with the file as the error context; such a record
  // is let go again at the next call, and when the module ends.
  int32_t ResultSaved(const CAcqData& pData);
  // The host is about to write the file pInto names, which will hold
  // pData: each kept record whose item holds a point there notes that file
  // in its journal first, so that a crash before ResultSaved leaves the
  // file to tell whether the item is there. 0, or the error of a journal
  // that could not note it.
  int32_t ResultSaving(const CAcqData& pData, const SafeFile::SPublished& pInto);
  // A kept record whose row no longer shows it (the list was loaded anew
  // or cleared, the user changed the row) goes back to the file; so does
  // every kept record no item was measured with when the module ends,
  // while the measured ones leave the journal. Nothing else would ever
  // hold them.
  void ReturnRecordsNoRowShows();
  void ReturnKeptRecords();
  void ReturnKeptRecord(const SKeptRecord& pKept);
  // Waits for the file until it holds what it has for pHeader, and takes
  // that section's next record: whether there was one (false when none is
  // left). pAccept runs right before the record leaves the file; pTaken
  // learns the record taken.
  bool TakeFileRecord(const QString& pHeader, const CParamSet& pTemplate, CParamSet& pInfo,
                      SampleInfoFile::STakenRecord& pTaken,
                      const SampleInfoFile::FAccept& pAccept = SampleInfoFile::FAccept());

  KVEntry* mCalibType;
  KVEntry* mStartOn;
  KVButton* mDelExcluded;
  KVButton* mImport;
  KVButton* mExport;
  CSeparatorLine* mLinSplitter;
  CSplitterBar* mImgSplitter;
  CTwipsPlaces mPlaces;
  QPointer<CExtender> mList;
  QPointer<CExtender> mSampler;

  int32_t mCalibMode = 1;
  int32_t mStartMode = StartNone;
  bool mMayCreate = false;
  // The page is locked (DisplayPage): during a run, and while the program
  // is not ready.
  bool mLocked = false;
  bool mSamplesDeleted = false;
  bool mResultView = false;
  // The sampler was asked to bring an item into the beam and has not given
  // it back.
  bool mHolding = false;
  std::shared_ptr<CInstInfo> mInstInfo;
  // The records of the sample-information file the rows keep, in the
  // order taken (see SKeptRecord).
  QList<SKeptRecord> mKept;
};
