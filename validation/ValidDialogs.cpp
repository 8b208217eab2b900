/*
 * Implements the program's small dialogs, each fixed in size and laid out in twips. COkDialog
 * holds the shared ok flag and the OK/Cancel wiring. DlgInput, DlgComport and frmAddSample derive
 * from it, while frmAbout derives from QDialog directly and has no flag. The constructors build
 * and place their controls, fix the size and then localise the form. DlgInput instead localises in
 * Setup, before it sets its caption. frmAddSample filters the keys of all its children, so that
 * Enter and Esc act the same whichever control has the focus.
 */
#include "ValidDialogs.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "instrument/InstPorts.h"
#include "kvbase/CLocalizer.h"
#include "platform/AppVersion.h"
#include "platform/Desktop.h"
#include "kvcontrols/KVEntry.h"
#include "kvcontrols/KVPicButton.h"
#include "workbench/controls/ToolbarArt.h"

namespace Validation {

namespace {
// What the About window says of the maker.
const QString kCompanyName = QStringLiteral("Brekkeson");
const QString kCompanyWeb = QStringLiteral("www.brekkeson.example");

void SetFixedTwips(QDialog* pDialog, int pWidth, int pHeight) {
  // A fixed size in pixels, so the dialog cannot be resized.
  pDialog->setFixedSize(CTwips::ToPixelsX(pWidth), CTwips::ToPixelsY(pHeight));
}

// A fixed dialog with a title and no system menu or close box: it is left
// through its own buttons only.
constexpr Qt::WindowFlags kFixedDialog = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

QPushButton* NewButton(QDialog* pOwner, const QString& pName, const QString& pText, int pLeft, int pTop) {
  auto* button = new QPushButton(pText, pOwner);
  button->setObjectName(pName);
  // Every OK and Cancel button is 1215 by 375 twips.
  CTwips::Place(button, pLeft, pTop, 1215, 375);
  return button;
}

KVEntry* NewTextEntry(QWidget* pOwner, const QString& pName, const QFont& pFont) {
  auto* entry = new KVEntry(pOwner);
  entry->setObjectName(pName);
  entry->SetDataType(KVEntry::TypeText);
  entry->SetCaption(QString());
  // With no caption and a label width of 0, the entry fills the whole width it is placed at.
  entry->SetLabelWidth(0);
  entry->setFont(pFont);
  return entry;
}

// The etched separator: a grey line over a white one.
void AddSeparator(QWidget* pOwner, const QString& pName, int pTop, int pWidth) {
  auto* line = new QFrame(pOwner);
  line->setObjectName(pName);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  // The frame is 30 twips high and spans pWidth from the dialog's left edge.
  CTwips::Place(line, 0, pTop, pWidth, 30);
}
}  // namespace

// ---------------------------------------------------------------------------
// COkDialog

COkDialog::COkDialog(QWidget* pParent) : QDialog(pParent, kFixedDialog) {}

void COkDialog::AddOkCancel(int pOkLeft, int pCancelLeft, int pTop) {
  QPushButton* ok = NewButton(this, QStringLiteral("OKButton"), QStringLiteral("OK"), pOkLeft, pTop);
  QPushButton* cancel = NewButton(this, QStringLiteral("CancelButton"), QStringLiteral("Cancel"), pCancelLeft, pTop);
  // Because Cancel is not auto-default, Enter still presses OK even while Cancel has the focus.
  ok->setDefault(true);  // Enter
  cancel->setAutoDefault(false);
  connect(ok, &QPushButton::clicked, this, &COkDialog::OnOK);
  connect(cancel, &QPushButton::clicked, this, &COkDialog::OnCancel);
}

void COkDialog::OnOK() {
  // The flag is set before accept, so it is already true when the modal call returns.
  ok = true;
  accept();
}

// Going through reject lets the Cancel button and Esc, which QDialog also sends to reject, share
// the one path that clears ok.
void COkDialog::OnCancel() { reject(); }

void COkDialog::reject() {
  ok = false;
  QDialog::reject();
}

// ---------------------------------------------------------------------------
// DlgInput

DlgInput::DlgInput(QWidget* pParent)
    : COkDialog(pParent), mInput(NewTextEntry(this, QStringLiteral("KVEInput"), QFont(QStringLiteral("Tahoma"), 9))) {
  setObjectName(QStringLiteral("DlgInput"));
  setWindowTitle(QStringLiteral("Input"));
  AddOkCancel(90, 1380, 600);
  // The entry is placed at its design width of 5775 twips; Setup later changes only its width.
  CTwips::Place(mInput, 90, 90, mEntryWidth, 375);
  SetFixedTwips(this, mWidth, 1065);
}

void DlgInput::Setup(const QString& pCaption, int pWidthTwips) {
  CLocalizer::LocalizeForm(this);
  setWindowTitle(pCaption);
  // For example, 0 gives a dialog of 3000 twips and an entry of 2700. Setup does not move the
  // buttons.
  mWidth = pWidthTwips <= 0 ? 3000 : pWidthTwips;
  mEntryWidth = mWidth - 300;
  mInput->SetWidthTwips(mEntryWidth);
  SetFixedTwips(this, mWidth, 1065);
}

QString DlgInput::Text() const { return mInput->ValueText(); }

void DlgInput::SetText(const QString& pText) { mInput->SetValue(Variant(pText)); }

void DlgInput::showEvent(QShowEvent* pEvent) {
  QDialog::showEvent(pEvent);
  // The focus is set after the base showEvent, once the entry is visible, so typing goes straight
  // into it.
  mInput->setFocus();
}

// ---------------------------------------------------------------------------
// DlgComport

DlgComport::DlgComport(QWidget* pParent) : COkDialog(pParent), mPort(new KVEntry(this)) {
  setObjectName(QStringLiteral("DlgComport"));
  setWindowTitle(QStringLiteral("Select Comport"));
  mPort->setObjectName(QStringLiteral("KVEComLS"));
  mPort->setFont(QFont(QStringLiteral("Tahoma"), 9));
  mPort->SetDataType(KVEntry::TypeText);
  mPort->SetCtrlType(KVEntry::CtrlChoiceList);
  // The choice list offers exactly the ports that InstPorts::PortList returns.
  mPort->SetRange(InstPorts::PortList());
  mPort->SetCaption(QStringLiteral("Comport"));
  mPort->SetLabelWidth(1000);
  CTwips::Place(mPort, 150, 150, 2385, 315);
  AddOkCancel(150, 1410, 660);
  SetFixedTwips(this, 2925, 1125);
  // Localising comes last, so it may replace the title and captions set above.
  CLocalizer::LocalizeForm(this);
}

QString DlgComport::Port() const { return mPort->ValueText(); }

void DlgComport::SetPort(const QString& pPort) { mPort->SetValue(Variant(pPort)); }


// ---------------------------------------------------------------------------
// frmAddSample

frmAddSample::frmAddSample(QWidget* pParent)
    : COkDialog(pParent),
      mSampleID(NewTextEntry(this, QStringLiteral("KVESampleID"), QFont(QStringLiteral("Tahoma"), 11, QFont::Bold))),
      mStart(new KVPicButton(this)),
      mStop(new KVPicButton(this)) {
  setObjectName(QStringLiteral("frmAddSample"));
  setWindowTitle(QStringLiteral("Please insert sample:"));
  setFont(QFont(QStringLiteral("Tahoma"), 10));
  mSampleID->SetRange(QStringLiteral("*"));
  mSampleID->SetLocked(true);
  CTwips::Place(mSampleID, 120, 120, 3345, 360);
  // The design width, or what the title bar needs for the whole caption.
  const int width = TwipsWidthForTitle(3705, windowTitle());
  AddSeparator(this, QStringLiteral("Delim1"), 570, width);

  struct SButton {
    KVPicButton* Button;
    const char* Name;
    const char* Caption;
    int Left;
    int Width;
  };
  // Start spans 150 to 1695 twips and Stop spans 1830 to 3405, both inside the design width of
  // 3705.
  for (const SButton& b : {SButton{mStart, "PBTStart", "Start", 150, 1545}, SButton{mStop, "PBTStop", "Stop", 1830, 1575}}) {
    ToolbarArt::DressPromptButton(*b.Button, QString::fromLatin1(b.Name), QString::fromLatin1(b.Caption));
    b.Button->SetTag(QString::fromLatin1(b.Caption));
    CTwips::Place(b.Button, b.Left, 720, b.Width, 525);
  }
  // The picture buttons use the same slots as OK and Cancel, so ok is set in the same way.
  connect(mStart, &KVPicButton::Clicked, this, &COkDialog::OnOK);
  connect(mStop, &KVPicButton::Clicked, this, &COkDialog::OnCancel);
  // The width may be greater than the design width if the title needs more room; the separator
  // above was made with the same width.
  SetFixedTwips(this, width, 1335);
  CLocalizer::LocalizeForm(this);

  // The window sees Enter and Esc before any of its controls, so that Enter
  // on the focused Stop button still starts.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void frmAddSample::SetSampleID(const QString& pID) { mSampleID->SetValue(Variant(pID)); }

QString frmAddSample::SampleID() const { return mSampleID->ValueText(); }

void frmAddSample::SetCaption(const QString& pCaption) { setWindowTitle(pCaption); }

bool frmAddSample::HandleKey(QKeyEvent* pEvent) {
  switch (pEvent->key()) {
    case Qt::Key_Return:
    // Both the main Return key and the keypad Enter start the run.
    case Qt::Key_Enter: OnOK(); return true;
    case Qt::Key_Escape: OnCancel(); return true;
    default: return false;
  }
}

void frmAddSample::keyPressEvent(QKeyEvent* pEvent) {
  // Keys that reach the dialog itself are handled here; any other key goes on to QDialog.
  if (!HandleKey(pEvent)) QDialog::keyPressEvent(pEvent);
}

bool frmAddSample::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // Returning true consumes Enter and Esc, so no child ever sees them. All other events pass
  // through.
  if (pEvent->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(pEvent))) return true;
  return QDialog::eventFilter(pWatched, pEvent);
}

