/*
 * Writes and reads OLE2 compound documents through libgsf as a flat map from stream path to bytes,
 * with '/' between storage and stream names. writeOleFile creates each storage once and writes
 * every stream under it, while readOleFile walks the storages recursively through readTree. libgsf
 * objects are held in Ptr, which drops their reference when its scope ends.
 */
#include "ole_fixture.h"

#include <QFile>
#include <QStringList>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>
#include <gsf/gsf-utils.h>
#include <memory>

namespace zpx::test {

namespace {

// Deleter for GObject pointers that skips null, so the result of a failed libgsf constructor can
// sit in a Ptr and be tested.
struct Unref {
    void operator()(gpointer p) const {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using Ptr = std::unique_ptr<T, Unref>;

void readTree(GsfInfile* dir, const QString& prefix, OleStreams& streams) {
    for (int i = 0; i < gsf_infile_num_children(dir); ++i) {
        const QString name = prefix + QString::fromUtf8(gsf_infile_name_by_index(dir, i));
        const Ptr<GsfInput> child(gsf_infile_child_by_index(dir, i));
        // Only an infile that reports zero or more children is walked as a storage, with its name
        // and '/' as the new prefix; an empty storage adds no key.
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) {
            readTree(GSF_INFILE(child.get()), name + u'/', streams);
            continue;
        }
        const auto size = gsf_input_size(child.get());
        QByteArray bytes(static_cast<qsizetype>(size), '\0');
        gsf_input_read(child.get(), size_t(size), reinterpret_cast<guint8*>(bytes.data()));
        streams[name] = bytes;
    }
}

} // namespace

bool writeOleFile(const QString& path, const OleStreams& streams) {
    gsf_init();
    const Ptr<GsfOutput> file(gsf_output_stdio_new(QFile::encodeName(path).constData(), nullptr));
    if (!file)
        return false;
    const Ptr<GsfOutfile> root(gsf_outfile_msole_new(file.get()));
    std::map<QString, Ptr<GsfOutfile>> storages;
    // A name with one slash, like "Macros/Module1", goes into the storage named by its first part,
    // which is created once and cached; a name without a slash stays at the root.
    for (const auto& [name, bytes] : streams) {
        GsfOutfile* parent = root.get();
        const QStringList parts = name.split(u'/');
        if (parts.size() == 2) {
            auto& storage = storages[parts[0]];
            if (!storage)
                storage.reset(GSF_OUTFILE(
                    gsf_outfile_new_child(root.get(), parts[0].toUtf8().constData(), TRUE)));
            parent = storage.get();
        }
        const Ptr<GsfOutput> stream(
            gsf_outfile_new_child(parent, parts.last().toUtf8().constData(), FALSE));
        gsf_output_write(stream.get(), size_t(bytes.size()),
                         reinterpret_cast<const guint8*>(bytes.constData()));
        gsf_output_close(stream.get());
    }
    // Children close before their storages and storages before the root, whose close result is
    // returned.
    for (auto& [name, storage] : storages)
        gsf_output_close(GSF_OUTPUT(storage.get()));
    return gsf_output_close(GSF_OUTPUT(root.get()));
}

OleStreams readOleFile(const QString& path) {
    gsf_init();
    OleStreams streams;
    const Ptr<GsfInput> file(gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr));
    if (!file)
        return streams;
    const Ptr<GsfInfile> root(gsf_infile_msole_new(file.get(), nullptr));
    if (root)
        readTree(root.get(), QString(), streams);
    return streams;
}

} // namespace zpx::test
