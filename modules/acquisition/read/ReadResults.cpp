// The read module's result table: one row per measured standard or sample,
// the sample ID and the values of the present read mode; the page laid out
// around it.
#include "UCRead.h"

#include <utility>
#include <vector>
#include <QFrame>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CDataServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "kvcontrols/KVPicButton.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "panel/PanelLook.h"
#include "platform/Desktop.h"

namespace {

constexpr int kReadIDColumnWidth = 2000;     // twips
constexpr int kReadValueColumnWidth = 1400;  // twips
// The table's menu: Copy and Save.
constexpr int kReadTablePopupCode = 72;

std::shared_ptr<CParamDef> SampleIDColumnDef() {
  return CAppServices::NewParamDef(CDataServices::SampleIDKey(), CParamDef::TypeText,
                                   CLocalizer::GetText(QStringLiteral("Sample ID")), QString(), 1, QString(), QString(),
                                   QString(), true, 0, 0);
}

}  // namespace

void UCRead::BuildResultDefs() {
  const char* const defs[][3] = {{"Int", "#", "0.000"},   {"Temp", "\u00b0C", "0.0"}, {"Polar", "#", "0.000"},
                                 {"Anis", "#", "0.000"},  {"Ivv", "#", "0.000"},      {"Ivh", "#", "0.000"}};
  mResultDefs.clear();
  for (const auto& def : defs) {
    const QString id = QLatin1String(def[0]);
    mResultDefs.push_back(CAppServices::NewParamDef(id, CParamDef::TypeNumber, CLocalizer::GetText(id),
                                                    QString::fromUtf8(def[1]), 1, QLatin1String(def[2]), QString(),
                                                    QString(), true, 0, 0));
  }
}

std::shared_ptr<CParamDef> UCRead::ResultDef(const QString& pID) const {
  for (const auto& def : mResultDefs)
    if (def->ID() == pID) return def;
  CErrorService::Check(PlatformError::ObjectRequired);
  return nullptr;
}

QStringList UCRead::ModeColumns() const {
  switch (mReadMode) {
    case ModeIntensity:
      return {QStringLiteral("Int"), QStringLiteral("Temp")};
    case ModePolarization:
      return {QStringLiteral("Polar"), QStringLiteral("Ivv"), QStringLiteral("Ivh"), QStringLiteral("Temp")};
    case ModeAnisotropy:
      return {QStringLiteral("Anis"), QStringLiteral("Ivv"), QStringLiteral("Ivh"), QStringLiteral("Temp")};
    default:
      return {};
  }
}

void UCRead::InitResultViews() {
  // The page as this module is designed: a shorter table, a taller setup
  // panel.
  Place(PgSetup(), 0, 0, 10815, 7995);
  Place(PnlResult(), -30, -30, 10680, 2745);
  Place(PnlSetup(), -30, 2730, 10680, 1440);
  Place(PnlInst(), -30, 4170, 10680, 3585);
  if (PanelControl()) Place(PanelControl(), 30, 30, 8415, 3435);
  Place(HideDetailsButton(), 8250, 4350, 1845, 345);
  Place(ShowDetailsButton(), 8250, 4710, 1845, 345);

  KVSpread& table = *Spread();
  Place(&table, 0, 0, 10470, 2655);
  table.SetPopupCode(kReadTablePopupCode);
  table.setFont(PanelLook::Font(9));

  BuildResultDefs();
  table.Clear();
  table.SetNrCols(0);
  table.SetNrRows(0);
  table.AddColumn(SampleIDColumnDef(), kReadIDColumnWidth);
  table.AddColumn(ResultDef(QStringLiteral("Int")), kReadValueColumnWidth);
  table.AddColumn(ResultDef(QStringLiteral("Temp")), kReadValueColumnWidth);
}

void UCRead::LayoutResultTable() {
  KVSpread& table = *Spread();
  table.SetNrCols(1);
  table.SetNrRows(0);
  for (const QString& id : ModeColumns()) table.AddColumn(ResultDef(id), kReadValueColumnWidth);
}

void UCRead::ClearResultViews() { Spread()->SetNrRows(0); }

int32_t UCRead::ShowAcqData() {
  KVSpread& table = *Spread();
  // The rows read go into the table in one step and their cells reach the
  // view as one change: a read of thousands of items would otherwise lay
  // the table out anew for every row.
  std::vector<std::pair<QString, const CAcqRecord*>> rows;
  int32_t failure = 0;
  try {
    table.SetNrRows(0);
    const CAcqData& data = Data();
    // In the order of the records; their point index plays no part.
    for (int32_t i = 1; i <= data.RecordCount(); ++i) {
      const CAcqRecord& record = data.Record(i);
      if (record.Item <= 0) continue;
      const QString id = record.ResType == CAcqData::ResStandard ? data.StdID(record.Item) : data.SampleID(record.Item);
      rows.emplace_back(CurveName(id), &record);
    }
  } catch (const KvError& error) {
    // The rows read before the failure are shown.
    failure = error.Number();
  }
  try {
    const int shown = mReadMode > ModeIntensity ? 4 : 2;
    table.SetNrRows(static_cast<int>(rows.size()));
    const KVSpreadModel::CBatch batch(table.Model());
    for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
      const auto& [name, record] = rows[static_cast<size_t>(row - 1)];
      table.SetCell(1, row, Variant(name));
      // A record with fewer values than the mode shows leaves the rest empty.
      for (int v = 1; v <= shown && v <= static_cast<int>(record->Values.size()); ++v)
        table.SetCell(v + 1, row, Variant(record->Values[v - 1]));
    }
  } catch (const KvError& error) {
    return error.Number();
  }
  return failure;
}
