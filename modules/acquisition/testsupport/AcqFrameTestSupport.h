#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <QComboBox>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CInstInfo.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CRights.h"
#include "kvbase/testsupport/ErrorOf.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "kvcontrols/KVGraph.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "instrument/testsupport/ScriptedServer.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/IInstrumentServer.h"
#include "platform/Desktop.h"
#include "modules/acquisition/testsupport/UCAcqTest.h"

// The instrument information a workbench hands its modules.
inline std::shared_ptr<CInstInfo> BenchInstrument() {
  auto info = std::make_shared<CInstInfo>();
  info->SetName(QStringLiteral("Bench QR6"));
  info->SetInstType(QStringLiteral("ZOLK"));
  info->SetSerialNo(QStringLiteral("QR6-0042"));
  info->SetProp(QStringLiteral("InstType"), Variant(QStringLiteral("ZOLK")));
  info->SetProp(QStringLiteral("InstName"), Variant(QStringLiteral("Bench QR6")));
  info->SetProp(QStringLiteral("InstSerial"), Variant(QStringLiteral("QR6-0042")));
  info->SetValidationDate(45000);
  info->SetProp(QStringLiteral("OpticalAcc"), Variant(QStringLiteral("{}")));
  info->SetProp(QStringLiteral("SampleAcc"), Variant(QStringLiteral("{CellHolder}")));
  return info;
}

// Rights with or without the right to make methods.
inline std::shared_ptr<CRights> Rights(bool pMayCreate) {
  auto rights = std::make_shared<CRights>();
  rights->SetRights(QStringLiteral("CProcess"), pMayCreate ? CRights::kLoad | CRights::kCreate : CRights::kLoad);
  return rights;
}

inline std::shared_ptr<CConfig> UserConfig(bool pAutoClearResults) {
  auto config = std::make_shared<CConfig>();
  config->SetText(QStringLiteral("AutoClearResults"), pAutoClearResults ? QStringLiteral("True") : QStringLiteral("False"));
  return config;
}

// Acquisition data of the test module's method: standards and samples of
// the given ids, each measured with the values pBase, pBase + 1, ...
inline std::shared_ptr<CAcqData> MeasuredData(const CMethAcquis& pMethod, const QStringList& pStds,
                                              const QStringList& pSamples) {
  auto data = std::make_shared<CAcqData>();
  data->SetName(QStringLiteral("Data"));
  data->SetMethod(pMethod);
  data->SetupFromMethod();
  const auto add = [&](int32_t pResType, const QStringList& pIDs) {
    for (const QString& id : pIDs) {
      CParamSet info;
      info.SetValueOf(QStringLiteral("SampleID"), Variant(id));
      const int32_t item = pResType == CAcqData::ResStandard ? data->AddStd(info) : data->AddSample(info);
      for (int32_t j = 1; j <= pMethod.PointCount(1); ++j)
        data->StoreValues(item, j, pResType, CVector(std::vector<double>{double(10 * item + j)}), 0);
      data->SetMeasured(pResType, item, true);
    }
  };
  add(CAcqData::ResStandard, pStds);
  add(CAcqData::ResSample, pSamples);
  return data;
}

// The information of a standard or sample of this id.
inline std::shared_ptr<CParamSet> SampleInfo(const QString& pID) {
  auto info = std::make_shared<CParamSet>();
  info->SetValueOf(QStringLiteral("SampleID"), Variant(pID));
  return info;
}

// Data for a run of pMethod over standards and samples of these ids, none
// measured yet.
inline std::shared_ptr<CAcqData> RunData(const CMethAcquis& pMethod, const QStringList& pStds,
                                         const QStringList& pSamples) {
  auto data = std::make_shared<CAcqData>();
  data->SetName(QStringLiteral("Run"));
  data->SetMethod(pMethod);
  data->SetupFromMethod();
  for (const QString& id : pStds) data->AddStd(*SampleInfo(id));
  for (const QString& id : pSamples) data->AddSample(*SampleInfo(id));
  return data;
}

