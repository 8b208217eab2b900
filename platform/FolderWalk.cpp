#include "FolderWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_set>
#include <QRandomGenerator>

#include "Descriptor.h"

namespace {
// A walk of one kind through one folder.
struct SWalk {
  dev_t Device;
  ino_t Inode;
  std::string Name;
  bool operator<(const SWalk& pOther) const {
    return std::tie(Device, Inode, Name) < std::tie(pOther.Device, pOther.Inode, pOther.Name);
  }
};

// Where each walk goes on: a place of the folder's listing as the system
// gives it (the d_off of the last name given), which the system takes
// back in another open of the same folder.
std::mutex gMutex;
std::map<SWalk, off_t> gPlaces;
// The walks kept, at most: a program that saves into many folders keeps
// no place for each of them forever; one forgotten starts anew.
constexpr size_t kPlacesKept = 256;

off_t PlaceOf(const SWalk& pWalk) {
  const std::lock_guard<std::mutex> guard(gMutex);
  const auto found = gPlaces.find(pWalk);
  if (found != gPlaces.end()) return found->second;
  // A place at random among the hashes of a file system that hashes
  // names into places (ext4's indexed folders); another one knows no such
  // place and the walk begins at the first name.
  return static_cast<off_t>(QRandomGenerator::global()->generate64() >> 1);
}

void SetPlace(const SWalk& pWalk, off_t pPlace) {
  const std::lock_guard<std::mutex> guard(gMutex);
  if (gPlaces.size() >= kPlacesKept && gPlaces.find(pWalk) == gPlaces.end()) gPlaces.clear();
  gPlaces[pWalk] = pPlace;
}
}  // namespace

void FolderWalk::Walk(int pFolder, const char* pWalk, int pNames, const FEach& pEach) {
  struct stat folder {};
  if (::fstat(pFolder, &folder) != 0) return;
  const auto open = [pFolder] { return CDescriptor(::openat(pFolder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); };
  CDescriptor list = open();
  if (list.Get() < 0) return;
  const SWalk walk{folder.st_dev, folder.st_ino, pWalk};
  off_t place = PlaceOf(walk);
  if (place != 0 && ::lseek(list.Get(), place, SEEK_SET) != place) {
    list = open();
    place = 0;
  }
  // From the first name there is nothing to go on with past the last.
  const bool fromFirst = place == 0;
  bool wrapped = false;
  // The names given before the walk went on from the first name: past
  // them it ends at the first of them, and gives none of them twice (the
  // first of them may have gone meanwhile).
  std::unordered_set<std::string> given;
  std::string first;
  // What one call of the system hands over: a few hundred names, so that a
  // walk reads few beyond the last it gives.
  alignas(struct dirent64) char buffer[8192];
  int read = 0;
  bool more = true;
  while (more && read < pNames) {
    const ssize_t got = ::getdents64(list.Get(), buffer, sizeof buffer);
    if (got <= 0) {
      // The end, or a place this file system does not know. The first name
      // comes from an open of its own: ext4 reads on from the place an
      // open began at when it is sought back to 0 from its end.
      if (fromFirst || wrapped) break;
      list = open();
      if (list.Get() < 0) break;
      wrapped = true;
      place = 0;
      continue;
    }
    for (ssize_t at = 0; at < got && more && read < pNames;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      ++read;
      const char* name = entry->d_name;
      if (wrapped && first == name) {
        // Come round to where it began: the next walk begins there too.
        more = false;
        break;
      }
      place = entry->d_off;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (wrapped) {
        if (given.count(name) != 0) continue;
      } else if (!fromFirst) {
        if (first.empty()) first = name;
        given.insert(name);
      }
      more = pEach(name, entry->d_type);
    }
  }
  SetPlace(walk, place);
}
