#include "Desktop.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>

#include "PlatformErrors.h"
#include "Seam.h"

IDesktop::~IDesktop() = default;

namespace {
int32_t CheckFolder(const QString& pFolder) {
  return QFileInfo(pFolder).isDir() ? 0 : PlatformError::PathNotFound;
}

class CQtDesktop : public IDesktop {
 public:
  void Beep() override { QApplication::beep(); }
  int32_t OpenFolder(const QString& pFolder) override {
    if (int32_t error = CheckFolder(pFolder)) return error;
    // Handed over as a file URL, never through a shell, so a folder name
    // cannot turn into a command.
    const QString folder = QFileInfo(pFolder).absoluteFilePath();
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return 0;
    // The desktop hands folders to xdg-open; without it the folder is
    // there but nothing opens it, and the message says so.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
      PlatformError::SetContext(QStringLiteral("xdg-open, the program that opens %1, is not installed").arg(folder));
      return PlatformError::FileNotFound;
    }
    PlatformError::SetContext(folder);
    return PlatformError::PathFileAccess;
  }
};

CSeam<IDesktop> gDesktop;

constexpr double kTwipsPerInch = 1440.0;
constexpr double kDefaultDpi = 96.0;

double ScreenDpi(bool pHorizontal) {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
  if (!screen) return kDefaultDpi;
  const double dpi = pHorizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  return dpi > 0 ? dpi : kDefaultDpi;
}
}  // namespace

IDesktop& CDesktop::Instance() {
  static CQtDesktop real;
  return gDesktop.Get(real);
}

IDesktop* CDesktop::Set(IDesktop* pDesktop) { return gDesktop.Set(pDesktop); }

int32_t CDesktop::SetClipboardText(const QString& pText) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return PlatformError::ClipboardUnavailable;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return PlatformError::ClipboardUnavailable;
  clipboard->clear();
  clipboard->setText(pText);
  return 0;
}

int32_t CDesktop::SetClipboardTextAndHtml(const QString& pText, const QString& pHtml) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return PlatformError::ClipboardUnavailable;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return PlatformError::ClipboardUnavailable;
  auto* data = new QMimeData;
  data->setText(pText);
  data->setHtml(pHtml);
  clipboard->setMimeData(data);
  return 0;
}

QString CDesktop::ClipboardHtml() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QString();
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasHtml() ? data->html() : QString();
}

QString CDesktop::ClipboardText() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QString();
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

CRecordingDesktop::CRecordingDesktop() { mPrevious = CDesktop::Set(this); }

CRecordingDesktop::~CRecordingDesktop() { CDesktop::Set(mPrevious); }

int32_t CRecordingDesktop::OpenFolder(const QString& pFolder) {
  if (int32_t error = CheckFolder(pFolder)) return error;
  mOpenedFolders << pFolder;
  return 0;
}

double CTwips::PerPixelX() { return PerPixelAt(ScreenDpi(true)); }
double CTwips::PerPixelY() { return PerPixelAt(ScreenDpi(false)); }

double CTwips::PerPixelAt(double pDotsPerInch) {
  return kTwipsPerInch / (pDotsPerInch > 0 ? pDotsPerInch : kDefaultDpi);
}

QPushButton* NewDialogButton(QWidget* pOwner, const QString& pName, const QString& pText, bool pIsDefault) {
  auto* button = new QPushButton(pText, pOwner);
  button->setObjectName(pName);
  if (pIsDefault) button->setDefault(true);
  else button->setAutoDefault(false);
  return button;
}

void CTwips::Place(QWidget* pWidget, int pLeft, int pTop, int pWidth, int pHeight) {
  pWidget->setGeometry(ToPixelsX(pLeft), ToPixelsY(pTop), ToPixelsX(pWidth), ToPixelsY(pHeight));
}

int CTwips::ToPixels(double pTwips, double pTwipsPerPixel) {
  return static_cast<int>(std::lround(pTwips / pTwipsPerPixel));
}

int TitleBarWidth(const QString& pTitle) {
  QFont font = QApplication::font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  // A bar's height: the text and a margin above and below it. Beside the
  // title: the icon, three buttons and the frame's margins on both sides.
  const int bar = metrics.height() + 8;
  return metrics.horizontalAdvance(pTitle) + 6 * bar;
}

int TwipsWidthForTitle(int pDesignTwips, const QString& pTitle) {
  return std::max(pDesignTwips, static_cast<int>(std::ceil(CTwips::FromPixelsX(TitleBarWidth(pTitle)))));
}

QFont CDesignFont::Of(const QString& pFamily, double pPoints, bool pBold) {
  QFont font;
  font.setFamilies({pFamily, QStringLiteral("Liberation Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(pPoints);
  font.setBold(pBold);
  return font;
}

QFont CDesignFont::Tahoma(double pPoints, bool pBold) { return Of(QStringLiteral("Tahoma"), pPoints, pBold); }
