#pragma once
#include <cstdint>
#include <QString>

// Creates a fresh record store: the folders of every table and the system
// records the programs need (the module list with the installed modules,
// the default instrument "ZOLK#Default", the system configuration), and,
// when pCfgFile is given, the ini file that points at the store. A folder
// that holds a store already (its "System" or "Data" folder) is refused
// with FileExists before anything is written; other files stay.
//
// With pGroup the store is one that the accounts of that group share: the
// store folder and the folders of its tables belong to the group, carry
// the set-group-id bit (so that what is made in them belongs to the group
// too); others cannot enter them. The group writes in the folders of the
// tables, but only reads the user list's folder, the store folder and the
// folders between (System, Data), and the ini file pCfgFile (0640), so
// that only the account that makes the store (the administrator's)
// changes who may do what, or which store it is. The caller must
// be in the group (or be root); otherwise PermissionDenied (70), and an
// unknown group gives InvalidCall (5), both before anything is made and
// with the group as the error context.
class CStoreSetup {
 public:
  // Returns 0 or an error number (the error context names the failing file).
  static int32_t CreateStore(const QString& pBaseDir, const QString& pCfgFile = QString(),
                             const QString& pGroup = QString());
  static constexpr const char* kDefaultInstrument = "ZOLK#Default";

  // The user's guide that comes with the programs: the folder "doc" beside
  // the programs' own folder, as the build lays it out.
  static QString GuideFolder();
  // Puts the guide's HTML pages into pFolder (the store's documentation folder,
  // which Help > Documentation opens), replacing older copies of them;
  // other files there stay. 0 (also without a guide to put there) or an
  // error number, the error context naming the file.
  static int32_t InstallGuide(const QString& pFolder);
};
