/*
 * Tests how simulation settings reach an instrument in three ways: from LUMSIM_ environment
 * variables through SLumSimSettings::FromEnvironment, from Set Sim.<knob> commands, and from a
 * client's knob list through ApplyEnvironment. ScopedEnvironment sets variables for one scope and
 * restores them, so each case sees only its own variables. A refused value is reported as
 * NAME=value followed by what the knob accepts, and the knob keeps its old value. An in-process
 * install with a refused setting throws a KvError that carries the same text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <utility>

#include "kvbase/CErrorService.h"
#include "LumTestBench.h"

namespace {
// Sets environment variables for the life of the object and restores what
// was there before.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> pVariables) {
    for (const auto& [name, value] : pVariables) {
      // Recorded before qputenv so the destructor can tell an absent variable, which it unsets,
      // from one that held a value, even an empty one, which it puts back.
      mSaved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
      qputenv(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& saved : mSaved) {
      if (saved.WasSet) {
        qputenv(saved.Name.constData(), saved.Value);
      } else {
        qunsetenv(saved.Name.constData());
      }
    }
  }

 private:
  struct SSaved {
    QByteArray Name;
    bool WasSet;
    QByteArray Value;
  };
  QList<SSaved> mSaved;
};

struct EnvKnobCase {
  const char* Env;
  const char* Value;
  std::function<bool(const SLumSimSettings&)> Took;
};

// Every knob the README documents is read under its documented name.
TEST(SimSettings, EveryDocumentedEnvironmentVariableReachesItsKnob) {
  const EnvKnobCase cases[] = {
      {"LUMSIM_MODEL", "qr4", [](const SLumSimSettings& s) { return s.Model == QLatin1String("QR4"); }},
      {"LUMSIM_SEED", "7", [](const SLumSimSettings& s) { return s.Seed == 7; }},
      {"LUMSIM_TIME_SCALE", "0.05", [](const SLumSimSettings& s) { return s.TimeScale == 0.05; }},
      {"LUMSIM_NOISE", "5", [](const SLumSimSettings& s) { return s.Noise == 5; }},
      {"LUMSIM_DRIFT", "2", [](const SLumSimSettings& s) { return s.Drift == 2; }},
      {"LUMSIM_EXWL_ERROR", "4.5", [](const SLumSimSettings& s) { return s.ExWlError == 4.5; }},
      {"LUMSIM_EMWL_ERROR", "-1.5", [](const SLumSimSettings& s) { return s.EmWlError == -1.5; }},
      {"LUMSIM_OFFLINE", "1", [](const SLumSimSettings& s) { return s.Offline; }},
      {"LUMSIM_FAIL_NEXT", "Lamp:LumAccOffline",
       [](const SLumSimSettings& s) { return s.FailNext == QLatin1String("Lamp:LumAccOffline"); }},
      {"LUMSIM_ACC_OFFLINE", "Peltier",
       [](const SLumSimSettings& s) { return s.AccOffline == QLatin1String("Peltier"); }},
      {"LUMSIM_TRIGGER_DELAY", "0", [](const SLumSimSettings& s) { return s.TriggerDelay == 0; }},
      {"LUMSIM_PORTS", "Com1;Com2", [](const SLumSimSettings& s) { return s.Ports == QStringList{"Com1", "Com2"}; }},
  };
  for (const EnvKnobCase& c : cases) {
    // One variable per case, restored at the end of each iteration before the next one is set.
    ScopedEnvironment env({{c.Env, c.Value}});
    QStringList refused;
    // The refused list must stay empty, so a value accepted in another spelling, like qr4, is not
    // also reported.
    EXPECT_TRUE(c.Took(SLumSimSettings::FromEnvironment(&refused))) << c.Env;
    EXPECT_TRUE(refused.isEmpty()) << c.Env;
  }
  // And from the environment into a fresh in-process instrument.
  ScopedEnvironment env({{"LUMSIM_MODEL", "Qr5"}, {"LUMSIM_EXWL_ERROR", "3"}});
  CLumServerObject::InstallInProcess();
  auto object = CInstrumentServerFactory::Create();
  CInstrumentServerFactory::SetFactory({});
  // The in-process install must give a CLumServerObject; otherwise the cast is null and the test
  // stops here.
  auto* local = dynamic_cast<CLumServerObject*>(object.get());
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->Instrument().Model(), QStringLiteral("QR5"));
  EXPECT_EQ(local->Instrument().Settings().ExWlError, 3);
}

// Values a knob cannot hold are refused, under the environment's name and
// with what the knob takes; the knob keeps its value.
TEST(SimSettings, ValuesOutOfAKnobsRangeAreRefused) {
  struct Case {
    const char* Knob;
    const char* Value;
    bool Taken;
  };
  const Case cases[] = {
      {"Model", "QR9", false},        {"Model", "qr6", true},        {"Model", "", false},
      {"Seed", "-1", false},          {"Seed", "1e300", false},       {"Seed", "2.5", false},
      {"Seed", "18446744073709551615", true}, {"Seed", "1e3", true},
      {"TimeScale", "1e-300", false}, {"TimeScale", "0", false},      {"TimeScale", "1e300", false},
      {"TimeScale", "0.000001", true}, {"TimeScale", "1000000", true},
      {"Offline", "maybe", false},    {"Offline", "", true},          {"Noise", "loud", false},
  };
  for (const Case& c : cases) {
    // A fresh bench for each case, so a value taken in one case does not change where the next
    // case starts.
    LumTestBench bench;
    const QString command = QStringLiteral("Set Sim.%1=%2").arg(QLatin1String(c.Knob), QLatin1String(c.Value));
    EXPECT_EQ(bench.Exec(command), c.Taken ? QString() : QStringLiteral("LumInvValue")) << command.toStdString();
    SLumSimSettings settings;
    const QString before = settings.Text(QLatin1String(c.Knob));
    // The command and a bare SLumSimSettings must agree on every value.
    EXPECT_EQ(settings.Set(QLatin1String(c.Knob), QLatin1String(c.Value)), c.Taken) << command.toStdString();
    if (!c.Taken) {
      EXPECT_EQ(settings.Text(QLatin1String(c.Knob)), before) << command.toStdString();
    }
  }
  ScopedEnvironment env({{"LUMSIM_MODEL", "QR9"}, {"LUMSIM_SEED", "-1"}});
  QStringList refused;
  const SLumSimSettings settings = SLumSimSettings::FromEnvironment(&refused);
  // Each bad variable is reported once, together with the values it accepts, and Model keeps QR6.
  EXPECT_EQ(refused, (QStringList{"LUMSIM_MODEL=QR9: QR4, QR5 or QR6",
                                  "LUMSIM_SEED=-1: a whole number from 0 to 18446744073709551615"}));
  EXPECT_EQ(settings.Model, QStringLiteral("QR6"));
  // A program on its own instrument stops with the reason.
  try {
    CLumServerObject::InstallInProcess();
    // Reached only if the install did not throw, and then the failure is recorded.
    CInstrumentServerFactory::SetFactory({});
    ADD_FAILURE() << "a model that does not exist must be refused";
  } catch (const KvError& e) {
    // The error text names the refused model in the same form as the refused list.
    EXPECT_EQ(CErrorService::ErrorText(e.Number()),
              QStringLiteral("Simulation setting refused (LUMSIM_MODEL=QR9: QR4, QR5 or QR6)"));
  }
}

// The three models answer in their own spelling, with their own slits.
TEST(SimSettings, ModelsAreTakenWithoutRegardToCase) {
  struct Case {
    const char* Written;
    const char* Model;
    const char* Slits;
  };
  const Case cases[] = {{"qr4", "QR4", "{10}"}, {"Qr5", "QR5", "{10;20}"}, {"QR6", "QR6", "{2.5;5;10;15;20}"}};
  for (const Case& c : cases) {
    LumTestBench bench;
    ASSERT_EQ(bench.Exec(QStringLiteral("Set Sim.Model=") + QLatin1String(c.Written)), QString());
    QString answer;
    bench.Exec(QStringLiteral("Get Inst.Type"), &answer);
    EXPECT_EQ(answer, QLatin1String(c.Model));
    const SLumProperty* slit = nullptr;
    for (const SLumProperty& property : CLumInstrument::Properties()) {
      // The ExSlit row is found by its Id; its range follows the bench's current model, so it
      // changes with Sim.Model.
      if (property.Id == QLatin1String("ExSlit")) slit = &property;
    }
    ASSERT_NE(slit, nullptr);
    EXPECT_EQ(bench.Instrument->RangeOf(*slit), QLatin1String(c.Slits)) << c.Written;
  }
}

// A client's knobs that differ from the instrument's are applied; equal
// ones are left alone (a seed given again does not start the noise over);
// one knob that does not fit refuses them all.
TEST(SimSettings, AClientsEnvironmentKnobsReachARunningInstrument) {
  LumTestBench bench;
  CLumInstrument& instrument = *bench.Instrument;
  // Knobs are named without the LUMSIM_ prefix; an empty result means every knob was applied.
  EXPECT_EQ(instrument.ApplyEnvironment({"Offline=1", "Noise=2"}), QString());
  EXPECT_TRUE(instrument.Settings().Offline);
  EXPECT_EQ(instrument.Settings().Noise, 2);
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.Offline=0")), QString());
  // Offline=1 is valid but is not applied, because Model=QR9 refuses the whole list; the result is
  // the key LumSimSetting, a colon, and the refusal text.
  const QString refusal = instrument.ApplyEnvironment({"Offline=1", "Model=QR9"});
  EXPECT_EQ(refusal, QStringLiteral("LumSimSetting:Simulation setting refused (LUMSIM_MODEL=QR9: QR4, QR5 or QR6)"));
  EXPECT_FALSE(instrument.Settings().Offline);

  // The same seed again from an environment leaves the noise running on;
  // the command starts it over.
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.Drift=0")), QString());
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.Seed=12345")), QString());
  auto read = [&]() {
    QString answer;
    bench.Exec(QStringLiteral("Get Int"), &answer);
    return answer;
  };
  const QString first = read();
  EXPECT_EQ(instrument.ApplyEnvironment({"Seed=12345"}), QString());
  // The repeated seed equals the current one, so the noise is not restarted and the next reading
  // differs from the first.
  EXPECT_NE(read(), first);
  EXPECT_EQ(bench.Exec(QStringLiteral("Set Sim.Seed=12345")), QString());
  // The command restarts the noise from the seed, so the next reading repeats the first.
  EXPECT_EQ(read(), first);
}
}  // namespace
