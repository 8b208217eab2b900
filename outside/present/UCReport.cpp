/*
 * Hosts a two-page report view for the workbench: a plain-text template editor and a browser that
 * shows the HTML made from it. The template lives in a CMethPresent parameter, and each user edit
 * is written back into it. The workbench reaches the control through the named members that
 * DefineMembers registers. Generate combines the template, the loaded result or calculation table,
 * the user and the clock through KVPresent::RenderReport. It stores the HTML and defers the costly
 * layout until the browser is shown. Menu commands change the shared mFont and mZoom, or copy,
 * export or print the report.
 */
#include "UCReport.h"

#include <QEvent>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ReportText.h"
#include "kvbase/AppClock.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CProcess.h"
#include "kvbase/CResults.h"
#include "kvbase/CRights.h"
#include "kvbase/CSubMethod.h"
#include "kvbase/CUser.h"
#include "platform/Desktop.h"
#include "platform/PlatformErrors.h"
#include "platform/Printing.h"
#include "platform/UserPrompt.h"

namespace {

// Stamped on the method the constructor creates and on each one ClearMethod makes; a loaded method
// keeps the tag its clone carries.
const QString kReportTag = QStringLiteral("KVPresent:1.00.00");

// The font the report's look is in, as the host reads it by name. The name
// is the family the text is drawn in on this machine, which the host's font
// list holds, not a design family the machine lacks.
class CFontObject : public CAutoObject {
 public:
  // The lambdas capture the family and a copy of the font. Later changes to mFont do not reach
  // this object, so each FontChanged event sends a snapshot taken when it is raised.
  explicit CFontObject(const QFont& pFont) {
    const QString family = QFontInfo(pFont).family();
    DefineProperty(QStringLiteral("Name"), [family](Args&) { return Variant(family); });
    DefineProperty(QStringLiteral("Size"), [pFont](Args&) { return Variant(pFont.pointSizeF()); });
    DefineProperty(QStringLiteral("Bold"), [pFont](Args&) { return Variant(pFont.bold()); });
    DefineProperty(QStringLiteral("Italic"), [pFont](Args&) { return Variant(pFont.italic()); });
  }
};

// pDefault is passed as the fallback Variant, so a method without the key still yields text.
QString TextParam(const CMethPresent& pMethod, const char* pKey, const QString& pDefault) {
  return pMethod.ParamValueOf(QString::fromLatin1(pKey), Variant(pDefault)).ToString();
}

}  // namespace