// The simulated instrument in this process, ready, and a fresh language
// table; both put back afterwards.
class AcqFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CLocalizer::Reset();
    CErrorService::SetContext(QString());
    InstallInstrument(SLumSimSettings());
  }
  void TearDown() override {
    mModule.reset();
    CInstrumentServerFactory::SetFactory({});
    CLocalizer::Reset();
    // What a refused entry named stays with its failure only.
    CErrorService::SetContext(QString());
  }

  void InstallInstrument(const SLumSimSettings& pSettings) {
    mInstrument = std::make_shared<CLumInstrument>(pSettings);
    if (!pSettings.Offline) mInstrument->Initialize({});
    const auto instrument = mInstrument;
    CInstrumentServerFactory::SetFactory(
        [instrument]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<CLumServerObject>(instrument); });
  }

  // A module made in this process and set up as the workbench sets it up:
  // rights, instrument, language, configuration, page, new method; its
  // events go to mEvents as "Name(first argument)".
  template <class T>
  std::unique_ptr<T> SetUpModule(bool pMayCreate = true, bool pAutoClearResults = false) {
    std::unique_ptr<T> module(CAcqModuleBase::Make<T>(nullptr));
    module->resize(700, 560);
    EXPECT_EQ(module->SetupModule(UserConfig(pAutoClearResults), Rights(pMayCreate)), 0);
    EXPECT_EQ(module->SetInstrument(1, mInfo), 0);
    module->LocalizeControl();
    EXPECT_EQ(module->UpdateConfigDisplay(), 0);
    module->DisplayPage(1, false);
    module->ClearMethod();
    module->SetEventSink([this](const QString& pName, Args& pArgs) {
      mEvents << (pArgs.empty() ? pName : pName + QLatin1Char('(') + pArgs[0].ToString() + QLatin1Char(')'));
    });
    return module;
  }
  // A module set up as the workbench sets it up when no instrument object
  // can be made (the server program missing, a simulation setting
  // refused): its panel gets no setup description.
  template <class T>
  std::unique_ptr<T> SetUpModuleWithoutInstrument() {
    CInstrumentServerFactory::SetFactory([]() -> std::unique_ptr<IInstrumentServer> {
      throw KvError(PlatformError::CannotCreateObject);
    });
    std::unique_ptr<T> module(CAcqModuleBase::Make<T>(nullptr));
    EXPECT_EQ(module->SetupModule(UserConfig(false), Rights(true)), 0);
    EXPECT_EQ(module->SetInstrument(1, mInfo), PlatformError::CannotCreateObject);
    module->LocalizeControl();
    EXPECT_NE(module->UpdateConfigDisplay(), 0);
    module->DisplayPage(1, false);
    module->ClearMethod();
    return module;
  }
  // A method pModule wrote with the instrument there is refused, not
  // written without its setup, by a module without one: saved or copied,
  // the lab's method never loses its wavelengths, slits and gain.
  template <class T>
  void ExpectNoMethodWithoutTheInstrumentSetup() {
    auto lab = std::make_shared<CMethAcquis>();
    {
      const std::unique_ptr<T> withInstrument = SetUpModule<T>();
      ASSERT_EQ(withInstrument->UpdateMethod(lab), 0);
    }
    ASSERT_GT(lab->ParamIndex(QStringLiteral("ExWl")), 0);
    const std::unique_ptr<T> module = SetUpModuleWithoutInstrument<T>();
    ASSERT_EQ(module->LoadMethod(lab), 0);
    auto saved = std::make_shared<CMethAcquis>();
    const auto empty = std::static_pointer_cast<CMethAcquis>(saved->CloneRecord());
    EXPECT_EQ(module->UpdateMethod(saved), CAcqModuleBase::NoInstSetupError());
    EXPECT_TRUE(saved->IsEqual(*empty));
    EXPECT_EQ(CErrorService::ErrorText(CAcqModuleBase::NoInstSetupError()),
              QStringLiteral("The instrument's set-up is unknown (the instrument was not started): "
                             "no method is written without it"));
    CDesktop::SetClipboardText(QStringLiteral("before"));
    CAppServices::ShowError(QString());
    module->CopyMethod();
    EXPECT_EQ(CDesktop::ClipboardText(), QStringLiteral("before"));
    EXPECT_EQ(CAppServices::ErrorShown(), CErrorService::ErrorText(CAcqModuleBase::NoInstSetupError()));
  }
  // From now on pModule talks to a scripted instrument object.
  std::shared_ptr<ServerScript> ScriptInstrument(CAcqModuleBase& pModule) {
    auto script = std::make_shared<ServerScript>();
    CInstrumentServerFactory::SetFactory(
        [script]() -> std::unique_ptr<IInstrumentServer> { return std::make_unique<ScriptedServer>(script); });
    EXPECT_EQ(pModule.SetInstrument(1, mInfo), 0);
    return script;
  }
  // The test module, set up.
  UCAcqTest& Module(bool pMayCreate = true, bool pAutoClearResults = false) {
    mModule = SetUpModule<UCAcqTest>(pMayCreate, pAutoClearResults);
    return *mModule;
  }

  std::shared_ptr<CInstInfo> mInfo = BenchInstrument();
  std::shared_ptr<CLumInstrument> mInstrument;
  std::unique_ptr<UCAcqTest> mModule;
  QStringList mEvents;
};

