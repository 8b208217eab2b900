#pragma once
#include <functional>
#include <memory>
#include <QDialog>
#include <QStringList>

#include "kvbase/CAcqData.h"
#include "kvbase/CAppServices.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CGenericList.h"
#include "kvbase/CMethAcquis.h"
#include "kvbase/CParamDef.h"
#include "kvbase/testsupport/QtPrinters.h"
#include "platform/ModalDialog.h"
#include "sampleprep/SamplePrepFct.h"

// The files the error panel named as set aside beside the sample
// information file since pMark (a CAppServices::PanelMark).
inline QStringList SetAsideSince(int64_t pMark) {
  const QString named = QStringLiteral("were set aside: ");
  QStringList files;
  for (const QString& text : CAppServices::ErrorsSince(pMark))
    if (const qsizetype at = text.indexOf(named); at >= 0)
      files += text.mid(at + named.size()).split(QStringLiteral(", "));
  return files;
}

// The files a start's give-back of what ended programs held named as set
// aside in its answer pAnswer (none where it answered anything else).
inline QStringList SetAsideAnswered(int32_t pAnswer) {
  QStringList files;
  if (pAnswer != SamplePrepFct::ErrNumber(SamplePrepFct::Msg::SetAside)) return files;
  for (const QString& kind : CErrorService::Context().split(QStringLiteral("; ")))
    files += kind.mid(kind.indexOf(QStringLiteral(": ")) + 2).split(QStringLiteral(", "));
  return files;
}

// A column definition as a method or the column editor makes it.
inline CParamDefRef SpDef(const QString& pID, int32_t pType, const QString& pCaption, int32_t pWidth = 0,
                          int32_t pFlags = CParamDef::FlagEditable | CParamDef::FlagRemovable) {
  return CParamDef::Make(pID, pType, pCaption, QString(), 1, QString(), QString(), QString(), true, pWidth, pFlags);
}

// A table of text columns with the given ids (captions alike) and rows.
inline void FillTable(CGenericList& pTable, const QStringList& pIDs, const QList<QStringList>& pRows) {
  pTable.Clear();
  for (const QString& id : pIDs) pTable.AddColumn(SpDef(id, 4, id));
  pTable.SetRowCount(static_cast<int32_t>(pRows.size()));
  for (int32_t r = 1; r <= pRows.size(); ++r)
    for (int32_t c = 1; c <= pRows[r - 1].size(); ++c) pTable.SetValue(c, r, Variant(pRows[r - 1][c - 1]));
}

// Answers every modal dialog of the test with pAnswer, which gets the
// dialog; the dialogs shown are counted. Puts back the runner before it.
class CDialogScript {
 public:
  using Answer = std::function<void(QDialog&)>;
  explicit CDialogScript(Answer pAnswer) {
    mPrevious = CModalDialog::SetRunner([this, pAnswer](QDialog& pDialog) {
      ++Shown;
      pAnswer(pDialog);
    });
  }
  ~CDialogScript() { CModalDialog::SetRunner(mPrevious); }
  CDialogScript(const CDialogScript&) = delete;
  CDialogScript& operator=(const CDialogScript&) = delete;

  int Shown = 0;

 private:
  CModalDialog::Runner mPrevious;
};
