// The INI reader (IDPARAM.INI, the morning report's settings) on any file content.
// Input: the bytes of the file, read as written and with known entries around them.
//
// Promises checked: a value is at most 255 characters, trimmed and within its line; what
// follows an entry never changes it; an entry after the text is found whenever the
// text never names its section; no content makes the reader fail.
#include "base/ini_file.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace zpx;

QString iniPath() {
    static QTemporaryDir dir;
    return dir.filePath(QStringLiteral("IDPARAM.INI"));
}

void writeIni(const QByteArray& content) {
    QFile file(iniPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        fuzz::fail("cannot write the file to read");
}

QString read(const char* section, const char* key) {
    const QString value =
        ReadINI(iniPath(), QString::fromLatin1(section), QString::fromLatin1(key));
    fuzz::check(value.size() <= 255, "a value is at most 255 characters", value);
    fuzz::check(value == value.trimmed(), "a value is trimmed", value);
    fuzz::check(!value.contains(u'\n'), "a value is one line", value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text = fuzz::bytesOf(data, size);
    writeIni(text);
    for (const char* key : {"Calendar", "DateSep", "CustName", "FileEncoding"})
        read("PARAM", key);

    writeIni("[PARAM]\r\nZPXFUZZ = known value \r\n" + text);
    fuzz::check(read("PARAM", "ZPXFUZZ") == u"known value",
                "what follows an entry never changes it", QString::fromLatin1(text.toHex()));

    if (!QString::fromUtf8(text).contains(u"ZPXFUZZSECTION", Qt::CaseInsensitive) &&
        !QString::fromLatin1(text).contains(u"ZPXFUZZSECTION", Qt::CaseInsensitive)) {
        writeIni(text + "\n[ZPXFUZZSECTION]\nZPXFUZZ=last value\n");
        fuzz::check(read("ZPXFUZZSECTION", "ZPXFUZZ") == u"last value",
                    "an entry of a section the text never names is found",
                    QString::fromLatin1(text.toHex()));
    }
    return 0;
}
