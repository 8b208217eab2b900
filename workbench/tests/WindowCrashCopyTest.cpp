// The crash copy of runs through the window with the real acquisition
// modules on the simulated instrument: what a kill at any moment of a run
// would leave, and what the next session makes of a copy that a session
// which did not end left behind.
#include <gtest/gtest.h>

#include <set>
#include <QDir>
#include <QFileInfo>

#include "kvbase/AppClock.h"
#include "kvbase/CAcqData.h"
#include "kvbase/CConvert.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CResults.h"
#include "kvbase/testsupport/RenameRace.h"
#include "workbench/CrashCopy.h"
#include "workbench/testsupport/HostedModuleTest.h"

namespace {

// A module with entries that make each item take several of its batches
// where the module has them, and how many different numbers of points the
// copy must have held during a run of a standard and a sample.
struct SCopyCase {
  const char* ID;
  const char* ProgID;
  const char* ClassName;
  std::vector<HostedModuleTest::SEntryValue> Entries;
  size_t MinHeld;
};

void PrintTo(const SCopyCase& pCase, std::ostream* pOut) { *pOut << pCase.ID; }

const SCopyCase kCases[] = {
    // 21 points, one read a second: a batch each.
    {"ZOLKTD", "ZOLKTimeDrive.UCTimeDrive", "UCTimeDrive", {{"KVEDuration", -1, 20}, {"KVEInterval", -1, 1}}, 30},
    // 21 points over 10 s, read once a second.
    {"ZOLKWLScan",
     "ZOLKWLScan.UCWLScan",
     "UCWLScan",
     {{"KVEWLStart", -1, 450}, {"KVEWLEnd", -1, 460}, {"KVEWLSpeed", -1, 60}},
     12},
    // Three y steps a map, each an x scan of 21 points over 10 s, read
    // once a second.
    {"ZOLKScan3D",
     "ZOLKScan3D.UCScan3D",
     "UCScan3D",
     {{"KVEWLStart", 1, 450},
      {"KVEWLEnd", 1, 460},
      {"KVEWLStart", 2, 400},
      {"KVEWLEnd", 2, 420},
      {"KVEWLStep", -1, 10},
      {"KVEWLSpeed", -1, 60}},
     40},
    // One reading an item.
    {"ZOLKRead", "ZOLKRead.UCRead", "UCRead", {}, 2},
};

std::shared_ptr<CResults> ReadCopy(const QString& pPath) {
  std::shared_ptr<CRecord> read;
  if (CDataServices::LoadRecordFile(pPath, read) != 0) return nullptr;
  return std::dynamic_pointer_cast<CResults>(read);
}

class CrashCopyHosting : public HostedModuleTest {
 protected:
  QString CopyPath() const { return CCrashCopy::PathFor(mProxy->Directory("Temporary"), mWindowsUser); }
  // The copies in the store's temporary folder.
  QStringList Copies() const {
    QStringList copies = QDir(mProxy->Directory("Temporary")).entryList({QStringLiteral("TempData*.res")}, QDir::Files);
    copies.sort();
    return copies;
  }
};

class WindowCrashCopyTest : public CrashCopyHosting, public ::testing::WithParamInterface<SCopyCase> {
 protected:
  void SetUp() override {
    CrashCopyHosting::SetUp();
    SetUpHosting(QLatin1String(GetParam().ID), QLatin1String(GetParam().ProgID));
  }
};

// Looked at every quarter of a second of the run, the copy is what a kill
// then would leave: from the first item on it is this run's result, not
// what an earlier session left, and it holds every point the data hold,
// batch by batch, not only at the end of an item or every five minutes.
TEST_P(WindowCrashCopyTest, TheCopyHoldsTheRunFromItsStartAndEveryBatchAfter) {
  auto earlier = std::make_shared<CResults>();
  earlier->SetName(QStringLiteral("Earlier map"));
  ASSERT_EQ(CDataServices::SaveRecordFile(CopyPath(), *earlier), 0);
  QWidget& module = OpenWindowWithModule(GetParam().ClassName, 1, 1);
  SetEntries(module, GetParam().Entries);

  std::set<int32_t> held;
  int looks = 0;
  int64_t timer = 0;
  std::function<void()> look = [&] {
    timer = CAppClock::Instance().Schedule(250, look);
    const auto result = mWindow->SelectedResult();
    const auto data = result ? result->AcqData(1) : nullptr;
    if (!data || data->StdCount() + data->SampleCount() == 0) return;
    ++looks;
    const auto copy = ReadCopy(CopyPath());
    ASSERT_TRUE(copy) << "at " << CAppServices::Clock();
    const auto copied = copy->AcqData(1);
    EXPECT_EQ(copied->Identity(), data->Identity());
    ASSERT_EQ(copied->RecordCount(), data->RecordCount()) << "at " << CAppServices::Clock();
    for (int32_t r = 1; r <= data->RecordCount(); ++r) {
      const CAcqRecord& a = copied->Record(r);
      const CAcqRecord& b = data->Record(r);
      ASSERT_TRUE(a.Item == b.Item && a.Point == b.Point && a.Point2 == b.Point2 && a.ResType == b.ResType &&
                  a.Values == b.Values)
          << "record " << r;
    }
    held.insert(copied->RecordCount());
  };
  timer = CAppClock::Instance().Schedule(250, look);
  mWindow->StartAcquisition();
  CAppClock::Instance().Cancel(timer);
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  EXPECT_GT(looks, 0);
  EXPECT_GE(held.size(), GetParam().MinHeld);
}

INSTANTIATE_TEST_SUITE_P(AcquisitionModules, WindowCrashCopyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SCopyCase>& pInfo) {
                           return std::string(pInfo.param.ClassName);
                         });

