/*
 * Turns a comma-separated file-type list into the dialog's "|"-separated filter and the 1-based
 * index of the default extension's entry, then passes both with the title, folder, name and flags
 * to the user prompt's open or save dialog. ShowOpenDialog and ShowSaveDialog only pick the mode
 * and flags for ShowFileDialog, which settles the effective list first. Entries is the one parser
 * that both the filter and the index use, so their positions agree.
 */
#include "DlgFile.h"

#include <cstdlib>
#include <QDebug>

#include "platform/Diagnostics.h"
#include "kvbase/CFileUtil.h"
#include "platform/PlatformErrors.h"
#include "platform/UserPrompt.h"

namespace {

const QString kAllFiles = QStringLiteral("*.*");

struct FilterEntry {
  QString Description;
  QString Extension;  // with its dot
};

// The entries of a file-type list in the order the built filter shows them,
// all files not among them (it stands last when wanted).
QList<FilterEntry> Entries(const QString& pFileTypes, bool& pAllFiles) {
  QList<FilterEntry> entries;
  pAllFiles = false;
  // Example: "Text;txt,csv,*.*" gives ("Text", ".txt") and ("", ".csv") and sets pAllFiles. A
  // "desc;*.*" item also only sets the flag, and its description is dropped.
  for (const QString& item : pFileTypes.split(QLatin1Char(','))) {
    // An item after an empty one, as "csv" in "txt,,csv", is never read.
    if (item.isEmpty()) break;  // an empty item ends the list
    const qsizetype semi = item.indexOf(QLatin1Char(';'));
    const QString description = semi < 0 ? QString() : item.left(semi);
    QString extension = semi < 0 ? item : item.mid(semi + 1);
    if (extension == kAllFiles) {
      pAllFiles = true;
      continue;
    }
    if (!extension.startsWith(QLatin1Char('.'))) extension.prepend(QLatin1Char('.'));
    entries.append({description, extension});
  }
  return entries;
}

}  // namespace

QString DlgFile::EffectiveFileTypes(const QString& pFileTypes, const QString& pDefExt) {
  if (!pFileTypes.isEmpty()) return pFileTypes;
  if (pDefExt.isEmpty()) return kAllFiles;
  // With an empty list and "txt", the list becomes ".txt,*.*".
  return QLatin1Char('.') + pDefExt + QLatin1Char(',') + kAllFiles;
}

QString DlgFile::BuildDialogFilter(const QString& pFileTypes) {
  bool allFiles = false;
  QString filter;
  for (const FilterEntry& entry : Entries(pFileTypes, allFiles)) {
    if (!entry.Description.isEmpty()) filter += entry.Description + QLatin1Char(' ');
    // "Text;txt" adds "Text (*.txt)|*.txt|"; without a description the entry starts at "(".
    filter += QStringLiteral("(*") + entry.Extension + QStringLiteral(")|*") + entry.Extension + QLatin1Char('|');
  }
  if (allFiles) filter += QStringLiteral("All Files (*.*)|*.*|");
  return filter;
}

int32_t DlgFile::DialogFilterIndex(const QString& pFileTypes, const QString& pDefExt) {
  // Counted over the built filter, where all files stands last, so that the
  // entry preselected is the one of the default extension.
  QString wanted = pDefExt;
  if (wanted.startsWith(QLatin1Char('.'))) wanted.remove(0, 1);
  // An empty default extension keeps the first entry selected.
  if (wanted.isEmpty()) return 1;
  bool allFiles = false;
  const QList<FilterEntry> entries = Entries(pFileTypes, allFiles);
  int32_t index = 1;
  for (int i = 0; i < entries.size(); ++i)
    if (entries[i].Extension.mid(1).compare(wanted, Qt::CaseInsensitive) == 0) index = i + 1;
  return index;
}

QString DlgFile::TrimAtNul(const QString& pText) {
  const qsizetype nul = pText.indexOf(QChar(0));
  return nul < 0 ? pText : pText.left(nul);
}

