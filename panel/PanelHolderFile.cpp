/*
 * Lets the user pick a tray or plate description file and imports its lines into a holder, named
 * after the file. The kind chooses the dialog title, the file extension and which import method of
 * the holder runs. Each failure after the dialog goes through CErrorService::Check, which stops
 * before the holder is touched when reading fails.
 */
#include "PanelHolderFile.h"

#include "kvbase/CErrorService.h"
#include "kvbase/CFileUtil.h"
#include "kvbase/CLocalizer.h"
#include "kvbase/CStringList.h"
#include "panel/UCZOLK.h"
#include "holders/CHolder.h"
#include "holders/HolderDefinitionKeys.h"
#include "holders/ReadTextLines.h"
#include "services/DlgFile.h"

namespace PanelHolderFile {

QString DefinitionKey(EKind pKind) {
  return pKind == EKind::Plate ? HolderDefinitionKey::Plate() : HolderDefinitionKey::Tray();
}

bool Load(EKind pKind, QWidget* pOwner, CHolder& pHolder) {
  const bool plate = pKind == EKind::Plate;
  const QString title =
      CLocalizer::GetText(plate ? QStringLiteral("Load Plate Description File") : QStringLiteral("Load Tray Description File"));
  const QString extension = plate ? QStringLiteral("wpc") : QStringLiteral("tdf");
  QString path;
  // A non-zero result from the open dialog counts as a cancel and leaves the holder untouched.
  if (DlgFile::ShowOpenDialog(pOwner, title, extension, UCZOLK::PanelConfigDir(), extension, path) != 0) return false;
  CStringList lines;
  CErrorService::Check(ReadTextLines(path, lines));
  // The extension is stripped before the directory, so a path such as "configs/plate96.wpc" gives
  // the name "plate96".
  const QString name = CFileUtil::StripDirectory(CFileUtil::StripExtension(path));
  CErrorService::Check(plate ? pHolder.ImportPlate(name, lines) : pHolder.ImportTray(name, lines));
  return true;
}

}  // namespace PanelHolderFile
