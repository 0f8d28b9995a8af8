#include "params/ui/gui_locale.h"

#include "base/taiwan_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zpx {

void installTaiwanLocale(QCoreApplication& app) {
    QLocale::setDefault(taiwanLocale());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase", "qt"}) {
        auto* translator = new QTranslator(&app); // lives as long as the application
        if (translator->load(taiwanLocale(), QString::fromLatin1(catalogue), QStringLiteral("_"),
                             folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace zpx