class WindowCrashCopySessionTest : public CrashCopyHosting {
 protected:
  void SetUp() override {
    CrashCopyHosting::SetUp();
    SetUpHosting(QStringLiteral("ZOLKTD"), QStringLiteral("ZOLKTimeDrive.UCTimeDrive"));
  }
  // A session's window measuring a standard by a five-second time drive;
  // the data it measured.
  std::shared_ptr<CAcqData> RunSession() {
    QWidget& module = OpenWindowWithModule("UCTimeDrive", 1, 0);
    SetEntry(module, "KVEDuration", -1, 5);
    SetEntry(module, "KVEInterval", -1, 1);
    mWindow->StartAcquisition();
    EXPECT_EQ(CAppServices::ErrorShown(), QString());
    return mWindow->SelectedResult()->AcqData(1);
  }
};

// A session that is killed leaves its copy. The next one measures before
// its user thinks of it: the copy stays beside the new one, under its
// time, and the load command reads it. A session that ends normally lets
// the next one write over its copy.
TEST_F(WindowCrashCopySessionTest, ACopyLeftBySessionThatDidNotEndIsKeptBesideTheNextOne) {
  const auto killed = RunSession();
  const QString base = QFileInfo(CopyPath()).completeBaseName();
  const QString kept =
      base + CConvert::FormatDate(QFileInfo(CopyPath()).lastModified(), QStringLiteral("(hh.nn.ss_dd.mm.yyyy)")) +
      QStringLiteral(".res");
  // Nothing of the window's end runs, and the program is gone.
  mWindow.reset();
  ModMain::ExitApplication();

  const auto next = RunSession();
  EXPECT_EQ(Copies(), (QStringList{kept, base + QStringLiteral(".res")}));
  const auto copy = ReadCopy(CopyPath());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->AcqData(1)->Identity(), next->Identity());
  const QString keptPath = QDir(mProxy->Directory("Temporary")).filePath(kept);
  mPrompt.AnswerOpenFile(keptPath);
  mWindow->LoadResultFile();
  EXPECT_EQ(CAppServices::ErrorShown(), QString());
  const auto loaded = mWindow->SelectedResult()->AcqData(1);
  EXPECT_EQ(loaded->Identity(), killed->Identity());
  EXPECT_EQ(loaded->RecordCount(), killed->RecordCount());
  EXPECT_GT(loaded->RecordCount(), 0);

  mPrompt.AnswerMessageBox(MsgAnswer::Yes);
  EXPECT_TRUE(mWindow->close());
  mWindow.reset();
  const auto after = RunSession();
  EXPECT_EQ(Copies(), (QStringList{kept, base + QStringLiteral(".res")}));
  EXPECT_EQ(ReadCopy(CopyPath())->AcqData(1)->Identity(), after->Identity());
}

