#include "CHolder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <QStringList>

#include "HolderErrors.h"
#include "kvbase/CConvert.h"
#include "kvbase/CErrorService.h"
#include "kvbase/CRecord.h"
#include "kvbase/CStringList.h"
#include "kvbase/CStringUtil.h"
#include "kvbase/KvMemberTable.h"

namespace {
const QString kRinseID = QStringLiteral("RINSE");

// A number made whole the way the platform converts a Double to a Long:
// halves to even, "Overflow" (6) beyond 32 bits.
int32_t WholeNumber(double pValue) { return Variant(pValue).ToLong(); }

// The name line of a definition holds no line break: one would shift every
// line after it.
QString SingleLine(const QString& pText) {
  QString text = pText;
  text.replace(QLatin1Char('\r'), QLatin1Char(' '));
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}
}  // namespace

// Reads one text into a holder of its own, keeping the number of the line
// it is on, so that a failure can say where the text went wrong and the
// holder that asked for the read stays as it was.
class CHolderReader {
 public:
  explicit CHolderReader(const QString& pName) { mHolder.mName = pName; }

  CHolder& Holder() { return mHolder; }

  void ReadDefinition(const QString& pDesc) {
    // Split once: taking tokens off the front of a long text copies its rest
    // every time.
    const QStringList lines = pDesc.split(QLatin1Char('\n'));
    mLine = 2;
    QString counts = lines.value(1);
    const int32_t count = CConvert::ParseLong(CStringUtil::GetToken(counts, QStringLiteral(":")));
    const int32_t cols = WholeNumber(CConvert::Val(CStringUtil::GetToken(counts, QStringLiteral(":"))));
    const int32_t rows = WholeNumber(CConvert::Val(CStringUtil::GetToken(counts, QStringLiteral(":"))));
    // Every position line ends with LF, the last one too.
    int32_t available = std::max(0, static_cast<int32_t>(lines.size()) - 2);
    if (available > 0 && lines.last().isEmpty()) --available;
    SetCount(count, available, 3);
    SetGrid(cols, rows);
    for (int32_t i = 1; i <= count; ++i) {
      mLine = i + 2;
      QString text = lines.at(i + 1);
      HolderPosition& pos = mHolder.At(i);
      pos.ID = CheckedID(CStringUtil::GetToken(text, QStringLiteral(":")));
      pos.X = Coordinate(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(":"))));
      pos.Y = Coordinate(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(":"))));
      pos.Radius = Radius(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(":"))));
      pos.Depth = WholeNumber(Coordinate(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(":")))));
      pos.AllowSample = CConvert::ParseBool(text);
    }
    mHolder.SetRinseFromIDs();
  }

  void ReadTray(const CStringList& pLines) {
    const int32_t count = CConvert::ParseLong(Line(pLines, 2));
    SetCount(count, pLines.Count() - 2, 3);
    for (int32_t i = 1; i <= count; ++i) {
      QString text = Line(pLines, i + 2);
      HolderPosition& pos = mHolder.At(i);
      const QString id = CStringUtil::GetToken(text, QStringLiteral(","));
      pos.ID = CheckedID(CStringUtil::Replace(id, QStringLiteral("\""), QString()));
      pos.X = Coordinate(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(","))));
      pos.Y = Coordinate(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(","))));
      pos.Radius = Radius(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(","))));
      pos.Depth = WholeNumber(Coordinate(CConvert::ParseDouble(CStringUtil::GetToken(text, QStringLiteral(",")))));
      // Everything after the fifth comma, read as a number: "True" refuses.
      pos.AllowSample = CConvert::Val(text) != 0;
    }
    mHolder.SetRinseFromIDs();
  }

  void ReadPlate(const CStringList& pLines) {
    const int32_t cols = CConvert::ParseLong(Line(pLines, 2));
    const int32_t rows = CConvert::ParseLong(Line(pLines, 3));
    SetGrid(cols, rows);
    // Both counts are within 16 bits here, so the product fits; it is
    // checked here so that the failure names the line of the rows.
    const int32_t count = cols * rows;
    if (count > CHolder::kMaxPositions) CErrorService::Check(HolderError::TooManyPositions());
    double radius = CConvert::ParseDouble(Line(pLines, 4));
    if (radius < 2) radius = 2;
    radius = Radius(radius);
    SetCount(count, pLines.Count() - 4, 5);
    for (int32_t i = 1; i <= count; ++i) {
      QString text = Line(pLines, i + 4);
      HolderPosition& pos = mHolder.At(i);
      pos.X = Coordinate(CConvert::ParseDouble(BlankField(text)));
      pos.Y = Coordinate(CConvert::ParseDouble(BlankField(text)));
      pos.ID = CheckedID(BlankField(text));
      pos.Radius = radius;
      pos.Depth = -1;
      pos.AllowSample = true;
    }
    mHolder.SortByRow();
    mHolder.SetRinseFromIDs();
  }

  // Makes the error service's context name the holder and the line that
  // failed.
  void NameFailingLine() const {
    CErrorService::SetContext(QStringLiteral("%1, line %2").arg(mHolder.mName).arg(mLine));
  }

 private:
  QString Line(const CStringList& pLines, int32_t pLine) {
    mLine = pLine;
    if (pLine > pLines.Count()) CErrorService::Check(PlatformError::InputPastEnd);
    return pLines.Item(pLine);
  }

  // The count is checked before a slot is made: a text announcing two
  // billion positions would otherwise ask for gigabytes. A count beyond the
  // lines present fails at the first missing line.
  void SetCount(int32_t pCount, int32_t pLinesLeft, int32_t pFirstLine) {
    if (pCount > CHolder::kMaxPositions) CErrorService::Check(HolderError::TooManyPositions());
    if (pCount > pLinesLeft) {
      mLine = pFirstLine + pLinesLeft;
      CErrorService::Check(PlatformError::InputPastEnd);
    }
    mHolder.SetNrPos(pCount);
  }

  // The holder view loops over rows and columns to caption them.
  void SetGrid(int32_t pCols, int32_t pRows) {
    if (std::abs(pCols) > CHolder::kMaxPositions || std::abs(pRows) > CHolder::kMaxPositions)
      CErrorService::Check(HolderError::TooManyPositions());
    mHolder.mNrCols = pCols;
    mHolder.mNrRows = pRows;
  }

  // The definition separates fields by ":" and lines by LF, and the choice
  // list of positions items by ";" inside braces; none of them is escaped.
  static QString CheckedID(const QString& pID) {
    for (QChar c : pID) {
      if (c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') ||
          c == QLatin1Char('\r') || c == QLatin1Char('\n'))
        CErrorService::Check(HolderError::BadID());
    }
    return pID;
  }

  // An empty field reads as the missing-value marker, which no holder has
  // as a place: the samplers would send it to the instrument.
  static double Coordinate(double pValue) {
    if (CConvert::IsNoValue(pValue) || !(std::abs(pValue) <= CHolder::kMaxCoordinate))
      CErrorService::Check(HolderError::BadPosition());
    return pValue;
  }

  static double Radius(double pValue) {
    if (Coordinate(pValue) < 0) CErrorService::Check(HolderError::BadPosition());
    return pValue;
  }

  // The field up to the next blank; the rest of the line loses its leading
  // blanks, so runs of blanks separate fields.
  static QString BlankField(QString& pText) {
    const QString field = CStringUtil::TrimBlanks(CStringUtil::GetToken(pText, QStringLiteral(" ")));
    pText = CStringUtil::TrimBlanks(pText);
    return field;
  }

  CHolder mHolder;
  int32_t mLine = 1;
};

