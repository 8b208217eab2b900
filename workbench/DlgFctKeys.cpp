/*
 * Edits the bindings of function keys kFirstKey to kLastKey, each stored as
 * "caption:type:commands" under "KeyF<n>" in one of two configurations: pAppConfig for all users,
 * pUserConfig for the current one. Setup reads both into one grid row per key, the application
 * entry winning and ticking All Users; Update writes each row back into exactly one configuration
 * and removes it from the other, or from both when the caption is "-". OnOK refuses captions or
 * types holding ":", because reading splits on the first two. Escape resets the rows to defaults
 * instead of closing.
 */
#include "DlgFctKeys.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>

#include "kvbase/CConfig.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CParamSet.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVSpread.h"
#include "platform/Desktop.h"
#include "platform/UserPrompt.h"

namespace {

// Design sizes in twips.
constexpr int kKeysWidth = 9240;
constexpr int kKeysHeight = 4620;
constexpr int kKeysGridWidth = 9000;
constexpr int kKeysGridHeight = 3780;
constexpr int kKeysButtonWidth = 1215;
constexpr int kKeysButtonHeight = 375;
// One grid row per key; row r stands for key r + kFirstKey - 1.
constexpr int kKeyRows = DlgFctKeys::kLastKey - DlgFctKeys::kFirstKey + 1;
// A check box in a grid column is entry kind 3.
constexpr int32_t kKeyCheckBoxKind = 3;

std::shared_ptr<CParamDef> KeyColumn(const char* pID, int32_t pDataType, const char* pCaption, int32_t pKind) {
  return CParamDef::Make(QString::fromLatin1(pID), pDataType, QString::fromLatin1(pCaption), QString(), pKind,
                         QString(), QString(), QString(), true, 0, 0);
}

// The value stored under a key of a configuration, or nothing.
bool StoredValue(const CConfig& pConfig, const QString& pKey, QString& pValue) {
  const auto values = pConfig.Values();
  const int32_t index = values ? values->IndexOf(pKey) : -1;
  // Only a positive index counts as found, so both -1 (no values) and 0 read as absent.
  if (index <= 0) return false;
  pValue = values->Value(index).ToString();
  return true;
}

void RemoveKey(CConfig& pConfig, const QString& pKey) {
  const auto values = pConfig.Values();
  const int32_t index = values ? values->IndexOf(pKey) : -1;
  // Removing an absent key does nothing.
  if (index > 0) values->Remove(index);
}

}  // namespace

