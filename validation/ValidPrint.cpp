#include "ValidPrint.h"

#include <algorithm>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPrinter>

#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CLocalizer.h"
#include "platform/Hourglass.h"

namespace Validation {

namespace {
constexpr double kTwipsPerInch = 1440;
constexpr double kTwipsPerPoint = 20;
constexpr double kSmallPoints = 9.75;
constexpr double kTitlePoints = 13.5;

QString L(const QString& pLabel) { return CLocalizer::GetText(pLabel, pLabel); }

// The user's general form of a number; a missing value prints "~".
QString Num(double pValue) { return CConvert::FormatDouble(pValue, QString(), CConvert::kDisplayForm); }

bool Missing(double pValue) { return CConvert::IsNoValue(pValue); }

// The filter width of a scan: the mean of the two slits.
double MeanOf(double pA, double pB) { return Missing(pA) || Missing(pB) ? CConvert::NoValue() : (pA + pB) / 2; }

// Writes the report line by line as a printer's print position does: text
// goes on at the current position, a tab moves to a text column, a line end
// moves down by the line's spacing. All in the page's twips. Unlike a
// printer it keeps the report on the page: the columns shrink to fit a
// narrow page, a text that would pass the right edge goes on below at its
// own column, every part of a line stands on one baseline, and a block can
// ask to stay on one page.
class ReportWriter {
 public:
  ReportWriter(QPainter& pPainter, QPrinter& pPrinter) : mPainter(pPainter), mPrinter(pPrinter) {
    // Device pixels per twip. Device coordinates start at the corner of
    // the printable area unless the printer paints the full page.
    mScale = pPrinter.resolution() / kTwipsPerInch;
    const QRectF paper = pPrinter.paperRect(QPrinter::DevicePixel);
    const QRectF page = pPrinter.pageRect(QPrinter::DevicePixel);
    const QPointF corner = pPrinter.fullPage() ? QPointF() : page.topLeft() - paper.topLeft();
    const QPointF origin = QPointF(0.14 * paper.width(), 0.10 * paper.height()) - corner;
    QTransform transform;
    transform.translate(origin.x(), origin.y());
    transform.scale(mScale, mScale);
    mPainter.setTransform(transform);
    mRight = (pPrinter.width() - origin.x()) / mScale;
    mBottom = (pPrinter.height() - origin.y()) / mScale;
    SetFont(kSmallPoints, false);
  }

  void SetFont(double pPoints, bool pBold) {
    mFont = ValidPrint::ReportFont(pPoints * kTwipsPerPoint);
    mFont.setBold(pBold);
  }

  void SetBold(bool pBold) { mFont.setBold(pBold); }

  // A text column of the current font: its average character, but never so
  // wide that the report's columns would not fit between the origin and the
  // page's right edge.
  double ColumnWidth() const { return std::min(Metrics(mFont).averageCharWidth(), mRight / kReportColumns); }

  // To text column pColumn; past it already, first to the next line.
  void Tab(int pColumn) {
    const double x = pColumn * ColumnWidth();
    if (mX > x) EndLine();
    mX = x;
  }

  // The text at the current position; what does not fit before the right
  // edge goes on in the next lines at the same column, broken after a blank
  // where there is one.
  void Text(const QString& pText) {
    const double column = mX;
    QString rest = pText;
    while (!rest.isEmpty()) {
      const QFontMetricsF metrics = Metrics(mFont);
      const qsizetype fit = FittingLength(metrics, rest, mRight - mX);
      if (fit >= rest.size()) {
        Put(rest, metrics);
        return;
      }
      qsizetype cut = rest.lastIndexOf(QLatin1Char(' '), fit);
      if (cut <= 0) cut = fit;
      // Nothing fits after what the line holds already: all to the next.
      if (cut > 0) Put(rest.left(cut), metrics);
      rest = rest.mid(cut);
      while (rest.startsWith(QLatin1Char(' '))) rest.remove(0, 1);
      const bool lineHeldNothing = cut == 0 && mLine.isEmpty();
      EndLine();
      mX = column;
      // A column too narrow for a single character: from the line's start.
      if (lineHeldNothing) mX = 0;
    }
  }