CHolder::CHolder() {
  HolderPosition pos;
  pos.ID = QStringLiteral("*");
  pos.X = 75;
  pos.Y = 75;
  pos.Radius = 10;
  pos.AllowSample = true;
  mPositions.push_back(pos);
}

const HolderPosition& CHolder::At(int32_t pIndex) const {
  KvCheckIndex(pIndex, static_cast<int32_t>(mPositions.size()));
  return mPositions[static_cast<size_t>(pIndex - 1)];
}

HolderPosition& CHolder::At(int32_t pIndex) {
  KvCheckIndex(pIndex, static_cast<int32_t>(mPositions.size()));
  return mPositions[static_cast<size_t>(pIndex - 1)];
}

// Every count enters here (the readers build their holder through it), so
// the count kept is never negative: a damaged "-1" is an empty holder like
// 0, and nothing that sizes a table by the count can be handed a negative
// size.
void CHolder::SetNrPos(int32_t pCount) {
  if (pCount > kMaxPositions) CErrorService::Check(HolderError::TooManyPositions());
  mNrPos = std::max(0, pCount);
  mPositions.assign(static_cast<size_t>(std::max(1, mNrPos)), HolderPosition());
  mIndexed = false;
}

void CHolder::SetPosID(int32_t pIndex, const QString& pID) {
  At(pIndex).ID = pID;
  mIndexed = false;
}

