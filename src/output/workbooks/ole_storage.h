#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

typedef struct _GsfStructuredBlob GsfStructuredBlob;

// The OLE2 compound document that holds a workbook: the "Workbook" stream plus the
// other streams and storages a workbook may carry (document properties, macros, …),
// read and written through libgsf.
namespace zpx {

using OleClassId = std::array<unsigned char, 16>;

class OleDocument {
public:
    enum class Problem { None, NotOle, NoWorkbook, Encrypted };

    // Reads the document at `path`; problem() tells why it could not be read.
    static OleDocument read(const QString& path);

    Problem problem() const { return m_problem; }
    // The container library's own error text, for the log.
    const QString& errorText() const { return m_error; }
    const QByteArray& workbook() const { return m_workbook; }

private:
    friend QByteArray writeOleDocument(const OleDocument*, const QByteArray&);

    Problem m_problem = Problem::None;
    QString m_error;
    QByteArray m_workbook;
    // Every other stream and storage, unread, to be written back unchanged.
    std::vector<std::shared_ptr<GsfStructuredBlob>> m_others;
    std::optional<OleClassId> m_classId;
};

// The bytes of a compound document holding `workbook` as its "Workbook" stream and,
// when `original` is given, every other stream of it and its class id. Empty when
// the container library fails.
QByteArray writeOleDocument(const OleDocument* original, const QByteArray& workbook);

} // namespace zpx
