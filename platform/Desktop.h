#pragma once
#include <cstdint>
#include <functional>
#include <QSize>
#include <QString>
#include <QStringList>

class QFont;
class QPushButton;
class QWidget;

// Called when the folder a command handed to the file manager was not
// shown after all, with the reason (which names the folder).
using FFolderNotShown = std::function<void(const QString& pReason)>;

// What the program asks of the desktop it runs on: a beep, a folder shown
// in the file manager, the clipboard, and screen units. Beep and folder go
// through IDesktop so that tests can observe them without a desktop.
class IDesktop {
 public:
  virtual ~IDesktop();
  virtual void Beep() = 0;
  // Shows the folder in the user's file manager; 0 or an error number:
  // 76 for a folder that is not there, 53 when no program to open folders
  // (xdg-open) is installed, with the error context naming it. xdg-open
  // looks for the file manager only once it runs, and may end without one
  // after this has returned: pNotShown, when given, is then called.
  virtual int32_t OpenFolder(const QString& pFolder, const FFolderNotShown& pNotShown) = 0;
};

class CDesktop {
 public:
  static IDesktop& Instance();
  // Installs pDesktop (not owned; nullptr returns to the real desktop) and
  // gives back the one it replaces.
  static IDesktop* Set(IDesktop* pDesktop);

  static void Beep() { Instance().Beep(); }
  static int32_t OpenFolder(const QString& pFolder, const FFolderNotShown& pNotShown = {}) {
    return Instance().OpenFolder(pFolder, pNotShown);
  }

  // Plain text on the clipboard; 0 or an error number (no clipboard without
  // a running application).
  static int32_t SetClipboardText(const QString& pText);
  // The same content twice: as plain text and as HTML, so that a table
  // pastes as a table where the target takes HTML and as TAB-separated
  // lines elsewhere.
  static int32_t SetClipboardTextAndHtml(const QString& pText, const QString& pHtml);
  static QString ClipboardText();
  static QString ClipboardHtml();
};

// Records what it is asked instead of doing it, for tests. Installs itself
// while it lives. A folder that does not exist fails as it would for real;
// NotShown plays a file manager that fails after the last OpenFolder.
class CRecordingDesktop : public IDesktop {
 public:
  CRecordingDesktop();
  ~CRecordingDesktop() override;
  CRecordingDesktop(const CRecordingDesktop&) = delete;
  CRecordingDesktop& operator=(const CRecordingDesktop&) = delete;

  void Beep() override { ++mBeeps; }
  int32_t OpenFolder(const QString& pFolder, const FFolderNotShown& pNotShown) override;
  void NotShown(const QString& pReason) const;

  int Beeps() const { return mBeeps; }
  const QStringList& OpenedFolders() const { return mOpenedFolders; }

 private:
  int mBeeps = 0;
  QStringList mOpenedFolders;
  FFolderNotShown mNotShown;
  IDesktop* mPrevious = nullptr;
};

// Window places and sizes are stored in twips, 1/1440 inch. They are
// converted with the screen's logical resolution: 15 twips a pixel at 96 dpi.
// A dialog's push button with its design name. The default button is the
// one Enter presses; the others never take that role, so Enter in a field
// cannot press them.
QPushButton* NewDialogButton(QWidget* pOwner, const QString& pName, const QString& pText, bool pIsDefault);

class CTwips {
 public:
  static double PerPixelX();
  static double PerPixelY();
  static int ToPixelsX(double pTwips) { return ToPixels(pTwips, PerPixelX()); }
  static int ToPixelsY(double pTwips) { return ToPixels(pTwips, PerPixelY()); }
  static double FromPixelsX(int pPixels) { return pPixels * PerPixelX(); }
  // Places a widget inside its parent by the design's twips.
  static void Place(QWidget* pWidget, int pLeft, int pTop, int pWidth, int pHeight);
  static double FromPixelsY(int pPixels) { return pPixels * PerPixelY(); }

  static double PerPixelAt(double pDotsPerInch);
  // Rounded to the nearest pixel, halves away from zero.
  static int ToPixels(double pTwips, double pTwipsPerPixel);
};

// The width in pixels a window needs for its title bar to show pTitle
// whole: the title in the bold form of the application's font, beside
// room for the window's icon, three buttons as wide as the bar is high
// (window managers draw them whatever buttons the window asks for) and
// the frame's margins. A
// dialog laid out for a smaller title font is made at least this wide.
int TitleBarWidth(const QString& pTitle);
// A design width in twips, or the width in twips that TitleBarWidth asks
// for pTitle where that is more.
int TwipsWidthForTitle(int pDesignTwips, const QString& pTitle);
// The height in pixels of a window's title bar as TitleBarWidth reckons it.
int TitleBarHeight();
// The room, in pixels, for the inside of pWindow on the screen it opens on:
// the screen's free area less the window manager's frame, the one the
// window has once it shows, else a title bar as TitleBarHeight reckons it
// and thin borders.
QSize WindowRoom(const QWidget* pWindow);

// The design's fonts where the machine has them, else Liberation Sans (the
// project's package list installs it), whose narrow letters keep the texts
// inside the places the layouts give them.
class CDesignFont {
 public:
  static QFont Of(const QString& pFamily, double pPoints, bool pBold = false);
  static QFont Tahoma(double pPoints, bool pBold = false);
};