void CHolder::SetPosDepth(int32_t pIndex, double pDepth) {
  HolderPosition& pos = At(pIndex);
  pos.Depth = WholeNumber(pDepth);
}

void CHolder::SetRinsePos(double pIndex) { mRinsePos = WholeNumber(pIndex); }

void CHolder::SetRinseFromIDs() {
  mRinsePos = 0;
  for (int32_t i = 1; i <= mNrPos; ++i) {
    if (At(i).ID.toUpper() == kRinseID) mRinsePos = i;
  }
}

void CHolder::TakeOver(CHolder& pRead) {
  mName = pRead.mName;
  mNrPos = pRead.mNrPos;
  mNrCols = pRead.mNrCols;
  mNrRows = pRead.mNrRows;
  mRinsePos = pRead.mRinsePos;
  mPositions.swap(pRead.mPositions);
  mIndexed = false;
}

void CHolder::Define(const QString& pDesc) {
  // The name is everything up to the first LF; it names a failing line.
  CHolderReader reader(pDesc.left(pDesc.indexOf(QLatin1Char('\n'))));
  try {
    reader.ReadDefinition(pDesc);
  } catch (const KvError&) {
    reader.NameFailingLine();
    throw;
  }
  TakeOver(reader.Holder());
}

QString CHolder::Definition() const {
  const QString sep = QStringLiteral(":");
  QString text = SingleLine(mName) + QLatin1Char('\n') + CConvert::FormatLong(mNrPos) + sep +
                 CConvert::FormatLong(mNrCols) + sep + CConvert::FormatLong(mNrRows) + QLatin1Char('\n');
  for (int32_t i = 1; i <= mNrPos; ++i) {
    const HolderPosition& pos = At(i);
    text += pos.ID + sep + CConvert::FormatDouble(pos.X) + sep + CConvert::FormatDouble(pos.Y) + sep +
            CConvert::FormatDouble(pos.Radius) + sep + CConvert::FormatDouble(pos.Depth) + sep +
            CConvert::FormatBool(pos.AllowSample) + QLatin1Char('\n');
  }
  return text;
}

int32_t CHolder::ImportTray(const QString& pName, const CStringList& pLines) {
  return Import(pName, pLines, &CHolderReader::ReadTray);
}

int32_t CHolder::ImportPlate(const QString& pName, const CStringList& pLines) {
  return Import(pName, pLines, &CHolderReader::ReadPlate);
}

int32_t CHolder::Import(const QString& pName, const CStringList& pLines,
                        void (CHolderReader::*pRead)(const CStringList&)) {
  CHolderReader reader(SingleLine(pName));
  try {
    (reader.*pRead)(pLines);
  } catch (const KvError& error) {
    reader.NameFailingLine();
    return error.Number();
  }
  TakeOver(reader.Holder());
  return 0;
}

namespace {
// By pMajor, then pMinor, both rising; positions on the same spot end in
// reverse order, as inserting each before the first sorted one on or after
// its spot leaves them. A stable sort of the reversed list gives that order
// without moving the list once per position (a plate of 32,761 wells read
// from its bottom row took seconds).
void SortPositions(std::vector<HolderPosition>& pPositions, int32_t pCount, double HolderPosition::* pMajor,
                   double HolderPosition::* pMinor) {
  if (pCount <= 1) return;
  const auto end = pPositions.begin() + pCount;
  std::reverse(pPositions.begin(), end);
  std::stable_sort(pPositions.begin(), end, [pMajor, pMinor](const HolderPosition& pA, const HolderPosition& pB) {
    return pA.*pMajor < pB.*pMajor || (pA.*pMajor == pB.*pMajor && pA.*pMinor < pB.*pMinor);
  });
}
}  // namespace

