#pragma once

#include <QByteArray>
#include <QString>
#include <span>

// The files a report's preview can be saved as, one table line each: the preview's
// save button, its dialog filter, the batch command's option and the writer. The
// preview window, the batch command (options, checks, writing) and the report server
// all read this table, so a new format is one line here and its writer.
namespace zpx {

class ReportPreview;

// A format's writer's answer: the whole file, or why there is none.
struct ExportedFile {
    enum class Outcome {
        Made,
        Refused, // an expected problem (template, limits): `message` is for the user
        Failed,  // `message` gives the reason
    };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    QString message;
    bool fellBackToUtf8 = false; // a CSV text CP950 could not hold, written as UTF-8
};

struct ExportFormat {
    const char* name;       // the batch option without "--": pdf, csv, xls, html
    const char* kind;       // how the batch command names a written file: PDF, CSV …
    const char* saveButton; // the preview's save button; nullptr: the format is printed
    const char* caption;    // the button's caption (UTF-8)
    const char* filter;     // its save dialog's filter (UTF-8)
    // The log name of a failure after the preview form's name ("_cmdSaveDoc_Click"),
    // or whole when `logWithForm` is false.
    const char* logAction;
    bool logWithForm;
    bool repeatable;       // a batch run may write it more than once (an .xls and an .xlsx)
    const char* batchHelp; // the option's usage line (UTF-8, "\n" between lines)
    ExportedFile (*make)(const ReportPreview& preview, const QString& path);

    QString option() const { return QStringLiteral("--") + QLatin1String(name); }
    QString logName(const QString& formName) const {
        return logWithForm ? formName + QLatin1String(logAction) : QLatin1String(logAction);
    }
    QString dialogFilter() const { return QString::fromUtf8(filter); }
};

// In the order a batch run writes them.
std::span<const ExportFormat> exportFormats();
// The format of a batch option's name ("csv"), nullptr when there is none.
const ExportFormat* exportFormatNamed(const QString& name);

// The batch command's usage lines for the formats' options.
QString exportOptionsUsage();

} // namespace zpx
