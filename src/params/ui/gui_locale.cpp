/*
 * Sets the Taiwan locale as the default and installs Qt's Traditional Chinese catalogues, keeping
 * only those that load. A small translator that covers only the file-icon texts is installed last.
 */
#include "params/ui/gui_locale.h"

#include "base/taiwan_locale.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace zpx {

namespace {

// Texts Qt's own Traditional Chinese catalogue lacks: the file dialog's type column
// ("Folder") would otherwise stay English.
class MissingQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const QHash<QByteArray, QString> kTexts{
            {"Folder", QStringLiteral("資料夾")},
            {"Drive", QStringLiteral("磁碟機")},
            {"Shortcut", QStringLiteral("捷徑")},
            {"Unknown", QStringLiteral("未知")},
        };
        // An unknown source text gives an empty string, which Qt treats as no translation.
        return kTexts.value(QByteArray(sourceText));
    }
    // Nothing is loaded into this translator, so isEmpty is overridden to report it as holding
    // texts.
    bool isEmpty() const override { return false; }
};

} // namespace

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
    // Qt asks the last-installed translator first; this one answers only its own context and
    // passes every other text on to the catalogues.
    QCoreApplication::installTranslator(new MissingQtTexts(&app));
}

} // namespace zpx
