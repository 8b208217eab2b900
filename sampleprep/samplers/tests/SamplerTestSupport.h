#pragma once
#include <memory>
#include <QStringList>

#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ProxyTestSupport.h"
#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "sampleprep/ModMain.h"

// The library's proxy on a scripted instrument object for the test's life,
// and the instrument commands it was sent: "Exec <cmd>" answered at once,
// "Start <cmd>" run and polled to their end.
class CSamplerInstrument {
 public:
  CSamplerInstrument() : Script(std::make_shared<ServerScript>()) {
    ModMain::SetInstrumentProxy(
        std::make_shared<CZOLKProxy>(std::make_unique<ScriptedServer>(Script)));
  }
  ~CSamplerInstrument() { ModMain::ReleaseInstrumentProxy(); }
  CSamplerInstrument(const CSamplerInstrument&) = delete;
  CSamplerInstrument& operator=(const CSamplerInstrument&) = delete;

  // The commands sent, without polls, locks and stops.
  QStringList Commands() const {
    QStringList commands;
    for (const QString& entry : Script->Log)
      if (entry.startsWith(QLatin1String("Exec ")) || entry.startsWith(QLatin1String("Start ")))
        commands << entry;
    return commands;
  }
  void Clear() { Script->Log.clear(); }

  // The cell's temperatures in turn ("shown;sample"); the last one repeats.
  void Readings(const QStringList& pAnswers) {
    auto& turn = Script->ExecInTurn[QStringLiteral("Get TempCurr")];
    for (const QString& answer : pAnswers) turn.emplace_back(QString(), answer);
    Script->Exec[QStringLiteral("Get TempCurr")] = {QString(), pAnswers.last()};
  }

  std::shared_ptr<ServerScript> Script;
};

// Every status text shown, in order.
class CStatusTexts : public IStatusSink {
 public:
  CStatusTexts() { CAppServices::BindStatusPanel(this, 1); }
  ~CStatusTexts() override { CAppServices::BindStatusPanel(static_cast<IStatusSink*>(nullptr), 0); }
  void ShowPanelText(int32_t, const QString& pText) override { Texts << pText; }
  QStringList Texts;
};
