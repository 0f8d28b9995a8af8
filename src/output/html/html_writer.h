#pragma once

#include "output/html/html_document.h"

#include <QString>

// The HTML page of a report ("存檔HTML", batch --html): one self-contained UTF-8 file
// with its styles inline and nothing to fetch, readable on a phone and printable.
namespace zpx {

// What the page shows around the document: the decoration of the printed pages.
struct HtmlPageFrame {
    QString company;   // above the title ("" for none)
    QString title;     // the page's title and first heading
    QString printed;   // "列印時間: …" ("" for none)
    QString programId; // "程式編號:…" at the foot ("" for none)
    QString fontName;  // the report's font: the page names the matching families
};

// `text` with &, <, >, " and ' written as character references, so a text from the
// database is always shown as text and never read as markup; characters a page cannot
// carry become U+FFFD.
QString htmlEscaped(const QString& text);

QString htmlText(const HtmlDocument& document, const HtmlPageFrame& frame);

} // namespace zpx
