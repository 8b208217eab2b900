#include "QtUserPrompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "FilePath.h"

namespace {
// Where the owner stands on the screen: a window's frame, or, for a control
// inside a window (a module's holder view), its own rectangle, whose
// geometry is counted from its parent and not from the screen.
QRect OwnerScreenRect(const QWidget& pOwner) {
  return pOwner.isWindow() ? pOwner.frameGeometry() : QRect(pOwner.mapToGlobal(QPoint(0, 0)), pOwner.size());
}

// Moves a dialog over its owner when it is first shown: only then is its
// final size known.
class CentreOnShow : public QObject {
 public:
  CentreOnShow(QWidget* pDialog, QWidget* pOwner) : QObject(pDialog), mOwner(pOwner) { pDialog->installEventFilter(this); }

  bool eventFilter(QObject* pWatched, QEvent* pEvent) override {
    if (pEvent->type() == QEvent::Show) {
      auto* dialog = static_cast<QWidget*>(pWatched);
      dialog->removeEventFilter(this);
      // A minimised owner has no place on the screen to centre over.
      if (mOwner && !mOwner->isMinimized()) {
        if (auto place = CentredOverOwner(OwnerScreenRect(*mOwner), dialog->frameGeometry().size())) dialog->move(*place);
      }
    }
    return false;
  }

