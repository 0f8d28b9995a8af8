#pragma once

#include "sessions.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <variant>

// The report server's pages (sign-in, the parameter form, messages) and the reading
// of a submitted form into the batch command's arguments. Every value a form sends is
// checked against what the user was offered: nothing else reaches a report.
namespace zpx::serve {

using FormFields = QList<QPair<QString, QString>>;

// The files a report can be answered as.
enum class AnswerFormat { Html, Csv, Xlsx, Pdf };

struct ReportOrder {
    QString report; // the batch name
    AnswerFormat format = AnswerFormat::Html;
    QStringList arguments; // for "ZPX0417 report", without connection and output
    QString summary;       // the parameters for the request log, one line
    FormFields fields;     // the checked fields, to ask for the same report again
};

struct FormRefusal {
    int status; // 400 a value that is not one the form offers, 403 a store not offered
    QString message;
};

// The reports the server offers: the rankings, the store summary, the item query and
// the statistics; not the site files, which write to the head office's disk.
QStringList servedReports();

std::variant<ReportOrder, FormRefusal> readReportForm(const FormFields& fields,
                                                      const UserChoices& user);

// The file extension and media type of an answer format.
QString formatExtension(AnswerFormat format);
QByteArray formatMediaType(AnswerFormat format);

QByteArray signInPage(const QString& token, const QString& message = {});
QByteArray reportFormPage(const Session& session);
QByteArray messagePage(const QString& title, const QString& message, bool signedIn);
// The report's own HTML page with the server's bar after its <body> tag: the same
// report as CSV, workbook and PDF, a new request and signing out. The bar sits between
// the comments <!--zpx-serve--> and <!--/zpx-serve-->, so the page without it is the
// batch command's.
QByteArray withServerBar(const QByteArray& reportPage, const ReportOrder& order,
                         const QString& token);

} // namespace zpx::serve