DlgFctKeys::DlgFctKeys(bool pInstTypeIsLA, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mInstTypeIsLA(pInstTypeIsLA),
      mKeys(new KVSpread(this)) {
  setObjectName(QStringLiteral("DlgFctKeys"));
  setWindowTitle(QStringLiteral("Function Keys"));
  const QFont font(QStringLiteral("Tahoma"), 9);
  setFont(font);

  mKeys->setObjectName(QStringLiteral("KVSKeys"));
  mKeys->AddColumn(KeyColumn("Key", CParamDef::TypeText, "Key", 1), 600);
  mKeys->AddColumn(KeyColumn("AllUsers", CParamDef::TypeBoolean, "All Users", kKeyCheckBoxKind), 900);
  mKeys->AddColumn(KeyColumn("Caption", CParamDef::TypeText, "Caption", 1), 1800);
  mKeys->AddColumn(KeyColumn("Type", CParamDef::TypeText, "Type", 1), 1200);
  mKeys->AddColumn(KeyColumn("Commands", CParamDef::TypeText, "Commands", 1), 4200);
  // The key names come from ClearRow and must not be edited, since row order alone maps rows to
  // keys.
  mKeys->SetColLocked(ColKey, true);
  mKeys->SetRowCaptionsVisible(false);
  mKeys->SetPopupEnabled(false);
  mKeys->View()->horizontalHeader()->setStretchLastSection(true);
  CTwips::Place(mKeys, 120, 120, kKeysGridWidth, kKeysGridHeight);

  auto* ok = NewDialogButton(this, QStringLiteral("cmdOK"), QStringLiteral("OK"), true);
  auto* cancel = NewDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), false);
  auto* reset = NewDialogButton(this, QStringLiteral("cmdReset"), QStringLiteral("Reset"), false);
  // Buttons sit 120 twips under the grid: 120 + 3780 + 120 = 4020.
  const int top = 120 + kKeysGridHeight + 120;
  CTwips::Place(reset, 120, top, kKeysButtonWidth, kKeysButtonHeight);
  // OK ends at 6570 + 1215 = 7785, leaving 120 twips before Cancel, which starts at 120 + 9000 -
  // 1215 = 7905 and ends flush with the grid.
  CTwips::Place(ok, 120 + kKeysGridWidth - 2 * kKeysButtonWidth - 120, top, kKeysButtonWidth, kKeysButtonHeight);
  CTwips::Place(cancel, 120 + kKeysGridWidth - kKeysButtonWidth, top, kKeysButtonWidth, kKeysButtonHeight);
  connect(ok, &QPushButton::clicked, this, &DlgFctKeys::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DlgFctKeys::OnCancel);
  connect(reset, &QPushButton::clicked, this, &DlgFctKeys::OnReset);
  setFixedSize(CTwips::ToPixelsX(kKeysWidth), CTwips::ToPixelsY(kKeysHeight));

  CLocalizer::LocalizeForm(this);
  mKeys->SetNrRows(kKeyRows);
  // Every row starts as an unbound key, caption "-", so keys Setup finds no text for stay unbound.
  for (int row = 1; row <= kKeyRows; ++row) ClearRow(row);
}

// Key 5 gives "KeyF5", the name used in both configurations.
QString DlgFctKeys::FunctionKeyConfigName(int pKey) { return QStringLiteral("KeyF") + QString::number(pKey); }

// The all-users entry wins over the user's own; "" when neither configuration holds the key.
QString DlgFctKeys::FunctionKeyEntry(const CConfig& pAppConfig, const CConfig& pUserConfig, int pKey) {
  const QString key = FunctionKeyConfigName(pKey);
  QString value;
  if (StoredValue(pAppConfig, key, value)) return value;
  if (StoredValue(pUserConfig, key, value)) return value;
  return QString();
}

void DlgFctKeys::ClearRow(int pRow) {
  mKeys->SetCell(ColKey, pRow, Variant(QStringLiteral("F") + QString::number(pRow + kFirstKey - 1)));
  SetRow(pRow, false, QStringLiteral("-"), QString(), QString());
}

void DlgFctKeys::SetRow(int pRow, bool pAllUsers, const QString& pCaption, const QString& pType,
                        const QString& pCommands) {
  mKeys->SetCell(ColAllUsers, pRow, Variant(pAllUsers));
  mKeys->SetCell(ColCaption, pRow, Variant(pCaption));
  mKeys->SetCell(ColType, pRow, Variant(pType));
  mKeys->SetCell(ColCommands, pRow, Variant(pCommands));
}

void DlgFctKeys::Setup(const CConfig& pAppConfig, const CConfig& pUserConfig) {
  for (int key = kFirstKey; key <= kLastKey; ++key) {
    const QString name = FunctionKeyConfigName(key);
    QString text;
    // The user's text is read first and the application's overwrites it when present, so allUsers
    // is true exactly when the application entry was used.
    StoredValue(pUserConfig, name, text);
    const bool allUsers = StoredValue(pAppConfig, name, text);
    // Rows for keys with no text are left as they are, not cleared.
    if (text.isEmpty()) continue;
    // Caption and type end at the first and the second ":"; the commands
    // keep any further one.
    QString rest = text;
    // "Lamp:Instrument:Set A:1" gives caption "Lamp", type "Instrument" and commands "Set A:1".
    const QString caption = CStringUtil::GetToken(rest, QStringLiteral(":"));
    const QString type = CStringUtil::GetToken(rest, QStringLiteral(":"));
    SetRow(key - kFirstKey + 1, allUsers, caption, type, rest);
  }
}

