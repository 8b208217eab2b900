/*
 * Shows the results of one experiment record in a two-column grid under a captioned tab, and
 * exposes the list to a host by member name. The constructor builds the grid, connects grid
 * signals to the selection and edit handlers, creates the experiment and draws the table.
 * AddResult, RemoveResult and ClearExperiment change the experiment first and then append one grid
 * row or redraw them all, while cell edits go straight back into the result objects. GetUnusedName
 * keeps a cache of grid names that model signals clear through ForgetNames, except while AppendRow
 * holds mAppending. mRebuilding keeps selection signals raised by redraws away from
 * ChangeSelection.
 */
#include "UCResults.h"

#include <QDebug>
#include <QHeaderView>
#include <QTableView>

#include "platform/Desktop.h"
#include "platform/Diagnostics.h"
#include "kvcontrols/C1Tab.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CRecord.h"
#include "FontArg.h"
#include "kvcontrols/KVControl.h"
#include "kvcontrols/KVSpread.h"
#include "kvcontrols/KVSpreadModel.h"
#include "ResultNames.h"

namespace {
// Grid columns as Cell and SetCell count them, starting at 1; the model-signal check in the
// constructor uses kNameCol - 1 instead.
constexpr int kNameCol = 1;
constexpr int kCommentCol = 2;
// The design back colour of the list: 0x00BBGGRR.
constexpr int32_t kDesignBackColor = 16311512;

// Converts twips, the unit in which every size in this file is given, to pixels.
int ResultsPx(int pTwips) { return CKVControl::TwipsToPixels(pTwips); }

// A negative value has the high bit set and is taken as a system colour. Any other value is split
// into bytes, with the low byte as red: 0x0000FF gives QColor(255, 0, 0) and 0xFF0000 gives
// QColor(0, 0, 255).
QColor FromOleColor(int32_t pColor, const QPalette& pPalette) {
  if (pColor < 0) {
    // A system colour: the button face is the one the list is given.
    return pPalette.color(QPalette::Button);
  }
  return QColor(pColor & 0xFF, (pColor >> 8) & 0xFF, (pColor >> 16) & 0xFF);
}

// Turns a Variant into its object, and reports ObjectVariableNotSet through the error service when
// it holds none; every result read from the experiment passes through here.
Variant::ObjectRef ObjectOf(const Variant& pValue) {
  Variant::ObjectRef object = pValue.ToObject();
  if (!object) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return object;
}

// Builds an editable text column whose ID and caption come from the two arguments; the Name and
// Comment columns are both made this way.
std::shared_ptr<CParamDef> TextColumn(const char* pID, const char* pCaption) {
  return CParamDef::Make(QString::fromLatin1(pID), CParamDef::TypeText, QString::fromLatin1(pCaption), QString(), 1,
                         QString(), QString(), QString(), true, 0, CParamDef::FlagEditable);
}
}  // namespace

