#pragma once
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QStringList>
#include <QTextItem>

// A printer that prints nothing but keeps every text drawn on it, with its
// place in the painter's logical coordinates, its font and its page. The
// page layout and resolution are fixed by the test, so positions can be
// checked in twips.
class RecordingPrinter : public QPrinter {
 public:
  struct Item {
    int Page = 0;
    QPointF Pos;  // baseline start, logical coordinates
    QString Text;
    QFont Font;
  };

  explicit RecordingPrinter(const QPageLayout& pLayout = A4(), int pResolution = 1200)
      : QPrinter(QPrinter::HighResolution), mEngine(pLayout, pResolution) {
    setEngines(&mEngine, &mEngine);
  }

  static QPageLayout A4() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
  }

  const QList<Item>& Items() const { return mEngine.Items; }
  int Pages() const { return mEngine.Page + 1; }
  bool Aborted() const { return mEngine.Aborted; }

  // The printed lines in order, without the empty ones: the texts of one
  // baseline joined, a tab ("\t") where a text does not follow on from the
  // one before it.
  QStringList Lines() const {
    QStringList lines;
    const Item* previous = nullptr;
    double end = 0;
    for (const Item& item : Items()) {
      const bool sameLine = previous && previous->Page == item.Page && qFuzzyCompare(previous->Pos.y(), item.Pos.y());
      if (!sameLine) {
        lines.append(QString());
        end = 0;
      }
      if (item.Pos.x() - end > QFontMetricsF(item.Font).horizontalAdvance(QLatin1Char(' ')) / 2)
        lines.last() += QLatin1Char('\t');
      lines.last() += item.Text;
      end = item.Pos.x() + QFontMetricsF(item.Font).horizontalAdvance(item.Text);
      previous = &item;
    }
    return lines;
  }

  // The first item whose text is pText, nullptr when none is.
  const Item* Find(const QString& pText) const {
    for (const Item& item : Items())
      if (item.Text == pText) return &item;
    return nullptr;
  }

 private:
  class Engine : public QPaintEngine, public QPrintEngine {
   public:
    Engine(const QPageLayout& pLayout, int pResolution)
        : QPaintEngine(QPaintEngine::AllFeatures), mLayout(pLayout), mResolution(pResolution) {}

    // Paint engine: keeps the texts, draws nothing.
    bool begin(QPaintDevice*) override {
      State = QPrinter::Active;
      return true;
    }
    bool end() override {
      State = QPrinter::Idle;
      return true;
    }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& pPos, const QTextItem& pItem) override {
      Items.append(Item{Page, pPos, pItem.text(), pItem.font()});
    }
    QPaintEngine::Type type() const override { return QPaintEngine::User; }

    // Print engine: pages and the fixed layout.
    void setProperty(PrintEnginePropertyKey pKey, const QVariant& pValue) override {
      if (pKey == PPK_QPageLayout) mLayout = pValue.value<QPageLayout>();
      else if (pKey == PPK_FullPage) mFullPage = pValue.toBool();
    }
    QVariant property(PrintEnginePropertyKey pKey) const override {
      switch (pKey) {
        case PPK_QPageLayout: return QVariant::fromValue(mLayout);
        case PPK_QPageSize: return QVariant::fromValue(mLayout.pageSize());
        case PPK_QPageMargins:
          return QVariant::fromValue(qMakePair(mLayout.margins(), mLayout.units()));
        case PPK_Resolution: return mResolution;
        case PPK_FullPage: return mFullPage;
        case PPK_Orientation: return int(mLayout.orientation());
        case PPK_PageRect: return mLayout.paintRectPixels(mResolution);
        case PPK_PaperRect: return mLayout.fullRectPixels(mResolution);
        default: return QVariant();
      }
    }
    bool newPage() override {
      ++Page;
      return true;
    }
    bool abort() override {
      Aborted = true;
      return true;
    }
    int metric(QPaintDevice::PaintDeviceMetric pMetric) const override {
      const QRect paint = mFullPage ? mLayout.fullRectPixels(mResolution) : mLayout.paintRectPixels(mResolution);
      const QRectF paintMM = mFullPage ? mLayout.fullRect(QPageLayout::Millimeter)
                                       : mLayout.paintRect(QPageLayout::Millimeter);
      switch (pMetric) {
        case QPaintDevice::PdmWidth: return paint.width();
        case QPaintDevice::PdmHeight: return paint.height();
        case QPaintDevice::PdmWidthMM: return qRound(paintMM.width());
        case QPaintDevice::PdmHeightMM: return qRound(paintMM.height());
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY: return mResolution;
        case QPaintDevice::PdmNumColors: return INT_MAX;
        case QPaintDevice::PdmDepth: return 32;
        case QPaintDevice::PdmDevicePixelRatio: return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
      }
    }
    QPrinter::PrinterState printerState() const override { return State; }

    QList<Item> Items;
    int Page = 0;
    bool Aborted = false;
    QPrinter::PrinterState State = QPrinter::Idle;

   private:
    QPageLayout mLayout;
    int mResolution;
    bool mFullPage = false;
  };

  Engine mEngine;
};
