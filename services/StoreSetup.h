#pragma once
#include <cstdint>
#include <QString>

// Creates a fresh record store: the folders of every table and the system
// records the programs need (the module list with the installed modules,
// the default instrument "ZOLK#Default", the system configuration), and,
// when pCfgFile is given, the ini file that points at the store. A folder
// that holds a store already (its "System" or "Data" folder) is refused
// with FileExists before anything is written; other files stay.
class CStoreSetup {
 public:
  // Returns 0 or an error number (the error context names the failing file).
  static int32_t CreateStore(const QString& pBaseDir, const QString& pCfgFile = QString());
  static constexpr const char* kDefaultInstrument = "ZOLK#Default";
};
