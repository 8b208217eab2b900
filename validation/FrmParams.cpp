#include "FrmParams.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "kvbase/CConvert.h"
#include "kvbase/CLocalizer.h"
#include "kvcontrols/KVEntry.h"
#include "platform/Desktop.h"
#include "platform/PlatformErrors.h"

namespace Validation {

namespace {
constexpr int kFieldTwips = 810;     // one number field
constexpr int kRowCaptionTwips = 1150;  // "Rayleight 1" left of a start entry
constexpr int kResultCaptionTwips = 650;  // "Result" left of a minimum entry
constexpr int kEntryHeightTwips = 315;

// The entry names of one scan row, in column order: start, end, ExWl,
// ExSlit, EmSlit, gain, Y maximum, min, max.
const char* const kScanFields[] = {"Start", "End", "ExWl", "ExSlit", "EmSlit", "Gain", "YMax", "Min", "Max"};
// The entry names of the time-drive row, in column order.
const char* const kTDEntries[] = {"KVETDEnd",    "KVETDExWL", "KVETDEmWL", "KVETDExSlit",
                                  "KVETDEmSlit", "KVETDGain", "KVETDYMax", "KVESignal"};

// The entry of a scan field: "KVERaman<Field>" for the Raman scan (row 0),
// "KVERal<Field>0" and "KVERal<Field>1" for the scatter scans (rows 1, 2).
QString ScanEntryName(int pRow, const char* pField) {
  if (pRow == 0) return QStringLiteral("KVERaman") + QLatin1String(pField);
  return QStringLiteral("KVERal") + QLatin1String(pField) + QString::number(pRow - 1);
}

QString FormatOf(const char* pField) {
  const QString field = QLatin1String(pField);
  return field == QLatin1String("Gain") || field == QLatin1String("YMax") ? QStringLiteral("0") : QStringLiteral("0.0");
}

// The whole number an entry holds, kept inside 32 bits.
int32_t WholeOf(double pValue) {
  if (!std::isfinite(pValue) || CConvert::IsNoValue(pValue)) return 0;
  const double clamped = std::clamp(std::round(pValue), double(std::numeric_limits<int32_t>::min()),
                                    double(std::numeric_limits<int32_t>::max()));
  return static_cast<int32_t>(clamped);
}
}  // namespace

FrmParams::FrmParams(CValidParams& pSets, const QString& pModel, QWidget* pParent)
    : QDialog(pParent), mSets(pSets), mModel(pModel) {
  setObjectName(QStringLiteral("FrmParams"));
  setWindowTitle(QStringLiteral("Parameter"));
  // A fixed border without a control box: the dialog ends through its
  // buttons (or Esc) only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  BuildLayout();
  CLocalizer::LocalizeForm(this);
  ShowParamEntries();
}

KVEntry* FrmParams::AddEntry(const QString& pName, int pDataType, const QString& pFormat) {
  auto* entry = new KVEntry(this);
  entry->setObjectName(pName);
  entry->SetID(pName);
  entry->SetDataType(pDataType);
  entry->SetOutFormat(pFormat);
  entry->SetLabelWidth(0);
  entry->setFixedSize(CKVControl::TwipsToPixels(kFieldTwips), CKVControl::TwipsToPixels(kEntryHeightTwips));
  mEntries.insert(pName, entry);
  mEntryOrder.append(entry);
  return entry;
}

QLabel* FrmParams::AddLabel(const QString& pName, const QString& pText) {
  auto* label = new QLabel(pText, this);
  label->setObjectName(pName);
  return label;
}

void FrmParams::BuildLayout() {
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(CKVControl::TwipsToPixels(60));
  const Qt::Alignment headAlign = Qt::AlignRight | Qt::AlignBottom;
  // A captioned entry is wider by its caption, so that its field lines up
  // with the header above it.
  auto caption = [](KVEntry* pEntry, const QString& pText, int pTwips) {
    pEntry->SetCaption(pText);
    pEntry->SetLabelWidth(pTwips);
    pEntry->setFixedWidth(CKVControl::TwipsToPixels(pTwips + kFieldTwips));
  };

  int row = 0;
  grid->addWidget(AddLabel(QStringLiteral("LblScanParams"), QStringLiteral("Scan Params:")), row++, 0, 1, 3);
  const char* const scanHeads[][2] = {{"LblStartWL", "Start WL"}, {"LblEndWL", "End WL"},   {"LblExWL", "Ex. WL"},
                                      {"LblExSlit", "Ex. Slit"},  {"LblEmSlit", "Em.Slit"}, {"LblGain", "Gain"},
                                      {"LblYMax", "Y-Max"},       {"LblMin", "MIN"},        {"LblMax", "MAX"}};
  for (int c = 0; c < 9; ++c)
    grid->addWidget(AddLabel(QLatin1String(scanHeads[c][0]), QLatin1String(scanHeads[c][1])), row, c, headAlign);
  ++row;
  const char* const rowCaptions[] = {"Raman", "Rayleight 1", "Rayleight 2"};
  for (int r = 0; r < 3; ++r, ++row) {
    for (int c = 0; c < 9; ++c) {
      KVEntry* entry = AddEntry(ScanEntryName(r, kScanFields[c]), KVEntry::TypeNumber, FormatOf(kScanFields[c]));
      if (c == 0) caption(entry, QLatin1String(rowCaptions[r]), kRowCaptionTwips);
      if (c == 7) caption(entry, QStringLiteral("Result"), kResultCaptionTwips);
      grid->addWidget(entry, row, c, Qt::AlignRight);
    }
  }

  grid->setRowMinimumHeight(row++, CKVControl::TwipsToPixels(200));
  grid->addWidget(AddLabel(QStringLiteral("LblTDParams"), QStringLiteral("TD Params:")), row++, 0, 1, 3);
  const char* const tdHeads[][2] = {{"LblTDTime", "Time [s]"},   {"LblTDExWL", "Ex. WL"}, {"LblTDEmWL", "Em. WL"},
                                    {"LblTDExSlit", "Ex. Slit"}, {"LblTDEmSlit", "Em.Slit"}, {"LblTDGain", "Gain"},
                                    {"LblTDYMax", "Y-Max"},      {"LblTDMin", "Min"}};
  for (int c = 0; c < 8; ++c)
    grid->addWidget(AddLabel(QLatin1String(tdHeads[c][0]), QLatin1String(tdHeads[c][1])), row, c, headAlign);
  ++row;
  for (int c = 0; c < 8; ++c) {
    const QString name = QLatin1String(kTDEntries[c]);
    const bool whole = name == QLatin1String("KVETDEnd") || name == QLatin1String("KVESignal");
    const bool noDecimals = whole || name == QLatin1String("KVETDGain") || name == QLatin1String("KVETDYMax");
    KVEntry* entry = AddEntry(name, whole ? KVEntry::TypeWhole : KVEntry::TypeNumber,
                              noDecimals ? QStringLiteral("0") : QStringLiteral("0.0"));
    if (c == 0) caption(entry, QStringLiteral("Raman"), kRowCaptionTwips);
    if (c == 7) caption(entry, QStringLiteral("Result"), kResultCaptionTwips);
    grid->addWidget(entry, row, c, Qt::AlignRight);
  }
  // Without a wavelength of its own the time drive runs at the Raman
  // scan's excitation and at the Raman peak it found: an empty field.
  Entry(QStringLiteral("KVETDExWL"))->SetNoValueAllowed(true);
  Entry(QStringLiteral("KVETDEmWL"))->SetNoValueAllowed(true);
  grid->addWidget(AddLabel(QStringLiteral("LblRatio"), QStringLiteral(":1")), row, 8, Qt::AlignLeft | Qt::AlignVCenter);

  auto* setDefault = NewDialogButton(this, QStringLiteral("CmdDefault"), QStringLiteral("Set Default"), false);
  auto* cancel = NewDialogButton(this, QStringLiteral("CmdCancel"), QStringLiteral("Cancel"), false);
  auto* save = NewDialogButton(this, QStringLiteral("CmdSave"), QStringLiteral("Save"), true);
  connect(setDefault, &QPushButton::clicked, this, &FrmParams::OnSetDefault);
  connect(cancel, &QPushButton::clicked, this, &FrmParams::OnCancel);
  connect(save, &QPushButton::clicked, this, &FrmParams::OnSave);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(setDefault);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(save);

  // Why "Save" refused the entries, in red above the buttons.
  mProblem = AddLabel(QStringLiteral("LblProblem"), QString());
  mProblem->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
  mProblem->setWordWrap(true);
  mProblem->hide();

  auto* outer = new QVBoxLayout(this);
  outer->addLayout(grid);
  outer->addSpacing(CKVControl::TwipsToPixels(200));
  outer->addWidget(mProblem);
  outer->addLayout(buttons);
  outer->setSizeConstraint(QLayout::SetFixedSize);
}

KVEntry* FrmParams::Entry(const QString& pName) const { return mEntries.value(pName, nullptr); }

void FrmParams::ShowParamEntries() {
  for (int r = 0; r < 3; ++r) {
    const CScanParams& set = r == 0 ? mSets.RamanScan : mSets.Scatter[r - 1];
    const double values[] = {set.Start, set.End, set.ExWl, set.ExSlit, set.EmSlit, set.Voltage, set.YMax, set.Min, set.Max};
    for (int c = 0; c < 9; ++c) Entry(ScanEntryName(r, kScanFields[c]))->SetValue(Variant(values[c]));
  }
  const CTDParams& td = mSets.RamanTD;
  const double values[] = {td.Duration, td.ExWl, td.EmWl, td.ExSlit, td.EmSlit, td.Voltage, td.YMax, double(td.MinSN)};
  for (int c = 0; c < 8; ++c) Entry(QLatin1String(kTDEntries[c]))->SetValue(Variant(values[c]));
}

double FrmParams::NumberOf(const QString& pName) const {
  const Variant value = Entry(pName)->Value();
  return value.IsNumeric() ? value.ToDouble() : CConvert::NoValue();
}

void FrmParams::TakeInto(CValidParams& pSets) const {
  for (int r = 0; r < 3; ++r) {
    CScanParams& set = r == 0 ? pSets.RamanScan : pSets.Scatter[r - 1];
    double* fields[] = {&set.Start, &set.End, &set.ExWl, &set.ExSlit, &set.EmSlit, &set.Voltage, &set.YMax, &set.Min, &set.Max};
    for (int c = 0; c < 9; ++c) *fields[c] = NumberOf(ScanEntryName(r, kScanFields[c]));
    set.Interval = kScanInterval;  // the speed stays as it is
  }
  CTDParams& td = pSets.RamanTD;
  double* fields[] = {&td.Duration, &td.ExWl, &td.EmWl, &td.ExSlit, &td.EmSlit, &td.Voltage, &td.YMax};
  for (int c = 0; c < 7; ++c) *fields[c] = NumberOf(QLatin1String(kTDEntries[c]));
  td.MinSN = WholeOf(NumberOf(QStringLiteral("KVESignal")));
  td.Interval = kTDInterval;
  td.Response = kTDResponse;
  // ExWlUsed and EmWlUsed belong to the last run, not to the dialog.
}

void FrmParams::TakeParamEntries() { TakeInto(mSets); }

bool FrmParams::ValidateParamEntries() const {
  // Every entry is asked, so that each invalid one is marked, not only
  // the first.
  bool valid = true;
  for (KVEntry* entry : mEntryOrder) valid = entry->IsValid() && valid;
  return valid;
}

void FrmParams::OnSetDefault() {
  // The defaults go into the sets in force at once: a later Cancel leaves
  // them there for the following runs (while the stored texts stay as they
  // were), which surprises users but is how the command has always worked.
  try {
    ModParams::SetDefaultParams(mSets, mModel);
  } catch (const KvError&) {
    // The dialog's errors are not shown; the entries show what is in force.
  }
  ShowParamEntries();
  ShowProblem(QString());
}

QString FrmParams::Problem() const { return mProblem->text(); }

void FrmParams::ShowProblem(const QString& pText) {
  mProblem->setText(pText);
  mProblem->setVisible(!pText.isEmpty());
}

QString FrmParams::MarkProblems(const CValidParams& pSets) {
  QStringList reasons;
  const auto mark = [this](std::initializer_list<QString> pNames) {
    for (const QString& name : pNames) Entry(name)->MarkRefused();
  };
  const auto reason = [&reasons](const QString& pRow, const char* pKey, const char* pText) {
    QString text = CLocalizer::GetText(QLatin1String(pKey), QLatin1String(pText));
    if (text.contains(QStringLiteral("%1"))) text = text.arg(CConvert::FormatLong(ModParams::kMaxPoints));
    reasons.append(pRow + QStringLiteral(": ") + text);
  };
  const char* const rowCaptions[] = {"Raman", "Rayleight 1", "Rayleight 2"};
  for (int r = 0; r < 3; ++r) {
    const CScanParams& set = r == 0 ? pSets.RamanScan : pSets.Scatter[r - 1];
    const int32_t problems = ModParams::ScanProblems(set);
    const QString row = CLocalizer::GetText(QLatin1String(rowCaptions[r]), QLatin1String(rowCaptions[r]));
    const QString start = ScanEntryName(r, "Start");
    const QString end = ScanEntryName(r, "End");
    const QString min = ScanEntryName(r, "Min");
    const QString max = ScanEntryName(r, "Max");
    if (problems & ModParams::StartNotBelowEnd) {
      mark({start, end});
      reason(row, "MsgStartNotBelowEnd", "the start wavelength must lie below the end wavelength");
    }
    if (problems & ModParams::NoLimit) {
      mark({min, max});
      reason(row, "MsgNoLimit", "both MIN and MAX are needed to judge the peak");
    }
    if (problems & ModParams::MinAboveMax) {
      mark({min, max});
      reason(row, "MsgMinAboveMax", "MIN must not lie above MAX");
    }
    if (problems & (ModParams::TooManyPoints | ModParams::NoInterval)) {
      mark({start, end});
      reason(row, "MsgScanTooManyPoints", "the scan would have more than %1 points");
    }
  }
  const int32_t problems = ModParams::TDProblems(pSets.RamanTD);
  const QString row = CLocalizer::GetText(QStringLiteral("Time drive"), QStringLiteral("Time drive"));
  if (problems & ModParams::NoDuration) {
    mark({QStringLiteral("KVETDEnd")});
    reason(row, "MsgNoDuration", "the time drive needs a duration above 0 s");
  }
  if (problems & (ModParams::TooManyPoints | ModParams::NoInterval)) {
    mark({QStringLiteral("KVETDEnd")});
    reason(row, "MsgTDTooManyPoints", "the time drive would have more than %1 points");
  }
  return reasons.join(QLatin1Char('\n'));
}

void FrmParams::OnSave() {
  ok = true;
  if (!ValidateParamEntries()) {
    ShowProblem(CLocalizer::GetText(QStringLiteral("MsgInvalidEntries"),
                                    QStringLiteral("The entries marked red do not hold a valid number.")));
    return;
  }
  // Sets that cannot be measured (start not below end, a missing limit, min
  // above max, no duration, too many points) are refused as a whole: the
  // sets in force stay untouched and the dialog stays open with the
  // offending entries marked and the reasons shown.
  CValidParams taken = mSets;
  TakeInto(taken);
  const QString problem = MarkProblems(taken);
  ShowProblem(problem);
  if (!problem.isEmpty()) return;
  mSets = taken;
  QDialog::accept();
}

void FrmParams::OnCancel() {
  ok = false;
  QDialog::reject();
}

void FrmParams::reject() { OnCancel(); }

}  // namespace Validation
