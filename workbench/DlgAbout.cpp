/*
 * Builds two small fixed-size dialogs whose widgets are placed in twips through CTwips: an About
 * box with the product name and revision in red bold labels between two engraved rules, and an
 * instrument picker around a row-selecting grid. Each constructor localizes the form only after
 * all its widgets exist. The About box sets its title and texts after that, so whatever
 * LocalizeForm gave them is overwritten. DlgSelectInst is filled by Setup, and OnSelect or
 * OnCancel record the outcome in mOk and mSelectedInst before closing with done, where callers
 * read it.
 */
#include "DlgAbout.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "kvbase/CLocalizer.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "kvcontrols/KVSpread.h"
#include "platform/AppVersion.h"
#include "platform/Desktop.h"
#include "workbench/controls/ToolbarArt.h"

namespace {

// CustomizeWindowHint with only WindowTitleHint gives a title bar without the default system
// buttons; DlgSelectInst adds the close button to these flags.
constexpr Qt::WindowFlags kAboutFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// Bold Arial label in pure red at pPoints points; its rectangle is given in twips and converted by
// CTwips.
QLabel* RedLabel(QWidget* pParent, const char* pName, double pPoints, int pLeft, int pTop, int pWidth, int pHeight) {
  auto* label = new QLabel(pParent);
  label->setObjectName(QString::fromLatin1(pName));
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(pPoints);
  font.setBold(true);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
  label->setPalette(palette);
  CTwips::Place(label, pLeft, pTop, pWidth, pHeight);
  return label;
}

// A grey line over a white one, as an engraved rule.
void AboutRule(QWidget* pParent, int pTop, int pWidth) {
  // Two strips 15 twips high, grey at pTop and white just under it at pTop + 15, each inset 120
  // twips on both sides, so a 6090-twip dialog gets rules 5850 twips long.
  const std::pair<const char*, QColor> lines[] = {{"Line1", QColor(0x80, 0x80, 0x80)},
                                                  {"Line1White", QColor(0xFF, 0xFF, 0xFF)}};
  int top = pTop;
  for (const auto& [name, colour] : lines) {
    auto* line = new QFrame(pParent);
    line->setObjectName(QString::fromLatin1(name));
    line->setFrameShape(QFrame::NoFrame);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
    CTwips::Place(line, 120, top, pWidth - 240, 15);
    top += 15;
  }
}

// A text column whose ID and caption are both pID, with entry kind 1.
std::shared_ptr<CParamDef> InstColumn(const char* pID) {
  return CParamDef::Make(QString::fromLatin1(pID), CParamDef::TypeText, QString::fromLatin1(pID), QString(), 1,
                         QString(), QString(), QString(), true, 0, 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// DlgAbout
// ---------------------------------------------------------------------------

DlgAbout::DlgAbout(QWidget* pParent) : QDialog(pParent, kAboutFlags) {
  setObjectName(QStringLiteral("DlgAbout"));
  // Shared by both rules, the Cancel button's right-aligned position and the fixed width, so
  // changing it moves all of them together.
  constexpr int kAboutWidth = 6090;
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("picIcon"));
  icon->setPixmap(ToolbarArt::Icon(QStringLiteral("ToGraph"), 480));
  CTwips::Place(icon, 240, 240, 480, 480);
  mAppName = RedLabel(this, "LblAppName", 26.25, 960, 300, 4800, 720);
  mRevision = RedLabel(this, "LblRevision", 9, 960, 1140, 4800, 300);
  AboutRule(this, 1800, kAboutWidth);
  AboutRule(this, 3480, kAboutWidth);
  auto* cancel = NewDialogButton(this, QStringLiteral("cmdCancel"), QStringLiteral("Cancel"), true);
  // Right-aligned with a 240-twip margin: left = 6090 - 1215 - 240 = 4635.
  CTwips::Place(cancel, kAboutWidth - 1215 - 240, 3720, 1215, 375);
  connect(cancel, &QPushButton::clicked, this, &DlgAbout::OnCancel);
  setFixedSize(CTwips::ToPixelsX(kAboutWidth), CTwips::ToPixelsY(4530));

  CLocalizer::LocalizeForm(this);
  setWindowTitle(QStringLiteral("About Tavrix"));
  mAppName->setText(QStringLiteral("Tavrix"));
  mRevision->setText(CAppVersion::Revision());
}

QString DlgAbout::AppName() const { return mAppName->text(); }

QString DlgAbout::Revision() const { return mRevision->text(); }

// ---------------------------------------------------------------------------
// DlgSelectInst
// ---------------------------------------------------------------------------

DlgSelectInst::DlgSelectInst(QWidget* pParent)
    : QDialog(pParent, kAboutFlags | Qt::WindowCloseButtonHint), mInst(new KVSpread(this)) {
  setObjectName(QStringLiteral("DlgSelectInst"));
  setWindowTitle(QStringLiteral("Select Instrument"));
  setFont(QFont(QStringLiteral("Tahoma"), 9));
  mInst->setObjectName(QStringLiteral("KVSInst"));
  for (const char* column : {"Name", "Type", "Serial"}) mInst->AddColumn(InstColumn(column), 0);
  mInst->SetSelectionMode(KVSpread::Selection::Rows);
  mInst->SetRowCaptionsVisible(true);
  mInst->SetPopupEnabled(false);
  mInst->SetLocked(true);
  mInst->View()->horizontalHeader()->setStretchLastSection(true);
  CTwips::Place(mInst, 60, 60, 4680, 2025);
  auto* select = NewDialogButton(this, QStringLiteral("KVBSelect"), QStringLiteral("Select"), true);
  auto* cancel = NewDialogButton(this, QStringLiteral("KVBCancel"), QStringLiteral("Cancel"), false);
  CTwips::Place(select, 4860, 60, 1215, 375);
  CTwips::Place(cancel, 4860, 495, 1215, 375);
  connect(select, &QPushButton::clicked, this, &DlgSelectInst::OnSelect);
  connect(cancel, &QPushButton::clicked, this, &DlgSelectInst::OnCancel);
  setFixedSize(CTwips::ToPixelsX(6300), CTwips::ToPixelsY(2565));
  CLocalizer::LocalizeForm(this);
}

void DlgSelectInst::Setup(const CStringList& pList) {
  // Emptying the grid first makes a repeated Setup replace the rows instead of adding to them.
  mInst->SetNrRows(0);
  for (int32_t i = 1; i <= pList.Count(); ++i) {
    // The first three fields; anything after them is not shown.
    QString rest = pList.Item(i);
    mInst->AddRow();
    // GetToken takes the text up to the next ";" off rest, so three calls yield the first three
    // fields; for "X;UV;123;old" the row shows X, UV and 123 and "old" is dropped.
    for (int col = 1; col <= 3; ++col) mInst->SetCell(col, i, Variant(CStringUtil::GetToken(rest, QStringLiteral(";"))));
  }
}

void DlgSelectInst::OnSelect() {
  mOk = true;
  mSelectedInst.clear();
  const QList<int> rows = mInst->SelectedRows();
  // With no selected row the dialog still accepts with mOk true and an empty SelectedInst, so
  // callers must check both.
  if (!rows.isEmpty()) {
    const int row = rows.first();
    // Only the first selected row counts; columns 2 and 3 give the record id, e.g. "UV#123".
    mSelectedInst = mInst->Cell(2, row).ToString() + QLatin1Char('#') + mInst->Cell(3, row).ToString();
  }
  done(QDialog::Accepted);
}

// Also reached through reject, so Escape and the close button end the same way as Cancel.
void DlgSelectInst::OnCancel() {
  mOk = false;
  mSelectedInst.clear();
  done(QDialog::Rejected);
}