// abs keeps a rectangle whose right edge lies left of its left edge from giving a size below 0.
int32_t DlgFile::RectWidth(const QRect& pRect) { return std::abs(pRect.width()); }

int32_t DlgFile::RectHeight(const QRect& pRect) { return std::abs(pRect.height()); }

std::optional<QRect> DlgFile::CentreDialogHook(const QRect& pOwnerFrame, const QRect& pDialogFrame) {
  // The dialog keeps its own size; only its top-left corner comes from CentredOverOwner.
  const std::optional<QPoint> topLeft = CentredOverOwner(pOwnerFrame, pDialogFrame.size());
  if (!topLeft) return std::nullopt;
  return QRect(*topLeft, pDialogFrame.size());
}

int32_t DlgFile::ShowFileDialog(QWidget* pOwner, const QString& pMode, const QString& pTitle, uint32_t pFlags,
                                const QString& pFileTypes, const QString& pInitDir, const QString& pDefExt,
                                QString& pFileName, const ReplaceCheck& pReplaceRefusal) {
  try {
    // toInt works on the trimmed text, so " 2 " saves, while text that is not a number gives 0 and
    // takes the unknown-mode path.
    const int mode = pMode.trimmed().toInt();
    if (mode != 1 && mode != 2) {
      qCWarning(lcUi) << "File dialog: unknown mode" << pMode;
      return -1;
    }
    // The buffer holds kFileBufferSize characters including the closing NUL, so 511 characters is
    // the longest initial name accepted.
    if (pFileName.size() >= kFileBufferSize) {
      qCWarning(lcUi) << "File dialog: the initial file name is longer than" << kFileBufferSize - 1 << "characters";
      return -1;
    }
    const QString fileTypes = EffectiveFileTypes(pFileTypes, pDefExt);
    FileDialogRequest request;
    request.Owner = pOwner;  // the dialog stands centred over its owner
    request.Title = pTitle;
    request.Filter = BuildDialogFilter(fileTypes);
    request.FilterIndex = DialogFilterIndex(fileTypes, pDefExt);
    request.InitialFolder = CFileUtil::FullPath(pInitDir);
    request.FileName = pFileName;
    request.DefaultExtension = pDefExt;
    // The caller's flags are kept, and the common ones are added on top.
    request.Flags = pFlags | kCommonFlags;
    request.ReplaceRefusal = pReplaceRefusal;
    IUserPrompt& prompt = CUserPrompt::Instance();
    // Mode 1 opens and mode 2 saves. An empty result means Cancel, and pFileName is written only
    // once a file was chosen, so every -1 leaves it as it was.
    const std::optional<QString> chosen = mode == 1 ? prompt.OpenFile(request) : prompt.SaveFile(request);
    if (!chosen) return -1;
    // Any text from the first NUL on is dropped before the name reaches the caller.
    pFileName = TrimAtNul(*chosen);
    return 0;
  } catch (const KvError& error) {
    qCWarning(lcUi) << "File dialog failed with error" << error.Number();
    return -1;
  } catch (const std::exception& error) {
    qCWarning(lcUi) << "File dialog failed:" << error.what();
    return -1;
  }
}

int32_t DlgFile::ShowOpenDialog(QWidget* pOwner, const QString& pTitle, const QString& pFileTypes,
                                const QString& pInitDir, const QString& pDefExt, QString& pFileName) {
  // Open dialogs get no replace check, since only a save can use one.
  return ShowFileDialog(pOwner, QStringLiteral("1"), pTitle, kOpenFlags, pFileTypes, pInitDir, pDefExt, pFileName);
}

int32_t DlgFile::ShowSaveDialog(QWidget* pOwner, const QString& pTitle, const QString& pFileTypes,
                                const QString& pInitDir, const QString& pDefExt, QString& pFileName,
                                const ReplaceCheck& pReplaceRefusal) {
  return ShowFileDialog(pOwner, QStringLiteral("2"), pTitle, kSaveFlags, pFileTypes, pInitDir, pDefExt, pFileName,
                        pReplaceRefusal);
}