  // Ends the line: every part of it on one baseline, the line as high as
  // its tallest font. A line that would pass the bottom goes on the next
  // page; the printer does not break pages by itself.
  void EndLine() {
    double ascent = Metrics(mFont).ascent();
    double height = Metrics(mFont).lineSpacing();
    if (!mLine.isEmpty()) {
      ascent = 0;
      height = 0;
      for (const Part& part : mLine) {
        ascent = std::max(ascent, Metrics(part.Font).ascent());
        height = std::max(height, Metrics(part.Font).lineSpacing());
      }
      if (mY > 0 && mY + height > mBottom) NewPage();
      for (const Part& part : mLine) {
        mPainter.setFont(part.Font);
        mPainter.drawText(QPointF(part.X, mY + ascent), part.Text);
      }
      mLine.clear();
    }
    mX = 0;
    mY += height;
  }

  void Line(const QString& pText = QString()) {
    Text(pText);
    EndLine();
  }

  // The next pLines lines of the current font stay on one page: a new page
  // now when they would not fit on this one.
  void KeepTogether(int pLines) {
    if (mY > 0 && mY + pLines * Metrics(mFont).lineSpacing() > mBottom) NewPage();
  }

  // Texts at text columns: pairs of column and text, a column of -1 going
  // on where the text before ended.
  void At(std::initializer_list<std::pair<int, QString>> pParts) {
    for (const auto& part : pParts) {
      if (part.first >= 0) Tab(part.first);
      Text(part.second);
    }
  }

 private:
  struct Part {
    double X;
    QString Text;
    QFont Font;
  };

  // The widest text column the report uses (the run date at 65 and its
  // ten characters, the verdict at 62 in bold) fits in this many.
  static constexpr double kReportColumns = 80;

  QFontMetricsF Metrics(const QFont& pFont) const { return QFontMetricsF(pFont, mPainter.device()); }

  // How many characters of pText fit in pRoom (0 when not even one does).
  static qsizetype FittingLength(const QFontMetricsF& pMetrics, const QString& pText, double pRoom) {
    if (pMetrics.horizontalAdvance(pText) <= pRoom) return pText.size();
    qsizetype low = 0;
    qsizetype high = pText.size();
    while (low < high) {
      const qsizetype mid = (low + high + 1) / 2;
      if (pMetrics.horizontalAdvance(pText.left(mid)) <= pRoom)
        low = mid;
      else
        high = mid - 1;
    }
    return low;
  }

  void Put(const QString& pText, const QFontMetricsF& pMetrics) {
    mLine.append(Part{mX, pText, mFont});
    mX += pMetrics.horizontalAdvance(pText);
  }

  void NewPage() {
    if (!mPrinter.newPage()) CErrorService::Check(PlatformError::PrinterError);
    mY = 0;
  }

