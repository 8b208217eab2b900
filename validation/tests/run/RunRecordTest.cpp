/*
 * Checks what a finished validation run writes to the store: one tab-separated line in the log,
 * one .vld record named after the instrument label and serial, and then the instrument's
 * validation-date stamp. The RunRecord fixture ties the wall clock to the virtual test clock, so a
 * run's start and end times differ by how long it ran. ImportRecord reads a saved record back
 * through the proxy. The failure cases share ExpectRunEndedBeforeTheRecord, which checks that all
 * four rows passed yet the run failed with no record and the old stamp kept.
 */
#include <QDir>
#include <QFileInfo>

#include "validation/core/CDataValid.h"
#include "kvbase/CRecordHeader.h"
#include "kvbase/CSignature.h"
#include "kvbase/CUser.h"
#include "services/CUserInfo.h"
#include "RunTestSupport.h"

// What a completed run leaves in the store: its line in "Validation.txt",
// its validation record, and only then the stamp.
namespace {

// Base of every expected wall time: a time is kBase plus the virtual milliseconds elapsed since
// SetUp recorded sStart.
const QDateTime kBase(QDate(2024, 3, 5), QTime(14, 7, 9));

class RunRecord : public ValidRunTest {
 protected:
  void SetUp() override {
    // The base set-up runs first; only after it does this fixture install its own wall-clock
    // source.
    ValidRunTest::SetUp();
    // Wall-clock time that moves with the virtual clock, so that the run's
    // start and its end differ.
    CWallClock::SetSource([]() { return kBase.addMSecs(TestClock().NowMs() - sStart); });
    // The source lambda reads sStart on each call rather than copying it, so the offset counts
    // from here and starts at zero for each test.
    sStart = TestClock().NowMs();
  }
  // Uses EXPECT rather than ASSERT, so a failed import still returns the empty record and later
  // checks run against it.
  std::shared_ptr<CDataValid> ImportRecord(const QString& pFile) {
    auto record = std::make_shared<CDataValid>();
    EXPECT_EQ(mProxy->ImportRecord(ValidFolder() + "/" + pFile, record), 0);
    return record;
  }
  // What a run whose log line could not be written leaves behind.
  void ExpectRunEndedBeforeTheRecord(frmMain& pWindow, double pBefore);
  // Static so the capture-free clock lambda can read it.
  static inline int64_t sStart = 0;
};

TEST_F(RunRecord, LogLineHoldsTimeAnalystRowsCommentAndVerdict) {
  struct Case {
    const char* Name;
    const char* Comment;
    const char* Field;  // as written
    double EmWlError;
    const char* Verdict;
  };
  // The second case also sets an emission offset so that the verdict reads Failed.
  const Case cases[] = {
      {"passed, no comment", "", "", 0, "Passed"},
      // A TAB typed into the comment must not shift the verdict.
      {"failed, comment with a TAB", "cell\t7", "cell 7", -4.5, "Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    mSim.EmWlError = c.EmWlError;
    mSim.Noise = 0.2;
    frmMain& window = Window();
    window.InfoLabel("LblComment")->setText(c.Comment);
    const int64_t start = TestClock().NowMs();
    Run();
    // Built with the same formula as the clock source, so it equals the end time the run wrote,
    // provided the clock has not moved since Run.
    const QDateTime end = kBase.addMSecs(TestClock().NowMs() - sStart);
    ASSERT_EQ(LogLines().size(), 1);
    // Ten fields: end time, analyst, the six row texts, the comment as written, and the verdict.
    QStringList expected = {end.toString("dd.MM.yyyy hh:mm:ss"), ModAppFct::State().CurrentUser->DisplayName()};
    for (int row = 1; row <= 6; ++row) expected.append(Row(row));
    expected.append(c.Field);
    const QString line = LogLines().first();
    EXPECT_EQ(line, expected.join('\t') + '\t' + c.Verdict + "\r\n");
    // Nine separators prove that a TAB typed into the comment was written as a space and did not
    // add a field.
    EXPECT_EQ(line.count('\t'), 9);
    // More than ten minutes of virtual time passed, so end and start times cannot coincide.
    EXPECT_GT(TestClock().NowMs() - start, 600000);
    // The log is appended to across runs, so it is removed here to leave each case with exactly
    // one line.
    QFile::remove(LogPath());
    EndProgram();
  }
}

TEST_F(RunRecord, RecordHoldsTheRunFromItsStartUnderTheInstrumentsNameAndTheEndTime) {
  frmMain& window = Window();
  window.InfoLabel("LblInst")->setText("Lab 2");
  window.InfoLabel("LblComment")->setText("weekly check");
  // Taken before Run, so the record's date must be the run's start, not its end.
  const QDateTime start = kBase.addMSecs(TestClock().NowMs() - sStart);
  Run();
  const QDateTime end = kBase.addMSecs(TestClock().NowMs() - sStart);
  ASSERT_EQ(window.RunTime(), start);

  // Name pattern: label, serial in parentheses, underscore, end time. With an end of kBase this
  // gives "Lab 2(QR6-0001)_2024.03.05_14.07.09.vld".
  const QString file = "Lab 2(QR6-0001)_" + end.toString("yyyy.MM.dd_hh.mm.ss") + ".vld";
  ASSERT_EQ(RecordFiles(), QStringList{file});
  const auto record = ImportRecord(file);
  EXPECT_EQ(record->Name(), "Lab 2(QR6-0001)");
  EXPECT_EQ(record->ValidDate(), Variant::SerialFromDateTime(start));
  EXPECT_EQ(record->Comment(), "weekly check");
  ASSERT_TRUE(record->Header()->CreationSignature());
  EXPECT_EQ(record->Header()->CreationSignature()->UserName(), ModAppFct::State().CurrentUser->LoginName());
  EXPECT_EQ(record->Header()->CreationSignature()->Action(), "Create");
  ASSERT_EQ(record->NrTests(), 4);
  const CValidParams& params = window.Params();
  EXPECT_EQ(record->Setup(1), ModParams::FormatScanParams(params.RamanScan));
  EXPECT_EQ(record->Setup(2), ModParams::FormatTDParams(params.RamanTD));
  EXPECT_EQ(record->Setup(3), ModParams::FormatScanParams(params.Scatter[0]));
  EXPECT_EQ(record->Setup(4), ModParams::FormatScanParams(params.Scatter[1]));
  // The time drive's text keeps the wavelengths it used.
  EXPECT_TRUE(record->Setup(2).endsWith(";350;" + CConvert::FormatDouble(window.RamanPeakWl()) + ";100;"))
      << record->Setup(2).toStdString();
  const char* ids[] = {"RamanScan", "RamanTD", "Rayleigh1", "Rayleigh2"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(record->Curve(i)->ID(), ids[i - 1]);
    EXPECT_TRUE(record->Curve(i)->IsEqual(*window.ResultCurve(i))) << i;
    // Each scan spans 40 nm at 0.5 nm steps, which is 81 grid points, so a full curve passes this
    // bound.
    EXPECT_GT(record->Curve(i)->Y()->Count(), 80);
  }
}

TEST_F(RunRecord, InstrumentNameCannotMoveTheRecordOutOfItsFolderNorKeepItFromBeingSaved) {
  // A frozen clock gives every case the same time suffix.
  CWallClock::SetSource([]() { return kBase; });
  // The last one is longer than a file name may be.
  for (const QString& inst : {QString("../x"), QString("a/b"), QString(".."), QString("C:\\lab"), QString(300, 'N')}) {
    SCOPED_TRACE(inst.toStdString());
    frmMain& window = Window();
    window.InfoLabel("LblInst")->setText(inst);
    Run();
    ASSERT_EQ(RecordFiles().size(), 1);
    // Only the suffix is checked, since the part built from the label may be changed to keep the
    // file inside the folder.
    EXPECT_TRUE(RecordFiles().first().endsWith("(QR6-0001)_2024.03.05_14.07.09.vld"))
        << RecordFiles().first().toStdString();
    // The record keeps the name as it was typed.
    EXPECT_EQ(ImportRecord(RecordFiles().first())->Name(), inst + "(QR6-0001)");
    // Emptying and recreating the folder leaves each case with only its own record to find.
    EXPECT_TRUE(QDir(ValidFolder()).removeRecursively());
    EXPECT_TRUE(QDir().mkpath(ValidFolder()));
    EndProgram();
  }
  // Nothing landed beside the folder.
  EXPECT_EQ(QDir(QFileInfo(ValidFolder()).path()).entryList({"*.vld"}, QDir::Files), QStringList());
}

TEST_F(RunRecord, FailedLogAppendEndsTheRunBeforeTheRecordAndTheStamp) {
  frmMain& window = Window();
  const double before = window.InstInfo()->ValidationDate();
  // A folder where the log file should be: it cannot be opened.
  ASSERT_TRUE(QDir().mkpath(LogPath()));
  Run();
  ExpectRunEndedBeforeTheRecord(window, before);
}

TEST_F(RunRecord, TheLogIsNeverAppendedThroughALinkPlantedInTheStore) {
  frmMain& window = Window();
  const double before = window.InstInfo()->ValidationDate();
  const QString outside = QFileInfo(ValidFolder()).path() + "/outside.txt";
  QFile file(outside);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not the store's");
  file.close();
  // The log path now links to a file outside the store. A run that followed the link would
  // overwrite its contents.
  ASSERT_TRUE(QFile::link(outside, LogPath()));
  Run();
  ExpectRunEndedBeforeTheRecord(window, before);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "not the store's");
}

// All four rows passed, so the failure can only come from storing the result. The date label must
// still show the old stamp.
void RunRecord::ExpectRunEndedBeforeTheRecord(frmMain& pWindow, double pBefore) {
  EXPECT_EQ(States(), (QStringList{"Passed", "Passed", "Passed", "Passed"}));
  EXPECT_FALSE(pWindow.Passed());
  EXPECT_FALSE(pWindow.Running());
  EXPECT_FALSE(CAppServices::ErrorShown().isEmpty());
  EXPECT_EQ(EventTexts().last(), "Validation failed: " + CAppServices::ErrorShown());
  EXPECT_TRUE(RecordFiles().isEmpty());
  EXPECT_EQ(pWindow.InstInfo()->ValidationDate(), pBefore);
  EXPECT_EQ(StoredValidationDate(), pBefore);
  EXPECT_EQ(Label("LblValidDate"), CConvert::FormatDate(pBefore, "Short Date"));
  EXPECT_FALSE(pWindow.Proxy()->Locked());
  EXPECT_TRUE(pWindow.Toolbar()->IsButtonEnabled("Start"));
}

TEST_F(RunRecord, FailedRecordSaveEndsTheRunFailedWithoutAStamp) {
  frmMain& window = Window();
  const double before = window.InstInfo()->ValidationDate();
  // Something that is no record file already holds the record's place.
  CWallClock::SetSource([]() { return kBase; });
  window.InfoLabel("LblInst")->setText("Lab 2");
  // A directory sits at the exact record name produced by "Lab 2", the serial and the frozen time.
  ASSERT_TRUE(QDir().mkpath(ValidFolder() + "/Lab 2(QR6-0001)_2024.03.05_14.07.09.vld"));
  Run();
  EXPECT_TRUE(RecordFiles().isEmpty());
  EXPECT_TRUE(CAppServices::ErrorShown().startsWith("Failed to save the validation record ("))
      << CAppServices::ErrorShown().toStdString();
  EXPECT_FALSE(window.Passed());
  EXPECT_EQ(EventTexts().last(), "Validation failed: " + CAppServices::ErrorShown());
  // The log line is still written, because appending to the log comes before saving the record.
  EXPECT_EQ(LogLines().size(), 1);
  EXPECT_EQ(window.InstInfo()->ValidationDate(), before);
  EXPECT_EQ(StoredValidationDate(), before);
  EXPECT_EQ(Label("LblValidDate"), CConvert::FormatDate(before, "Short Date"));
  EXPECT_TRUE(window.Toolbar()->IsButtonEnabled("Start"));
}

// With users, whoever may run the program may complete a validation: the
// record, the stamped instrument record and its id are all kept. The
// groups' rights elsewhere stay as they are.
TEST_F(RunRecord, EveryGroupThatMayRunTheProgramLeavesTheRecordAndTheStamp) {
  for (const char* group : {"Routine User", "Analyst", "Administrator"}) {
    SCOPED_TRACE(group);
    auto list = std::make_shared<CUserInfo>();
    // The user list holds only the Windows user, placed in this one group.
    list->AddUser(User(mWindowsUser, {group}));
    SaveUserList(list);
    frmMain& window = Window();
    ASSERT_TRUE(ModAppFct::State().DBProxy->LoggedInUser());
    Run();
    EXPECT_TRUE(window.Passed()) << CAppServices::ErrorShown().toStdString();
    EXPECT_EQ(RecordFiles().size(), 1);
    const double stamp = window.InstInfo()->ValidationDate();
    EXPECT_FALSE(CConvert::IsNoValue(stamp));
    EXPECT_EQ(StoredValidationDate(), stamp);
    const auto& user = *ModAppFct::State().CurrentUser;
    // Only Routine User lacks the CProcess Create right, and only Administrator may execute
    // Admin.exe.
    EXPECT_EQ(user.HasRight("CProcess", "Create"), QString(group) != "Routine User");
    EXPECT_EQ(user.HasRight("Admin.exe", "Execute"), QString(group) == "Administrator");
    EndProgram();
    // Checked after EndProgram, so the stored instrument id is read as it was left once the
    // program ended.
    EXPECT_EQ(StoredSystemSetting("InstID"), "ZOLK#QR6-0001");
    EXPECT_TRUE(QDir(ValidFolder()).removeRecursively());
    EXPECT_TRUE(QDir().mkpath(ValidFolder()));
  }
}

}  // namespace