UCReport::UCReport(QWidget* pParent)
    : CAxControl(pParent),
      mPages(new QStackedWidget(this)),
      mTemplate(new QPlainTextEdit(mPages)),
      mReport(new QTextBrowser(mPages)),
      mMethod(std::make_shared<CMethPresent>()),
      mFont(CDesignFont::Tahoma(10)) {
  setObjectName(QStringLiteral("UCReport"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  mTemplate->setObjectName(QStringLiteral("TxtTemplate"));
  mReport->setObjectName(QStringLiteral("TxtReport"));
  // A click on a link in the report does not make the browser load another page in place of the
  // report.
  mReport->setOpenLinks(false);
  // The filter catches the browser's Show event, which is when a deferred report gets laid out.
  mReport->installEventFilter(this);
  mPages->addWidget(mTemplate);
  mPages->addWidget(mReport);
  column->addWidget(mPages);
  // Index 1 is page 2, so the control starts on the report.
  mPages->setCurrentIndex(1);
  mMethod->SetModuleTag(kReportTag);
  connect(mTemplate, &QPlainTextEdit::textChanged, this, [this] {
    // Only the user's edits change the method; a method being shown does
    // not, so that what was loaded comes back unchanged.
    if (mShowing) return;
    // The whole editor text replaces the parameter on every change, so the method always holds
    // what the editor shows.
    mMethod->SetParamValueOf(QString::fromLatin1(kTemplateKey), 4, Variant(mTemplate->toPlainText()));
  });
  // Runs after the connect but under mShowing, so a new method that has no template shows the
  // default without having it stored.
  ShowMethod();
  ApplyLook();
  DefineMembers();
}

UCReport::~UCReport() = default;

int32_t UCReport::ShownPage() const { return mPages->currentIndex() + 1; }

void UCReport::ShowPage(int32_t pPage) {
  // Any value other than 1 or 2 keeps the current page. For example, -1 while page 2 is shown
  // regenerates the report and stays on 2.
  const int32_t page = pPage == 1 || pPage == 2 ? pPage : ShownPage();
  // The report is made before its page appears, which lays it out once.
  if (page == 2) Generate();
  mPages->setCurrentIndex(page - 1);
  // The events always come in this order: ReportSelected (5 for the template, 6 for the report),
  // then FontChanged, then ZoomChanged.
  RaiseEvent(QStringLiteral("ReportSelected"), Args{Variant(ShownPage() == 1 ? kTemplateMenuCode : kReportMenuCode)});
  RaiseFont();
  RaiseEvent(QStringLiteral("ZoomChanged"), Args{Variant(double(mZoom))});
}

void UCReport::ShowMethod() {
  // Keeps the textChanged handler from writing the loaded text back into the method.
  mShowing = true;
  mTemplate->setPlainText(TextParam(*mMethod, kTemplateKey, KVPresent::DefaultTemplate()));
  mShowing = false;
}

void UCReport::ApplyLook() {
  QFont font = mFont;
  // mFont keeps its own size and only the views are scaled. For example, 10 pt at a zoom of 150
  // shows 15 pt, while FontChanged still reports 10.
  font.setPointSizeF(mFont.pointSizeF() * mZoom / 100.0);
  mTemplate->setFont(font);
  // The screen gets the font as the document default, because the HTML here is rendered without
  // pLook.
  mReport->document()->setDefaultFont(font);
}

void UCReport::RaiseFont() {
  RaiseEvent(QStringLiteral("FontChanged"), Args{Variant(Variant::ObjectRef(std::make_shared<CFontObject>(mFont)))});
}

KVPresent::SReportData UCReport::ReportData() const {
  KVPresent::SReportData data;
  data.Title = TextParam(*mMethod, kTitleKey, CLocalizer::GetText(QStringLiteral("Report"), QString()));
  if (mResult) {
    data.ResultName = mResult->Name();
    data.Comment = mResult->Comment();
    // A loaded result names its own process; without a result, the name given to SetProcessInfo is
    // used.
    data.MethodName = mResult->Process()->Name();
  } else {
    data.MethodName = mMethodName;
  }
  data.User = mUserName;
  // Read from CWallClock, whose source can be replaced, so the date is fixed where a test sets
  // one.
  data.Date = CConvert::FormatDate(CWallClock::Now(), QString());
  // Without a calculation the report lists the result's items.
  data.Results = mCalcData;
  // Calculation data take precedence. The result's sample table is used only when none is loaded.
  if (!data.Results && mResult) data.Results = mResult->AcqData(1)->InfoTable(CAcqData::ResSample);
  return data;
}

int32_t UCReport::Generate() {
  try {
    // When a KvError is thrown, mReportHtml keeps the previous page and the error's number is
    // returned.
    mReportHtml = KVPresent::RenderReport(mTemplate->toPlainText(), ReportData());
    // Laying out a report of thousands of rows costs far more than making
    // its text: a page nobody sees is laid out when it appears.
    mViewStale = true;
    // A hidden browser is laid out later by eventFilter, when it is shown.
    if (mReport->isVisible()) LayOutReport();
    return 0;
  } catch (const KvError& error) {
    return error.Number();
  }
}

void UCReport::LayOutReport() {
  // The flag makes sure each Generate is laid out at most once, however often the page is shown.
  if (!mViewStale) return;
  mViewStale = false;
  mReport->setHtml(mReportHtml);
}

bool UCReport::eventFilter(QObject* pWatched, QEvent* pEvent) {
  // Only the browser's Show matters here; the event still goes on to the base class.
  if (pWatched == mReport && pEvent->type() == QEvent::Show) LayOutReport();
  return CAxControl::eventFilter(pWatched, pEvent);
}

QString UCReport::OutputName() const {
  const QString name = mResult ? mResult->Name() : QString();
  // An empty result name and a missing result both fall back to the localized "Report".
  return name.isEmpty() ? CLocalizer::GetText(QStringLiteral("Report"), QString()) : name;
}

void UCReport::HandleReportCommand(const QString& pCommand) {
  // For example, "FontSize = 12" gives the name "FontSize" and the value "12", while "Copy" gives
  // an empty value.
  const QString name = pCommand.section(QLatin1Char('='), 0, 0).trimmed();
  const QString value = pCommand.section(QLatin1Char('='), 1).trimmed();
  const auto is = [&name](const char* pName) { return name.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0; };
  // An empty value toggles the current state, so "FontBold" flips bold, while "FontBold=True" sets
  // it.
  const auto flag = [&value](bool pNow) { return value.isEmpty() ? !pNow : CConvert::ParseBool(value); };
  if (is("FontName")) {
    mFont.setFamilies({value});
  } else if (is("FontSize")) {
    const double size = CConvert::ParseDouble(value);
    // A size of zero or below is refused with InvalidCall before the font changes.
    if (size <= 0) CErrorService::Check(PlatformError::InvalidCall);
    mFont.setPointSizeF(size);
  } else if (is("FontBold")) {
    mFont.setBold(flag(mFont.bold()));
  } else if (is("FontItalic")) {
    mFont.setItalic(flag(mFont.italic()));
  } else if (is("Zoom")) {
    const int32_t zoom = CConvert::ParseLong(value);
    // Zoom is in percent and must lie between 10 and 1000 inclusive.
    if (zoom < 10 || zoom > 1000) CErrorService::Check(PlatformError::InvalidCall);
    mZoom = zoom;
    // Execution then falls through to ApplyLook and RaiseFont, so a zoom also raises FontChanged.
    RaiseEvent(QStringLiteral("ZoomChanged"), Args{Variant(double(mZoom))});
  } else if (is("Copy")) {
    // ReportData is read once, so the text and HTML forms share the same date and table.
    CErrorService::Check(Generate());
    // The table goes as TAB-separated text and as HTML in the report's
    // font, so that it pastes as a table rather than one cell a line.
    const KVPresent::SReportData data = ReportData();
    CErrorService::Check(CDesktop::SetClipboardTextAndHtml(KVPresent::RenderReportText(mTemplate->toPlainText(), data),
                                                           KVPresent::RenderReport(mTemplate->toPlainText(), data, &mFont)));
    return;
  } else if (is("Export")) {
    FileDialogRequest request;
    request.Owner = this;
    request.Title = CLocalizer::GetText(QStringLiteral("Export Report"), QString());
    request.Filter = QStringLiteral("HTML|*.html|");
    // A report belongs with its results, not in the store's scratch folder.
    request.InitialFolder = mResultDir.isEmpty() ? mTempDir : mResultDir;
    request.FileName = CFileUtil::SafeFileName(OutputName());
    request.DefaultExtension = QStringLiteral("html");
    const auto path = CUserPrompt::Instance().SaveFile(request);
    // A cancelled dialog returns before anything is generated or written.
    if (!path) return;
    CErrorService::Check(Generate());
    // Written whole or not at all, in the report's font, as UTF-8 the page
    // declares; saved as every text file is.
    CFileUtil::WriteText(*path, KVPresent::RenderReport(mTemplate->toPlainText(), ReportData(), &mFont).toUtf8());
    return;
  } else if (is("Print")) {
    // The job, and the file a print to PDF proposes, take the result's name;
    // the file goes with the results. The extension keeps the print dialog
    // from cutting the name at its last dot, which a result name's time
    // stamp has.
    if (!CPrinting::ChoosePrinter(this, CFileUtil::SafeFileName(OutputName()) + QStringLiteral(".pdf"), mResultDir))
      return;
    CErrorService::Check(Generate());
    // Generate lays out only a visible browser, and Print reads mReport's document, so a hidden
    // page has to be laid out here first.
    LayOutReport();
    CErrorService::Check(CPrinting::Print(CPrinting::CurrentPrinter(), *mReport->document()));
    return;
  } else {
    // Unknown commands return without changing the look or raising any event.
    return;
  }
  // Reached only by the font and zoom commands.
  ApplyLook();
  RaiseFont();
}

void UCReport::DefineMembers() {
  DefineMethod(QStringLiteral("SetupModule"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const auto rights = ArgAt(pArgs, 1).ToObjectAs<CRights>();
      // With no rights object the template is read-only.
      mMayEdit = rights && rights->HasRight(QStringLiteral("CProcess"), QStringLiteral("Create"));
      mTemplate->setReadOnly(!mMayEdit);
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("SetTempDir"), [this](Args& pArgs) {
    mTempDir = ArgAt(pArgs, 0).ToString();
    return Variant();
  });
  DefineMethod(QStringLiteral("SetResultDir"), [this](Args& pArgs) {
    mResultDir = ArgAt(pArgs, 0).ToString();
    return Variant();
  });
  DefineMethod(QStringLiteral("LocalizeControl"), [this](Args&) {
    CLocalizer::LocalizeControl(this, QStringLiteral("UCReport"));
    return Variant();
  });
  DefineMethod(QStringLiteral("SetUser"), [this](Args& pArgs) {
    const auto user = ArgAt(pArgs, 0).ToObjectAs<CUser>();
    mUserName = user ? user->DisplayName() : QString();
    return Variant();
  });
  DefineMethod(QStringLiteral("DisplayPage"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      RequireArgs(pArgs, 2);
      // The editor is read-only when either the right is missing or the caller asks for it.
      mTemplate->setReadOnly(!mMayEdit || pArgs[1].ToBool());
      ShowPage(pArgs[0].ToLong());
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("HandleMenuCommand"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      RequireArgs(pArgs, 2);
      // Commands for other menu types are accepted but ignored.
      if (pArgs[0].ToString().compare(QLatin1String("Report"), Qt::CaseInsensitive) == 0)
        HandleReportCommand(pArgs[1].ToString());
      return Variant();
    });
  });
  DefineMethod(QStringLiteral("Terminate"), [](Args&) { return Variant(int32_t(0)); });
  DefineMethod(QStringLiteral("ReleaseExtender"), [](Args&) { return Variant(); });

  DefineMethod(QStringLiteral("ClearMethod"), [this](Args&) {
    mMethod = std::make_shared<CMethPresent>();
    mMethod->SetModuleTag(kReportTag);
    mMethod->SetName(CLocalizer::GetText(QStringLiteral("New Report"), QString()));
    // The new method has no template, so the editor shows the default without storing it.
    ShowMethod();
    return Variant(int32_t(0));
  });
  DefineMethod(QStringLiteral("LoadMethod"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const auto method = ArgAt(pArgs, 0).ToObjectAs<CMethPresent>();
      if (!method) CErrorService::Check(PlatformError::TypeMismatch);
      // The control edits a clone, so the caller's object changes only when UpdateMethod copies
      // back into it.
      mMethod = std::static_pointer_cast<CMethPresent>(method->CloneRecord());
      ShowMethod();
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("UpdateMethod"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const auto method = ArgAt(pArgs, 0).ToObjectAs<CMethPresent>();
      if (!method) CErrorService::Check(PlatformError::TypeMismatch);
      method->CopyFrom(*mMethod);
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("SetProcessInfo"), [this](Args& pArgs) {
    // The same process goes back: the module only reads its name.
    const auto process = ArgAt(pArgs, 0).ToObjectAs<CProcess>();
    if (process) mMethodName = process->Name();
    return Variant();
  });
  DefineMethod(QStringLiteral("SetupFromAcquisMethod"), [](Args&) { return Variant(); });
  DefineMethod(QStringLiteral("SetupFromCalcMethod"), [](Args&) { return Variant(); });
  DefineMethod(QStringLiteral("LoadResult"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      mResult = ArgAt(pArgs, 0).ToObjectAs<CResults>();
      if (!mResult) CErrorService::Check(PlatformError::TypeMismatch);
      return Variant(int32_t(0));
    });
  });
  DefineMethod(QStringLiteral("LoadCalcData"), [this](Args& pArgs) {
    return AnswerStatus([&] {
      const Variant data = ArgAt(pArgs, 0);
      // Anything that is not an object clears the table, and the report then falls back to the
      // result's samples.
      mCalcData = data.IsObject() ? data.ToObjectAs<CGenericList>() : nullptr;
      return Variant(int32_t(0));
    });
  });
  // Returns a status number instead of throwing, as Generate catches KvError.
  DefineMethod(QStringLiteral("GenerateReport"), [this](Args&) { return Variant(Generate()); });
  DefineProperty(QStringLiteral("ReportHtml"), [this](Args&) { return Variant(mReportHtml); });
  DefineMethod(QStringLiteral("ClearResults"), [this](Args&) {
    // MethodName then falls back to the name given to SetProcessInfo.
    mResult.reset();
    mCalcData.reset();
    return Variant();
  });
}
