/*
 * Reads and writes the record layer of a BIFF workbook stream, where each record is a
 * little-endian type and length followed by its data. Writing the shared string table goes through
 * ContinuedRecordWriter, which patches each record's length once the data is in and opens a
 * CONTINUE record when the data would pass kMaxRecordData. Strings are split only between whole
 * characters, and each continued character part starts with a fresh option byte. ContinuedReader
 * undoes this over the SST record and its CONTINUE parts. The read functions give nullopt on
 * truncated or malformed input, not partial results.
 */
#include "biff_records.h"

#include <algorithm>

namespace zpx::biff {

void putU8(QByteArray& out, quint8 value) {
    out.append(static_cast<char>(value));
}

// Little-endian, low byte first: 0x1234 is appended as 0x34, then 0x12.
void putU16(QByteArray& out, quint16 value) {
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>(value >> 8));
}

void putU32(QByteArray& out, quint32 value) {
    putU16(out, static_cast<quint16>(value & 0xFFFF));
    putU16(out, static_cast<quint16>(value >> 16));
}

// Overwrites two bytes already present at pos; the caller must have reserved them, as begin does
// for a record's length.
void setU16(QByteArray& out, qsizetype pos, quint16 value) {
    out[pos] = static_cast<char>(value & 0xFF);
    out[pos + 1] = static_cast<char>(value >> 8);
}

void setU32(QByteArray& out, qsizetype pos, quint32 value) {
    setU16(out, pos, static_cast<quint16>(value & 0xFFFF));
    setU16(out, pos + 2, static_cast<quint16>(value >> 16));
}

quint16 u16(const QByteArray& data, qsizetype pos) {
    return static_cast<quint16>(static_cast<quint8>(data[pos]) |
                                (static_cast<quint8>(data[pos + 1]) << 8));
}

quint32 u32(const QByteArray& data, qsizetype pos) {
    return u16(data, pos) | (static_cast<quint32>(u16(data, pos + 2)) << 16);
}

void appendRecord(QByteArray& stream, quint16 type, const QByteArray& data) {
    putU16(stream, type);
    putU16(stream, static_cast<quint16>(data.size()));
    stream.append(data);
}

// Splits a stream into records, keeping each record's offset in the stream. A header cut short, a
// length running past the end, or any non-zero byte after a record with type 0 and length 0 gives
// nullopt. An empty stream gives an empty list.
std::optional<std::vector<Record>> readRecords(const QByteArray& stream) {
    std::vector<Record> records;
    qsizetype pos = 0;
    while (pos < stream.size()) {
        if (pos + 4 > stream.size())
            return std::nullopt;
        const quint16 type = u16(stream, pos);
        const quint16 length = u16(stream, pos + 2);
        if (type == 0 && length == 0)
            break; // padding after the last substream
        if (pos + 4 + length > stream.size())
            return std::nullopt;
        records.push_back({type, stream.mid(pos + 4, length), pos});
        pos += 4 + length;
    }
    // Here pos is either the end of the stream or the zero header that stopped the loop, and every
    // byte from there on must be zero.
    const bool onlyPadding =
        std::all_of(stream.begin() + pos, stream.end(), [](char c) { return c == '\0'; });
    if (!onlyPadding)
        return std::nullopt;
    return records;
}

namespace {

bool fitsInLatin1(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// Narrow text takes one byte per character and wide text two bytes per UTF-16 unit, low byte
// first; the narrow path expects text that passed fitsInLatin1.
void appendChars(QByteArray& out, const QString& text, qsizetype from, qsizetype count, bool wide) {
    if (!wide) {
        out.append(QStringView(text).mid(from, count).toLatin1());
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + 2 * count);
    char* p = out.data() + at;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        *p++ = static_cast<char>(c & 0xFF);
        *p++ = static_cast<char>(c >> 8);
    }
}

// Writes one logical record that may overflow into CONTINUE records.
class ContinuedRecordWriter {
public:
    ContinuedRecordWriter(QByteArray& out, quint16 type)
        : m_out(out) {
        begin(type);
    }
    // Bytes still free in the current record's data; m_start points at its 4-byte header, which is
    // not counted.
    qsizetype room() const { return kMaxRecordData - (m_out.size() - m_start - 4); }
    // Where the next byte lands within the current record, header included; EXTSST stores this for
    // each bucket.
    qsizetype offsetInRecord() const { return m_out.size() - m_start; }
    QByteArray& out() { return m_out; }
    // Closes the current record by writing its length, then opens a CONTINUE record whose length
    // is patched later.
    void startContinue() {
        finish();
        begin(Rec::Continue);
    }
    void finish() { setU16(m_out, m_start + 2, static_cast<quint16>(m_out.size() - m_start - 4)); }

private:
    void begin(quint16 type) {
        m_start = m_out.size();
        putU16(m_out, type);
        putU16(m_out, 0);
    }
    QByteArray& m_out;
    qsizetype m_start = 0;
};

// Bytes that may be split anywhere, in units of `unit` bytes (a run never splits).
void appendSplittable(ContinuedRecordWriter& writer, const QByteArray& bytes, qsizetype unit) {
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        // Rounded down to whole units: with 6 bytes of room and a unit of 4, 4 bytes go here and
        // the rest starts a CONTINUE record.
        qsizetype take = std::min(bytes.size() - pos, writer.room() / unit * unit);
        if (take == 0) {
            writer.startContinue();
            continue;
        }
        writer.out().append(bytes.constData() + pos, take);
        pos += take;
    }
}

