// tavrix-guide <output folder> <page.md>...
// Writes each Markdown page of the user's guide as "<page>.html" into the
// output folder (GuidePage.h); a page with a link that leads out of the
// guide fails the build, naming the page and the link.
#include <cstdio>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include "GuidePage.h"

int main(int argc, char** argv) {
  // The build has no display: the page's fonts need none.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) {
    std::fputs("usage: tavrix-guide <output folder> <page.md>...\n", stderr);
    return 2;
  }
  QStringList pages;
  for (const QString& path : args.mid(1)) pages << QFileInfo(path).fileName();
  for (const QString& path : args.mid(1)) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "tavrix-guide: %s: %s\n", qPrintable(path), qPrintable(source.errorString()));
      return 1;
    }
    const SGuidePage page = GuidePageHtml(QString::fromUtf8(source.readAll()), pages);
    if (!page.Error.isEmpty()) {
      std::fprintf(stderr, "tavrix-guide: %s: %s\n", qPrintable(path), qPrintable(page.Error));
      return 1;
    }
    QFile target(args[0] + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".html"));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(page.Html.toUtf8()) < 0) {
      std::fprintf(stderr, "tavrix-guide: %s: %s\n", qPrintable(target.fileName()), qPrintable(target.errorString()));
      return 1;
    }
  }
  return 0;
}
