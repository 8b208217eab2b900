/*
 * Lays out the report toolbar in twips from a button table, named pieces and three lists, and lets
 * the host call Setup, UpdateDisplayedPage, UpdateFont and UpdateZoom by name. Setup shows the
 * groups by menu-code bits and moves the page group and the end piece after them. The page button
 * swaps its id, icon and tooltip between ShowTemplate and ShowReport; the host sets it, and
 * AfterPress flips it after each of its presses.
 */
#include "TBReport.h"

#include <cmath>
#include <QComboBox>
#include <QFontDatabase>

#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "CPicButton.h"
#include "FontArg.h"
#include "platform/Desktop.h"
#include "kvcontrols/KVControl.h"
#include "ToolbarArt.h"
#include "WbErrors.h"

namespace {
using ToolbarArt::kStartWidth;
using ToolbarArt::kSeparatorWidth;
using ToolbarArt::kEndWidth;
using K = CPressToolbar::EKind;

struct SReportButton {
  const char* Id;
  const char* ToolTip;
  K Kind;
  int Left;  // twips
  int Width;
  // Added to Left to give the icon's left edge: FontBold's icon sits at 2760 + 30 = 2790.
  int IconInset;
  int IconTop;
  int IconSize;
};

// Table order gives the numbers in EButton, since each AddButton appends the next one: FontBold is
// 1 and Print is 10.
constexpr SReportButton kReportButtons[] = {
    {"FontBold", "", K::Toggle, 2760, 420, 30, 120, 360},
    {"FontItalic", "", K::Toggle, 3180, 420, 30, 120, 360},
    {"ToggleFooter", "Toggle Header/Footer", K::Command, 4620, 540, 30, 60, 480},
    {"FormatPage", "Setup Page", K::Command, 5130, 570, 45, 60, 480},
    {"FormatPar", "Format Paragraph", K::Dialog, 5670, 570, 45, 60, 480},
    {"FormatChar", "Format Character", K::Dialog, 6210, 570, 45, 60, 480},
    {"ShowTemplate", "Show Template", K::Command, 6870, 600, 60, 60, 480},
    {"Copy", "Copy to clipboard", K::Command, 90, 600, 60, 60, 480},
    {"Export", "Export Report", K::Dialog, 630, 600, 60, 60, 480},
    {"Print", "Print Report", K::Dialog, 1230, 600, 60, 60, 480},
};

// Twips.
constexpr int kPageWidth = 600;
// Setup rebuilds the page button's cell from these whenever the page group shows, so its table
// place at 6870 holds only until then.
constexpr int kPageIconInset = 60;
constexpr int kListTop = 150;
// The output group ends at 1830 twips and the editing group at 6780.
constexpr int kOutputRight = 1230 + 600;      // right edge of "Print"
constexpr int kEditingRight = 6210 + 570;     // right edge of "FormatChar"

const char* const kSizes[] = {"6", "7", "8", "9", "10", "11", "12", "13", "14", "16", "18", "20"};
const char* const kZooms[] = {"25", "50", "75", "100", "125", "150", "200", "250", "400"};

// Shows pText in pList when the list holds it (exactly, case counts).
void ShowListText(QComboBox* pList, const QString& pText) {
  if (pList->currentText() == pText) return;
  const int index = pList->findText(pText, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0) pList->setCurrentIndex(index);
}
}  // namespace

