#pragma once
#include <functional>
#include <memory>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include "platform/AxControl.h"

class CAcqData;
class CGenericList;
class CInstInfo;
class CRecord;

// A module control for the workbench's tests: it answers the members of one
// module kind the way a real module does in outline (keeps the method it is
// given and writes it back, keeps the instrument and the data, raises its
// selection events on DisplayPage) and notes every call in one journal that
// all test modules of the process share, so a test sees the order of calls
// across modules.
//
// Modules are known by a label ("AcqA", "Sampler", ...), fixed by the ProgID
// they were made from (see TestModuleLibrary.cpp). Scripts are kept by label
// and member, so they can be set before the window creates the module:
// a script runs in place of the default behaviour and its answer is the
// member's answer (an empty answer gives 0); it may raise a KvError.
class CTestModule : public CAxControl {
  Q_OBJECT
 public:
  enum class EKind { Acq, SamplePrep, Manual, Calc, Report };
  using Script = std::function<Variant(CTestModule& pModule, Args& pArgs)>;

  CTestModule(EKind pKind, const QString& pLabel, const QString& pModuleID, QWidget* pParent);
  ~CTestModule() override;

  EKind Kind() const { return mKind; }
  QString Label() const { return mLabel; }
  // The module id its methods carry in their module tag ("TestAcqA:1.00").
  QString ModuleID() const { return mModuleID; }

  // The journal: "Label.Member(arg,arg)" per call; records show as their
  // class identifier, a user as "CUser:<login>".
  static QStringList& Journal();
  // The journal since the last take, with or without the arguments.
  static QStringList TakeJournal(bool pWithArgs = false);

  static void SetScript(const QString& pLabel, const QString& pMember, Script pScript);
  static void SetAnswer(const QString& pLabel, const QString& pMember, const Variant& pAnswer);
  static void SetFailure(const QString& pLabel, const QString& pMember, int32_t pError);
  // Forgets every script and the journal.
  static void ResetScripts();
  // The live module of a label, nullptr when there is none.
  static CTestModule* Find(const QString& pLabel);

  // What the module keeps.
  std::shared_ptr<CRecord> Method() const { return mMethod; }
  // The method as a user's edit leaves it: UpdateMethod hands this back.
  void EditMethod(const std::function<void(CRecord&)>& pEdit);
  std::shared_ptr<CInstInfo> InstInfo() const { return mInstInfo; }
  Variant Kept(const QString& pName) const;
  // Menu codes raised on DisplayPage: "Graph", "Spread", "Report".
  void SetMenuCode(const QString& pView, int32_t pCode);
  // Sample preparation: what UpdateResultSampleInfo reports.
  void SetSampleInfoChanged(bool pChanged) { mSampleInfoChanged = pChanged; }
  // Sample preparation: the list a run goes through. SelectNextStd and
  // SelectNextSample hand out the first item not yet marked measured; each
  // item's information holds its sample id "Std<n>" or "Sample<n>"; the
  // batch name and the first sample's id are what BatchName and SampleID(1)
  // answer.
  void SetList(int32_t pStandards, int32_t pSamples);
  void SetBatch(const QString& pBatchName, const QString& pFirstSampleID);
  // Sample preparation: the exchange lists "Generic" (the batch row),
  // "Standard" and "Sample". Import<Kind>List takes a table with rows as
  // the list and leaves it for an empty one; Export<Kind>List writes the
  // list into the table it is handed.
  std::shared_ptr<CGenericList> InfoList(const QString& pKind) const;
  void SetInfoList(const QString& pKind, const std::shared_ptr<CGenericList>& pList);

 private:
  void DefineKindMembers();
  // Defines a member that is journaled and scriptable; pDefault runs when
  // no script is set.
  void Member(const char* pName, std::function<Variant(Args&)> pDefault);
  // A property the host writes ("StdMeasured(n) = True"), journaled with
  // the value last; a script gets the value as the last argument.
  void Property(const char* pName, std::function<void(Args&, const Variant&)> pSet);
  static int32_t NextItem(int32_t pCount, const QSet<int32_t>& pMeasured);
  static Variant ItemInfo(const QString& pPrefix, int32_t pNumber);
  std::shared_ptr<CRecord> NewMethod() const;
  void WriteMethodInto(CRecord& pTarget) const;

  EKind mKind;
  QString mLabel;
  QString mModuleID;
  std::shared_ptr<CRecord> mMethod;
  std::shared_ptr<CInstInfo> mInstInfo;
  std::shared_ptr<CAcqData> mRunData;  // what InitMeasurement handed over
  QHash<QString, Variant> mKept;
  QHash<QString, int32_t> mMenuCodes;
  QHash<QString, std::shared_ptr<CGenericList>> mInfoLists;
  bool mSampleInfoChanged = false;
  int32_t mStandards = 0;
  int32_t mSamples = 0;
  QSet<int32_t> mStdsMeasured;
  QSet<int32_t> mSamplesMeasured;
  QString mBatchName = QStringLiteral("Batch");
  QString mFirstSampleID;
};