void CHolder::SortByRow() {
  SortPositions(mPositions, mNrPos, &HolderPosition::Y, &HolderPosition::X);
  mIndexed = false;
}

void CHolder::SortByCol() {
  SortPositions(mPositions, mNrPos, &HolderPosition::X, &HolderPosition::Y);
  mIndexed = false;
}

QString CHolder::PosRange() const {
  QString list;
  CStringUtil::BeginList(list);
  for (int32_t i = 1; i <= mNrPos; ++i) {
    if (!At(i).ID.isEmpty()) list += At(i).ID + QLatin1Char(';');
  }
  CStringUtil::EndList(list);
  return list;
}

int32_t CHolder::FirstSamplePos() const {
  for (int32_t i = 1; i <= mNrPos; ++i) {
    if (At(i).AllowSample) return i;
  }
  return 1;
}

namespace {
// Whether a position is its own key in the index (its upper case): most
// are in capitals already and need no upper-case copy.
bool IsOwnKey(const QString& pID) {
  return std::all_of(pID.cbegin(), pID.cend(), [](QChar c) {
    return c.unicode() < 0x80 && !(c.unicode() >= 'a' && c.unicode() <= 'z');
  });
}
QString UpperKey(const QString& pID) { return IsOwnKey(pID) ? pID : pID.toUpper(); }
}  // namespace

int32_t CHolder::PosIndex(const QString& pID) const {
  if (pID.isEmpty()) return -1;
  // A list of thousands of samples looks up each of its positions: the
  // positions by ID, made once for the holder as it stands.
  const auto keyOf = [this](int32_t pPos) -> const QString& { return mKeys[static_cast<size_t>(pPos) - 1]; };
  if (!mIndexed) {
    mKeys.resize(static_cast<size_t>(mNrPos));
    mIndex = CFirstTurns(mNrPos);
    // A position named twice is found at its first place.
    for (int32_t i = 1; i <= mNrPos; ++i) {
      const QString& key = mKeys[static_cast<size_t>(i) - 1] = UpperKey(At(i).ID);
      mIndex.Meet(CFirstTurns::TextHash(key), i, [&](int32_t pEarlier) { return keyOf(pEarlier) == key; });
    }
    mIndexed = true;
  }
  const auto find = [&](const QString& pKey) {
    const int32_t pos =
        mIndex.Find(CFirstTurns::TextHash(pKey), [&](int32_t pEarlier) { return keyOf(pEarlier) == pKey; });
    return pos == 0 ? -1 : pos;
  };
  return IsOwnKey(pID) ? find(pID) : find(pID.toUpper());
}