TBReport::TBReport(QWidget* pParent)
    : CPressToolbar(pParent),
      mTemplateIcon(ToolbarArt::Icon(QStringLiteral("ShowTemplate"))),
      mReportIcon(ToolbarArt::Icon(QStringLiteral("ShowReport"))) {
  setObjectName(QStringLiteral("TBReport"));
  const QPixmap separator = ToolbarArt::Piece(ToolbarArt::EPiece::Separator);
  AddPiece(QStringLiteral("ImgStart"), ToolbarArt::Piece(ToolbarArt::EPiece::Start), 0, kStartWidth);
  AddPiece(QStringLiteral("ImgBGFixed(1)"), ToolbarArt::FixedBackground(), 90, 2580);
  AddPiece(QStringLiteral("ImgBGFixed(2)"), ToolbarArt::FixedBackground(), 3690, 840);
  AddPiece(QStringLiteral("ImgSep(0)"), separator, 2670, kSeparatorWidth);
  AddPiece(QStringLiteral("ImgSep(1)"), separator, 3600, kSeparatorWidth);
  AddPiece(QStringLiteral("ImgSep(2)"), separator, 4530, kSeparatorWidth);
  AddPiece(QStringLiteral("ImgSep(3)"), separator, 6780, kSeparatorWidth);
  AddPiece(QStringLiteral("ImgEnd"), ToolbarArt::Piece(ToolbarArt::EPiece::End), 7470, kEndWidth);
  for (const SReportButton& b : kReportButtons) {
    CPicButton* button = AddButton(QString::fromLatin1(b.Id), QString::fromLatin1(b.ToolTip), b.Left, b.Width,
                                   b.Left + b.IconInset, b.IconTop, b.IconSize);
    SetKind(button->Number(), b.Kind);
  }

  mFont = AddList(105, 1920, QStringLiteral("FontName"));
  mSize = AddList(1980, 645, QStringLiteral("FontSize"));
  mZoom = AddList(3735, 765, QStringLiteral("Zoom"));
  QStringList families;
  for (const QString& family : QFontDatabase::families()) {
    if (!family.isEmpty()) families << family;
  }
  families.sort();
  mFont->addItems(families);
  // The font and size lists show nothing until UpdateFont; zoom starts at 100.
  mFont->setCurrentIndex(-1);
  for (const char* size : kSizes) mSize->addItem(QString::fromLatin1(size));
  mSize->setCurrentIndex(-1);
  for (const char* zoom : kZooms) mZoom->addItem(QString::fromLatin1(zoom));
  mZoom->setCurrentIndex(mZoom->findText(QStringLiteral("100")));
  SetWidthTwips(7470 + kEndWidth);

  DefineMethod(QStringLiteral("Setup"), [this](Args& pArgs) {
    Setup(ArgAt(pArgs, 0).ToLong());
    return Variant();
  });
  DefineMethod(QStringLiteral("UpdateDisplayedPage"), [this](Args& pArgs) {
    UpdateDisplayedPage(ArgAt(pArgs, 0).ToLong());
    return Variant();
  });
  DefineMethod(QStringLiteral("UpdateFont"), [this](Args& pArgs) {
    // An argument that is no object fails in FontFromObject before any list changes.
    UpdateFont(FontFromObject(ArgAt(pArgs, 0)));
    return Variant();
  });
  DefineMethod(QStringLiteral("UpdateZoom"), [this](Args& pArgs) {
    UpdateZoom(ArgAt(pArgs, 0).ToDouble());
    return Variant();
  });
}

QComboBox* TBReport::AddList(int pLeft, int pWidth, const QString& pReportId) {
  auto* list = new QComboBox(this);
  list->setEditable(false);
  // The design font: the places are made for it, and "100" is cut to
  // "10" in the window's larger font.
  list->setFont(CDesignFont::Tahoma(8));
  list->move(CKVControl::TwipsToPixels(pLeft), CKVControl::TwipsToPixels(kListTop));
  list->resize(CKVControl::TwipsToPixels(pWidth), list->sizeHint().height());
  // activated is the user's choice only; setting the list from code does
  // not report.
  connect(list, &QComboBox::activated, this, [this, list, pReportId](int) {
    // activated fires after the choice is made, so currentText is the chosen entry.
    RunUserAction([this, list, pReportId] { RaiseStatus(pReportId, list->currentText()); });
  });
  return list;
}

void TBReport::ShowEditingGroup(bool pVisible) {
  for (const char* name : {"ImgBGFixed(1)", "ImgBGFixed(2)", "ImgSep(0)", "ImgSep(1)", "ImgSep(2)"}) {
    Piece(QString::fromLatin1(name))->setVisible(pVisible);
  }
  mFont->setVisible(pVisible);
  mSize->setVisible(pVisible);
  mZoom->setVisible(pVisible);
  // Numbers 1 to 6: both toggles, ToggleFooter and the three format buttons.
  for (int n = FontBold; n <= FormatChar; ++n) ShowButton(n, pVisible);
}

