/*
 * Keeps per-user settings in small INI-like files, read and rewritten whole on each call. load
 * parses a file into a Store of sections and entries, the public functions look up or change that
 * Store, and saveStore serializes it and replaces the file. Values are escaped on writing and
 * unescaped on reading so that control characters survive a round trip. Nothing is cached between
 * calls, so each call works on the file as it is on disk.
 */
#include "settings_store.h"

#include "atomic_file.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <vector>

namespace zpx {

namespace {

struct Entry {
    QString key;
    QString value;
};
struct Section {
    QString name;
    std::vector<Entry> entries;
};
using Store = std::vector<Section>;

// The backslash is doubled; control characters and DEL become \x with two lowercase hex digits,
// e.g. a tab -> "\x09", so no value can break a line.
QString escapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString unescapeValue(QStringView value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end of a value is kept as it is.
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(i + 1);
        // "\x" needs two more characters; when they are not hex, only the next character is taken
        // literally, so "\xZZ" reads as "xZZ".
        if (next == u'x' && i + 3 < value.size()) {
            bool ok = false;
            const ushort code = value.mid(i + 2, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += next;
        ++i;
    }
    return out;
}

Store load(const QString& path) {
    Store store;
    QFile f(path);
    // A missing or unreadable file is an empty store: reads give the default and writes start a
    // new file.
    if (!f.open(QIODevice::ReadOnly))
        return store;
    const QString text = QString::fromUtf8(f.readAll());
    Section* current = nullptr;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        // Lines ending in CR LF are read as well.
        const QStringView l = line.endsWith(u'\r') ? line.chopped(1) : line;
        if (l.startsWith(u'[') && l.endsWith(u']')) {
            store.push_back({l.mid(1, l.size() - 2).toString(), {}});
            current = &store.back();
            continue;
        }
        const qsizetype eq = l.indexOf(u'=');
        // Lines before the first section, lines without '=' and lines with an empty key are
        // skipped, and they are absent from the file after the next save.
        if (!current || eq <= 0)
            continue;
        // The key keeps its blanks as written; only the value is unescaped.
        current->entries.push_back({l.left(eq).toString(), unescapeValue(l.mid(eq + 1))});
    }
    return store;
}

QByteArray serialize(const Store& store) {
    QString text;
    for (const Section& s : store) {
        text += u'[' + s.name + QStringLiteral("]\n");
        for (const Entry& e : s.entries)
            text += e.key + u'=' + escapeValue(e.value) + u'\n';
        text += u'\n';
    }
    return text.toUtf8();
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool saveStore(const QString& path, const Store& store) {
    if (!QDir().mkpath(settingsFolder()))
        return false;
    return writeFileAtomically(path, serialize(store), nullptr, FileAccess::OwnerOnly);
}

} // namespace

QString settingsFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/zpx");
}

QString settingsFile(const QString& app) {
    return settingsFolder() + u'/' + app + QStringLiteral(".ini");
}

QString GetSetting(const QString& app, const QString& section, const QString& key,
                   const QString& defaultValue) {
    // Sections with the same name are searched in file order, and the first matching key wins.
    for (const Section& s : load(settingsFile(app))) {
        if (!sameName(s.name, section))
            continue;
        for (const Entry& e : s.entries)
            if (sameName(e.key, key))
                return e.value;
    }
    return defaultValue;
}

bool SaveSetting(const QString& app, const QString& section, const QString& key,
                 const QString& value) {
    // Names end at the first "]" or "=" of the file's lines, so they may not hold them.
    if (section.contains(u']') || section.contains(u'\n') || key.contains(u'=') ||
        key.contains(u'\n') || key.isEmpty())
        return false;
    const QString path = settingsFile(app);
    Store store = load(path);
    // The first section that matches regardless of case is changed; a new section keeps the
    // caller's spelling.
    auto sec = std::find_if(store.begin(), store.end(),
                            [&](const Section& s) { return sameName(s.name, section); });
    if (sec == store.end()) {
        store.push_back({section, {}});
        sec = std::prev(store.end());
    }
    auto entry = std::find_if(sec->entries.begin(), sec->entries.end(),
                              [&](const Entry& e) { return sameName(e.key, key); });
    if (entry == sec->entries.end())
        sec->entries.push_back({key, value});
    else
        entry->value = value;
    // The whole file is rewritten, the sections left untouched included.
    return saveStore(path, store);
}

bool DeleteSetting(const QString& app, const QString& section, const QString& key) {
    const QString path = settingsFile(app);
    Store store = load(path);
    bool removed = false;
    for (Section& sec : store) {
        if (!sameName(sec.name, section))
            continue;
        const auto before = sec.entries.size();
        // Every matching key in every matching section is removed.
        std::erase_if(sec.entries, [&](const Entry& e) { return sameName(e.key, key); });
        removed = removed || sec.entries.size() != before;
    }
    // When nothing was removed there is no write, and the result is true.
    return !removed || saveStore(path, store);
}

} // namespace zpx