UCResults::UCResults(QWidget* pParent)
    : CAxControl(pParent), mTab(new C1Tab(this)), mGrid(new KVSpread(this)), mBackColor(kDesignBackColor) {
  setObjectName(QStringLiteral("UCResults"));
  setFont(CDesignFont::Tahoma(9.75));
  mTab->setObjectName(QStringLiteral("TabMain"));
  mTab->SetCaption(QStringLiteral("Experiment Data"));
  mGrid->setObjectName(QStringLiteral("KVSData"));
  mGrid->AddColumn(TextColumn("Name", "Name"), 0);
  mGrid->AddColumn(TextColumn("Comment", "Comment"), 0);
  mGrid->SetSelectionMode(KVSpread::Selection::Rows);
  mGrid->SetRowCaptionsVisible(true);
  mGrid->SetPopupEnabled(false);
  mGrid->View()->horizontalHeader()->setStretchLastSection(true);
  mGrid->setFont(QFont(QStringLiteral("Tahoma"), 9));
  SetBackColor(mBackColor);
  // Row clicks become selection events unless the grid is being redrawn. A KvError from the host's
  // handlers is logged and dropped, so it does not propagate out of the signal.
  connect(mGrid, &KVSpread::RowSelected, this, [this](int pRow) {
    if (mRebuilding) return;
    try {
      ChangeSelection(pRow);
    } catch (const KvError& error) {
      qCWarning(lcUi) << "UCResults: row selection failed with" << error.Number();
    }
  });
  // An edited cell is written back to the result of its row; errors are logged in the same way.
  connect(mGrid, &KVSpread::CellChanged, this, [this](int pCol, int pRow) {
    try {
      OnCellChanged(pCol, pRow);
    } catch (const KvError& error) {
      qCWarning(lcUi) << "UCResults: cell edit failed with" << error.Number();
    }
  });

  // Any change of the Name cells but an added row's makes the names known
  // so far unsure.
  QAbstractItemModel* model = &mGrid->Model();
  // The range covers the Name column when it starts at or before model column kNameCol - 1 and
  // ends at or after it. An edit that spans only the Comment column therefore keeps the cache.
  connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& pFrom, const QModelIndex& pTo) {
    if (pFrom.column() <= kNameCol - 1 && pTo.column() >= kNameCol - 1) ForgetNames();
  });
  // Rows that come or go change the set of names, so both signals clear the cache; AppendRow's own
  // insert is let through by mAppending.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, [this] { ForgetNames(); });
  connect(model, &QAbstractItemModel::modelReset, this, [this] { ForgetNames(); });

  // Create may return no object. Later uses then go through Experiment(), which reports
  // ObjectVariableNotSet, while DisplayTable shows zero rows.
  mExperiment = CRecordTypes::Create(QStringLiteral("CExperiment"));
  // A new experiment starts with nothing to save.
  if (mExperiment) mExperiment->Let(QStringLiteral("Modified"), Variant(int32_t(0)));
  resize(ResultsPx(3885), ResultsPx(7215));
  // Runs after the signals are connected, so the model changes made by this first redraw already
  // clear the name cache.
  DisplayTable();
  DefineMembers();
}

UCResults::~UCResults() = default;

// Registers the members the host reaches by name, each lambda forwarding to a C++ member below.
// Font and TabLocked have no getter, so the host can only write them; ResultRef, SelResultRef and
// ExperimentRef have no setter. Indexed members take their index from the first argument.
void UCResults::DefineMembers() {
  DefineProperty(QStringLiteral("Caption"), [this](Args&) { return Variant(Caption()); },
                 [this](Args&, const Variant& pValue) { SetCaption(pValue.ToString()); });
  DefineProperty(
      QStringLiteral("ColCaption"), [this](Args& pArgs) { return Variant(ColCaption(ArgAt(pArgs, 0).ToLong())); },
      [this](Args& pArgs, const Variant& pValue) { SetColCaption(ArgAt(pArgs, 0).ToLong(), pValue.ToString()); });
  DefineProperty(QStringLiteral("BackColor"), [this](Args&) { return Variant(mBackColor); },
                 [this](Args&, const Variant& pValue) { SetBackColor(pValue.ToLong()); });
  DefineProperty(QStringLiteral("Font"), nullptr,
                 [this](Args&, const Variant& pValue) { SetGridFont(FontFromObject(pValue)); });
  DefineProperty(QStringLiteral("TabLocked"), nullptr,
                 [this](Args&, const Variant& pValue) { SetTabLocked(pValue.ToBool()); });
  DefineMethod(QStringLiteral("AddResult"), [this](Args& pArgs) { return Variant(AddResult(ArgAt(pArgs, 0).ToObject())); });
  DefineMethod(QStringLiteral("RemoveResult"), [this](Args& pArgs) { return Variant(RemoveResult(ArgAt(pArgs, 0).ToLong())); });
  DefineProperty(QStringLiteral("Selected"), [this](Args&) { return Variant(mSelected); },
                 [this](Args&, const Variant& pValue) { SetSelected(pValue.ToLong()); });
  DefineProperty(QStringLiteral("ResultRef"), [this](Args& pArgs) { return Variant(ResultRef(ArgAt(pArgs, 0).ToLong())); });
  DefineProperty(QStringLiteral("SelResultRef"), [this](Args&) { return Variant(SelResultRef()); });
  DefineProperty(QStringLiteral("ExperimentRef"), [this](Args&) { return Variant(mExperiment); });
  DefineMethod(QStringLiteral("ClearExperiment"), [this](Args&) {
    ClearExperiment();
    return Variant();
  });
  DefineMethod(QStringLiteral("DisplayTable"), [this](Args&) {
    DisplayTable();
    return Variant();
  });
  DefineMethod(QStringLiteral("UpdateResults"), [this](Args&) {
    UpdateResults();
    return Variant();
  });
  DefineMethod(QStringLiteral("GetUnusedName"), [this](Args& pArgs) { return Variant(GetUnusedName(ArgAt(pArgs, 0).ToString())); });
  DefineMethod(QStringLiteral("SelectResult"), [this](Args& pArgs) {
    SelectResult(ArgAt(pArgs, 0).ToLong());
    return Variant();
  });
  DefineMethod(QStringLiteral("ReleaseExtender"), [this](Args&) {
    ReleaseExtender();
    return Variant();
  });
}

