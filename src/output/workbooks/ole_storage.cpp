#include "ole_storage.h"

#include "base/file_checks.h"

// libgsf pulls in GLib headers that must not see Qt's keyword macros (this file is
// built with QT_NO_KEYWORDS).
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-structured-blob.h>
#include <gsf/gsf-utils.h>
#include <mutex>

namespace zpx {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const {
        if (object)
            g_object_unref(object);
    }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

const char* const kWorkbookStream = "Workbook";
// An OLE2 file with these streams holds an encrypted Office Open XML package.
const char* const kEncryptionStream = "EncryptionInfo";

constexpr qsizetype kMinBigStream = 4096;

// Far above any template a report is appended to (an .xls sheet ends at 65,536 rows),
// and small enough to read into memory whole.
constexpr qint64 kMaxDocumentBytes = 64 * 1024 * 1024;

// The Excel 97 workbook class id.
constexpr OleClassId kExcelClassId = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

QString messageOf(const ErrorPtr& error) {
    return error ? QString::fromUtf8(error->message) : QString();
}

std::optional<QByteArray> readAll(GsfInput* input) {
    const gsf_off_t size = gsf_input_size(input);
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (size > 0 &&
        !gsf_input_read(input, static_cast<size_t>(size), reinterpret_cast<guint8*>(bytes.data())))
        return std::nullopt;
    return bytes;
}

bool writeAll(GsfOutput* output, const QByteArray& bytes) {
    return gsf_output_write(output, static_cast<size_t>(bytes.size()),
                            reinterpret_cast<const guint8*>(bytes.constData())) != 0;
}

} // namespace

OleDocument OleDocument::read(const QString& path) {
    initOnce();
    OleDocument doc;
    // Only a regular file of bounded size: the container library would read a device
    // such as /dev/zero until memory runs out and wait on a FIFO for ever.
    QString readError;
    const std::optional<QByteArray> bytes = readRegularFile(path, kMaxDocumentBytes, &readError);
    if (!bytes) {
        doc.m_problem = Problem::NotOle;
        doc.m_error = readError;
        return doc;
    }
    // The input reads `bytes` in place; it goes before them.
    const GPtr<GsfInput> input(gsf_input_memory_new(
        reinterpret_cast<const guint8*>(bytes->constData()), bytes->size(), FALSE));
    GError* rawError = nullptr;
    const GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &rawError));
    ErrorPtr error(rawError);
    if (!ole) {
        doc.m_problem = Problem::NotOle;
        doc.m_error = messageOf(error);
        return doc;
    }
    OleClassId classId{};
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), classId.data()))
        doc.m_classId = classId;

    bool foundWorkbook = false;
    bool encryptedPackage = false;
    const int count = gsf_infile_num_children(ole.get());
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(gsf_infile_name_by_index(ole.get(), i));
        const GPtr<GsfInput> child(gsf_infile_child_by_index(ole.get(), i));
        if (!child) {
            doc.m_problem = Problem::NotOle;
            return doc;
        }
        if (name.compare(QLatin1String(kWorkbookStream), Qt::CaseInsensitive) == 0) {
            auto bytes = readAll(child.get());
            if (!bytes) {
                doc.m_problem = Problem::NotOle;
                return doc;
            }
            doc.m_workbook = std::move(*bytes);
            foundWorkbook = true;
            continue;
        }
        encryptedPackage |= name == QLatin1String(kEncryptionStream);
        GsfStructuredBlob* blob = gsf_structured_blob_read(child.get());
        if (!blob) {
            doc.m_problem = Problem::NotOle;
            return doc;
        }
        doc.m_others.emplace_back(blob, GObjectUnref{});
    }
    if (!foundWorkbook)
        doc.m_problem = encryptedPackage ? Problem::Encrypted : Problem::NoWorkbook;
    return doc;
}

QByteArray writeOleDocument(const OleDocument* original, const QByteArray& workbook) {
    initOnce();
    const GPtr<GsfOutput> memory(gsf_output_memory_new());
    const GPtr<GsfOutfile> ole(gsf_outfile_msole_new(memory.get()));
    if (!ole)
        return {};
    const OleClassId classId =
        original && original->m_classId ? *original->m_classId : kExcelClassId;
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole.get()), classId.data());

    // A stream under 4,096 bytes would go to the container's short-stream area, which
    // some readers handle badly; zero bytes after the last record are ignored.
    QByteArray padded = workbook;
    if (padded.size() < kMinBigStream)
        padded.append(QByteArray(kMinBigStream - padded.size(), '\0'));
    const GPtr<GsfOutput> stream(gsf_outfile_new_child(ole.get(), kWorkbookStream, FALSE));
    if (!stream || !writeAll(stream.get(), padded) || !gsf_output_close(stream.get()))
        return {};
    if (original) {
        for (const auto& blob : original->m_others)
            if (!gsf_structured_blob_write(blob.get(), ole.get()))
                return {};
    }
    if (!gsf_output_close(GSF_OUTPUT(ole.get())))
        return {};
    auto* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get()));
    return QByteArray(reinterpret_cast<const char*>(bytes),
                      static_cast<qsizetype>(gsf_output_size(memory.get())));
}

} // namespace zpx
