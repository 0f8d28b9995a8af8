/*
 * Checks a posted report form against the signed-in user's choices, turns it into the argument
 * list of a batch run, and renders the HTML pages of the report server. collect sorts the raw
 * fields by kind, and readReportForm then checks them in a fixed order and returns the first
 * refusal it meets. The form page offers only values readReportForm accepts. withServerBar adds a
 * bar to a finished HTML report whose forms post the same fields again with another format, so the
 * same request comes back as a file. Every form carries the session token as a hidden field, which
 * is kept out of the order's summary and fields.
 */
#include "report_form.h"

#include "base/dates.h"
#include "params/report_options.h"
#include "reports/report_catalogue.h"

#include <QDate>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <array>
#include <optional>

namespace zpx::serve {

namespace {

// Only these reports can be asked for, even when the catalogue holds others; the names are also
// the report field's values.
constexpr std::array kServedReports{"sales-ranking",     "kitchen-type",  "category",
                                    "category-by-store", "store-summary", "item-query",
                                    "item-statistics",   "two-column"};

struct FormatName {
    const char* name;
    AnswerFormat format;
    const char* caption;
};
// The name is both the format field's value and the file extension; the array's order is the order
// of the buttons, on the form and on the bar.
constexpr std::array kFormats{
    FormatName{"html", AnswerFormat::Html, "查看"}, FormatName{"csv", AnswerFormat::Csv, "CSV"},
    FormatName{"xlsx", AnswerFormat::Xlsx, "Excel"}, FormatName{"pdf", AnswerFormat::Pdf, "PDF"}};

// Fields allowed at most once; store, category and option fields may repeat.
const QStringList kSingleFields{
    QStringLiteral("report"), QStringLiteral("from"),   QStringLiteral("to"),
    QStringLiteral("rank"),   QStringLiteral("by"),     QStringLiteral("compare"),
    QStringLiteral("search"), QStringLiteral("format"), QStringLiteral("token")};

// Every attribute in these pages is written in double quotes, which toHtmlEscaped escapes along
// with <, > and &.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

QString caption(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Gives null for a name outside kServedReports, and otherwise whatever the catalogue holds under
// that name, which may also be null.
const ReportEntry* servedEntry(const QString& name) {
    const auto it = std::find_if(kServedReports.begin(), kServedReports.end(),
                                 [&](const char* served) { return name == QLatin1String(served); });
    return it == kServedReports.end() ? nullptr : reportNamed(name);
}

// Texts a person types (a search text): printable, one line, not too long.
bool isPlainText(const QString& text, int longest) {
    // Length is counted in UTF-16 code units; an empty text passes.
    if (text.size() > longest)
        return false;
    // A line break or tab is a control character, so text of more than one line is refused.
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Each value is percent-encoded except for unreserved characters and / , so "a b/c" becomes
// "a%20b/c"; pairs keep their posted order and are joined by spaces.
QString summaryOf(const FormFields& fields) {
    QStringList parts;
    for (const auto& [name, value] : fields)
        if (name != u"token")
            parts << name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value, "/,-_.~"));
    return parts.join(u' ');
}

// The screen's option boxes that the batch command takes, by their flag's name.
bool isOptionField(const QString& name) {
    // Only boxes with a batch flag count, so a box the batch command lacks is an unknown field.
    return std::any_of(optionBoxes().begin(), optionBoxes().end(),
                       [&](const OptionBox& box) { return box.batchFlag && name == box.flag(); });
}

// single is keyed by field name; stores and categories keep posted order and repeats; flags keep
// each name once.
struct Collected {
    QHash<QString, QString> single;
    QStringList stores;
    QStringList categories;
    QStringList flags;
};

// Sorts the fields by kind; a refusal for a field the form does not have or a single
// field given twice.
std::variant<Collected, FormRefusal> collect(const FormFields& fields) {
    // The first bad field ends the reading; later fields are not looked at.
    Collected c;
    for (const auto& [name, value] : fields) {
        if (kSingleFields.contains(name)) {
            if (c.single.contains(name))
                return FormRefusal{400, QStringLiteral("%1 is given more than once").arg(name)};
            c.single.insert(name, value);
        } else if (name == u"store") {
            c.stores << value;
        } else if (name == u"category") {
            c.categories << value;
        } else if (isOptionField(name)) {
            // A checkbox posts "on" when ticked and is absent otherwise, so any other value is
            // refused.
            if (value != u"on")
                return FormRefusal{400, QStringLiteral("%1 is on or absent").arg(name)};
            if (!c.flags.contains(name))
                c.flags << name;
        } else {
            // Any field outside the lists above, such as the sign-in form's user or password,
            // refuses the whole form.
            return FormRefusal{400, QStringLiteral("the form has no field of that name")};
        }
    }
    return c;
}

} // namespace

QStringList servedReports() {
    QStringList names;
    for (const char* name : kServedReports)
        names << QString::fromLatin1(name);
    return names;
}

// Gives an empty string for a format outside kFormats.
QString formatExtension(AnswerFormat format) {
    for (const FormatName& f : kFormats)
        if (f.format == format)
            return QString::fromLatin1(f.name);
    return {};
}

QByteArray formatMediaType(AnswerFormat format) {
    switch (format) {
    case AnswerFormat::Html:
        return "text/html; charset=utf-8";
    case AnswerFormat::Csv:
        return "text/csv";
    case AnswerFormat::Xlsx:
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    case AnswerFormat::Pdf:
        return "application/pdf";
    }
    // Reached only for a value outside the enumerators.
    return "application/octet-stream";
}

// Arguments come out as "report <name>", then --from, --to, and the optional flags in the order
// checked below; each check returns its refusal before later ones run.
std::variant<ReportOrder, FormRefusal> readReportForm(const FormFields& fields,
                                                      const UserChoices& user) {
    auto collected = collect(fields);
    if (auto* refusal = std::get_if<FormRefusal>(&collected))
        return *refusal;
    const Collected& c = std::get<Collected>(collected);
    ReportOrder order;
    order.report = c.single.value(QStringLiteral("report"));
    const ReportEntry* entry = servedEntry(order.report);
    if (!entry || !entry->run)
        return FormRefusal{400, QStringLiteral("no such report")};
    order.arguments << QStringLiteral("report") << order.report;

    // Both dates are required, at most 20 characters, and accepted by checkTypedDate; the argument
    // carries the text checkTypedDate returns, not the text typed.
    for (const char* name : {"from", "to"}) {
        const QString given = c.single.value(QLatin1String(name));
        const auto shown = checkTypedDate(given);
        if (given.isEmpty() || !shown || given.size() > 20)
            return FormRefusal{400, QStringLiteral("日期錯誤,請重新輸入")};
        order.arguments << QStringLiteral("--%1=%2").arg(QLatin1String(name), *shown);
    }
    const QString rank = c.single.value(QStringLiteral("rank"));
    // One to five ASCII digits: "00050" passes, "-1" and "100000" are refused; an absent rank adds
    // no --rank.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!rank.isEmpty() && !digits.match(rank).hasMatch())
        return FormRefusal{400, QStringLiteral("排行數 is a whole number")};
    if (!rank.isEmpty())
        order.arguments << QStringLiteral("--rank=") + rank;
    // The default applies only when by is absent; a posted empty "by=" is kept as empty and
    // refused.
    const QString by = c.single.value(QStringLiteral("by"), QStringLiteral("qty"));
    if (by != u"qty" && by != u"amt")
        return FormRefusal{400, QStringLiteral("by is qty or amt")};
    order.arguments << QStringLiteral("--by=") + by;
    // compare is checked for every report but passed on only to reports that rank tables.
    const QString compare = c.single.value(QStringLiteral("compare"));
    if (!compare.isEmpty() && compare != u"last-year" && compare != u"previous")
        return FormRefusal{400, QStringLiteral("compare is last-year or previous")};
    if (!compare.isEmpty() && entry->ranksTables)
        order.arguments << QStringLiteral("--compare=") + compare;

    // Stores are joined with commas into one argument, so a store with a comma is refused, as is
    // any store the user may not see, with 403.
    for (const QString& store : c.stores)
        if (!user.maySee(store) || store.contains(u','))
            return FormRefusal{403, QStringLiteral("a store you may not choose")};
    if (!c.stores.isEmpty())
        order.arguments << QStringLiteral("--stores=") + c.stores.join(u',');
    // Each category must equal one of the user's category numbers exactly.
    for (const QString& category : c.categories) {
        const bool offered =
            std::any_of(user.categories.begin(), user.categories.end(),
                        [&](const CategoryRow& row) { return row.typeNo == category; });
        if (!offered)
            return FormRefusal{400, QStringLiteral("no such category")};
    }
    if (!c.categories.isEmpty())
        order.arguments << QStringLiteral("--categories=") + c.categories.join(u',');
    // Flags are emitted in optionBoxes order, whatever order the form posted them in.
    for (const OptionBox& box : optionBoxes()) {
        if (!box.batchFlag || !c.flags.contains(box.flag()))
            continue;
        // The chart goes with the rankings only, as on the screen.
        if (box.rankingsOnly && !entry->ranksTables)
            continue;
        order.arguments << QStringLiteral("--") + box.flag();
    }
    // The search text is checked for every report, and passed on, even when empty, only to reports
    // that ask for it.
    const QString search = c.single.value(QStringLiteral("search"));
    if (!isPlainText(search, 50))
        return FormRefusal{400, QStringLiteral("the search text is one line of at most 50")};
    if (entry->asksSearchText)
        order.arguments << QStringLiteral("--search=") + search;

    // An absent format means html; an unknown one is refused.
    const QString format = c.single.value(QStringLiteral("format"), QStringLiteral("html"));
    const auto f = std::find_if(kFormats.begin(), kFormats.end(), [&](const FormatName& n) {
        return format == QLatin1String(n.name);
    });
    if (f == kFormats.end())
        return FormRefusal{400, QStringLiteral("format is html, csv, xlsx or pdf")};
    order.format = f->format;
    // Kept fields are what withServerBar posts again, so format is left out to let each bar button
    // set its own; collect has already refused unknown fields.
    for (const auto& field : fields)
        if (field.first != u"token" && field.first != u"format")
            order.fields << field;
    // For example "format=csv report=sales-ranking from=…", with the token never included.
    order.summary = QStringLiteral("format=%1 ").arg(format) + summaryOf(order.fields);
    return order;
}

namespace {

// Written into every page this file builds; the text is plain ASCII, so the Latin-1 conversion in
// page keeps it as it is.
const char* const kStyle =
    "<style>"
    "body{font-family:'Noto Sans CJK TC','Noto Sans',sans-serif;margin:0;padding:12px;"
    "max-width:640px;font-size:16px;color:#111}"
    "h1{font-size:20px;margin:4px 0 12px}"
    "fieldset{border:1px solid #bbb;margin:0 0 12px;padding:8px}"
    "legend{font-weight:bold}"
    "label{display:block;margin:6px 0}"
    "input[type=text],input[type=password],select{font-size:16px;width:100%;"
    "box-sizing:border-box;padding:6px}"
    ".dates{display:flex;gap:8px;align-items:center}.dates input{flex:1}"
    ".boxes label{display:inline-block;margin:4px 12px 4px 0}"
    "button{font-size:16px;padding:8px 14px;margin:4px 8px 4px 0}"
    ".msg{color:#a00}"
    ".bar{display:flex;flex-wrap:wrap;gap:4px;align-items:center;padding:6px;"
    "background:#eef;font-family:sans-serif;font-size:14px}"
    ".bar form{display:inline;margin:0}.bar button{font-size:14px;padding:4px 10px;margin:0}"
    "</style>";

// Only the title is escaped here; callers escape the text they put into the body.
QByteArray page(const QString& title, const QString& body) {
    return (QStringLiteral("<!DOCTYPE html><html lang=\"zh-Hant\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
                           "<title>") +
            escaped(title) + QStringLiteral("</title>") + QString::fromLatin1(kStyle) +
            QStringLiteral("</head><body>") + body + QStringLiteral("</body></html>"))
        .toUtf8();
}

QString hidden(const QString& name, const QString& value) {
    return QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
        .arg(escaped(name), escaped(value));
}

// Carries the token so the sign-out post is tied to the session that showed the page.
QString signOutForm(const QString& token) {
    return QStringLiteral("<form method=\"post\" action=\"/signout\">") +
           hidden(QStringLiteral("token"), token) +
           QStringLiteral("<button type=\"submit\" id=\"signout\">登出</button></form>");
}

} // namespace

// The message paragraph appears only when there is a message, with the message escaped.
QByteArray signInPage(const QString& token, const QString& message) {
    QString body = QStringLiteral("<h1>銷售排行表 登入</h1>");
    if (!message.isEmpty())
        body += QStringLiteral("<p class=\"msg\" id=\"message\">") + escaped(message) +
                QStringLiteral("</p>");
    body +=
        QStringLiteral("<form method=\"post\" action=\"/signin\">") +
        hidden(QStringLiteral("token"), token) +
        QStringLiteral("<label>使用者代號<input type=\"text\" name=\"user\" id=\"user\" "
                       "autocomplete=\"username\" autocapitalize=\"characters\" required></label>"
                       "<label>密碼<input type=\"password\" name=\"password\" id=\"password\" "
                       "autocomplete=\"current-password\"></label>"
                       "<button type=\"submit\" id=\"signin\">登入</button></form>");
    return page(QStringLiteral("登入"), body);
}

// Offers only what readReportForm accepts: served reports with a run, the user's own categories
// and stores, and only the batch option boxes.
QByteArray reportFormPage(const Session& session) {
    const UserChoices& user = session.user;
    // Both date boxes start at yesterday by the local clock, in the date boxes' display form.
    const QString yesterday = dateBoxDisp(QDate::currentDate().addDays(-1));
    QString body =
        QStringLiteral(
            "<h1>銷售排行表</h1><form method=\"post\" action=\"/report\" id=\"request\">") +
        hidden(QStringLiteral("token"), session.formToken);
    body += QStringLiteral("<fieldset><legend>報表</legend><select name=\"report\" id=\"report\">");
    for (const QString& name : servedReports()) {
        const ReportEntry* entry = reportNamed(name);
        if (entry && entry->run)
            body += QStringLiteral("<option value=\"%1\">%2</option>")
                        .arg(name, escaped(caption(entry->caption)));
    }
    body += QStringLiteral("</select></fieldset>");
    body +=
        QStringLiteral(
            "<fieldset><legend>統計期間</legend><div class=\"dates\">"
            "<input type=\"text\" name=\"from\" id=\"from\" value=\"%1\" inputmode=\"numeric\">"
            "<span>-至-</span>"
            "<input type=\"text\" name=\"to\" id=\"to\" value=\"%1\" inputmode=\"numeric\"></div>"
            "<label>排行數<input type=\"text\" name=\"rank\" id=\"rank\" value=\"50\" "
            "inputmode=\"numeric\"></label>"
            "<div class=\"boxes\"><label><input type=\"radio\" name=\"by\" value=\"qty\" "
            "id=\"by-qty\" checked>以數量統計</label><label><input type=\"radio\" "
            "name=\"by\" value=\"amt\" id=\"by-amt\">以金額統計</label></div>"
            "<label>對照<select name=\"compare\" id=\"compare\"><option value=\"\">不對照</option>"
            "<option value=\"last-year\">去年同期</option><option value=\"previous\">前期"
            "</option></select></label>"
            "<label>單品查詢<input type=\"text\" name=\"search\" id=\"search\" maxlength=\"50\">"
            "</label></fieldset>")
            .arg(escaped(yesterday));
    body += QStringLiteral("<fieldset class=\"boxes\"><legend>選項</legend>");
    for (const OptionBox& box : optionBoxes())
        if (box.batchFlag)
            body +=
                QStringLiteral("<label><input type=\"checkbox\" name=\"%1\" id=\"%1\">%2</label>")
                    .arg(box.flag(), escaped(box.captionText()));
    body += QStringLiteral("</fieldset><fieldset class=\"boxes\"><legend>類別</legend>");
    for (const CategoryRow& row : user.categories)
        body += QStringLiteral("<label><input type=\"checkbox\" name=\"category\" value=\"%1\" "
                               "id=\"category-%1\">%1 %2</label>")
                    .arg(escaped(row.typeNo), escaped(row.typeName));
    body += QStringLiteral("</fieldset>");
    for (const PickerZone& zone : user.zones) {
        // Zones without stores get no fieldset.
        if (zone.storeIDs.isEmpty())
            continue;
        body += QStringLiteral("<fieldset class=\"boxes\"><legend>區域 %1</legend>")
                    .arg(escaped(zone.zoneNo));
        for (qsizetype i = 0; i < zone.storeIDs.size(); ++i) {
            const QString& id = zone.storeIDs[i];
            // A store without a matching name is listed with an empty name.
            const QString name = i < zone.storeNames.size() ? zone.storeNames[i] : QString();
            body += QStringLiteral("<label><input type=\"checkbox\" name=\"store\" value=\"%1\" "
                                   "id=\"store-%1\">%1 %2</label>")
                        .arg(escaped(id), escaped(name));
        }
        body += QStringLiteral("</fieldset>");
    }
    body += QStringLiteral("<div>");
    // Each button submits the same form; the pressed button's name and value become the format
    // field.
    for (const FormatName& f : kFormats)
        body +=
            QStringLiteral(
                "<button type=\"submit\" name=\"format\" value=\"%1\" id=\"run-%1\">%2</button>")
                .arg(QLatin1String(f.name), escaped(caption(f.caption)));
    body += QStringLiteral("</div></form>") + signOutForm(session.formToken) +
            QStringLiteral("<p>使用者 %1</p>").arg(escaped(user.userID));
    return page(QStringLiteral("銷售排行表"), body);
}

QByteArray messagePage(const QString& title, const QString& message, bool signedIn) {
    // Escaping comes first, so the <br> tags added for line breaks stay markup while the message's
    // own text stays text.
    QString body = QStringLiteral("<h1>") + escaped(title) +
                   QStringLiteral("</h1><p class=\"msg\" id=\"message\">") +
                   escaped(message).replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
    // A signed-in user is sent back to the request form, anyone else to sign in.
    body += signedIn ? QStringLiteral("<p><a href=\"/\">回到查詢</a></p>")
                     : QStringLiteral("<p><a href=\"/signin\">登入</a></p>");
    return page(title, body);
}

// Styled inline, so the bar looks the same whatever stylesheet the report page carries; the
// comment markers mark where it begins and ends.
QByteArray withServerBar(const QByteArray& reportPage, const ReportOrder& order,
                         const QString& token) {
    QString bar =
        QStringLiteral("<!--zpx-serve--><div class=\"bar\" style=\"display:flex;flex-wrap:wrap;"
                       "gap:4px;padding:6px;background:#eef;font:14px sans-serif\">"
                       "<a href=\"/\" id=\"new-request\">新查詢</a>");
    // HTML is skipped, since the page being shown is already the HTML answer.
    for (const FormatName& f : kFormats) {
        if (f.format == AnswerFormat::Html)
            continue;
        bar += QStringLiteral(
                   "<form method=\"post\" action=\"/report\" style=\"display:inline;margin:0\">") +
               hidden(QStringLiteral("token"), token);
        for (const auto& [name, value] : order.fields)
            bar += hidden(name, value);
        bar += hidden(QStringLiteral("format"), QLatin1String(f.name)) +
               QStringLiteral("<button type=\"submit\" id=\"get-%1\">%2</button></form>")
                   .arg(QLatin1String(f.name), escaped(caption(f.caption)));
    }
    bar +=
        QStringLiteral(
            "<form method=\"post\" action=\"/signout\" style=\"display:inline;margin:0\">") +
        hidden(QStringLiteral("token"), token) +
        QStringLiteral(
            "<button type=\"submit\" id=\"signout\">登出</button></form></div><!--/zpx-serve-->");
    // Searches for a lowercase "<body" tag and inserts right after its closing >: for "<html><body
    // class=x>…", just after "x>".
    const qsizetype bodyAt = reportPage.indexOf("<body");
    const qsizetype insertAt = bodyAt < 0 ? -1 : reportPage.indexOf('>', bodyAt);
    QByteArray answer = reportPage;
    // With no "<body", or no > after it, the bar goes at the very start of the page.
    answer.insert(insertAt < 0 ? 0 : insertAt + 1, bar.toUtf8());
    return answer;
}

} // namespace zpx::serve