QString UCResults::Caption() const { return mTab->Caption(); }

void UCResults::SetCaption(const QString& pCaption) { mTab->SetCaption(pCaption); }

QString UCResults::ColCaption(int32_t pIndex) const {
  // Columns are numbered from 1 to NrCols; any other index is reported as SubscriptOutOfRange
  // before the model is touched.
  if (pIndex < 1 || pIndex > mGrid->NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mGrid->Model().ColCaption(pIndex);
}

void UCResults::SetColCaption(int32_t pIndex, const QString& pCaption) {
  // The same 1-based range check as ColCaption guards the write.
  if (pIndex < 1 || pIndex > mGrid->NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  mGrid->Model().SetColCaption(pIndex, pCaption);
}

void UCResults::SetBackColor(int32_t pBackColor) {
  // The raw OLE value is kept for the BackColor getter, and only the view's Base colour changes. A
  // system colour resolves against the view's current palette and takes its Button colour.
  mBackColor = pBackColor;
  QPalette palette = mGrid->View()->palette();
  palette.setColor(QPalette::Base, FromOleColor(pBackColor, palette));
  mGrid->View()->setPalette(palette);
}

QFont UCResults::GridFont() const { return mGrid->font(); }

void UCResults::SetGridFont(const QFont& pFont) { mGrid->setFont(pFont); }

// Locking disables the whole grid widget, so neither selection nor editing reaches the handlers
// while the lock is set.
void UCResults::SetTabLocked(bool pLocked) { mGrid->setEnabled(!pLocked); }

// Guarded access for every member that needs the experiment: with no object it reports
// ObjectVariableNotSet instead of dereferencing.
Variant::ObjectRef UCResults::Experiment() const {
  if (!mExperiment) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  return mExperiment;
}

int32_t UCResults::Count() const { return Experiment()->Get(QStringLiteral("Count")).ToLong(); }

// The index passes to the experiment's Item unchanged, so it counts from 1; an item that is not an
// object is reported by ObjectOf.
Variant::ObjectRef UCResults::ResultRef(int32_t pIndex) const {
  return ObjectOf(Experiment()->Get(QStringLiteral("Item"), Args{Variant(pIndex)}));
}

// A mSelected of 0 means no selection and gives nullptr without asking the experiment.
Variant::ObjectRef UCResults::SelResultRef() const { return mSelected > 0 ? ResultRef(mSelected) : nullptr; }

QString UCResults::GetUnusedName(const QString& pName) const {
  // The grid's Name cells equal the results' names: every add, removal and
  // edit keeps them in step.
  if (!mNamesKnown) {
    mNames.clear();
    mGivenNames.clear();
    // The cache is rebuilt from the Name cells of rows 1 through NrRows the first time it is
    // needed after ForgetNames.
    for (int row = 1; row <= mGrid->NrRows(); ++row) mNames.insert(mGrid->Cell(kNameCol, row).ToString());
    mNamesKnown = true;
  }
  // While names are only added, the names from pName up to the one it got
  // last time are all still taken: the count goes on from there.
  const QString name = ResultNames::GetUnusedName(mGivenNames.value(pName, pName),
                                                  [this](const QString& pCandidate) { return mNames.contains(pCandidate); });
  // A name that was free needs no note: the count starts from it anyway.
  if (name != pName) mGivenNames.insert(pName, name);
  return name;
}

void UCResults::ForgetNames() {
  // The model signals that AppendRow causes would otherwise clear the cache; AppendRow adds its
  // name to mNames itself instead.
  if (mAppending) return;
  // Both containers are cleared together, so mGivenNames never skips ahead past names that a
  // removal or an edit may have freed.
  mNamesKnown = false;
  mNames.clear();
  mGivenNames.clear();
}

int32_t UCResults::AddResult(const Variant::ObjectRef& pResult) {
  // A null result is reported before anything changes. The result's name is then made unique
  // against the grid before the experiment sees it.
  if (!pResult) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  pResult->Let(QStringLiteral("Name"), Variant(GetUnusedName(pResult->Get(QStringLiteral("Name")).ToString())));
  // The row count taken before Add decides whether the new result simply extends the list.
  const int32_t rows = mGrid->NrRows();
  // For example, with 3 rows, an Add that returns 4 while Count reports 4 appends row 4 only. A
  // returned 2, or a Count of 5, redraws every row.
  const int32_t index = Experiment()->Call(QStringLiteral("Add"), Args{Variant(pResult)}).ToLong();
  // A result added at the end of a list in step takes one row; the list is
  // not drawn again for it.
  if (index == rows + 1 && Count() == index)
    AppendRow(index, pResult);
  else
    DisplayTable();
  return index;
}

void UCResults::AppendRow(int32_t pRow, const Variant::ObjectRef& pResult) {
  // Both flags stay set for the whole append: mRebuilding stops the grid's selection signal from
  // raising events, and mAppending keeps the name cache. They are cleared on every exit; the catch
  // resets them before rethrowing.
  mRebuilding = true;
  mAppending = true;
  try {
    mGrid->InsertRow(pRow);
    ShowRow(pRow, pResult);
    // Adds the name only when the cache exists; otherwise the next GetUnusedName reads this row
    // from the grid anyway.
    if (mNamesKnown) mNames.insert(mGrid->Cell(kNameCol, pRow).ToString());
    // The grid keeps no row selected, as after drawing the whole list.
    mGrid->SelectRow(0);
  } catch (...) {
    mRebuilding = false;
    mAppending = false;
    throw;
  }
  mRebuilding = false;
  mAppending = false;
}

void UCResults::ShowRow(int32_t pRow, const Variant::ObjectRef& pResult) {
  // The row caption is the row's 1-based number, so a redraw renumbers the rows after a removal.
  mGrid->Model().SetRowCaption(pRow, QString::number(pRow));
  mGrid->SetCell(kNameCol, pRow, pResult->Get(QStringLiteral("Name")));
  mGrid->SetCell(kCommentCol, pRow, pResult->Get(QStringLiteral("Comment")));
}

int32_t UCResults::RemoveResult(int32_t pIndex) {
  // An index of 0 or less is answered with 0 and leaves the experiment, the grid and the selection
  // untouched.
  if (pIndex <= 0) return 0;
  // The status from Remove is returned to the caller as it is; the list is redrawn and the
  // selection cleared whatever that status says.
  const int32_t status = Experiment()->Call(QStringLiteral("Remove"), Args{Variant(pIndex)}).ToLong();
  DisplayTable();
  mSelected = 0;
  mGrid->SelectRow(0);
  RaiseEvent(QStringLiteral("ResultCleared"));
  return status;
}

void UCResults::ClearExperiment() {
  // mSelected is zeroed before the redraw, and ResultCleared is raised last, once the grid and the
  // selection are both empty.
  Experiment()->Call(QStringLiteral("Clear"));
  mSelected = 0;
  DisplayTable();
  mGrid->SelectRow(0);
  RaiseEvent(QStringLiteral("ResultCleared"));
}

void UCResults::DisplayTable() {
  mRebuilding = true;
  try {
    // With no experiment the grid is emptied instead of reporting an error; each row reads its
    // result anew through ResultRef.
    const int32_t count = mExperiment ? Count() : 0;
    mGrid->SetNrRows(count);
    for (int32_t row = 1; row <= count; ++row) ShowRow(row, ResultRef(row));
  } catch (...) {
    mRebuilding = false;
    throw;
  }
  mRebuilding = false;
}

void UCResults::UpdateResults() {
  // A name or comment still being typed is taken with the others.
  mGrid->CommitEdit();
  // Copies both cells of rows 1 to Count into the result at the same index. This relies on grid
  // rows and results being in the same order.
  const int32_t count = Count();
  for (int32_t row = 1; row <= count; ++row) {
    const Variant::ObjectRef result = ResultRef(row);
    result->Let(QStringLiteral("Name"), Variant(mGrid->Cell(kNameCol, row).ToString()));
    result->Let(QStringLiteral("Comment"), Variant(mGrid->Cell(kCommentCol, row).ToString()));
  }
}

void UCResults::SetSelected(int32_t pSelected) {
  // 0 is accepted and clears the selection. Nothing is raised, unlike in SelectResult.
  if (pSelected < 0 || pSelected > mGrid->NrRows()) return;
  mGrid->SelectRow(pSelected);
  mSelected = pSelected;
}

void UCResults::RaiseIndexEvent(const char* pName, int32_t pIndex) {
  RaiseEvent(QString::fromLatin1(pName), Args{Variant(pIndex)});
}

void UCResults::ChangeSelection(int32_t pRow) {
  // The host saves into the result being left while Selected still names it.
  if (mSelected > 0) RaiseIndexEvent("ResultUnselected", mSelected);
  // For example, moving from result 2 to result 5 raises ResultUnselected(2) and then
  // ResultSelected(5); from no selection, only ResultSelected is raised.
  mSelected = pRow;
  RaiseIndexEvent("ResultSelected", pRow);
}

void UCResults::SelectResult(int32_t pIndex) {
  // The events are raised before the grid row moves.
  ChangeSelection(pIndex);
  mGrid->SelectRow(pIndex);
}

void UCResults::OnCellChanged(int pCol, int pRow) {
  // A row of 0 or less belongs to no result. Other rows map to the result at the same index, and
  // ResultRef reports one that is missing.
  if (pRow <= 0) return;
  const QString text = mGrid->Cell(pCol, pRow).ToString();
  const Variant::ObjectRef result = ResultRef(pRow);
  if (pCol == kNameCol) {
    // Typed names are taken as they are, not made unique; the result names
    // its data with it.
    result->Let(QStringLiteral("Name"), Variant(text));
    // The host reloads the selected result under its new name.
    if (pRow == mSelected) RaiseIndexEvent("ResultSelected", pRow);
  } else if (pCol == kCommentCol) {
    // Comments are copied as typed; a change in any column other than these two is ignored.
    result->Let(QStringLiteral("Comment"), Variant(text));
  }
}

void UCResults::ReleaseExtender() {
  // Each child is called separately, so a KvError from the tab still lets the grid release.
  for (CAutoObject* child : {static_cast<CAutoObject*>(mTab), static_cast<CAutoObject*>(mGrid)}) {
    try {
      child->Call(QStringLiteral("ReleaseExtender"));
    } catch (const KvError&) {
      // A child without the member has nothing to release.
    }
  }
}

void UCResults::resizeEvent(QResizeEvent* pEvent) {
  CAxControl::resizeEvent(pEvent);
  // The tab keeps a fixed height; the grid starts below the tab's top and reaches slightly past
  // the left edge. std::max keeps both sizes at 0 rather than negative when the control is smaller
  // than the offsets.
  mTab->setGeometry(0, ResultsPx(15), std::max(0, width() - ResultsPx(60)), ResultsPx(465));
  mGrid->setGeometry(-ResultsPx(30), ResultsPx(390), width() + ResultsPx(30), std::max(0, height() - ResultsPx(180)));
}
