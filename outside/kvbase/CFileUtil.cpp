#include "CFileUtil.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include "CErrorService.h"
#include "CStringList.h"
#include "CStringUtil.h"
#include "platform/FileErrors.h"
#include "platform/SafeFile.h"

namespace {
qsizetype LastSeparator(const QString& pPath) {
  return std::max(pPath.lastIndexOf(QLatin1Char('/')), pPath.lastIndexOf(QLatin1Char('\\')));
}

// Position of the dot that starts the extension of the last name, -1 when
// the name has none.
qsizetype ExtensionDot(const QString& pPath) {
  qsizetype nameStart = LastSeparator(pPath) + 1;
  qsizetype dot = pPath.lastIndexOf(QLatin1Char('.'));
  return dot > nameStart ? dot : -1;
}

// The characters of bytes 0x80 to 0x9F in Windows-1252; the five bytes it
// leaves free stand for the control characters of the same code, as
// Windows reads them. The bytes from 0xA0 are Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A line of a text another program wrote: UTF-8 when it is valid UTF-8,
// otherwise the 8-bit code page of the programs that write such files
// (Windows-1252), so that a "\xb5" they wrote stays a micro sign rather
// than a replacement character. Decided line by line, since a writer may
// append in another encoding than the one it began with.
QString TextLine(const QByteArray& pBytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(pBytes);
  if (!utf8.hasError()) return text;
  text.resize(pBytes.size());
  for (qsizetype i = 0; i < pBytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(pBytes[i]);
    text[i] = QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
  }
  return text;
}
}  // namespace

QString CFileUtil::NativeSeparators(const QString& pPath) {
  QString path = pPath;
  return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString CFileUtil::StripDirectory(const QString& pPath) { return pPath.mid(LastSeparator(pPath) + 1); }

QString CFileUtil::StripExtension(const QString& pPath) {
  qsizetype dot = ExtensionDot(pPath);
  return dot < 0 ? pPath : pPath.left(dot);
}

QString CFileUtil::Extension(const QString& pPath) {
  qsizetype dot = ExtensionDot(pPath);
  return dot < 0 ? QString() : pPath.mid(dot + 1);
}

QString CFileUtil::FullPath(const QString& pPath) {
  QString path = NativeSeparators(pPath);
  if (path.isEmpty()) path = QStringLiteral(".");
  // ".." stays: it leads up from the folder before it as that folder
  // really is, which for a symbolic link is where the link leads, and only
  // the system's own walk knows that. Taken away as text, the store's
  // folder or a file would be another than the one every open finds.
  QStringList names;
  for (const QString& name : QDir::current().absoluteFilePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts))
    if (name != QLatin1String(".")) names << name;
  return QLatin1Char('/') + names.join(QLatin1Char('/'));
}

bool CFileUtil::FileExists(const QString& pPath) {
  if (pPath.isEmpty()) return false;
  return QFileInfo(NativeSeparators(pPath)).isFile();
}

QStringList CFileUtil::ListFiles(const QString& pPattern, bool pFilesOnly) {
  QString pattern = NativeSeparators(pPattern);
  qsizetype cut = pattern.lastIndexOf(QLatin1Char('/'));
  QString folder = cut < 0 ? QStringLiteral(".") : pattern.left(cut);
  if (folder.isEmpty()) folder = QStringLiteral("/");
  QString wildcard = pattern.mid(cut + 1);
  if (wildcard.isEmpty()) wildcard = QStringLiteral("*");
  QRegularExpression match(QRegularExpression::wildcardToRegularExpression(wildcard),
                           QRegularExpression::CaseInsensitiveOption);
  QDir dir(folder);
  QDir::Filters filters = QDir::Files | QDir::Hidden;
  if (!pFilesOnly) filters |= QDir::Dirs | QDir::NoDotAndDotDot;
  // The folder as FullPath gives it: a ".." in it stays for the system to
  // walk, so each path names the entry listed.
  const QString full = FullPath(folder);
  const QString prefix = full.endsWith(QLatin1Char('/')) ? full : full + QLatin1Char('/');
  QStringList result;
  const QStringList names = dir.entryList(filters, QDir::Name);
  for (const QString& name : names) {
    if (match.match(name).hasMatch()) result << prefix + name;
  }
  return result;
}

void CFileUtil::ReadTrimmedLines(const QString& pPath, CStringList& pLines) {
  QFile file(pPath);
  if (!file.open(QIODevice::ReadOnly)) CErrorService::Check(PlatformError::PathFileAccess);
  const QByteArray bytes = file.readAll();
  pLines.Clear();
  if (bytes.isEmpty()) CErrorService::Check(PlatformError::InputPastEnd);
  SplitTrimmedLines(bytes, pLines);
}

namespace {
// The encoder of text files; it keeps nothing from one text to the next,
// so a text encoded in pieces gives the bytes of the text encoded whole.
QStringEncoder TextEncoder() { return QStringEncoder(QStringEncoder::System, QStringEncoder::Flag::Stateless); }
}  // namespace