struct BucketEntry {
    quint32 streamPos;
    quint16 offsetInRecord;
};

// Characters are split between records only whole (a surrogate pair stays together);
// each continued part starts with its own option byte.
void appendSharedString(ContinuedRecordWriter& writer, const SharedString& s) {
    // Width is chosen once for the whole string: a single character at or above U+0100 makes every
    // part two bytes per character.
    const bool wide = !fitsInLatin1(s.text);
    const qsizetype charSize = wide ? 2 : 1;
    qsizetype header = 3;
    quint8 options = wide ? 0x01 : 0x00;
    if (!s.runs.isEmpty()) {
        options |= 0x08;
        header += 2;
    }
    if (!s.extRst.isEmpty()) {
        options |= 0x04;
        header += 4;
    }
    QByteArray& out = writer.out();
    putU16(out, static_cast<quint16>(s.text.size()));
    putU8(out, options);
    if (!s.runs.isEmpty())
        putU16(out, static_cast<quint16>(s.runs.size() / 4));
    if (!s.extRst.isEmpty())
        putU32(out, static_cast<quint32>(s.extRst.size()));
    const qsizetype n = s.text.size();
    qsizetype pos = 0;
    while (true) {
        // Takes as many whole characters as fit; a high surrogate whose low half would not fit
        // waits for the next record.
        qsizetype take = std::min(n - pos, writer.room() / charSize);
        if (take > 0 && pos + take < n && s.text.at(pos + take - 1).isHighSurrogate())
            --take;
        appendChars(out, s.text, pos, take, wide);
        pos += take;
        if (pos == n)
            break;
        // Each CONTINUE that carries more characters starts with the option byte, even when no
        // character fitted before it, which is what ContinuedReader::chars expects.
        writer.startContinue();
        putU8(out, wide ? 0x01 : 0x00);
    }
    // The runs and the extended data follow the characters and may split at any unit boundary,
    // with no option byte.
    appendSplittable(writer, s.runs, 4);
    appendSplittable(writer, s.extRst, 1);
}

qsizetype headerSize(const SharedString& s) {
    return 3 + (s.runs.isEmpty() ? 0 : 2) + (s.extRst.isEmpty() ? 0 : 4);
}

} // namespace

void appendSharedStrings(QByteArray& stream, const std::vector<SharedString>& strings,
                         quint32 references) {
    // EXTSST holds at most 128 buckets of at least 8 strings each.
    const qsizetype perBucket = std::max<qsizetype>(8, (qsizetype(strings.size()) + 127) / 128);
    std::vector<BucketEntry> buckets;
    ContinuedRecordWriter writer(stream, Rec::Sst);
    putU32(stream, references);
    putU32(stream, static_cast<quint32>(strings.size()));
    for (size_t i = 0; i < strings.size(); ++i) {
        // A string header and its first characters never split.
        if (writer.room() < headerSize(strings[i]) + 4)
            writer.startContinue();
        // The bucket is recorded after any CONTINUE started above, so both its offset in stream
        // and its offset within the record point at the string's real start.
        if (i % static_cast<size_t>(perBucket) == 0)
            buckets.push_back({static_cast<quint32>(stream.size()),
                               static_cast<quint16>(writer.offsetInRecord())});
        appendSharedString(writer, strings[i]);
    }
    writer.finish();

    QByteArray index;
    putU16(index, static_cast<quint16>(perBucket));
    for (const BucketEntry& b : buckets) {
        putU32(index, b.streamPos);
        putU16(index, b.offsetInRecord);
        // Each EXTSST entry takes 8 bytes: the stream position, the offset in the record and a
        // zero 16-bit field.
        putU16(index, 0);
    }
    appendRecord(stream, Rec::ExtSst, index);
}

QByteArray shortString(const QString& text) {
    QByteArray out;
    const bool wide = !fitsInLatin1(text);
    putU8(out, static_cast<quint8>(text.size()));
    putU8(out, wide ? 0x01 : 0x00);
    appendChars(out, text, 0, text.size(), wide);
    return out;
}

