#pragma once
#include <QString>

// Where a program finds "Tavrix.Cfg", the ini file that names the record
// store's base folder:
//   1. $TAVRIX_CFG when it is set (used even when the file is missing, so a
//      test or a second installation never falls back on another store);
//   2. $XDG_CONFIG_HOME/tavrix/Tavrix.Cfg (default ~/.config/tavrix/...);
//   3. /etc/tavrix/Tavrix.Cfg (the system's folder /etc, or the one
//      $TAVRIX_SYSCONFDIR names: tests may not write the machine's /etc).
// The first of 2 and 3 that exists is taken; with neither, the path of 2 is
// answered (it does not exist, so the store is the current folder). A file
// that exists but cannot be read is taken, and the proxy's Setup raises it.
class CStoreConfig {
 public:
  static QString CfgFilePath();
  // The ini text that points at pBaseDir.
  static QString CfgText(const QString& pBaseDir);
  // The longest "DataDir" the programs take, in characters: what the
  // classic profile-string call keeps of a value in its buffer of 255 with
  // the NUL. A store named by a longer one would be found at its first 254
  // characters, another folder than the ini file names: the set-up refuses
  // to name such a store, and the programs refuse such an ini file.
  static constexpr qsizetype kMaxDataDir = 254;
  // Why pDataDir cannot name a store ("a store folder of <n> characters,
  // longer than the 254 ..."), "" when it can.
  static QString DataDirFault(const QString& pDataDir);
  static constexpr const char* kFileName = "Tavrix.Cfg";
};
