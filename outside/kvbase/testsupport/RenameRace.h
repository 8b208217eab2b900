#pragma once
#include <functional>
#include <QByteArray>
#include <QString>

// The very moment a program moves a file to a name: for the object's life,
// every rename the test program asks of the system that never replaces a
// name (renameat2, as a move or a save that makes a new file asks for it)
// passes here first. pAct runs once, right before the first such rename
// to a name whose last part is pName: after every look the program took
// at the name, as an account racing the program could act there. With
// pWithoutNoReplace the system answers every such rename as a file system
// without it does (EINVAL), so that the program takes the way it has for
// one.
class CRenameRace {
 public:
  CRenameRace(const QString& pName, std::function<void()> pAct, bool pWithoutNoReplace = false);
  ~CRenameRace();
  CRenameRace(const CRenameRace&) = delete;
  CRenameRace& operator=(const CRenameRace&) = delete;

  // Whether pAct ran: the program moved a file to the name.
  bool Acted() const { return mActed; }

  // The rename of pTo (flags pFlags) about to be asked: false when the
  // system is to answer EINVAL.
  bool Before(const char* pTo, unsigned int pFlags);

 private:
  QByteArray mName;
  std::function<void()> mAct;
  bool mWithoutNoReplace;
  bool mActed = false;
};
