/*
 * Builds the module-selection dialog: three locked, row-selecting lists of module caption and id
 * (acquisition, calculation, presentation), two blue separator lines and OK/Cancel on the right.
 * After construction, Setup empties the lists and hides each one whose current id is "~". It then
 * stacks the shown lists from the top, resizes the dialog to fit, fills the lists with the
 * selectable modules of each type and preselects the current ones. The Selected getters read
 * column 2 of a list's selection, and OK and reject set mOk before the dialog closes.
 */
#include "DlgLoadModule.h"

#include <QFrame>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include "kvbase/CLocalizer.h"
#include "kvbase/CModuleInfo.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringUtil.h"
#include "platform/Desktop.h"
#include "kvcontrols/KVSpread.h"

namespace {

// Design sizes in twips.
constexpr int kListWidth = 4305;
// Indexed like mLists: acquisition, calculation, presentation.
constexpr int kListHeights[3] = {1845, 1335, 1335};
constexpr int kGap = 60;
constexpr int kBottom = 470;
constexpr int kWidth = 5715;
const char* const kListNames[3] = {"KVSAcquis", "KVSCalc", "KVSReport"};
// Both the stored id of the "None" row and the text looked up for its caption; SelectedId turns it
// back into "".
const QString kNone = QStringLiteral("None");

std::shared_ptr<CParamDef> ModuleColumn(const char* pID, const char* pCaption) {
  return CParamDef::Make(QString::fromLatin1(pID), CParamDef::TypeText, QString::fromLatin1(pCaption), QString(), 1,
                         QString(), QString(), QString(), true, 0, 0);
}

// With several rows selected, the last one in the returned order decides; column 2 holds the id.
QString SelectedId(const KVSpread& pList, bool pNoneIsEmpty) {
  const QList<int> rows = pList.SelectedRows();
  if (rows.isEmpty()) return QString();
  const QString id = pList.Cell(2, rows.last()).ToString();
  return pNoneIsEmpty && id == kNone ? QString() : id;
}

}  // namespace

DlgLoadModule::DlgLoadModule(QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("DlgLoadModule"));
  setWindowTitle(QStringLiteral("Select Module"));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xD8, 0xE4, 0xF8));
  setPalette(palette);
  setAutoFillBackground(true);
  const QFont font(QStringLiteral("Tahoma"), 9);
  for (int i = 0; i < 3; ++i) {
    auto* list = new KVSpread(this);
    list->setObjectName(QString::fromLatin1(kListNames[i]));
    list->AddColumn(ModuleColumn("Module", "Module"), 0);
    list->AddColumn(ModuleColumn("ID", "ID"), 0);
    list->SetSelectionMode(KVSpread::Selection::Rows);
    list->SetRowCaptionsVisible(false);
    list->SetPopupEnabled(false);
    list->SetLocked(true);
    list->View()->horizontalHeader()->setStretchLastSection(true);
    QFont bold = font;
    bold.setBold(true);
    list->View()->horizontalHeader()->setFont(bold);
    list->setFont(font);
    // Every list starts at the origin; Setup moves each shown list to its stacked place.
    CTwips::Place(list, 0, 0, kListWidth, kListHeights[i]);
    mLists[i] = list;
  }
  for (int i = 0; i < 2; ++i) {
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("LinSep%1").arg(i + 1));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette blue = line->palette();
    blue.setColor(QPalette::Window, QColor(0x00, 0x00, 0xFF));
    line->setPalette(blue);
    CTwips::Place(line, 0, 0, 4300, 45);
    // Hidden until Setup shows those lying between two shown lists.
    line->hide();
    mSeparators[i] = line;
  }
  auto* ok = NewDialogButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"), true);
  ok->setFont(font);
  CTwips::Place(ok, 4410, 60, 1215, 375);
  auto* cancel = NewDialogButton(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"), false);
  cancel->setFont(font);
  CTwips::Place(cancel, 4410, 465, 1215, 375);
  connect(ok, &QPushButton::clicked, this, &DlgLoadModule::OnOK);
  connect(cancel, &QPushButton::clicked, this, &DlgLoadModule::reject);
  // Until Setup runs, the size comes from the default of mHeight.
  setFixedSize(CTwips::ToPixelsX(kWidth), CTwips::ToPixelsY(mHeight));
  CLocalizer::LocalizeForm(this);
}

void DlgLoadModule::OnOK() {
  mOk = true;
  accept();
}

