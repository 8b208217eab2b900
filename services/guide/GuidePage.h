#pragma once
#include <QString>
#include <QStringList>

// A page of the user's guide, written in Markdown in the source tree, as
// the HTML page the store's documentation folder holds: any browser shows
// it, where a Markdown file would find no program to show it.
struct SGuidePage {
  QString Html;
  // Empty, or why the page cannot be made (a link that leads out of the
  // guide).
  QString Error;
};

// Links between pages (to "start.md", "store.md#users") lead to the HTML
// pages; a link to anything else that is not a web address would lead to
// a file the store does not hold, and fails the page. pPages: the file
// names of the guide's Markdown pages. Needs a QGuiApplication.
SGuidePage GuidePageHtml(const QString& pMarkdown, const QStringList& pPages);
