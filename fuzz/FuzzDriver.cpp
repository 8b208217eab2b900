// The plain driver that stands in for libFuzzer where the compiler has none:
// runs every file named, or found in a folder named, through the target
// once, in name order. Options (arguments that start with "-") are
// libFuzzer's and are passed over. No input at all is a failure, so that a
// missing seed folder does not pass for a clean run.
#include <cstdio>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv);

namespace {
QStringList InputFiles(const QString& pPath) {
  if (!QFileInfo(pPath).isDir()) return {pPath};
  QStringList files;
  QDirIterator it(pPath, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  files.sort();
  return files;
}
}  // namespace

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  int inputs = 0;
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-') continue;
    for (const QString& path : InputFiles(QFile::decodeName(argv[i]))) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
      }
      const QByteArray bytes = file.readAll();
      fprintf(stderr, "%s\n", qPrintable(path));
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
      ++inputs;
    }
  }
  if (inputs == 0) {
    fprintf(stderr, "no input\n");
    return 1;
  }
  fprintf(stderr, "ran %d inputs\n", inputs);
  return 0;
}