// The event log names the copy a killed session left by the name it is
// kept under, a file that is there: its events before named it by the
// copy's usual name, which the next session's copy takes.
TEST_F(WindowCrashCopySessionTest, TheNameALeftCopyIsKeptUnderIsRecorded) {
  SetRecordEvents(QStringLiteral("True"));
  RunSession();
  const QString kept = QDir(mProxy->Directory("Temporary"))
                           .filePath(QFileInfo(CopyPath()).completeBaseName() +
                                     CConvert::FormatDate(QFileInfo(CopyPath()).lastModified(),
                                                          QStringLiteral("(hh.nn.ss_dd.mm.yyyy)")) +
                                     QStringLiteral(".res"));
  mWindow.reset();
  ModMain::ExitApplication();

  RunSession();
  const QStringList events = EventTexts().filter(QStringLiteral("crash copy"));
  EXPECT_EQ(events, QStringList{"Kept left crash copy " + CopyPath() + " => " + kept});
  EXPECT_TRUE(QFileInfo(kept).isFile());
}

// A member of the store's group who saw when the left copy was last
// written puts a link that leads nowhere at the name it is to be kept
// under, in the very moment between the next session's look at that name
// and its move, on a file system with the rename that never replaces a
// name and on one without it: the copy never goes where the link leads,
// the link stays as it is, and the copy is kept under the next free name.
class WindowCrashCopyRaceTest : public WindowCrashCopySessionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WindowCrashCopyRaceTest, ALinkPutAtTheKeptNameMeanwhileIsNeverFollowed) {
  const auto killed = RunSession();
  const QDir temporary(mProxy->Directory("Temporary"));
  const QString kept =
      QFileInfo(CopyPath()).completeBaseName() +
      CConvert::FormatDate(QFileInfo(CopyPath()).lastModified(), QStringLiteral("(hh.nn.ss_dd.mm.yyyy)"));
  mWindow.reset();
  ModMain::ExitApplication();

  const QString chosen = mDir.filePath(QStringLiteral("chosen"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  const QString planted = temporary.filePath(kept + QStringLiteral(".res"));
  const CRenameRace race(
      kept + QStringLiteral(".res"), [&] { QFile::link(chosen + QStringLiteral("/stolen.res"), planted); }, GetParam());
  const auto next = RunSession();
  EXPECT_TRUE(race.Acted());
  EXPECT_TRUE(QFileInfo(planted).isSymLink());
  EXPECT_EQ(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
  EXPECT_EQ(Copies(), (QStringList{kept + QStringLiteral("_2.res"), QFileInfo(CopyPath()).fileName()}));
  const auto keptCopy = ReadCopy(temporary.filePath(kept + QStringLiteral("_2.res")));
  ASSERT_TRUE(keptCopy);
  EXPECT_EQ(keptCopy->AcqData(1)->Identity(), killed->Identity());
  EXPECT_EQ(keptCopy->AcqData(1)->RecordCount(), killed->RecordCount());
  EXPECT_EQ(ReadCopy(CopyPath())->AcqData(1)->Identity(), next->Identity());
}

INSTANTIATE_TEST_SUITE_P(FileSystems, WindowCrashCopyRaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& pInfo) {
                           return std::string(pInfo.param ? "WithoutNoReplace" : "WithNoReplace");
                         });

}  // namespace
