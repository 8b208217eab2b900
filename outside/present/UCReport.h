#pragma once
#include <memory>

#include "ReportText.h"
#include "platform/AxControl.h"

class CGenericList;
class CMethPresent;
class CProcess;
class CResults;
class QPlainTextEdit;
class QStackedWidget;
class QTextBrowser;

// The presentation module: a report page of the selected result. Page 1 is
// the template the user edits (plain text with fields, ReportText.h), page
// 2 the report made from it: the result's name and comment, the method,
// the user, the date and the calculation's results. The template and the
// title are the module's method.
//
// Members the workbench calls by name: SetupModule, SetTempDir, SetResultDir,
// LocalizeControl, SetUser, DisplayPage, HandleMenuCommand ("Report":
// FontName, FontSize, FontBold, FontItalic, Zoom, Copy, Export), Terminate,
// ReleaseExtender, ClearMethod, LoadMethod, UpdateMethod, SetProcessInfo,
// SetupFromAcquisMethod, SetupFromCalcMethod, LoadResult, LoadCalcData,
// GenerateReport, ClearResults, and the page made last as ReportHtml. Events: ReportSelected with the report
// toolbar's menu code of the page shown, FontChanged and ZoomChanged (in
// percent) as the page's look changes.
class UCReport : public CAxControl {
  Q_OBJECT
 public:
  static constexpr const char* kTemplateKey = "Template";
  static constexpr const char* kTitleKey = "Title";
  // Report toolbar menu codes: bit 0 editing, bit 1 output, bit 2 the page
  // button.
  static constexpr int32_t kTemplateMenuCode = 5;
  static constexpr int32_t kReportMenuCode = 6;

  explicit UCReport(QWidget* pParent = nullptr);
  ~UCReport() override;

  std::shared_ptr<CMethPresent> Method() const { return mMethod; }
  // 1 the template, 2 the report.
  int32_t ShownPage() const;
  QString ReportHtml() const { return mReportHtml; }
  QPlainTextEdit* TemplateEditor() const { return mTemplate; }
  QTextBrowser* ReportView() const { return mReport; }
  int32_t Zoom() const { return mZoom; }

 protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

 private:
  void DefineMembers();
  void ShowPage(int32_t pPage);
  void ShowMethod();
  KVPresent::SReportData ReportData() const;
  // Makes the report's HTML; the page shows it now if it is seen, else
  // when it appears (LayOutReport).
  int32_t Generate();
  // The page shows the HTML made last.
  void LayOutReport();
  // The name the exported or printed report is proposed under.
  QString OutputName() const;
  void HandleReportCommand(const QString& pCommand);
  void ApplyLook();
  void RaiseFont();

  QStackedWidget* mPages;
  QPlainTextEdit* mTemplate;
  QTextBrowser* mReport;
  std::shared_ptr<CMethPresent> mMethod;
  std::shared_ptr<CResults> mResult;
  std::shared_ptr<CGenericList> mCalcData;
  QString mUserName;
  QString mMethodName;
  QString mTempDir;
  QString mResultDir;
  QString mReportHtml;
  QFont mFont;
  int32_t mZoom = 100;
  bool mMayEdit = true;
  bool mShowing = false;
  // The page does not show mReportHtml yet.
  bool mViewStale = false;
};
