#pragma once
#include <map>
#include <memory>
#include <QStringList>

#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvcontrols/KVEntry.h"
#include "modules/acquisition/read/UCRead.h"
#include "modules/acquisition/testsupport/AcqFrameTestSupport.h"

// The read module set up on the simulated instrument as the workbench sets
// it up, with a new method.
class ReadTest : public AcqFrameTest {
 protected:
  void SetUp() override {
    AcqFrameTest::SetUp();
    mRead = SetUpModule<UCRead>();
  }
  void TearDown() override {
    mRead.reset();
    AcqFrameTest::TearDown();
  }

  KVEntry& E(const char* pName) const { return *mRead->Entry(QLatin1String(pName)); }
  // The user picks a read mode from the entry's list.
  void ChooseMode(int pMode) const { E("KVEReadMode").UserChoose(pMode - 1); }
  std::shared_ptr<CMethAcquis> Method() {
    auto method = std::make_shared<CMethAcquis>();
    EXPECT_EQ(mRead->UpdateMethod(method), 0);
    return method;
  }
  static std::shared_ptr<CParamSet> SampleInfo(const QString& pID) {
    auto info = std::make_shared<CParamSet>();
    info->SetValueOf(QStringLiteral("SampleID"), Variant(pID));
    return info;
  }
  static std::shared_ptr<CAcqData> RunData(const CMethAcquis& pMethod, const QStringList& pStds,
                                           const QStringList& pSamples, const QString& pName = QStringLiteral("Run")) {
    auto data = std::make_shared<CAcqData>();
    data->SetName(pName);
    data->SetMethod(pMethod);
    data->SetupFromMethod();
    for (const QString& id : pStds) data->AddStd(*SampleInfo(id));
    for (const QString& id : pSamples) data->AddSample(*SampleInfo(id));
    return data;
  }
  // Stores a read of item pItem as the data's next record, at the point the
  // module stores it.
  static void StoreRead(CAcqData& pData, int32_t pResType, int32_t pItem, std::vector<double> pValues) {
    pData.StoreValues(pItem, 1, pResType, CVector(std::move(pValues)), 0);
    pData.SetMeasured(pResType, pItem, true);
  }
  // From now on the module talks to a scripted instrument object. Every
  // "Get Int" answers the text given for the filter positions set last
  // ("ExFilter/EmFilter", "/" before any was set), else PollAnswer.
  std::shared_ptr<ServerScript> Script() {
    auto script = std::make_shared<ServerScript>();
    auto answers = mAnswers;
    std::weak_ptr<ServerScript> weak = script;
    script->OnPoll = [weak, answers] {
      auto s = weak.lock();
      if (!s) return;
      QString ex, em, started;
      for (const QString& entry : s->Log) {
        if (entry.startsWith(QLatin1String("Start Set ExFilter="))) ex = entry.mid(19);
        if (entry.startsWith(QLatin1String("Start Set EmFilter="))) em = entry.mid(19);
        if (entry.startsWith(QLatin1String("Start "))) started = entry.mid(6);
      }
      if (started != QLatin1String("Get Int")) return;
      const auto it = answers->find(ex + QLatin1Char('/') + em);
      if (it != answers->end()) s->PollAnswer = it->second;
    };
    CInstrumentServerFactory::SetFactory(
        [script]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<ScriptedServer>(script); });
    EXPECT_EQ(mRead->SetInstrument(1, mInfo), 0);
    return script;
  }
  // What "Get Int" answers with these filter positions.
  void Answer(const char* pFilters, const char* pAnswer) { (*mAnswers)[QLatin1String(pFilters)] = QLatin1String(pAnswer); }

  std::unique_ptr<UCRead> mRead;
  std::shared_ptr<std::map<QString, QString>> mAnswers = std::make_shared<std::map<QString, QString>>();
};
