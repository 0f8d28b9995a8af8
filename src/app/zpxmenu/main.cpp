// zpxmenu: stands in for the product's main menu. It writes the hand-over entries
// the menu writes before it starts a back-office program (application id, head-office
// connection and scrambled password, menu database, group and user) into the
// per-user settings store, then starts the ZPX0417 beside it.
#include "base/globals.h"
#include "base/program_paths.h"
#include "base/settings_store.h"
#include "data/encrypt.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace {

using namespace zpx;

// The values to hand over, with the password still in plain text; it is scrambled only in
// writeHandOver.
struct HandOver {
    QString apid;
    QString connect;
    QString password;
    QString menuConnect;
    QString group;
    QString user;
};

// Writes one entry. On failure it names the application, section, key and the file from
// settingsFile(app), but never the value, so a password does not appear in the message.
bool save(const QString& app, const QString& section, const QString& key, const QString& value) {
    if (SaveSetting(app, section, key, value))
        return true;
    std::fprintf(stderr, "zpxmenu: cannot write %s/%s/%s into %s\n", qPrintable(app),
                 qPrintable(section), qPrintable(key), qPrintable(settingsFile(app)));
    return false;
}

// The six entries, in the order the menu writes them.
bool writeHandOver(const HandOver& h) {
    const QString sys = QStringLiteral("SYS"), id = QStringLiteral("ID");
    const QString kit = QStringLiteral("ID_KIT");
    // The && chain stops at the first entry that cannot be written. Later entries are then not
    // written, and entries already written stay as they are. The connection string and the
    // scrambled password are keyed by the application id under ID_KIT.
    return save(sys, id, QStringLiteral("APID"), h.apid) &&
           save(kit, QStringLiteral("ADOCntStr"), h.apid, h.connect) &&
           save(kit, QStringLiteral("DBPWD"), h.apid, Encrypt(h.password, passwordKey())) &&
           save(sys, id, QStringLiteral("IDMENUCNTSTR"), h.menuConnect) &&
           save(sys, id, QStringLiteral("GrpID"), h.group) &&
           save(sys, id, QStringLiteral("UserID"), h.user);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(ZPX_VERSION));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Writes the main menu's hand-over into the settings store and starts "
                       "ZPX0417 from this folder. Arguments after -- go to ZPX0417."));
    p.addHelpOption();
    p.addVersionOption();
    // Adds one option; it takes a value only when a value name is given, and only apid gets a
    // default ("QJ").
    const auto opt = [&](const char* name, const char* help, const char* value = nullptr,
                         const char* defaultValue = nullptr) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help));
        if (value)
            o.setValueName(QString::fromLatin1(value));
        if (defaultValue)
            o.setDefaultValue(QString::fromLatin1(defaultValue));
        p.addOption(o);
    };
    opt("user", "User id (SYS/ID/UserID).", "ID");
    opt("group", "The user's group (SYS/ID/GrpID).", "ID");
    opt("apid", "Application id (SYS/ID/APID).", "ID", "QJ");
    opt("connect", "Head-office connection string (ID_KIT/ADOCntStr/<apid>).", "STRING");
    opt("password",
        "Head-office database password, stored scrambled. Better left out: the environment "
        "variable ZPX_DB_PASSWORD supplies it unseen in the process list.",
        "PWD");
    opt("menu-connect", "Menu database connection string (SYS/ID/IDMENUCNTSTR).", "STRING");
    // A flag without a value.
    opt("no-start", "Write the hand-over only.");
    // process() handles --help, --version and unknown options itself and ends the process for
    // them.
    p.process(app);

    // apid has a default and the password may be empty, so only these four must be given; a
    // missing one ends with status 2.
    for (const char* required : {"user", "group", "connect", "menu-connect"}) {
        if (!p.isSet(QString::fromLatin1(required))) {
            std::fprintf(stderr, "zpxmenu: --%s is required (see --help)\n", required);
            return 2;
        }
    }
    // The scrambling key is a setting of the installation this tool belongs to.
    gIniFile = dataFolder() + QStringLiteral("IDPARAM.INI");
    // A --password given on the command line wins over ZPX_DB_PASSWORD. With neither one, an empty
    // password is scrambled and stored. gIniFile is set above before this, because writeHandOver
    // scrambles with passwordKey().
    const QString password = p.isSet(QStringLiteral("password"))
                                 ? p.value(QStringLiteral("password"))
                                 : qEnvironmentVariable("ZPX_DB_PASSWORD");
    const HandOver h{p.value(QStringLiteral("apid")),
                     p.value(QStringLiteral("connect")),
                     password,
                     p.value(QStringLiteral("menu-connect")),
                     p.value(QStringLiteral("group")),
                     p.value(QStringLiteral("user"))};
    if (!writeHandOver(h))
        return 1;
    if (p.isSet(QStringLiteral("no-start")))
        return 0;

    // Starts the ZPX0417 that lies in this tool's own folder, with that folder as its working
    // directory. The arguments after -- are passed to it, and zpxmenu does not wait for it to end.
    const QString program = programFolder() + QStringLiteral("/ZPX0417");
    if (!QProcess::startDetached(program, p.positionalArguments(), programFolder())) {
        std::fprintf(stderr, "zpxmenu: cannot start %s\n", qPrintable(program));
        return 1;
    }
    return 0;
}