void DlgFctKeys::Update(CConfig& pAppConfig, CConfig& pUserConfig) const {
  for (int row = 1; row <= kKeyRows; ++row) {
    const QString name = FunctionKeyConfigName(row + kFirstKey - 1);
    const QString caption = mKeys->Cell(ColCaption, row).ToString();
    // An unbound row must vanish from both configurations, or a stale entry would show again at
    // the next Setup.
    if (caption == QLatin1String("-")) {
      RemoveKey(pAppConfig, name);
      RemoveKey(pUserConfig, name);
      continue;
    }
    const QString value = caption + QLatin1Char(':') + mKeys->Cell(ColType, row).ToString() + QLatin1Char(':') +
                          mKeys->Cell(ColCommands, row).ToString();
    // Writing one configuration and removing from the other keeps each key in at most one of them.
    if (mKeys->Cell(ColAllUsers, row).ToBool()) {
      pAppConfig.SetText(name, value);
      RemoveKey(pUserConfig, name);
    } else {
      pUserConfig.SetText(name, value);
      RemoveKey(pAppConfig, name);
    }
  }
}

void DlgFctKeys::OnReset() {
  // All rows are unbound first, so the defaults below are the only bindings left; every default is
  // for all users.
  for (int row = 1; row <= kKeyRows; ++row) ClearRow(row);
  const auto text = [](const char* pEnglish) { return CLocalizer::GetText(QString::fromLatin1(pEnglish), QString()); };
  const QString instrument = QStringLiteral("Instrument");
  if (mInstTypeIsLA) {
    SetRow(1, true, QStringLiteral("Baseline"), QStringLiteral("Method"), QStringLiteral("Baseline"));
    SetRow(2, true, text("White Light"), instrument, QStringLiteral("Set WL=0"));
  } else {
    SetRow(1, true, text("Lamp On"), instrument, QStringLiteral("Set Lamp=On"));
    SetRow(2, true, text("Lamp Off"), instrument, QStringLiteral("Set Lamp=Off"));
    SetRow(3, true, text("White Light"), instrument, QStringLiteral("Set ExWL=0;Set Lamp=On"));
  }
}

int DlgFctKeys::RowWithSeparator() const {
  for (int row = 1; row <= kKeyRows; ++row) {
    const QString caption = mKeys->Cell(ColCaption, row).ToString();
    // Unbound rows are removed on saving, so their text is not checked; commands may hold ":"
    // freely.
    if (caption == QLatin1String("-")) continue;
    if (caption.contains(QLatin1Char(':')) || mKeys->Cell(ColType, row).ToString().contains(QLatin1Char(':')))
      return row;
  }
  return 0;
}

void DlgFctKeys::OnOK() {
  if (const int row = RowWithSeparator(); row > 0) {
    // Selecting the row shows the user which key to change, and returning keeps the dialog open.
    mKeys->SelectRow(row);
    CUserPrompt::MsgBox(CLocalizer::GetText(QStringLiteral("The caption and the type of a key cannot hold \":\"."),
                                            QString()),
                        MsgButtons::OKOnly, MsgIcon::Exclamation, windowTitle(), this);
    return;
  }
  mOk = true;
  done(QDialog::Accepted);
}

void DlgFctKeys::OnCancel() {
  mOk = false;
  done(QDialog::Rejected);
}

void DlgFctKeys::keyPressEvent(QKeyEvent* pEvent) {
  // Escape without modifiers resets the grid instead of QDialog's usual close; accepting stops it
  // from reaching the base handler.
  if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier) {
    OnReset();
    pEvent->accept();
    return;
  }
  QDialog::keyPressEvent(pEvent);
}
