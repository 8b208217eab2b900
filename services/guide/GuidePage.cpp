#include "GuidePage.h"

#include <optional>
#include <QDir>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// The address pHref has on the HTML pages; nothing when it leads out of
// the guide.
std::optional<QString> PageLink(const QString& pHref, const QStringList& pPages) {
  if (pHref.startsWith(u'#') || !QUrl(pHref).scheme().isEmpty()) return pHref;
  const qsizetype hash = pHref.indexOf(u'#');
  const QString path = QDir::cleanPath(pHref.left(hash));
  if (!path.endsWith(QLatin1String(".md")) || !pPages.contains(path)) return std::nullopt;
  return path.chopped(3) + QStringLiteral(".html") + (hash < 0 ? QString() : pHref.mid(hash));
}

}  // namespace

SGuidePage GuidePageHtml(const QString& pMarkdown, const QStringList& pPages) {
  QTextDocument document;
  // A size a browser's reader takes for body text, rather than a window's.
  QFont font = document.defaultFont();
  font.setPointSize(11);
  document.setDefaultFont(font);
  // The pages hold no HTML of their own, but names such as
  // "TempData_<account>.res": read as HTML, such a name would be a tag,
  // and the import would drop the rest of the page's text after it.
  document.setMarkdown(pMarkdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                  QTextDocument::MarkdownNoHTML));
  QString title;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (title.isEmpty() && block.blockFormat().headingLevel() > 0) title = block.text();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isAnchor()) continue;
      const QString href = fragment.charFormat().anchorHref();
      const std::optional<QString> link = PageLink(href, pPages);
      if (!link) return {QString(), QStringLiteral("the link to %1 leads to no page of the guide").arg(href)};
      if (*link == href) continue;
      QTextCursor cursor(&document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      QTextCharFormat format;
      format.setAnchorHref(*link);
      cursor.mergeCharFormat(format);
    }
  }
  document.setMetaInformation(QTextDocument::DocumentTitle, title);
  // Kept blanks at the lines' ends would start every wrapped line of a
  // paragraph with one in a browser; the code blocks keep theirs as <pre>.
  QString html = document.toHtml();
  html.remove(QStringLiteral("p, li { white-space: pre-wrap; }\n"));
  return {html, QString()};
}