QByteArray CFileUtil::TextBytes(const CStringList& pLines) {
  // One buffer of the text's largest size, each line encoded straight into
  // it: an exported map's lines are many megabytes together.
  QStringEncoder encoder = TextEncoder();
  qsizetype size = 0;
  for (const QString& line : pLines.Items()) size += encoder.requiredSpace(line.size()) + 2;
  QByteArray bytes(size, Qt::Uninitialized);
  char* at = bytes.data();
  for (const QString& line : pLines.Items()) {
    at = encoder.appendToBuffer(at, line);
    *at++ = '\r';
    *at++ = '\n';
  }
  bytes.truncate(at - bytes.data());
  return bytes;
}

void CFileUtil::AppendText(QByteArray& pBytes, const QString& pText) {
  QStringEncoder encoder = TextEncoder();
  const qsizetype start = pBytes.size();
  pBytes.resize(start + encoder.requiredSpace(pText.size()));
  char* end = encoder.appendToBuffer(pBytes.data() + start, pText);
  pBytes.truncate(end - pBytes.data());
}

void CFileUtil::WriteLines(const QString& pPath, const CStringList& pLines) { WriteText(pPath, TextBytes(pLines)); }

void CFileUtil::WriteText(const QString& pPath, const QByteArray& pBytes) {
  WriteText(pPath, SafeFile::WholeBytes(pBytes));
}

void CFileUtil::WriteText(const QString& pPath, const SafeFile::FProduce& pProduce) {
  PlatformError::CFileContext context(pPath);
  // The context says which file, and why where the system said.
  if (const int32_t error =
          SafeFile::ReplaceInPieces(pPath, pProduce, SafeFile::ELinks::Follow, SafeFile::EAccess::Shared))
    CErrorService::Check(context.Failed(error));
}

void CFileUtil::SplitTrimmedLines(const QByteArray& pBytes, CStringList& pLines) {
  pLines.Clear();
  for (const SLineSpan& line : LineSpans(pBytes))
    pLines.Add(CStringUtil::TrimBlanks(TextLine(pBytes.mid(line.Start, line.Length))));
}

std::vector<CFileUtil::SLineSpan> CFileUtil::LineSpans(const QByteArray& pBytes) {
  std::vector<SLineSpan> lines;
  qsizetype start = 0;
  const qsizetype size = pBytes.size();
  while (start < size) {
    qsizetype end = start;
    while (end < size && pBytes[end] != '\r' && pBytes[end] != '\n') ++end;
    qsizetype next = end;
    // A line ends at CR LF, CR or LF.
    if (next < size && pBytes[next] == '\r' && next + 1 < size && pBytes[next + 1] == '\n') ++next;
    lines.push_back(SLineSpan{start, end - start, std::min(next + 1, size)});
    start = next + 1;
  }
  return lines;
}

QString CFileUtil::FitFileName(const QString& pName, qsizetype pMaxBytes) {
  QString name = pName;
  while (!name.isEmpty() && QFile::encodeName(name).size() > std::max<qsizetype>(pMaxBytes, 0)) {
    // A surrogate pair goes as one character.
    const bool pair = name.size() >= 2 && name.back().isLowSurrogate() && name.at(name.size() - 2).isHighSurrogate();
    name.chop(pair ? 2 : 1);
  }
  return name;
}

QString CFileUtil::SafeFileName(const QString& pName) {
  // The name is typed freely, yet decides a path: the copy keeps no
  // separator, reserved character, control character or run of dots, and
  // cannot start with a dot. Format characters (a right-to-left override
  // among them) go: in a listing they would show the name as another.
  static const QString reserved = QStringLiteral("/\\:*?\"<>|");
  QString name;
  name.reserve(pName.size());
  for (qsizetype i = 0; i < pName.size(); ++i) {
    const QChar c = pName.at(i);
    const bool pair = c.isHighSurrogate() && i + 1 < pName.size() && pName.at(i + 1).isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(c, pName.at(i + 1)) : c.unicode();
    if (QChar::category(code) != QChar::Other_Format) {
      if (reserved.contains(c) || c.category() == QChar::Other_Control) {
        name += QLatin1Char('_');
      } else {
        name += c;
        if (pair) name += pName.at(i + 1);
      }
    }
    if (pair) ++i;
  }
  const QString typed = name;
  auto dotAt = [&typed](qsizetype pIndex) {
    return pIndex >= 0 && pIndex < typed.size() && typed.at(pIndex) == QLatin1Char('.');
  };
  for (qsizetype i = 0; i < typed.size(); ++i)
    if (dotAt(i) && (i == 0 || dotAt(i - 1) || dotAt(i + 1))) name[i] = QLatin1Char('_');
  if (name.isEmpty()) name = QStringLiteral("_");
  return name;
}