  QPainter& mPainter;
  QPrinter& mPrinter;
  QFont mFont;
  QList<Part> mLine;
  double mScale = 1;
  double mX = 0;
  double mY = 0;
  double mRight = 0;
  double mBottom = 0;
};

constexpr int kOn = -1;  // no tab: the text follows the one before
constexpr int kBlockLines = 5;  // a parameter block: its heading and four lines

// One result row: description and limits (at columns 40 and 47)
// regular, result and state bold. Rows 2 and 4 have neither limits nor a
// state.
void ResultRow(ReportWriter& pOut, const CValidRowView& pRow, const QStringList& pLimits = {}) {
  const bool judged = !pLimits.isEmpty();
  pOut.SetBold(false);
  pOut.Text(pRow.Desc);
  const int limitColumns[] = {40, 47};
  for (int i = 0; i < std::min<int>(pLimits.size(), 2); ++i) pOut.At({{limitColumns[i], pLimits[i]}});
  pOut.SetBold(true);
  pOut.At({{52, pRow.Result}});
  // The state is printed in capitals; an empty one prints nothing.
  if (judged && !pRow.State.isEmpty()) pOut.At({{62, pRow.State.toUpper()}});
  pOut.EndLine();
  pOut.SetBold(false);
}

// The Raman scan and the scatter scans: pTitle, pExLabel and pEmLabel name
// the scan ("Raman Peak Scan", "Excitation Wl", "Emission Wl").
void ScanBlock(ReportWriter& pOut, const QString& pTitle, const QString& pExLabel, const QString& pEmLabel,
               const CScanParams& pSet) {
  pOut.KeepTogether(kBlockLines);
  pOut.Line(pTitle);
  pOut.At({{0, L(pExLabel) + "="}, {17, Num(pSet.ExWl)}, {kOn, " nm,"}, {31, L(pEmLabel) + "="}, {47, Num(pSet.Start)},
           {kOn, " nm to "}, {kOn, Num(pSet.End)}, {kOn, " nm"}});
  pOut.EndLine();
  pOut.At({{0, L("Data Interval") + "="}, {17, Num(pSet.Interval)}, {kOn, " nm,"}, {31, L("Scan Speed") + "="},
           {47, Num(pSet.Speed)}, {kOn, " nm/min"}});
  pOut.EndLine();
  pOut.At({{0, L("Excitation Slit") + "="}, {17, Num(pSet.ExSlit)}, {kOn, " nm,"}, {31, L("Emission Slit") + "="},
           {47, Num(pSet.EmSlit)}, {kOn, " nm"}});
  pOut.EndLine();
  pOut.At({{0, L("Filter type") + "= Golay Savitzky,"}, {31, L("Filterwidth") + "="},
           {47, Num(MeanOf(pSet.ExSlit, pSet.EmSlit))}, {kOn, " nm"}});
  pOut.EndLine();
  pOut.Line();
}

// The Raman S/N block: the time drive's own set, with the wavelengths the
// last run really used.
void SNBlock(ReportWriter& pOut, const CTDParams& pSet) {
  const QString minutes = Missing(pSet.Duration)
                              ? Num(pSet.Duration)
                              : CConvert::FormatDouble(pSet.Duration / 60, QStringLiteral("#0.0"), CConvert::kDisplayForm);
  pOut.KeepTogether(kBlockLines);
  pOut.Line(L("Raman S/N ratio"));
  pOut.At({{0, L("Excitation Wl") + "="}, {17, Num(pSet.ExWlUsed)}, {kOn, " nm,"}, {31, L("Emission Wl") + "= "},
           {50, Num(pSet.EmWlUsed)}, {kOn, " nm"}});
  pOut.EndLine();
  pOut.At({{0, L("Duration") + "="}, {17, minutes + " min,"}, {31, L("Integration Time") + "="},
           {50, Num(pSet.Interval)}, {kOn, " sec"}});
  pOut.EndLine();
  pOut.At({{0, L("Excitation Slit") + "="}, {17, Num(pSet.ExSlit)}, {kOn, " nm,"}, {31, L("Emission Slit") + "="},
           {50, Num(pSet.EmSlit)}, {kOn, " nm"}});
  pOut.EndLine();
  pOut.At({{0, L("Filter type") + "= Average, "}, {31, L("Filterwidth") + " = "}, {50, Num(pSet.Response)},
           {kOn, " sec"}});
  pOut.EndLine();
  pOut.Line();
}

// A small printer with a sheet coming out of it.
QPixmap PrinterPicture() {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::white);
  p.drawRect(QRectF(9.5, 2.5, 13, 12));
  p.setBrush(QColor(0xA0, 0xA0, 0xA0));
  p.drawRoundedRect(QRectF(2.5, 12.5, 27, 12), 2, 2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(8.5, 20.5, 15, 9));
  p.setPen(QPen(Qt::darkGray, 1));
  for (double y : {23.5, 26.5}) p.drawLine(QPointF(11, y), QPointF(21, y));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x00, 0xC0, 0x00));
  p.drawEllipse(QPointF(25.5, 16.5), 1.5, 1.5);
  return picture;
}
}  // namespace

