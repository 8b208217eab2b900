#pragma once
#include <memory>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "kvbase/CDataBuffer.h"
#include "lumserver/CLumInstrument.h"
#include "lumserver/CLumServerObject.h"
#include "kvbase/CParamSet.h"
#include "lumserver/LumMessages.h"
#include "kvbase/testsupport/TestClock.h"

// A simulated instrument on the test clock with one instrument object,
// initialised and ready unless a test asks otherwise.
class LumTestBench {
 public:
  explicit LumTestBench(SLumSimSettings pSettings = SLumSimSettings(),
                        const QList<QPair<QString, Variant>>& pConfig = {}, bool pWaitReady = true)
      : Instrument(std::make_shared<CLumInstrument>(pSettings)), Object(Instrument) {
    Object.Initialize(Config(pConfig));
    if (pWaitReady) {
      TestClock().Advance(3000);
    }
  }

  static QByteArray Config(const QList<QPair<QString, Variant>>& pItems) {
    CParamSet set;
    for (const auto& item : pItems) {
      set.SetValueOf(item.first, item.second);
    }
    CDataBuffer buffer;
    set.Save(buffer);
    return buffer.GetBytes();
  }

  // Runs a command directly; returns the key of the result ("" for success).
  QString Exec(const QString& pCmd, QString* pAnswer = nullptr) { return Exec(Object, pCmd, pAnswer); }
  static QString Exec(IInstrumentServer& pObject, const QString& pCmd, QString* pAnswer = nullptr) {
    QString answer;
    const QString result = pObject.ExecCommand(pCmd, answer);
    if (pAnswer) {
      *pAnswer = answer;
    }
    return LumMsg::KeyOf(result);
  }

  // Reads the data of a running scan or time drive every second until a
  // read fails; returns the failing key and appends every point.
  QString ReadAll(const QString& pProperty, QStringList& pPoints, int pMaxReads = 100000) {
    for (int i = 0; i < pMaxReads; ++i) {
      TestClock().Advance(1000);
      QString answer;
      const QString key = Exec(QStringLiteral("Get ") + pProperty, &answer);
      if (!key.isEmpty()) {
        return key;
      }
      if (!answer.isEmpty()) {
        pPoints += answer.split(QLatin1Char(';'));
      }
    }
    return QStringLiteral("<no end>");
  }

  // Position of the highest point (the first of equals), as a peak search does.
  static int PeakIndex(const QStringList& pPoints) {
    int top = 0;
    for (int i = 1; i < pPoints.size(); ++i) {
      if (pPoints[i].toDouble() > pPoints[top].toDouble()) {
        top = i;
      }
    }
    return top;
  }

  std::shared_ptr<CLumInstrument> Instrument;
  CLumServerObject Object;
};