// ---------------------------------------------------------------------------
// frmAbout

frmAbout::frmAbout(const QString& pMainCaption, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      mAppName(new QLabel(this)),
      mRevision(new QLabel(this)) {
  setObjectName(QStringLiteral("frmAbout"));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("picIcon"));
  icon->setPixmap(ToolbarArt::Icon(QStringLiteral("ToGraph"), 480));
  // The icon is 480 twips square at the top left corner.
  CTwips::Place(icon, 90, 90, 480, 480);

  const QFont makerFont(QStringLiteral("Arial"), 8);
  int top = 150;
  for (const auto& [name, text] : {std::pair{"LblCompany", kCompanyName}, std::pair{"LblWeb", kCompanyWeb}}) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(makerFont);
    label->setStyleSheet(QStringLiteral("color: #0000FF"));
    CTwips::Place(label, 810, top, 4200, 285);
    // The two maker labels sit at tops 150 and 480, in blue.
    top += 330;
  }

  mAppName->setObjectName(QStringLiteral("LblAppName"));
  mAppName->setFont(QFont(QStringLiteral("Arial"), 26, QFont::Bold));
  mAppName->setStyleSheet(QStringLiteral("color: #FF0000"));
  CTwips::Place(mAppName, 510, 1380, 4395, 645);
  mRevision->setObjectName(QStringLiteral("LblRevision"));
  mRevision->setFont(QFont(QStringLiteral("Arial"), 9, QFont::Bold));
  mRevision->setStyleSheet(QStringLiteral("color: #FF0000"));
  CTwips::Place(mRevision, 510, 1950, 4395, 285);
  // The two lines frame the name (1380 to 2025) and the revision (1950 to 2235).
  AddSeparator(this, QStringLiteral("Line1"), 1290, 5145);
  AddSeparator(this, QStringLiteral("Line2"), 2310, 5145);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("cmdOK"));
  ok->setDefault(true);
  CTwips::Place(ok, 3480, 2475, 1467, 345);
  connect(ok, &QPushButton::clicked, this, &frmAbout::OnOK);
  SetFixedTwips(this, 5145, 2910);

  CLocalizer::LocalizeForm(this);
  // The title, revision and name are set after LocalizeForm, so the localiser cannot overwrite
  // them.
  setWindowTitle(CLocalizer::GetText(QStringLiteral("About")) + QLatin1Char(' ') + pMainCaption);
  mRevision->setText(CAppVersion::RevisionOf(QCoreApplication::applicationVersion()));
  mAppName->setText(QGuiApplication::applicationDisplayName());
}

QString frmAbout::Revision() const { return mRevision->text(); }

QString frmAbout::AppName() const { return mAppName->text(); }

// The OK button is also the cancel button: Esc closes the window the same way.
void frmAbout::OnOK() { accept(); }

}  // namespace Validation
