#pragma once
#include <QDialog>
#include <QHash>
#include <QString>

#include "validation/core/ValidParams.h"

class KVEntry;
class QLabel;
class QPushButton;

namespace Validation {

// "Setup Ranges": edits the four test parameter sets of the validation.
//
// The scan rows show start, end, ExWl, slits, gain, Y maximum and the peak
// limits; the time-drive row shows duration, wavelengths, slits, gain, Y
// maximum and the minimum S/N. Scan interval and speed, the time-drive
// interval and response, and the wavelengths the last run used have no
// entry: they keep their values (the intervals and the response are forced
// to the program's fixed values on Save).
class FrmParams : public QDialog {
  Q_OBJECT
 public:
  // Works on the sets in force: "Set Default" changes them at once (a later
  // Cancel keeps the defaults, as the program always did).
  FrmParams(CValidParams& pSets, const QString& pModel, QWidget* pParent = nullptr);

  // True after "Save" (also while the dialog stays open on an invalid
  // entry), false after "Cancel".
  bool ok = false;

  // Sets -> entries.
  void ShowParamEntries();
  // Entries -> sets, with the scan intervals 0.5, the time-drive interval
  // 0.1 and the response 10.
  void TakeParamEntries();
  // True when every entry holds a value of its type.
  bool ValidateParamEntries() const;

  void OnSetDefault();
  void OnSave();
  void OnCancel();

  // By entry name, e.g. "KVERamanStart", "KVERalStart0", "KVETDEnd",
  // "KVESignal"; nullptr for an unknown name.
  KVEntry* Entry(const QString& pName) const;
  // Why the last "Save" kept the dialog open, one reason a line; "" after a
  // Save that went through or before any.
  QString Problem() const;

  // The fixed steps the dialog puts into every set it takes.
  static constexpr double kScanInterval = 0.5;  // nm
  static constexpr double kTDInterval = 0.1;    // s
  static constexpr double kTDResponse = 10;     // s

 protected:
  // Esc comes here: the same as "Cancel".
  void reject() override;

 private:
  void BuildLayout();
  KVEntry* AddEntry(const QString& pName, int pDataType, const QString& pFormat);
  QLabel* AddLabel(const QString& pName, const QString& pText);
  void TakeInto(CValidParams& pSets) const;
  double NumberOf(const QString& pName) const;
  // Marks the entries behind each problem of the taken sets and returns
  // the reasons, one a line ("" when the sets can be measured).
  QString MarkProblems(const CValidParams& pSets);
  void ShowProblem(const QString& pText);

  CValidParams& mSets;
  QString mModel;
  QHash<QString, KVEntry*> mEntries;
  QList<KVEntry*> mEntryOrder;
  QLabel* mProblem = nullptr;
};

}  // namespace Validation
