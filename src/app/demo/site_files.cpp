#include "site_files.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/text_encoding.h"
#include "demo_builder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

namespace zpx::demo {

namespace {

void ensureFolderOf(const QString& file) {
    const QString dir = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(dir))
        throw Failure(ErrNo::PathNotFound, QStringLiteral("cannot create the folder ") + dir);
}

} // namespace

void writeParameterFile(const QString& iniFile, const QString& headOfficeConnection,
                        const QString& catalogFileName) {
    const QStringList lines = {
        QStringLiteral("[PARAM]"),
        QStringLiteral("CustName=美味軒連鎖餐飲股份有限公司"),
        QStringLiteral("Calendar=YYYY/MM/DD"),
        QStringLiteral("DateSep=/"),
        QStringLiteral("LogoFile="),
        QStringLiteral("AmtFmt=#,##0"),
        QStringLiteral("GCNT=") + withoutPassword(headOfficeConnection),
        QStringLiteral("IDMSG=") + catalogFileName,
        QStringLiteral("TestMode="),
        QStringLiteral("FileEncoding=CP950"),
    };
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const auto bytes = toCp950(text);
    ensureFolderOf(iniFile);
    QString error;
    if (!writeFileAtomically(iniFile, bytes ? *bytes : text.toUtf8(), &error))
        throw Failure(ErrNo::PermissionDenied, error);
}

void writeLogo(const QString& file) {
    // Three bars in the chain's colours; no text, so no font is needed. The report
    // header draws the logo at its natural size from the top-left corner, so it is
    // a small 48 x 48 picture at 96 dpi (720 twips square) that clears the title.
    QImage image(48, 48, QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(QColor(255, 255, 255));
    const QColor colours[] = {QColor(200, 30, 45), QColor(240, 170, 20), QColor(40, 120, 60)};
    for (int b = 0; b < 3; ++b)
        for (int y = 6 + b * 14; y < 16 + b * 14; ++y)
            for (int x = 4 + b * 4; x < 44; ++x)
                image.setPixelColor(x, y, colours[b]);
    ensureFolderOf(file);
    if (!image.save(file, "PNG"))
        throw Failure(ErrNo::PermissionDenied, QStringLiteral("cannot write ") + file);
}

} // namespace zpx::demo
