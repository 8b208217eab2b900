#include "KVSpreadModel.h"

#include "kvbase/CErrorService.h"
#include "kvbase/CParamDef.h"
#include "kvbase/CStringUtil.h"
#include "KVText.h"

namespace {
bool IsNumberType(int pType) { return pType == CParamDef::TypeNumber || pType == CParamDef::TypeInteger || pType == CParamDef::TypeDate; }
}  // namespace

KVSpreadModel::KVSpreadModel(QObject* pParent) : QAbstractTableModel(pParent) {}
KVSpreadModel::~KVSpreadModel() = default;

std::shared_ptr<CParamDef> KVSpreadModel::NumberColumnDef() {
  auto def = std::make_shared<CParamDef>();
  def->SetDataType(CParamDef::TypeNumber);
  return def;
}

void KVSpreadModel::CheckCell(int pCol, int pRow) const {
  if (pCol < 1 || pRow < 1) CErrorService::Check(PlatformError::SubscriptOutOfRange);
}

void KVSpreadModel::SetNrRows(int pRows) {
  if (pRows < 0) CErrorService::Check(PlatformError::InvalidCall);
  if (pRows == mRows) return;
  beginResetModel();
  mRows = pRows;
  for (Column& column : mColumns) column.Cells.resize(pRows);
  if (mRowCaptions.size() > pRows) mRowCaptions.resize(pRows);
  endResetModel();
}

void KVSpreadModel::SetNrCols(int pCols) {
  if (pCols < 0) CErrorService::Check(PlatformError::InvalidCall);
  if (pCols == NrCols()) return;
  beginResetModel();
  if (pCols < NrCols()) {
    mColumns.resize(pCols);
  } else {
    while (NrCols() < pCols) mColumns.push_back(Column{NumberColumnDef(), 0, std::vector<Variant>(mRows)});
  }
  endResetModel();
}

void KVSpreadModel::Clear() {
  beginResetModel();
  mColumns.clear();
  mRows = 0;
  mRowCaptions.clear();
  endResetModel();
}

int KVSpreadModel::AddColumn(const std::shared_ptr<CParamDef>& pDef, int pWidthTwips) {
  if (!pDef) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  const int col = NrCols();
  beginInsertColumns(QModelIndex(), col, col);
  mColumns.push_back(Column{pDef->Clone(), pWidthTwips, std::vector<Variant>(mRows)});
  endInsertColumns();
  return col + 1;
}