void ValidPrint::PaintReport(QPainter& pPainter, QPrinter& pPrinter, const CValidReportView& pView) {
  ReportWriter out(pPainter, pPrinter);
  const CValidRowView* rows = pView.Rows;

  out.At({{65, CConvert::FormatDate(pView.RunTime, QStringLiteral("Short Date"))}});
  out.EndLine();
  out.SetFont(kTitlePoints, true);
  out.Line(L("Instrument Validation"));
  for (int i = 0; i < 3; ++i) out.Line();
  out.SetFont(kSmallPoints, false);
  out.At({{0, L("Company") + ":"}, {25, pView.Company}});
  out.EndLine();
  out.Line();
  out.At({{0, L("Instrument") + ":"}, {25, pView.Instrument}});
  out.EndLine();
  out.At({{0, L("Serial number") + ":"}, {25, pView.Serial}});
  out.EndLine();
  out.Line();
  out.At({{0, L("Time") + ":"}, {25, CConvert::FormatDate(pView.RunTime, QStringLiteral("Short Time"))}});
  out.EndLine();
  out.At({{0, L("Analyst") + ":"}, {25, pView.Analyst}});
  out.EndLine();
  for (int i = 0; i < 3; ++i) out.Line();

  out.SetBold(true);
  out.Line(L("Result") + ":");
  out.SetBold(false);
  out.At({{40, QStringLiteral("Min")}, {47, QStringLiteral("Max")}});
  out.SetBold(true);
  out.At({{52, L("Result")}});
  out.EndLine();
  out.SetBold(false);
  out.Line();
  ResultRow(out, rows[0], {pView.MinRamW, pView.MaxRamW});
  ResultRow(out, rows[1]);
  out.Line();
  ResultRow(out, rows[2], {pView.MinRamSN});
  ResultRow(out, rows[3]);
  out.Line();
  ResultRow(out, rows[4], {pView.MinRay[0], pView.MaxRay[0]});
  out.Line();
  ResultRow(out, rows[5], {pView.MinRay[1], pView.MaxRay[1]});
  out.Line();
  out.Line();

  out.SetBold(true);
  out.Line(L("Comments") + ":");
  out.SetBold(false);
  out.Line();
  out.Line(pView.Comment);
  out.Line();
  // The heading goes with the first block.
  out.KeepTogether(2 + kBlockLines);
  out.SetBold(true);
  out.Line(L("Parameters") + ":");
  out.SetBold(false);
  out.Line();
  ScanBlock(out, L("Raman Peak Scan"), QStringLiteral("Excitation Wl"), QStringLiteral("Emission Wl"),
            pView.Params.RamanScan);
  SNBlock(out, pView.Params.RamanTD);
  for (int i = 0; i < 2; ++i)
    ScanBlock(out, L("Rayleigh Scatter Scan") + " " + QString::number(i + 1), QStringLiteral("Fixed Wl"),
              QStringLiteral("Scan Wl"), pView.Params.Scatter[i]);
}

namespace {
QStringList& PinnedFamilies() {
  static QStringList families;
  return families;
}
}  // namespace

QStringList ValidPrint::ReportFamilies() {
  if (!PinnedFamilies().isEmpty()) return PinnedFamilies();
  return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")};
}

void ValidPrint::SetReportFamilies(const QStringList& pFamilies) { PinnedFamilies() = pFamilies; }

QFont ValidPrint::ReportFont(double pTwips) {
  QFont font;
  font.setFamilies(ReportFamilies());
  // Sized in the page's twips: a point size would be scaled down a second
  // time by the painter's transform.
  font.setPixelSize(qRound(pTwips));
  return font;
}

int32_t ValidPrint::PrintResults(QWidget* pOwner, const CValidReportView& pView) {
  return PrintWith(pOwner, [&pView](QPainter& pPainter, QPrinter& pPrinter) { PaintReport(pPainter, pPrinter, pView); });
}

int32_t ValidPrint::PrintWith(QWidget* pOwner, const CPrinting::PaintFn& pPaint) {
  try {
    // The printer the user chooses here is the one printed on; a cancelled
    // choice leaves the current printer as it was.
    if (!CPrinting::ChoosePrinter(pOwner)) return 0;
    QPrinter& printer = CPrinting::CurrentPrinter();
    Printing window(pOwner);
    window.show();
    CHourglass hourglass;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const int32_t error = CPrinting::Print(printer, [&](QPainter& pPainter, QPrinter& pPrinter) {
      try {
        pPaint(pPainter, pPrinter);
      } catch (const KvError&) {
        throw;
      } catch (const std::exception&) {
        // Any failure must reach the printing layer as a number, so that it
        // aborts the job instead of sending the half page.
        CErrorService::Check(PlatformError::PrinterError);
      }
    });
    window.hide();
    return error;
  } catch (const KvError& e) {
    return e.Number();
  }
}

Printing::Printing(QWidget* pParent) : QDialog(pParent), mPicture(new QLabel(this)), mTitle(new QLabel(this)) {
  setObjectName(QStringLiteral("Printing"));
  setWindowTitle(QStringLiteral("Printing ..."));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(false);
  mPicture->setObjectName(QStringLiteral("Picture1"));
  mPicture->setPixmap(PrinterPicture());
  mTitle->setObjectName(QStringLiteral("Label1"));
  mTitle->setText(QStringLiteral("Instrument Validation"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(9.75);
  font.setBold(true);
  mTitle->setFont(font);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(mPicture);
  layout->addSpacing(12);
  layout->addWidget(mTitle);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  CLocalizer::LocalizeForm(this);
}

QString Printing::Title() const { return mTitle->text(); }

}  // namespace Validation
