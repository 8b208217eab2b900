#pragma once
#include <QFont>

#include "CPressToolbar.h"

class QComboBox;

// The report toolbar: the text format, zoom, page and output commands of
// the presentation module's report, and the page button that switches
// between the template and the report. An editing group (font, size and
// zoom lists, Bold and Italic toggles, header/footer and format buttons)
// and an output group (Copy, Export, Print) share one stretch at the left;
// the menu code shows one or both and the page group after them.
//
// List choices report StatusChanged("FontName" / "FontSize" / "Zoom", the
// chosen text); values put in by UpdateFont and UpdateZoom are not reported.
class TBReport : public CPressToolbar {
  Q_OBJECT
 public:
  enum EButton {
    FontBold = 1, FontItalic, ToggleFooter, FormatPage, FormatPar, FormatChar, PageButton, Copy, Export, Print
  };

  explicit TBReport(QWidget* pParent = nullptr);

  // Bit 0 the editing group, bit 1 the output group, bit 2 the page button.
  void Setup(int32_t pMenuCode);
  // 1: the page button offers the template, 2: the report; other values
  // change nothing.
  void UpdateDisplayedPage(int32_t pPage);
  // Shows the report's font. A name or size the lists do not hold leaves
  // that list as it was; Bold and Italic are set in any case.
  void UpdateFont(const QFont& pFont);
  // Shows the zoom in percent. A factor that is not a list entry fails and
  // the list keeps its entry.
  void UpdateZoom(double pFactor);

  QComboBox* FontList() const { return mFont; }
  QComboBox* SizeList() const { return mSize; }
  QComboBox* ZoomList() const { return mZoom; }

 protected:
  void SetPiecePictures(const QPixmap& pSep, const QPixmap& pEnd) override;
  void AfterPress(int pNumber, const QString& pIdBefore) override;

 private:
  QComboBox* AddList(int pLeft, int pWidth, const QString& pReportId);
  void ShowEditingGroup(bool pVisible);

  QComboBox* mFont;
  QComboBox* mSize;
  QComboBox* mZoom;
  QPixmap mTemplateIcon;
  QPixmap mReportIcon;
};