bool CHolder::Dispatch(const QString& pName, CallKind pKind, Args& pArgs, const Variant* pValue, Variant& pResult) {
  using H = CHolder;
  // Static, so that the members use them without capturing: a member
  // must be a plain function.
  static constexpr auto index = [](Args& a) { return ArgAt(a, 0).ToLong(); };
  static constexpr auto lines = [](Args& a) {
    auto list = ArgAt(a, 1).ToObjectAs<CStringList>();
    if (!list) CErrorService::Check(PlatformError::ObjectRequired);
    return list;
  };
  static const CMemberTable<H> members =
      CMemberTable<H>()
          .Get("Name", [](H& o, Args&) { return Variant(o.Name()); })
          .Let("Name", [](H& o, Args&, const Variant& v) { o.SetName(v.ToString()); })
          .Get("Define", [](H& o, Args& a) { o.Define(ArgAt(a, 0).ToString()); return Variant(); })
          .Get("Definition", [](H& o, Args&) { return Variant(o.Definition()); })
          .Get("ImportTray", [](H& o, Args& a) { return Variant(o.ImportTray(ArgAt(a, 0).ToString(), *lines(a))); })
          .Get("ImportPlate", [](H& o, Args& a) { return Variant(o.ImportPlate(ArgAt(a, 0).ToString(), *lines(a))); })
          .Get("SortByRow", [](H& o, Args&) { o.SortByRow(); return Variant(); })
          .Get("SortByCol", [](H& o, Args&) { o.SortByCol(); return Variant(); })
          .Get("PosRange", [](H& o, Args&) { return Variant(o.PosRange()); })
          .Get("NrPos", [](H& o, Args&) { return Variant(o.NrPos()); })
          .Let("NrPos", [](H& o, Args&, const Variant& v) { o.SetNrPos(v.ToLong()); })
          .Get("HasRows", [](H& o, Args&) { return Variant(o.HasRows()); })
          .Get("NrRows", [](H& o, Args&) { return Variant(o.NrRows()); })
          .Get("NrCols", [](H& o, Args&) { return Variant(o.NrCols()); })
          .Get("PosID", [](H& o, Args& a) { return Variant(o.PosID(index(a))); })
          .Let("PosID", [](H& o, Args& a, const Variant& v) { o.SetPosID(index(a), v.ToString()); })
          .Get("PosX", [](H& o, Args& a) { return Variant(o.PosX(index(a))); })
          .Let("PosX", [](H& o, Args& a, const Variant& v) { o.SetPosX(index(a), v.ToDouble()); })
          .Get("PosY", [](H& o, Args& a) { return Variant(o.PosY(index(a))); })
          .Let("PosY", [](H& o, Args& a, const Variant& v) { o.SetPosY(index(a), v.ToDouble()); })
          .Get("PosRadius", [](H& o, Args& a) { return Variant(o.PosRadius(index(a))); })
          .Let("PosRadius", [](H& o, Args& a, const Variant& v) { o.SetPosRadius(index(a), v.ToDouble()); })
          .Get("PosDepth", [](H& o, Args& a) { return Variant(o.PosDepth(index(a))); })
          .Let("PosDepth", [](H& o, Args& a, const Variant& v) { o.SetPosDepth(index(a), v.ToDouble()); })
          .Get("AllowSample", [](H& o, Args& a) { return Variant(o.AllowSample(index(a))); })
          .Let("AllowSample", [](H& o, Args& a, const Variant& v) { o.SetAllowSample(index(a), v.ToBool()); })
          .Get("RinsePos", [](H& o, Args&) { return Variant(o.RinsePos()); })
          .Let("RinsePos", [](H& o, Args&, const Variant& v) { o.SetRinsePos(v.ToDouble()); })
          .Get("ContainsStd", [](H& o, Args& a) { return Variant(o.ContainsStd(index(a))); })
          .Let("ContainsStd", [](H& o, Args& a, const Variant& v) { o.SetContainsStd(index(a), v.ToBool()); })
          .Get("StdMeasured", [](H& o, Args& a) { return Variant(o.StdMeasured(index(a))); })
          .Let("StdMeasured", [](H& o, Args& a, const Variant& v) { o.SetStdMeasured(index(a), v.ToBool()); })
          .Get("ContainsSample", [](H& o, Args& a) { return Variant(o.ContainsSample(index(a))); })
          .Let("ContainsSample",
               [](H& o, Args& a, const Variant& v) { o.SetContainsSample(index(a), v.ToBool()); })
          .Get("SampleMeasured", [](H& o, Args& a) { return Variant(o.SampleMeasured(index(a))); })
          .Let("SampleMeasured",
               [](H& o, Args& a, const Variant& v) { o.SetSampleMeasured(index(a), v.ToBool()); })
          .Get("FirstSamplePos", [](H& o, Args&) { return Variant(o.FirstSamplePos()); })
          .Get("PosIndex", [](H& o, Args& a) { return Variant(o.PosIndex(ArgAt(a, 0).ToString())); });
  return members.Dispatch(*this, pName, pKind, pArgs, pValue, pResult) ||
         CAutoObject::Dispatch(pName, pKind, pArgs, pValue, pResult);
}