 private:
  QWidget* mOwner;
};

QWidget* OwnerWindow(QWidget* pOwner) { return pOwner ? pOwner->window() : nullptr; }

void CentreOverOwner(QWidget* pDialog, QWidget* pOwner) {
  if (pOwner) new CentreOnShow(pDialog, pOwner);
}

QMessageBox::StandardButton QtButton(int32_t pAnswer) {
  switch (pAnswer) {
    case MsgAnswer::OK: return QMessageBox::Ok;
    case MsgAnswer::Cancel: return QMessageBox::Cancel;
    case MsgAnswer::Abort: return QMessageBox::Abort;
    case MsgAnswer::Retry: return QMessageBox::Retry;
    case MsgAnswer::Ignore: return QMessageBox::Ignore;
    case MsgAnswer::Yes: return QMessageBox::Yes;
    case MsgAnswer::No: return QMessageBox::No;
    default: return QMessageBox::NoButton;
  }
}

QMessageBox::Icon QtIcon(MsgIcon pIcon) {
  switch (pIcon) {
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QString ExtensionWithoutDot(const QString& pExtension) {
  return pExtension.startsWith(QLatin1Char('.')) ? pExtension.mid(1) : pExtension;
}

// The one extension a filter names ("*.txt" gives "txt"), or "" for a
// filter that takes several or any.
QString FilterExtension(const FileFilter& pFilter) {
  if (pFilter.Patterns.size() != 1) return QString();
  const QString& pattern = pFilter.Patterns.first();
  if (!pattern.startsWith(QLatin1String("*."))) return QString();
  const QString extension = pattern.mid(2);
  return extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')) ? QString() : extension;
}

// The name a save dialog proposes: pName with the extension pExtension
// when its last dot begins none of the types' extensions. The dialog takes
// what follows a name's last dot for its extension: it appends none to
// "Result(10.06.26_15.12.2026)" and, when the user picks another type,
// puts the type's in place of ".2026)".
QString ProposedName(const QString& pName, const QList<FileFilter>& pFilters, const QString& pExtension) {
  if (pExtension.isEmpty()) return pName;
  const QString suffix = QFileInfo(pName).suffix();
  if (!suffix.isEmpty()) {
    for (const FileFilter& filter : pFilters)
      if (FilterExtension(filter).compare(suffix, Qt::CaseInsensitive) == 0) return pName;
  }
  return pName + QLatin1Char('.') + pExtension;
}

std::optional<QString> RunFileDialog(QFileDialog& pDialog, const FileDialogRequest& pRequest) {
  // Qt's own widget dialog, so that it can be placed over its owner on
  // every desktop.
  pDialog.setOption(QFileDialog::DontUseNativeDialog);
  const QList<FileFilter> parsed = ParseFileFilter(pRequest.Filter);
  const QStringList filters = QtNameFilters(parsed);
  if (!filters.isEmpty()) {
    pDialog.setNameFilters(filters);
    const int index = pRequest.FilterIndex >= 1 && pRequest.FilterIndex <= filters.size() ? pRequest.FilterIndex : 1;
    pDialog.selectNameFilter(filters.at(index - 1));
  }
  if (!pRequest.DefaultExtension.isEmpty()) {
    const QString fallback = ExtensionWithoutDot(pRequest.DefaultExtension);
    pDialog.setDefaultSuffix(fallback);
    // A name typed without extension takes the type the user picked: "Ascii
    // Data (*.txt)" and "export" give "export.txt", not the default one,
    // and the overwrite question names that file.
    const auto follow = [&pDialog, parsed, filters, fallback](const QString& pChosen) {
      const qsizetype at = filters.indexOf(pChosen);
      const QString extension = at >= 0 ? FilterExtension(parsed.at(at)) : QString();
      pDialog.setDefaultSuffix(extension.isEmpty() ? fallback : extension);
    };
    QObject::connect(&pDialog, &QFileDialog::filterSelected, &pDialog, follow);
  }
  if (!pRequest.FileName.isEmpty()) {
    QString name = pRequest.FileName;
    if (pDialog.acceptMode() == QFileDialog::AcceptSave) {
      const qsizetype picked = filters.indexOf(pDialog.selectedNameFilter());
      const QString extension = picked >= 0 ? FilterExtension(parsed.at(picked)) : QString();
      name = ProposedName(name, parsed,
                          extension.isEmpty() ? ExtensionWithoutDot(pRequest.DefaultExtension) : extension);
    }
    pDialog.selectFile(name);
  }
  CentreOverOwner(&pDialog, pRequest.Owner);
  if (pDialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = pDialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}
}  // namespace

QStringList QtNameFilters(const QList<FileFilter>& pFilters) {
  QStringList result;
  for (const FileFilter& filter : pFilters) {
    QString display = filter.Display.trimmed();
    // Qt reads the patterns from the parentheses at the end of the text; a
    // display text that already ends in its own patterns keeps them once.
    const qsizetype open = display.lastIndexOf(QLatin1Char('('));
    if (open >= 0 && display.endsWith(QLatin1Char(')'))) {
      QString listed = display.mid(open + 1, display.size() - open - 2);
      listed.replace(QLatin1Char(';'), QLatin1Char(' '));
      if (listed.split(QLatin1Char(' '), Qt::SkipEmptyParts) == filter.Patterns) display = display.left(open).trimmed();
    }
    const QString patterns = QLatin1Char('(') + filter.Patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    result << (display.isEmpty() ? patterns : display + QLatin1Char(' ') + patterns);
  }
  return result;
}

int32_t CQtUserPrompt::MessageBox(const MessageBoxRequest& pRequest) {
  const QString title = pRequest.Title.isEmpty() ? QCoreApplication::applicationName() : pRequest.Title;
  QMessageBox box(QtIcon(pRequest.Icon), title, pRequest.Text, QMessageBox::NoButton, OwnerWindow(pRequest.Owner));
  const QList<int32_t> answers = MsgButtonAnswers(pRequest.Buttons);
  for (int32_t answer : answers) box.addButton(QtButton(answer));
  const int defaultIndex = pRequest.DefaultButton >= 1 && pRequest.DefaultButton <= answers.size() ? pRequest.DefaultButton : 1;
  box.setDefaultButton(QtButton(answers.at(defaultIndex - 1)));
  if (answers.contains(MsgAnswer::Cancel)) box.setEscapeButton(QMessageBox::Cancel);
  else if (answers.size() == 1) box.setEscapeButton(QtButton(answers.first()));
  CentreOverOwner(&box, pRequest.Owner);
  box.exec();
  const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  for (int32_t answer : answers)
    if (QtButton(answer) == clicked) return answer;
  // Closed without a button: the box's way out.
  return answers.contains(MsgAnswer::Cancel) ? MsgAnswer::Cancel : answers.last();
}

std::optional<QString> CQtUserPrompt::OpenFile(const FileDialogRequest& pRequest) {
  QFileDialog dialog(OwnerWindow(pRequest.Owner), pRequest.Title, FilePath::Walked(pRequest.InitialFolder));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode((pRequest.Flags & FileDialogFlag::FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  return RunFileDialog(dialog, pRequest);
}

namespace {
// A save dialog that asks the request's check before it asks to replace an
// existing file: a file the user may not replace is refused in the dialog,
// which stays open, instead of being refused after the user said Yes.
class CSaveFileDialog : public QFileDialog {
 public:
  explicit CSaveFileDialog(const FileDialogRequest& pRequest)
      : QFileDialog(OwnerWindow(pRequest.Owner), pRequest.Title, FilePath::Walked(pRequest.InitialFolder)),
        mRefusal(pRequest.ReplaceRefusal) {}

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (mRefusal && !chosen.isEmpty() && QFileInfo(chosen.first()).isFile()) {
      const QString refusal = mRefusal(chosen.first());
      if (!refusal.isEmpty()) {
        QMessageBox::warning(this, windowTitle(), refusal);
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  std::function<QString(const QString&)> mRefusal;
};
}  // namespace

std::optional<QString> CQtUserPrompt::SaveFile(const FileDialogRequest& pRequest) {
  CSaveFileDialog dialog(pRequest);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!(pRequest.Flags & FileDialogFlag::OverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  return RunFileDialog(dialog, pRequest);
}

std::optional<QString> CQtUserPrompt::BrowseFolder(QWidget* pOwner, const QString& pTitle, const QString& pInitialFolder) {
  QFileDialog dialog(OwnerWindow(pOwner), pTitle, FilePath::Walked(pInitialFolder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  CentreOverOwner(&dialog, pOwner);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

bool CQtUserPrompt::PrintSetup(QWidget* pOwner, QPrinter& pPrinter) {
  QPrintDialog dialog(&pPrinter, OwnerWindow(pOwner));
  CentreOverOwner(&dialog, pOwner);
  return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> CQtUserPrompt::InputText(const TextInputRequest& pRequest) {
  QInputDialog dialog(OwnerWindow(pRequest.Owner));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(pRequest.Title.isEmpty() ? QCoreApplication::applicationName() : pRequest.Title);
  dialog.setLabelText(pRequest.Label);
  dialog.setTextEchoMode(pRequest.Echo == InputEcho::Password ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setTextValue(pRequest.Text);
  CentreOverOwner(&dialog, pRequest.Owner);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}
