#pragma once
#include "UserPrompt.h"

// The prompts as Qt dialogs, modal, each centred over its owner's window
// once it is shown. A file dialog opens in the folder the system reaches by
// the name it is given (FilePath::Walked): the dialog itself would take a
// ".." after a link away as text and open another folder, or none.
class CQtUserPrompt : public IUserPrompt {
 public:
  int32_t MessageBox(const MessageBoxRequest& pRequest) override;
  std::optional<QString> OpenFile(const FileDialogRequest& pRequest) override;
  std::optional<QString> SaveFile(const FileDialogRequest& pRequest) override;
  std::optional<QString> BrowseFolder(QWidget* pOwner, const QString& pTitle, const QString& pInitialFolder) override;
  bool PrintSetup(QWidget* pOwner, QPrinter& pPrinter) override;
  std::optional<QString> InputText(const TextInputRequest& pRequest) override;
};

// The name filters a QFileDialog understands, one per display text and
// pattern pair: "Binary Data (*.res)".
QStringList QtNameFilters(const QList<FileFilter>& pFilters);
