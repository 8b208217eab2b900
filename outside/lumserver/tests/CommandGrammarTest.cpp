/*
 * Checks how command texts are parsed and which answer key the simulated instrument returns.
 * ParseLumCommand is tested on raw texts for verb, id and values or for the error key, and
 * ParseLumNumber is tested on number spellings. Answer cases run a text through a LumTestBench
 * built for one model and sample accessory list, where "" means accepted. Further tests cover
 * reads in stored form, when the phosphorescence timing is checked, and the FailNext, AccOffline
 * and Offline knobs.
 */
#include <gtest/gtest.h>

#include "lumserver/LumCommand.h"
#include "LumTestBench.h"

namespace {
// An id without '=' gives no values, while "Id=" gives one empty value.
struct ParseCase {
  const char* Name;
  const char* Text;
  const char* ErrorKey;  // "" when the text parses
  const char* Verb;
  const char* Id;
  QStringList Values;
};

class CommandParse : public ::testing::TestWithParam<ParseCase> {};

// The fields are compared only when no error is expected, since after a failed parse they carry no
// meaning here.
TEST_P(CommandParse, TakesTheTextApart) {
  const ParseCase& c = GetParam();
  SLumCommand cmd;
  const QString result = ParseLumCommand(QString::fromUtf8(c.Text), cmd);
  EXPECT_EQ(LumMsg::KeyOf(result), QString::fromLatin1(c.ErrorKey)) << c.Text;
  if (*c.ErrorKey == 0) {
    EXPECT_EQ(cmd.Verb, QString::fromLatin1(c.Verb));
    EXPECT_EQ(cmd.Id, QString::fromLatin1(c.Id));
    EXPECT_EQ(cmd.Values, c.Values);
  }
}

// The verb comes back in its canonical spelling ("sEtM" gives "SetM"). A blank in place of '=' and
// an empty text are syntax errors, while an unknown verb has its own key. Line breaks and tabs are
// refused, so one text cannot carry two commands.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandParse,
    ::testing::Values(
        ParseCase{"PropertyWrite", "Set ExWl=400.0", "", "Set", "ExWl", {"400.0"}},
        ParseCase{"VerbInAnyCase", "sEtM Wl=350.0;380.0", "", "SetM", "Wl", {"350.0", "380.0"}},
        ParseCase{"BlankInsteadOfEqualsIsMalformed", "Set Changer.Pos 1", "LumSyntax", "", "", {}},
        ParseCase{"IdAlone", "Set AS.Up", "", "Set", "AS.Up", {}},
        ParseCase{"ThreeFields", "Run AS.Pump=60;12.5;Purge", "", "Run", "AS.Pump", {"60", "12.5", "Purge"}},
        ParseCase{"EmptyValue", "Set WPR.XYCorr=", "", "Set", "WPR.XYCorr", {""}},
        ParseCase{"Read", "Get Scan.Intensity", "", "Get", "Scan.Intensity", {}},
        ParseCase{"BlanksAroundParts", "  Set  ExWl = 400 ", "", "Set", "ExWl", {"400"}},
        ParseCase{"UnknownVerb", "Move ExWl=400", "LumUnknownCmd", "", "", {}},
        ParseCase{"Empty", "", "LumSyntax", "", "", {}},
        ParseCase{"VerbWithoutOperand", "Set", "LumSyntax", "", "", {}},
        ParseCase{"LineBreakSmugglesASecondCommand", "Set Lamp=On\nSet Lamp=Off", "LumSyntax", "", "", {}},
        ParseCase{"TabIsAControlCharacter", "Set\tLamp=On", "LumSyntax", "", "", {}}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

// A comma counts as the decimal point only when it is alone: "1,5" gives 1.5, while "1,000.5",
// "1,2,3" and "nan" are refused.
TEST(CommandParse, NumbersInStoredFormAndWithALoneComma) {
  struct Case {
    const char* Text;
    bool Ok;
    double Value;
  };
  const Case cases[] = {{"396.96", true, 396.96}, {"-10", true, -10}, {"1,5", true, 1.5},
                        {"1,000.5", false, 0}, {"1,2,3", false, 0}, {"abc", false, 0},
                        {"", false, 0},           {"nan", false, 0}};
  for (const Case& c : cases) {
    double value = 0;
    EXPECT_EQ(ParseLumNumber(QString::fromLatin1(c.Text), value), c.Ok) << c.Text;
    if (c.Ok) {
      EXPECT_DOUBLE_EQ(value, c.Value) << c.Text;
    }
  }
}

// What the instrument answers to each text, by model and fitted accessory.
struct AnswerCase {
  const char* Name;
  const char* Model;
  const char* SampleAcc;
  const char* Text;
  const char* Key;
};

class CommandAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CommandAnswer, AnswersWithTheExpectedKey) {
  const AnswerCase& c = GetParam();
  SLumSimSettings settings;
  settings.Model = QString::fromLatin1(c.Model);
  // Each case gets a fresh bench, so no state carries over between texts.
  LumTestBench bench(settings, {{QStringLiteral("SampleAcc"), QString::fromLatin1(c.SampleAcc)}});
  EXPECT_EQ(bench.Exec(QString::fromUtf8(c.Text)), QString::fromLatin1(c.Key)) << c.Text;
}

// Points to note: Wl with one value sets the excitation and with two sets both. Excitation 0 is
// zero order, but emission 0 is refused. A ';' inside a value only adds fields, so an embedded
// second command is a syntax error. Allowed slits depend on the model. CellChanger4 implies a
// stirrer. Get with a value is a syntax error.
INSTANTIATE_TEST_SUITE_P(
    Texts, CommandAnswer,
    ::testing::Values(
        AnswerCase{"IdsWithoutRegardToCase", "QR6", "{CellHolder}", "Set ExWL=450", ""},
        AnswerCase{"UpperCaseId", "QR6", "{CellHolder}", "SET EXWL=450", ""},
        AnswerCase{"ZeroOrderExcitation", "QR6", "{CellHolder}", "Set ExWl=0", ""},
        AnswerCase{"WlAloneIsTheExcitation", "QR6", "{CellHolder}", "Set WL=0", ""},
        AnswerCase{"BothWavelengthsUnderSet", "QR6", "{CellHolder}", "Set Wl=350.0;397.0", ""},
        AnswerCase{"BothWavelengthsUnderSetM", "QR6", "{CellHolder}", "SetM Wl=350.0;397.0", ""},
        AnswerCase{"CommaDecimal", "QR6", "{CellHolder}", "Set EmWl=397,5", ""},
        AnswerCase{"ExcitationOutOfRange", "QR6", "{CellHolder}", "Set ExWl=150", "LumInvValue"},
        AnswerCase{"EmissionZeroOrderRefused", "QR6", "{CellHolder}", "Set EmWl=0", "LumInvValue"},
        AnswerCase{"SecondCommandInAValue", "QR6", "{CellHolder}", "Set ExWL=0;Set Lamp=On", "LumSyntax"},
        AnswerCase{"SlitComparedAsNumber", "QR6", "{CellHolder}", "Set ExSlit=5.0", ""},
        AnswerCase{"NoFiveNmSlitOnQR4", "QR4", "{CellHolder}", "Set ExSlit=5.0", "LumInvValue"},
        AnswerCase{"TwentyNmSlitOnQR5", "QR5", "{CellHolder}", "Set EmSlit=20", ""},
        AnswerCase{"FilterNameWithoutRegardToCase", "QR6", "{CellHolder}", "Set ExFilter=hor", ""},
        AnswerCase{"FilterNotOnTheWheel", "QR6", "{CellHolder}", "Set EmFilter=Polka", "LumInvValue"},
        AnswerCase{"CutOffEdgeAsNumber", "QR6", "{CellHolder}", "Set EmCutFilter=350.0", ""},
        AnswerCase{"UnknownProperty", "QR6", "{CellHolder}", "Set Colour=Blue", "LumUnknownProp"},
        AnswerCase{"UnknownRead", "QR6", "{CellHolder}", "Get Colour", "LumUnknownProp"},
        AnswerCase{"ChangerNotFitted", "QR6", "{CellHolder}", "Set Changer.Pos=2", "LumNotFitted"},
        AnswerCase{"ChangerToACell", "QR6", "{CellChanger4;Stirrer}", "Set Changer.Pos=1", ""},
        AnswerCase{"ChangerWithBlankInsteadOfEquals", "QR6", "{CellChanger4;Stirrer}", "Set Changer.Pos 1", "LumSyntax"},
        AnswerCase{"ChangerUnknownCell", "QR6", "{CellChanger4;Stirrer}", "Set Changer.Pos=-1", "LumInvValue"},
        AnswerCase{"StirrerImpliedByChanger", "QR6", "{CellChanger4}", "Set Stirrer=High", ""},
        AnswerCase{"NeedleUpWithoutValue", "QR6", "{Autosampler}", "Set AS.Up", ""},
        AnswerCase{"ArmTwoValuesUnderSet", "QR6", "{Autosampler}", "Set AS.Pos=120.00;45.50", ""},
        AnswerCase{"PumpSpeedOutOfRange", "QR6", "{Autosampler}", "Run AS.Pump=200;5;Pump", "LumInvValue"},
        AnswerCase{"PlateOutsideTheStage", "QR6", "{WPR}", "SetM WPR.POS=500;10", "LumInvValue"},
        AnswerCase{"NoCorrectionIsEmpty", "QR6", "{WPR}", "Set WPR.XYCorr=", ""},
        AnswerCase{"PeltierSetPoint", "QR6", "{CellHolder;Stirrer;Peltier}", "Set TempSet=37.0", ""},
        AnswerCase{"PeltierNotFitted", "QR6", "{CellHolder}", "Set TempSet=37.0", "LumNotFitted"},
        AnswerCase{"RunWithoutEnable", "QR6", "{CellHolder}", "Run Scan", "LumNotEnabled"},
        AnswerCase{"DarkCurrentNeedsTheLampOff", "QR6", "{CellHolder}", "Run SubDC", "LumLampOn"},
        AnswerCase{"ReadBeforeAnyRun", "QR6", "{CellHolder}", "Get TD.Intensity", "LumEOD"},
        AnswerCase{"ReadWithAValue", "QR6", "{CellHolder}", "Get Lamp=On", "LumSyntax"}),
    [](const auto& pInfo) { return std::string(pInfo.param.Name); });

// The 396.96 setting reads back as "397.0" because reads give one decimal place. Int answers with
// three comma-separated fields.
TEST(CommandAnswer, ReadsAnswerInTheStoredForm) {
  LumTestBench bench;
  QString answer;
  ASSERT_EQ(bench.Exec(QStringLiteral("Set ExWl=396.96"), &answer), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Get exwl"), &answer), QString());
  EXPECT_EQ(answer, QStringLiteral("397.0"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Lamp"), &answer), QString());
  EXPECT_EQ(answer, QStringLiteral("On"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Inst.Type"), &answer), QString());
  EXPECT_EQ(answer, QStringLiteral("QR6"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Get Int"), &answer), QString());
  EXPECT_EQ(answer.split(QLatin1Char(',')).size(), 3) << answer.toStdString();
}

// While the mode is Fluor, a delay of 50 with a cycle of 20 is accepted. Once the mode is Phos,
// Enable checks the timing and refuses it until the delay is 5.
TEST(CommandAnswer, PhosphorescenceTimingIsCheckedOnlyInPhosMode) {
  LumTestBench bench;
  // Hidden entries are written whatever they hold while the mode is Fluor.
  EXPECT_EQ(bench.Exec(QStringLiteral("Set PhosDelay=50")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Set PhosCycle=20")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Enable Phos")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Set LumMode=Phos")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Enable Phos")), QStringLiteral("LumPhosTiming"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Set PhosDelay=5")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Enable Phos")), QString());
}

// The non-matching Set ExWl leaves the fault armed; the first Set Lamp consumes it, and the next
// one succeeds.
TEST(CommandAnswer, InjectedFailureHitsTheNextMatchingCommandOnce) {
  LumTestBench bench;
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.FailNext=Lamp:LumAccOffline")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Set ExWl=400")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Lamp=On")), QStringLiteral("LumAccOffline"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Lamp=On")), QString());
}

// AccOffline silences only the named accessory; Offline makes Set Lamp answer LumOffline until it
// is set back to 0.
TEST(CommandAnswer, SilentAccessoryAndOfflineInstrument) {
  LumTestBench bench({}, {{QStringLiteral("SampleAcc"), QStringLiteral("{Autosampler}")}});
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.AccOffline=Autosampler")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Reset AS")), QStringLiteral("LumAccOffline"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.Offline=1")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Lamp=On")), QStringLiteral("LumOffline"));
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.Offline=0")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Lamp=On")), QString());
}
}  // namespace
