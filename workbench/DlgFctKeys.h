#pragma once
#include <QDialog>
#include <QString>

class CConfig;
class KVSpread;

// The function keys F2 to F12: each key's caption, type ("Instrument" or
// "Method") and command list, stored as "caption:type:cmd1;cmd2" under
// "KeyF<n>" in the application configuration (for all users) or in the
// user's own configuration. A key stored in both is the application's.
//
// The dialog shows one row per key (row r is key r + 1): key name, the
// all-users flag, caption, type and commands. A caption of "-" leaves the
// key unassigned, and such a key is stored nowhere. Esc presses Reset.
class DlgFctKeys : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kFirstKey = 2;
  static constexpr int kLastKey = 12;
  enum EColumn { ColKey = 1, ColAllUsers = 2, ColCaption = 3, ColType = 4, ColCommands = 5 };

  // pInstTypeIsLA chooses the defaults Reset fills in.
  explicit DlgFctKeys(bool pInstTypeIsLA, QWidget* pParent = nullptr);

  // True after OK, false after Cancel.
  bool Ok() const { return mOk; }

  // Fills the grid from both configurations.
  void Setup(const CConfig& pAppConfig, const CConfig& pUserConfig);
  // Writes the grid back into both configurations; nothing is saved.
  void Update(CConfig& pAppConfig, CConfig& pUserConfig) const;

  // Every key unassigned, then the defaults of the instrument type.
  void OnReset();
  // OK is refused, with a message, while a caption or a type holds ":":
  // the stored value could not be read back as it was typed.
  void OnOK();
  void OnCancel();
  void reject() override { OnCancel(); }

  KVSpread* Keys() const { return mKeys; }

  // "KeyF" + the key's number.
  static QString FunctionKeyConfigName(int pKey);
  // The key's stored value: the application's when it has one, else the
  // user's, else "".
  static QString FunctionKeyEntry(const CConfig& pAppConfig, const CConfig& pUserConfig, int pKey);

 protected:
  void keyPressEvent(class QKeyEvent* pEvent) override;

 private:
  void ClearRow(int pRow);
  void SetRow(int pRow, bool pAllUsers, const QString& pCaption, const QString& pType, const QString& pCommands);
  // The first row whose caption or type holds ":", 0 for none.
  int RowWithSeparator() const;

  bool mInstTypeIsLA;
  bool mOk = false;
  KVSpread* mKeys;
};