void TBReport::Setup(int32_t pMenuCode) {
  // Code 5 shows the editing group and the page button without the output group; code 0 hides
  // everything but the start and end pieces.
  const bool editing = pMenuCode & 1;
  const bool output = pMenuCode & 2;
  const bool page = pMenuCode & 4;
  ShowEditingGroup(editing);
  for (int n = Copy; n <= Print; ++n) ShowButton(n, output);
  Piece(QStringLiteral("ImgSep(3)"))->setVisible(page);
  ShowButton(PageButton, page);

  // The two left groups keep their places; only the page group and the
  // end piece follow the last shown element.
  int right = output ? kOutputRight : (editing ? kEditingRight : kStartWidth);
  // Code 6: right is 1830 and ImgSep(3) sits there. The page button follows at 1830 plus
  // kSeparatorWidth, 600 twips wide, with ImgEnd after it.
  if (page) {
    Piece(QStringLiteral("ImgSep(3)"))->SetCell(right, kSeparatorWidth);
    CPicButton* button = Button(PageButton);
    const int left = right + kSeparatorWidth;
    button->SetCell(left, kPageWidth);
    // Only the icon's left edge moves; its top and size stay those from the table, 60 and 480.
    button->SetIconPlace(left + kPageIconInset, button->IconTop(), button->IconSize());
    right = left + kPageWidth;
  }
  Piece(QStringLiteral("ImgEnd"))->SetCell(right, kEndWidth);
  // With both groups shown, the output call comes second, so the page button offers the template.
  if (editing) UpdateDisplayedPage(2);
  if (output) UpdateDisplayedPage(1);
  SetWidthTwips(right + kEndWidth);
}

void TBReport::UpdateDisplayedPage(int32_t pPage) {
  CPicButton* button = Button(PageButton);
  if (pPage == 1) {
    button->SetIcon(mTemplateIcon, QStringLiteral("ShowTemplate"));
    // The id changes with the icon, so the next press reports the new id and AfterPress reads it
    // to flip the page.
    button->SetId(QStringLiteral("ShowTemplate"));
    button->setToolTip(CLocalizer::GetText(QStringLiteral("ShowTemplate"), QString()));
  } else if (pPage == 2) {
    button->SetIcon(mReportIcon, QStringLiteral("ShowReport"));
    button->SetId(QStringLiteral("ShowReport"));
    button->setToolTip(CLocalizer::GetText(QStringLiteral("ShowReport"), QString()));
  }
}

void TBReport::UpdateFont(const QFont& pFont) {
  ShowListText(mFont, pFont.family());
  // Sizes are whole points in the list; a half goes to the even neighbour.
  const double size = std::nearbyint(pFont.pointSizeF());
  // Halves round to even: 10.5 gives 10 and 11.5 gives 12. A size missing from the list, such as
  // 15, leaves the list unchanged.
  ShowListText(mSize, QString::number(static_cast<long long>(size)));
  SetPressed(FontBold, pFont.bold());
  SetPressed(FontItalic, pFont.italic());
}

void TBReport::UpdateZoom(double pFactor) {
  // The factor is formatted with up to 15 significant digits and matched exactly: 75 gives "75"
  // and matches, while 33.3 gives "33.3" and fails.
  const int index = mZoom->findText(QString::number(pFactor, 'g', 15), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index < 0) CErrorService::Check(WbError::ZoomNotListed());
  mZoom->setCurrentIndex(index);
}

void TBReport::SetPiecePictures(const QPixmap& pSep, const QPixmap& pEnd) {
  // The fixed backgrounds keep their pictures.
  for (const char* name : {"ImgSep(0)", "ImgSep(1)", "ImgSep(2)", "ImgSep(3)"}) {
    // ImgSep(3) of the page group takes the separator picture too; ImgStart keeps its own.
    Piece(QString::fromLatin1(name))->SetPicture(pSep);
  }
  Piece(QStringLiteral("ImgEnd"))->SetPicture(pEnd);
}

void TBReport::AfterPress(int pNumber, const QString& pIdBefore) {
  if (pNumber != PageButton) return;
  // Deciding by the id from before the press gives the same result whether or not the handler
  // already switched the page: a press on ShowTemplate ends with the report offered.
  if (pIdBefore == QLatin1String("ShowTemplate")) {
    UpdateDisplayedPage(2);
  } else if (pIdBefore == QLatin1String("ShowReport")) {
    UpdateDisplayedPage(1);
  }
}
