// The guide's Markdown pages as the HTML pages the store holds.
#include <QRegularExpression>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "services/guide/GuidePage.h"

namespace {
// Collects the target of every href attribute in the order it appears, so that a test can compare
// a page's links exactly.
QStringList Links(const QString& pHtml) {
  QStringList links;
  for (const QRegularExpressionMatch& match : QRegularExpression(R"re(href="([^"]*)")re").globalMatch(pHtml))
    links << match.captured(1);
  return links;
}
}  // namespace

// Each case puts one Markdown link into a small page, and GuidePageHtml must either rewrite it to
// its HTML target or refuse the whole page with an error that names the link.
TEST(GuidePage, LinksBetweenPagesLeadToTheHtmlPagesAndNoLinkLeavesTheGuide) {
  // The pages the guide has; the cases expect a .md link to be accepted only when it names one of
  // these, with or without a leading "./".
  const QStringList pages{"README.md", "start.md", "store.md"};
  const struct {
    const char* Case;
    QString Link;
    QString Html;  // empty: the page is refused
  } cases[] = {
      {"another page", "start.md", "start.html"},
      {"a part of another page", "store.md#users", "store.html#users"},
      {"through the current folder", "./store.md", "store.html"},
      {"a part of this page", "#users", "#users"},
      {"a web address", "https://example.org/a.md", "https://example.org/a.md"},
      {"a file of the source tree", "../outside/lumserver/README.md", ""},
      {"a page the guide does not have", "simulator.md", ""},
      {"a file that is no page", "notes.txt", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // The heading gives the page the <title> checked below, and the code span puts other inline
    // Markdown beside the link.
    const SGuidePage page = GuidePageHtml("# Title\n\nSee [there](" + c.Link + ") and `code`.\n", pages);
    if (c.Html.isEmpty()) {
      EXPECT_EQ(page.Error, "the link to " + c.Link + " leads to no page of the guide");
      EXPECT_TRUE(page.Html.isEmpty());
      continue;
    }
    EXPECT_EQ(page.Error, "");
    // Exactly one link is expected, so the rewritten page must gain no href beyond the one
    // written.
    EXPECT_EQ(Links(page.Html), QStringList{c.Html});
    EXPECT_TRUE(page.Html.contains("<title>Title</title>")) << qPrintable(page.Html);
    // Tags may sit between the anchor and its text, so the pattern allows any run of them before
    // "there".
    EXPECT_TRUE(page.Html.contains(QRegularExpression(R"re(<a href="[^"]*">(<[^>]*>)*there<)re"))) << qPrintable(page.Html);
  }
}

// A name in angle brackets is text, not a tag: the page shows it as
// written, and every word after it.
TEST(GuidePage, ANameInAngleBracketsKeepsTheRestOfThePage) {
  const QString texts[] = {
      "The crash copy \"TempData_<account>.res\" is kept.",
      "The event log says \"Error saving crash copy => <file>: <reason>\".",
      "A tag <b>stays</b> text.",
      "A number a < b and b > a.",
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(qPrintable(text));
    const SGuidePage page = GuidePageHtml("# Title\n\n" + text + "\n\nThe next paragraph.\n", {});
    ASSERT_EQ(page.Error, "");
    QTextDocument shown;
    shown.setHtml(page.Html);
    // QTextDocument parses the HTML as a viewer would, so a bracketed name taken as a tag would
    // drop text and the paragraph after it from this plain text, which joins heading and
    // paragraphs with single newlines.
    EXPECT_EQ(shown.toPlainText(), "Title\n" + text + "\nThe next paragraph.");
  }
}