// pos points at a one-byte character count and an option byte whose bit 0 means two bytes per
// character; gives nullopt when these or the characters run past the data.
std::optional<QString> readShortString(const QByteArray& data, qsizetype pos) {
    if (pos + 2 > data.size())
        return std::nullopt;
    const int count = static_cast<quint8>(data[pos]);
    const bool wide = (static_cast<quint8>(data[pos + 1]) & 0x01) != 0;
    pos += 2;
    if (pos + count * (wide ? 2 : 1) > data.size())
        return std::nullopt;
    QString text;
    for (int i = 0; i < count; ++i)
        text += wide ? QChar(u16(data, pos + 2 * i)) : QChar(static_cast<quint8>(data[pos + i]));
    return text;
}

namespace {

// Reads across the SST record and its CONTINUE records as one byte sequence, except
// for characters: a string whose characters go on in the next record finds a fresh
// option byte there.
class ContinuedReader {
public:
    explicit ContinuedReader(const std::vector<QByteArray>& parts)
        : m_parts(parts) {}

    // Copies count bytes into `into`, or skips them when it is null, crossing part boundaries
    // without any marker; false when the parts run out first.
    bool bytes(qsizetype count, QByteArray* into) {
        while (count > 0) {
            if (!skipEmptyParts())
                return false;
            const QByteArray& part = m_parts[m_part];
            const qsizetype take = std::min(count, part.size() - m_pos);
            if (into)
                into->append(part.constData() + m_pos, take);
            m_pos += take;
            count -= take;
        }
        return true;
    }
    std::optional<quint32> number(qsizetype size) {
        QByteArray raw;
        if (!bytes(size, &raw))
            return std::nullopt;
        return size == 1 ? static_cast<quint8>(raw[0]) : size == 2 ? u16(raw, 0) : u32(raw, 0);
    }
    // Unlike bytes, this does not skip ahead to the next part: when the current part is used up,
    // take is 0 and the loop moves on, reading that part's option byte, which may switch between
    // narrow and wide mid-string.
    bool chars(qsizetype count, bool wide, QString& text) {
        while (count > 0) {
            if (m_part >= m_parts.size())
                return false;
            const QByteArray& part = m_parts[m_part];
            const qsizetype charSize = wide ? 2 : 1;
            const qsizetype take = std::min(count, (part.size() - m_pos) / charSize);
            for (qsizetype i = 0; i < take; ++i)
                text += wide ? QChar(u16(part, m_pos + 2 * i))
                             : QChar(static_cast<quint8>(part[m_pos + i]));
            m_pos += take * charSize;
            count -= take;
            if (count > 0) {
                ++m_part;
                m_pos = 0;
                if (m_part >= m_parts.size() || m_parts[m_part].isEmpty())
                    return false;
                wide = (static_cast<quint8>(m_parts[m_part][0]) & 0x01) != 0;
                m_pos = 1;
            }
        }
        return true;
    }

private:
    bool skipEmptyParts() {
        while (m_part < m_parts.size() && m_pos >= m_parts[m_part].size()) {
            ++m_part;
            m_pos = 0;
        }
        return m_part < m_parts.size();
    }
    const std::vector<QByteArray>& m_parts;
    size_t m_part = 0;
    qsizetype m_pos = 0;
};

// The header is the count, the option byte, then a run count if bit 0x08 is set and an
// extended-data size if bit 0x04 is set, in the order appendSharedString writes them.
std::optional<SharedString> readSharedString(ContinuedReader& reader) {
    const auto count = reader.number(2);
    const auto options = reader.number(1);
    if (!count || !options)
        return std::nullopt;
    quint32 runs = 0;
    quint32 extSize = 0;
    if (*options & 0x08) {
        const auto n = reader.number(2);
        if (!n)
            return std::nullopt;
        runs = *n;
    }
    if (*options & 0x04) {
        const auto n = reader.number(4);
        if (!n)
            return std::nullopt;
        extSize = *n;
    }
    SharedString s;
    if (!reader.chars(*count, (*options & 0x01) != 0, s.text) ||
        !reader.bytes(qsizetype(runs) * 4, &s.runs) || !reader.bytes(extSize, &s.extRst))
        return std::nullopt;
    return s;
}

} // namespace

// The parts are the data of the SST record followed by its CONTINUE records, in order. Reading
// stops after the stated number of strings, so any bytes after them are ignored, and a string cut
// short makes the whole result nullopt.
std::optional<SharedStringTable> readSharedStrings(const std::vector<QByteArray>& parts) {
    ContinuedReader reader(parts);
    const auto references = reader.number(4);
    const auto unique = reader.number(4);
    if (!references || !unique)
        return std::nullopt;
    SharedStringTable table;
    table.references = *references;
    for (quint32 i = 0; i < *unique; ++i) {
        auto s = readSharedString(reader);
        if (!s)
            return std::nullopt;
        table.strings.push_back(std::move(*s));
    }
    return table;
}

} // namespace zpx::biff
