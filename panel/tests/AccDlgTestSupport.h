#pragma once
#include <memory>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include "instrument/CZOLKProxy.h"
#include "instrument/testsupport/ScriptedServer.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataBuffer.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/testsupport/TestClock.h"
#include "kvcontrols/KVButton.h"
#include "kvcontrols/KVEntry.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "lumserver/testsupport/RecordingServer.h"
#include "panel/tests/PanelTestSupport.h"
#include "platform/ScriptedUserPrompt.h"
#include "holders/CHolder.h"

// A panel with direct access to the simulated instrument, fitted with the
// sample accessory pSampleAcc, whose commands are noted in Sent; the
// panels' configuration folder is a fresh folder for description files.
struct AccBench {
  explicit AccBench(const QString& pSampleAcc)
      : Panel(AccessoryConfig(QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}"), pSampleAcc)) {
    auto object = std::make_unique<CLumServerObject>(std::make_shared<CLumInstrument>());
    CParamSet config;
    config.SetValueOf(QStringLiteral("SampleAcc"), Variant(pSampleAcc));
    CDataBuffer buffer;
    config.Save(buffer);
    object->Initialize(buffer.GetBytes());
    TestClock().Advance(3000);
    Proxy = std::make_shared<CZOLKProxy>(std::make_unique<CRecordingServer>(std::move(object), Sent));
    Panel.Panel->EnableDirectAccess(Proxy, true, Folder.path());
    CAppServices::ShowError(QString());
  }
  // The same panel on a scripted instrument object instead.
  AccBench(const QString& pSampleAcc, std::shared_ptr<ServerScript> pScript)
      : Panel(AccessoryConfig(QStringLiteral("{ExFilterWheel;EmFilterWheel;EmMirror}"), pSampleAcc)),
        Script(std::move(pScript)) {
    Proxy = std::make_shared<CZOLKProxy>(std::make_unique<ScriptedServer>(Script));
    Panel.Panel->EnableDirectAccess(Proxy, true, Folder.path());
    CAppServices::ShowError(QString());
  }

  UCZOLK& Ui() const { return *Panel.Panel; }
  CInstInfo& Config() const { return *Panel.Panel->ConfigRef(); }

  // A file in the configuration folder.
  QString WriteFile(const QString& pName, const QString& pText) const {
    const QString path = QDir(Folder.path()).filePath(pName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) ADD_FAILURE() << "cannot write " << pName.toStdString();
    file.write(pText.toUtf8());
    return path;
  }

  // The commands sent since the last call (the recording object's, or the
  // scripted object's "Exec"/"Start" entries without their prefix).
  QStringList TakeSent() {
    QStringList sent;
    if (Script) {
      for (const QString& entry : Script->Log) {
        if (entry.startsWith(QLatin1String("Exec "))) sent << entry.mid(5);
        if (entry.startsWith(QLatin1String("Start "))) sent << entry.mid(6);
      }
      Script->Log.clear();
    } else {
      sent = *Sent;
      Sent->clear();
    }
    return sent;
  }

  QTemporaryDir Folder;
  PanelFixture Panel;
  std::shared_ptr<ServerScript> Script;
  std::shared_ptr<QStringList> Sent = std::make_shared<QStringList>();
  std::shared_ptr<CZOLKProxy> Proxy;
};

// A holder definition text with the given positions "ID:X:Y:Depth".
inline QString HolderDefinition(const QString& pName, const QStringList& pPositions) {
  CHolder holder;
  holder.SetName(pName);
  holder.SetNrPos(static_cast<int32_t>(pPositions.size()));
  for (int32_t i = 1; i <= holder.NrPos(); ++i) {
    const QStringList fields = pPositions[i - 1].split(QLatin1Char(':'));
    holder.SetPosID(i, fields[0]);
    holder.SetPosX(i, fields[1].toDouble());
    holder.SetPosY(i, fields[2].toDouble());
    holder.SetPosRadius(i, 5);
    holder.SetPosDepth(i, fields[3].toDouble());
    holder.SetAllowSample(i, true);
  }
  return holder.Definition();
}

template <class T> T* AccChild(const QWidget& pDialog, const char* pName) {
  T* child = pDialog.findChild<T*>(QLatin1String(pName));
  if (!child) ADD_FAILURE() << "no control " << pName;
  return child;
}

// Picks a list's item by its (stored) text, as a user would.
inline void ChooseItem(KVEntry& pList, const QString& pItem) {
  const int index = CStringUtil::IndexOfItem(pItem, pList.Range());
  if (index < 1) ADD_FAILURE() << "no item " << pItem.toStdString() << " in " << pList.Range().toStdString();
  pList.UserChoose(index - 1);
}
