#pragma once
#include <functional>

// A look through a folder others can fill, a piece at a time, at a cost
// that stays the same whatever lies there: a shared exchange folder where
// any account may plant thousands of names costs a program that must look
// for names of its own kind there (the temporaries of killed saves, the
// journals of ended programs) no more than a small one. Each name of a
// listing costs the system a fifth of a microsecond or so, and a whole
// listing of twenty thousand names at every write costs more than the
// write; so each walk reads a piece of the listing and the next goes on
// where it stopped, and a few walks have seen every name.
namespace FolderWalk {
// The names one walk reads at most, unless its caller asks for more: a
// tenth of a millisecond of the system's time.
constexpr int kNamesAWalk = 512;

// Gives pEach the names of the open folder pFolder (a descriptor of any
// kind, O_PATH too) with their type as the listing tells it (DT_REG,
// DT_DIR..., DT_UNKNOWN where the file system tells none), "." and ".."
// left out, in the order the listing gives them: from where the last walk
// of this process with the name pWalk stopped in the same folder, on past
// the last name from the first again, up to where it began, until pEach
// answers false or pNames names have been read. The first walk of a kind
// in a folder starts at a place chosen at random where the file system's
// places are hashes of the names, else at its first name. The next walk
// goes on after the last name pEach was given. A walk gives each name
// once: a folder of fewer names than pNames is seen whole by every walk,
// each name once, whatever pNames; a name made or removed meanwhile may
// come or not.
using FEach = std::function<bool(const char* pName, unsigned char pType)>;
void Walk(int pFolder, const char* pWalk, int pNames, const FEach& pEach);
}  // namespace FolderWalk
