#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <QRect>
#include <QString>

class QWidget;

// The open and save file dialogs every deliverable of the suite uses: one
// file-type list turned into the dialog's filter, the filter of the default
// extension preselected, the dialog opened in a given folder and centred
// over its owner. The dialogs go through the user prompt seam, so tests
// script them; the program's current folder never changes.
//
// File-type list: items separated by ","; an item is "desc;ext", "ext" or
// "*.*" (all files); the extension's leading "." is optional. An empty item
// ends the list.
class DlgFile {
 public:
  // 0 when a file was chosen (pFileName then holds its full path), -1 on
  // Cancel or a failure (pFileName unchanged; the cause of a failure is
  // logged).
  static int32_t ShowOpenDialog(QWidget* pOwner, const QString& pTitle, const QString& pFileTypes,
                                const QString& pInitDir, const QString& pDefExt, QString& pFileName);
  // pReplaceRefusal: why a chosen existing file may not be replaced, asked
  // before the dialog's question whether to replace it ("" or none: it may).
  using ReplaceCheck = std::function<QString(const QString& pPath)>;
  static int32_t ShowSaveDialog(QWidget* pOwner, const QString& pTitle, const QString& pFileTypes,
                                const QString& pInitDir, const QString& pDefExt, QString& pFileName,
                                const ReplaceCheck& pReplaceRefusal = {});
  // The common worker; pMode "1" opens, "2" saves, anything else gives -1.
  static int32_t ShowFileDialog(QWidget* pOwner, const QString& pMode, const QString& pTitle, uint32_t pFlags,
                                const QString& pFileTypes, const QString& pInitDir, const QString& pDefExt,
                                QString& pFileName, const ReplaceCheck& pReplaceRefusal = {});

  // The list a dialog works with: an empty list stands for the default
  // extension's item followed by all files (all files alone without one).
  static QString EffectiveFileTypes(const QString& pFileTypes, const QString& pDefExt);
  // "desc (*.ext)|*.ext|" per item, "All Files (*.*)|*.*|" last when any
  // "*.*" item was met. Only "|" separates; every other character of a
  // description is kept.
  static QString BuildDialogFilter(const QString& pFileTypes);
  // The 1-based position, in the built filter, of the last entry whose
  // pattern is the default extension's; 1 when none is.
  static int32_t DialogFilterIndex(const QString& pFileTypes, const QString& pDefExt);

  // The text before its first NUL character.
  static QString TrimAtNul(const QString& pText);
  // The address of a procedure, as a number.
  template <class F> static quintptr ProcAddress(F* pProc) { return reinterpret_cast<quintptr>(pProc); }
  static int32_t RectWidth(const QRect& pRect);
  static int32_t RectHeight(const QRect& pRect);
  // Where the dialog's frame goes to stand centred over its owner's frame:
  // nothing when the owner's right or bottom edge is 0 or less (no owner,
  // or one off the screen to the left or top). Halves truncate toward 0.
  static std::optional<QRect> CentreDialogHook(const QRect& pOwnerFrame, const QRect& pDialogFrame);

  static constexpr uint32_t kOpenFlags = 0x1004;   // file must exist, hide read-only
  static constexpr uint32_t kSaveFlags = 0x806;    // folder must exist, overwrite prompt, hide read-only
  static constexpr uint32_t kCommonFlags = 0x80000 | 0x20 | 0x8;  // explorer style, hook, keep the folder
  // Characters of the file name buffer, its closing NUL included.
  static constexpr int kFileBufferSize = 512;
};