// Every choice list on the page, as shown, is wide enough for its longest
// item: none is cut ("SynchEnerg").
inline void ExpectListsShowTheirItems(CAcqModuleBase& pModule) {
  pModule.show();
  for (KVEntry* entry : pModule.PnlSetup()->findChildren<KVEntry*>()) {
    if (!entry->List()->isVisibleTo(entry)) continue;
    EXPECT_GE(entry->List()->width(), entry->List()->sizeHint().width()) << entry->objectName().toStdString();
  }
  pModule.hide();
}

// Every entry and button of the page and its details lie whole on it. A
// control narrower than they need (a 1024-pixel window at 120 DPI, the
// splitter dragged left) scrolls the page sideways under a bar that takes
// its height from the page, and each can be brought whole into view while
// the graph or table stays as wide as the view and in it; wide enough,
// however wide it was before and whether the details show or not, each
// shows whole without a bar.
inline void ExpectEveryControlCanBeSeenWhole(CAcqModuleBase& pModule) {
  pModule.show();
  auto* scroll = pModule.findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr) << "nothing scrolls the page";
  QScrollBar* bar = scroll->horizontalScrollBar();
  QList<QWidget*> controls = pModule.PnlSetup()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  controls << pModule.ShowDetailsButton() << pModule.HideDetailsButton();
  if (pModule.PanelControl()) controls << pModule.PanelControl();
  const auto wholeInView = [&](QWidget* pControl) {
    const QRect place(pControl->mapTo(&pModule, QPoint(0, 0)), pControl->size());
    return pModule.rect().contains(place) && scroll->viewport()->geometry().contains(place);
  };
  for (const bool details : {false, true}) {
    details ? pModule.ShowDetails() : pModule.HideDetails();
    for (const int width : {1600, 900, 600, 300, 900}) {
      SCOPED_TRACE(testing::Message() << width << " px, details " << details);
      pModule.resize(width, 500);
      const bool narrow = width < 900;
      ASSERT_EQ(bar->isVisibleTo(&pModule), narrow);
      EXPECT_EQ(pModule.PgSetup()->height(), scroll->viewport()->height());
      for (QWidget* control : controls) {
        if (!control->isVisibleTo(&pModule)) continue;
        SCOPED_TRACE(control->objectName().toStdString());
        const QRect onPage(control->mapTo(pModule.PgSetup(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(pModule.PgSetup()->rect().contains(onPage));
        // One narrower than the view shows whole there, scrolled so that
        // its right edge is the view's where the page scrolls.
        if (onPage.width() > scroll->viewport()->width()) continue;
        if (narrow) bar->setValue(std::max(0, onPage.right() + 1 - scroll->viewport()->width()));
        EXPECT_TRUE(wholeInView(control));
        for (QWidget* view : {static_cast<QWidget*>(pModule.Graph()), static_cast<QWidget*>(pModule.Spread())}) {
          if (!view->isVisibleTo(&pModule)) continue;
          const int left = view->mapTo(scroll->viewport(), QPoint(0, 0)).x();
          // Where the page's design puts it in an unscrolled page.
          EXPECT_EQ(left, CTwips::ToPixelsX(pModule.TwipsRect(pModule.PnlResult()).left())) << "result view";
          EXPECT_LE(left + view->width(), scroll->viewport()->width() + 1) << "result view";
        }
      }
    }
  }
  EXPECT_EQ(pModule.PgSetup()->x(), 0);
  pModule.hide();
}