void DlgLoadModule::reject() {
  mOk = false;
  QDialog::reject();
}

void DlgLoadModule::Setup(const CModuleInfo& pInfo, const QString& pCurrAcq, const QString& pCurrCalc,
                          const QString& pCurrReport) {
  const QString current[3] = {pCurrAcq, pCurrCalc, pCurrReport};
  const char* const types[3] = {"ModAcq", "ModCalc", "ModPresent"};
  bool shown[3];
  for (int i = 0; i < 3; ++i) {
    KVSpread* list = mLists[i];
    // Emptied first, so that calling Setup again does not add the rows a second time.
    list->SetNrRows(0);
    if (i > 0) {
      list->AddRow();
      // The caption is "*" plus the localized text, but the id stays the untranslated kNone, so
      // that matching and SelectedId work in any language.
      list->SetCell(1, 1, Variant(QLatin1Char('*') + CLocalizer::GetText(kNone, QString())));
      list->SetCell(2, 1, Variant(kNone));
    }
    shown[i] = current[i] != QLatin1String("~");
    list->setVisible(shown[i]);
  }
  // If the middle list is hidden, neither separator shows, even when the lists above and below it
  // are both shown.
  mSeparators[0]->setVisible(shown[0] && shown[1]);
  mSeparators[1]->setVisible(shown[1] && shown[2]);

  // From the top; a hidden list takes no room.
  int y = 0;
  for (int i = 0; i < 3; ++i) {
    if (!shown[i]) continue;
    mLists[i]->move(0, CTwips::ToPixelsY(y));
    y += kListHeights[i] + kGap;
    // With all three shown: acquisition at 0 and separator 0 at 1875; calculation at 1905 and
    // separator 1 at 3270; presentation at 3300; y ends at 4695 and mHeight at 5165. With
    // calculation hidden, presentation moves up to 1905 and mHeight becomes 3770.
    if (i < 2) mSeparators[i]->move(0, CTwips::ToPixelsY(y - 30));
  }
  mHeight = y + kBottom;
  setFixedSize(CTwips::ToPixelsX(kWidth), CTwips::ToPixelsY(mHeight));

  // Modules are numbered from 1. A module whose type matches none of the three strings, or whose
  // list is hidden, is left out.
  for (int32_t row = 1; row <= pInfo.ModuleCount(); ++row) {
    if (!pInfo.ModuleSelectable(row)) continue;
    for (int i = 0; i < 3; ++i) {
      if (!shown[i] || pInfo.ModuleType(row) != QLatin1String(types[i])) continue;
      KVSpread* list = mLists[i];
      list->AddRow();
      // After AddRow, NrRows is the number of the new row.
      list->SetCell(1, list->NrRows(), Variant(pInfo.ModuleCaption(row)));
      list->SetCell(2, list->NrRows(), Variant(pInfo.ModuleID(row)));
    }
  }
  // The module names take the room they need ("Wavelength Scan" is wider
  // than the default column); the id column has the rest.
  for (KVSpread* list : mLists) list->View()->resizeColumnToContents(0);

  // The current module is preselected; the acquisition module's id is the
  // part of its method tag before the colon, and no current calculation or
  // presentation module is the "None" row.
  for (int i = 0; i < 3; ++i) {
    QString id = current[i];
    if (i == 0) {
      QString tag = id;
      id = CStringUtil::GetToken(tag, QStringLiteral(":"));
    } else if (id.isEmpty()) {
      id = kNone;
    }
    // Stays 0, and is passed to SelectRow as 0, when no row holds the id; when several rows do,
    // the last one is selected.
    int selected = 0;
    for (int row = 1; row <= mLists[i]->NrRows(); ++row) {
      if (mLists[i]->Cell(2, row).ToString() == id) selected = row;
    }
    mLists[i]->SelectRow(selected);
  }
}

// pList follows List: 0 acquisition, 1 calculation, 2 report.
void DlgLoadModule::SelectRow(int pList, int pRow) { mLists[pList]->SelectRow(pRow); }

// The acquisition list has no "None" row, so its id is returned unchanged.
QString DlgLoadModule::SelectedAcquis() const { return SelectedId(*mLists[0], false); }

QString DlgLoadModule::SelectedCalc() const { return SelectedId(*mLists[1], true); }

QString DlgLoadModule::SelectedReport() const { return SelectedId(*mLists[2], true); }
