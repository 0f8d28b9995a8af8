#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The record layer of the Excel 97 workbook stream (BIFF8): a stream is a sequence
// of records, each a 16-bit type, a 16-bit length and at most 8,224 bytes of data.
namespace zpx::biff {

namespace Rec {
inline constexpr quint16 Bof = 0x0809;
inline constexpr quint16 Eof = 0x000A;
inline constexpr quint16 Continue = 0x003C;
inline constexpr quint16 CodePage = 0x0042;
inline constexpr quint16 Window1 = 0x003D;
inline constexpr quint16 DateMode = 0x0022;
inline constexpr quint16 Font = 0x0031;
inline constexpr quint16 Xf = 0x00E0;
inline constexpr quint16 Style = 0x0293;
inline constexpr quint16 BoundSheet = 0x0085;
inline constexpr quint16 FilePass = 0x002F;
inline constexpr quint16 Sst = 0x00FC;
inline constexpr quint16 ExtSst = 0x00FF;
inline constexpr quint16 Index = 0x020B;
inline constexpr quint16 Dimensions = 0x0200;
inline constexpr quint16 Window2 = 0x023E;
inline constexpr quint16 LabelSst = 0x00FD;
inline constexpr quint16 Blank = 0x0201;
inline constexpr quint16 MergeCells = 0x00E5;
} // namespace Rec

inline constexpr quint16 kBiff8Version = 0x0600;
inline constexpr quint16 kGlobalsSubstream = 0x0005;
inline constexpr quint16 kWorksheetSubstream = 0x0010;
inline constexpr qsizetype kMaxRecordData = 8224;
inline constexpr int kMaxRows = 65536;
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxCellChars = 32767;

struct Record {
    quint16 type = 0;
    QByteArray data;
    qsizetype offset = 0; // stream position of the record header when read
};

void putU8(QByteArray& out, quint8 value);
void putU16(QByteArray& out, quint16 value);
void putU32(QByteArray& out, quint32 value);
void setU16(QByteArray& out, qsizetype pos, quint16 value);
void setU32(QByteArray& out, qsizetype pos, quint32 value);
quint16 u16(const QByteArray& data, qsizetype pos);
quint32 u32(const QByteArray& data, qsizetype pos);

void appendRecord(QByteArray& stream, quint16 type, const QByteArray& data);

// Splits a stream into its records; nullopt when a record runs past the end. Zero
// bytes after the last record (padding) end the list.
std::optional<std::vector<Record>> readRecords(const QByteArray& stream);

// BIFF8 "short" Unicode string (1-byte length), as in sheet and font names.
QByteArray shortString(const QString& text);
// Reads a short string at `pos`; nullopt when it runs past the data.
std::optional<QString> readShortString(const QByteArray& data, qsizetype pos);

// One string of the shared string table. Rich-text runs and phonetic data of a
// template's strings are kept as raw bytes and written back unchanged.
struct SharedString {
    QString text;
    QByteArray runs;   // 4 bytes per formatting run
    QByteArray extRst; // phonetic block
};

// Appends the shared string table (SST, split into CONTINUE records as needed) and
// its index (EXTSST) to `stream`. `references` is the number of cells using it.
void appendSharedStrings(QByteArray& stream, const std::vector<SharedString>& strings,
                         quint32 references);

// Reads the strings of an SST record and the CONTINUE records after it (their data
// in order); nullopt when the table is damaged.
struct SharedStringTable {
    quint32 references = 0;
    std::vector<SharedString> strings;
};
std::optional<SharedStringTable> readSharedStrings(const std::vector<QByteArray>& parts);

} // namespace zpx::biff
