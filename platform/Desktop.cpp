#include "Desktop.h"

#include <algorithm>
#include <cmath>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include "FilePath.h"
#include "PlatformErrors.h"
#include "Seam.h"

IDesktop::~IDesktop() = default;

namespace {
int32_t CheckFolder(const QString& pFolder) {
  return QFileInfo(pFolder).isDir() ? 0 : PlatformError::PathNotFound;
}

// Why xdg-open ended without showing pFolder; its exit code 3 says that it
// found no program for folders.
QString NotShownReason(const QString& pFolder, QProcess::ExitStatus pStatus, int pExitCode) {
  if (pStatus != QProcess::NormalExit) return QStringLiteral("xdg-open ended without showing %1").arg(pFolder);
  if (pExitCode == 3)
    return QStringLiteral("no program that opens folders is installed: xdg-open found none for %1").arg(pFolder);
  return QStringLiteral("xdg-open could not show %1 (exit code %2)").arg(pFolder).arg(pExitCode);
}

class CQtDesktop : public IDesktop {
 public:
  void Beep() override { QApplication::beep(); }
  int32_t OpenFolder(const QString& pFolder, const FFolderNotShown& pNotShown) override {
    if (int32_t error = CheckFolder(pFolder)) return error;
    // The file manager takes ".." as text: it gets the folder the system
    // reaches by the name.
    const QString folder = FilePath::Walked(pFolder);
    // The desktop hands folders to xdg-open; without it the folder is
    // there but nothing opens it, and the message says so.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
      PlatformError::SetContext(QStringLiteral("xdg-open, the program that opens %1, is not installed").arg(folder));
      return PlatformError::FileNotFound;
    }
    // xdg-open is run as the program's own child, not handed over and
    // forgotten: when it finds no program for folders it ends with an exit
    // code, and the user learns why instead of seeing nothing happen. The
    // folder is one argument, never a command line, so no folder name can
    // change what runs. Its output goes where the program's goes, so a file
    // manager it starts never writes into a pipe that closes.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setInputChannelMode(QProcess::ForwardedInputChannel);
    const auto ended = [opener, folder, pNotShown](QProcess::ExitStatus pStatus, int pExitCode) {
      opener->disconnect();
      opener->deleteLater();
      if (pStatus == QProcess::NormalExit && pExitCode == 0) return;
      if (pNotShown) pNotShown(NotShownReason(folder, pStatus, pExitCode));
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [ended](int pExitCode, QProcess::ExitStatus pStatus) { ended(pStatus, pExitCode); });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [ended](QProcess::ProcessError pError) {
      if (pError == QProcess::FailedToStart) ended(QProcess::CrashExit, -1);
    });
    // xdg-open may wait for the file manager it started, and the program
    // may end first: it then lets the child go as a detached one, neither
    // ended with the program nor reported, and the file manager stays open.
    if (QCoreApplication::instance()) {
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, opener, [opener] {
        opener->disconnect();
        opener->setParent(nullptr);
      });
    }
    opener->start(xdgOpen, {folder});
    return 0;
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

int32_t CRecordingDesktop::OpenFolder(const QString& pFolder, const FFolderNotShown& pNotShown) {
  if (int32_t error = CheckFolder(pFolder)) return error;
  mOpenedFolders << pFolder;
  mNotShown = pNotShown;
  return 0;
}

void CRecordingDesktop::NotShown(const QString& pReason) const {
  if (mNotShown) mNotShown(pReason);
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

namespace {
QFontMetrics TitleMetrics() {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font);
}
}  // namespace

// A bar's height: the text and a margin above and below it.
int TitleBarHeight() { return TitleMetrics().height() + 8; }

int TitleBarWidth(const QString& pTitle) {
  // Beside the title: the icon, three buttons and the frame's margins on
  // both sides.
  return TitleMetrics().horizontalAdvance(pTitle) + 6 * TitleBarHeight();
}

QSize WindowRoom(const QWidget* pWindow) {
  const QScreen* screen = pWindow ? pWindow->screen() : nullptr;
  if (!screen) return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  constexpr int kBorder = 4;
  QSize frame = pWindow->frameGeometry().size() - pWindow->geometry().size();
  if (frame.isEmpty()) frame = QSize(2 * kBorder, TitleBarHeight() + 2 * kBorder);
  return screen->availableGeometry().size() - frame;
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
