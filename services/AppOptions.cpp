/*
 * Adds missing option defaults to a configuration, and stores and restores the main window's
 * placement through the user setting "WinPos". AddDefaults adds to the configuration's parameter
 * set only the keys it does not already hold. CWinPos converts between the setting's text and
 * numbers in twips. RestoreWindowPos parses the setting, applies the window state and then the
 * position and size converted to pixels. SaveWindowPos reads the form back into twips and writes
 * the text through ModAppFct.
 */
#include "AppOptions.h"

#include <cmath>
#include <QStringList>
#include <QWidget>

#include "kvbase/CAppServices.h"
#include "kvbase/CConfig.h"
#include "kvbase/CConvert.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "platform/Desktop.h"
#include "ModAppFct.h"

namespace {

// One default: the option key, the data type code passed to NewParamDef, and the value to add.
struct Default {
  const char* Key;
  int32_t DataType;  // 1 Boolean, 4 text
  Variant Value;
};

void AddDefaults(const std::shared_ptr<CConfig>& pConfig, const QList<Default>& pDefaults) {
  // A null configuration is left as it is and gets no defaults.
  if (!pConfig) return;
  const CParamSetRef values = pConfig->Values();
  for (const Default& item : pDefaults) {
    const QString key = QString::fromLatin1(item.Key);
    // An index of 1 or more means the key is present, so the key is skipped and its value and type
    // are kept.
    if (values->IndexOf(key) >= 1) continue;
    values->Add(CAppServices::NewParamDef(key, item.DataType, QString(), QString(), 1, QString(), QString(), QString(),
                                          true, 0, 0),
                item.Value);
  }
}

const QString kWinPos = QStringLiteral("WinPos");

}  // namespace

QString CWinPos::ToText() const {
  // Rounds each twip value to the nearest whole number, e.g. 1200.6 becomes "1201".
  const auto whole = [](double pValue) { return CConvert::FormatLong(static_cast<int32_t>(std::lround(pValue))); };
  // The trailing ';' makes split() return a sixth, empty field, which Parse ignores.
  return whole(Top) + u';' + whole(Left) + u';' + whole(Height) + u';' + whole(Width) + u';' +
         CConvert::FormatLong(State) + u';';
}

std::optional<CWinPos> CWinPos::Parse(const QString& pText) {
  const QStringList fields = pText.split(u';');
  // Fields after the fifth are ignored, including the empty one after the trailing ';'.
  if (fields.size() < 5) return std::nullopt;
  double numbers[5] = {};
  for (int i = 0; i < 5; ++i) {
    bool ok = false;
    numbers[i] = fields[i].trimmed().toDouble(&ok);
    // A field that is not a number, is infinite or NaN, or exceeds 1e9 in size rejects the whole
    // text; the bound keeps the later rounding to integers within range.
    if (!ok || !std::isfinite(numbers[i]) || std::fabs(numbers[i]) > 1e9) return std::nullopt;
  }
  CWinPos pos;
  pos.Top = std::round(numbers[0]);
  pos.Left = std::round(numbers[1]);
  pos.Height = std::round(numbers[2]);
  pos.Width = std::round(numbers[3]);
  // The state is rounded as well, e.g. "1.6" becomes 2, which means maximized.
  pos.State = static_cast<int>(std::lround(numbers[4]));
  return pos;
}

void ModAppOptions::AddDataOptionDefaults(const std::shared_ptr<CConfig>& pConfig) {
  AddDefaults(pConfig, {{"ResultNameMask", 4, Variant(QString())},
                        {"AutoSaveBinary", 1, Variant(true)},
                        {"AutoSaveAscii", 1, Variant(false)}});
}

void ModAppOptions::AddDisplayOptionDefaults(const std::shared_ptr<CConfig>& pConfig) {
  AddDefaults(pConfig, {{"AutoClearResults", 1, Variant(true)}, {"DisplayExpData", 1, Variant(true)}});
}

void ModAppOptions::RestoreWindowPos(QWidget* pForm) {
  if (!pForm) return;
  const std::optional<CWinPos> pos = CWinPos::Parse(ModAppFct::GetUserSetting(kWinPos, QString()));
  if (!pos || pos->State == 2) {
    pForm->setWindowState(Qt::WindowMaximized);
    return;
  }
  if (pos->State == 1) {
    pForm->setWindowState(Qt::WindowMinimized);
    return;
  }
  pForm->setWindowState(Qt::WindowNoState);
  // The form's current coordinates are the fallback, so a negative stored edge keeps the form's
  // own place.
  QPoint place = pForm->pos();
  if (pos->Top >= 0) place.setY(CTwips::ToPixelsY(pos->Top));
  if (pos->Left >= 0) place.setX(CTwips::ToPixelsX(pos->Left));
  pForm->move(place);
  QSize size = pForm->size();
  // A size of zero or below keeps the form's current size.
  if (pos->Height > 0) size.setHeight(CTwips::ToPixelsY(pos->Height));
  if (pos->Width > 0) size.setWidth(CTwips::ToPixelsX(pos->Width));
  pForm->resize(size);
}

int32_t ModAppOptions::SaveWindowPos(QWidget* pForm) {
  if (!pForm) return 0;
  CWinPos pos;
  pos.Top = CTwips::FromPixelsY(pForm->pos().y());
  pos.Left = CTwips::FromPixelsX(pForm->pos().x());
  pos.Height = CTwips::FromPixelsY(pForm->height());
  pos.Width = CTwips::FromPixelsX(pForm->width());
  const Qt::WindowStates state = pForm->windowState();
  // Minimized is tested first, so a window flagged both minimized and maximized is stored as 1.
  pos.State = state.testFlag(Qt::WindowMinimized) ? 1 : state.testFlag(Qt::WindowMaximized) ? 2 : 0;
  return ModAppFct::SetUserSetting(kWinPos, Variant(pos.ToText()));
}