std::shared_ptr<CParamDef> KVSpreadModel::ColDef(int pCol) const {
  if (pCol < 1 || pCol > NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mColumns[pCol - 1].Def->Clone();
}

void KVSpreadModel::SetColDef(int pCol, const std::shared_ptr<CParamDef>& pDef) {
  if (!pDef) CErrorService::Check(PlatformError::ObjectVariableNotSet);
  if (pCol < 1 || pCol > NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  Column& column = mColumns[pCol - 1];
  column.Def = pDef->Clone();
  // The cells follow the column's new type.
  for (Variant& cell : column.Cells) cell = cell.IsEmpty() ? cell : Coerce(column, cell);
  Q_EMIT headerDataChanged(Qt::Horizontal, pCol - 1, pCol - 1);
  if (mRows > 0) Q_EMIT dataChanged(index(0, pCol - 1), index(mRows - 1, pCol - 1));
}

int KVSpreadModel::ColWidth(int pCol) const {
  if (pCol < 1 || pCol > NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mColumns[pCol - 1].Width;
}

QString KVSpreadModel::ColCaption(int pCol) const {
  if (pCol < 1 || pCol > NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  return mColumns[pCol - 1].Def->Caption();
}

void KVSpreadModel::SetColCaption(int pCol, const QString& pCaption) {
  if (pCol < 1 || pCol > NrCols()) CErrorService::Check(PlatformError::SubscriptOutOfRange);
  mColumns[pCol - 1].Def->SetCaption(pCaption);
  Q_EMIT headerDataChanged(Qt::Horizontal, pCol - 1, pCol - 1);
}

QString KVSpreadModel::HeaderText(int pCol) const {
  const CParamDef& def = *mColumns[pCol - 1].Def;
  return def.Unit().isEmpty() ? def.Caption() : def.Caption() + QStringLiteral(" [") + def.Unit() + QStringLiteral("]");
}

QString KVSpreadModel::RowCaption(int pRow) const {
  CheckCell(1, pRow);
  return pRow <= mRowCaptions.size() ? mRowCaptions[pRow - 1] : QString();
}

void KVSpreadModel::SetRowCaption(int pRow, const QString& pCaption) {
  CheckCell(1, pRow);
  if (pRow > mRows) SetNrRows(pRow);
  while (mRowCaptions.size() < pRow) mRowCaptions << QString();
  mRowCaptions[pRow - 1] = pCaption;
  Q_EMIT headerDataChanged(Qt::Vertical, pRow - 1, pRow - 1);
}

Variant KVSpreadModel::Coerce(const Column& pColumn, const Variant& pValue) const {
  const int type = pColumn.Def->DataType();
  if (pValue.IsEmpty() || pValue.IsNull()) return Variant();
  if (IsNumberType(type)) {
    if (pValue.IsNumeric()) return Variant(pValue.ToDouble());
    double number = 0;
    if (pValue.GetKind() == Variant::Kind::Date) return Variant(pValue.ToSerialDate());
    if (KVText::ParseNumber(pValue.ToString(), number)) return Variant(number);
    // "~" and other text that is no number leave the cell missing.
    return Variant();
  }
  if (type == CParamDef::TypeBoolean) {
    if (pValue.GetKind() == Variant::Kind::Boolean) return pValue;
    bool flag = false;
    if (KVText::ParseBool(pValue.ToString(), pColumn.Def->Format(), flag)) return Variant(flag);
    return Variant();
  }
  return Variant(pValue.ToString());
}

Variant KVSpreadModel::Cell(int pCol, int pRow) const {
  CheckCell(pCol, pRow);
  if (pCol > NrCols()) return Variant(KVText::NoValue());
  const Column& column = mColumns[pCol - 1];
  const int type = column.Def->DataType();
  const Variant& cell = pRow <= mRows ? column.Cells[pRow - 1] : Variant();
  if (!cell.IsEmpty()) return cell;
  if (IsNumberType(type)) return Variant(KVText::NoValue());
  if (type == CParamDef::TypeBoolean) return Variant(false);
  return Variant(QString());
}

void KVSpreadModel::SetCell(int pCol, int pRow, const Variant& pValue) {
  CheckCell(pCol, pRow);
  // Writers may run past the layout (a stored map larger than the entries
  // describe); the grid grows rather than losing the value.
  if (pCol > NrCols()) SetNrCols(pCol);
  if (pRow > mRows) SetNrRows(pRow);
  Column& column = mColumns[pCol - 1];
  column.Cells[pRow - 1] = Coerce(column, pValue);
  const QModelIndex at = index(pRow - 1, pCol - 1);
  Q_EMIT dataChanged(at, at);
}

bool KVSpreadModel::IsMissing(int pCol, int pRow) const {
  const Variant value = Cell(pCol, pRow);
  return value.IsNumeric() && KVText::IsNoValue(value.ToDouble());
}

QString KVSpreadModel::Text(int pCol, int pRow, bool pDisplay) const {
  if (pCol < 1 || pCol > NrCols() || pRow < 1 || pRow > mRows) return QString();
  const Column& column = mColumns[pCol - 1];
  const Variant value = Cell(pCol, pRow);
  switch (value.GetKind()) {
    case Variant::Kind::Double:
    case Variant::Kind::Long: {
      const double number = value.ToDouble();
      if (KVText::IsNoValue(number)) return QStringLiteral("~");
      return pDisplay ? KVText::FormatDisplay(number, column.Def->Format())
                      : KVText::FormatStored(number, column.Def->Format());
    }
    case Variant::Kind::Boolean: {
      const QString format = column.Def->Format();
      if (format.startsWith('{')) {
        const QStringList items = format.mid(1, format.size() - 2).split(';');
        if (items.size() >= 2) return value.ToBool() ? items[0] : items[1];
      }
      return value.ToBool() ? QStringLiteral("True") : QStringLiteral("False");
    }
    default: return value.ToString();
  }
}

QString KVSpreadModel::CellText(int pCol, int pRow) const { return Text(pCol, pRow, true); }
QString KVSpreadModel::CellStoredText(int pCol, int pRow) const { return Text(pCol, pRow, false); }

bool KVSpreadModel::SetCellText(int pCol, int pRow, const QString& pText) {
  CheckCell(pCol, pRow);
  if (pCol > NrCols()) return false;
  const Column& column = mColumns[pCol - 1];
  const QString text = pText.trimmed();
  const bool missing = text.isEmpty() || text == QStringLiteral("~");
  if (!missing && Coerce(column, Variant(text)).IsEmpty() && column.Def->DataType() != CParamDef::TypeText) return false;
  SetCell(pCol, pRow, missing ? Variant() : Variant(text));
  return true;
}

QString KVSpreadModel::ToText(bool pDisplayForm) const {
  QStringList lines;
  QStringList header;
  for (int c = 1; c <= NrCols(); ++c) header << CStringUtil::TabField(HeaderText(c));
  lines << header.join('\t');
  for (int r = 1; r <= mRows; ++r) {
    QStringList cells;
    for (int c = 1; c <= NrCols(); ++c) cells << CStringUtil::TabField(Text(c, r, pDisplayForm));
    lines << cells.join('\t');
  }
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

int KVSpreadModel::rowCount(const QModelIndex& pParent) const { return pParent.isValid() ? 0 : mRows; }
int KVSpreadModel::columnCount(const QModelIndex& pParent) const { return pParent.isValid() ? 0 : NrCols(); }

QVariant KVSpreadModel::data(const QModelIndex& pIndex, int pRole) const {
  if (!pIndex.isValid()) return {};
  const int col = pIndex.column() + 1;
  const int row = pIndex.row() + 1;
  switch (pRole) {
    case Qt::DisplayRole: return CellText(col, row);
    case Qt::EditRole: return IsMissing(col, row) ? QString() : CellText(col, row);
    case Qt::TextAlignmentRole:
      return IsNumberType(mColumns[col - 1].Def->DataType()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
  }
}

bool KVSpreadModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole) {
  if (!pIndex.isValid() || pRole != Qt::EditRole || !mEditable) return false;
  const QString before = CellStoredText(pIndex.column() + 1, pIndex.row() + 1);
  if (!SetCellText(pIndex.column() + 1, pIndex.row() + 1, pValue.toString())) return false;
  if (before != CellStoredText(pIndex.column() + 1, pIndex.row() + 1)) Q_EMIT CellEdited(pIndex.column() + 1, pIndex.row() + 1);
  return true;
}

QVariant KVSpreadModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const {
  if (pRole != Qt::DisplayRole) return QAbstractTableModel::headerData(pSection, pOrientation, pRole);
  if (pOrientation == Qt::Horizontal) return pSection < NrCols() ? HeaderText(pSection + 1) : QString();
  if (pSection < mRowCaptions.size() && !mRowCaptions[pSection].isEmpty()) return mRowCaptions[pSection];
  return QString::number(pSection + 1);
}

Qt::ItemFlags KVSpreadModel::flags(const QModelIndex& pIndex) const {
  Qt::ItemFlags result = QAbstractTableModel::flags(pIndex);
  if (mEditable) result |= Qt::ItemIsEditable;
  return result;
}
