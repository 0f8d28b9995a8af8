#include "user_directory.h"

#include "base/ini_file.h"
#include "base/sql_literals.h"
#include "data/connection.h"
#include "data/encrypt.h"

#include <memory>

namespace zpx::serve {

namespace {

// The stored form of a password: scrambled with the installation's key, as the main
// menu writes ID_User.UserPWD.
QByteArray storedForm(const QString& password) {
    return Encrypt(password, passwordKey()).toUtf8();
}

// True when `password` is the user's. An unknown user costs the same work as a known
// one, so the answer's time does not tell which user ids exist.
bool passwordMatches(Connection& menu, const QString& userID, const QString& password) {
    const Recordset user =
        menu.query(QStringLiteral("Select UserPWD from ID_User Where UserID = ") + QuotStr(userID));
    const QByteArray given = storedForm(password);
    if (user.atEnd()) {
        sameSecret(given, QByteArrayLiteral("-"));
        return false;
    }
    return sameSecret(given, user.text(QStringLiteral("UserPWD")).toUtf8());
}

std::optional<SignInRefusal> runRefusal(Connection& menu, const Directory& directory,
                                        const QString& group) {
    const Recordset right =
        menu.query(QStringLiteral("Select RFlag from ID_Right Where GrpID = ") + QuotStr(group) +
                   QStringLiteral(" And APID = ") + QuotStr(directory.apid) +
                   QStringLiteral(" And ProgID = ") + QuotStr(directory.progID.toUpper()));
    if (right.atEnd())
        return SignInRefusal::NoRightRecord;
    if (right.text(QStringLiteral("RFlag")) == u"N")
        return SignInRefusal::NoRunRight;
    return std::nullopt;
}

} // namespace

SignInResult signIn(const Directory& directory, const QString& userID, const QString& password) {
    if (userID.isEmpty())
        return SignInRefusal::BadCredentials;
    try {
        Connection menu(directory.menuConnection, 30);
        if (!passwordMatches(menu, userID, password))
            return SignInRefusal::BadCredentials;
        const QString group = ReadINI(directory.settingsFile, QStringLiteral("GROUPS"), userID);
        if (group.isEmpty())
            return SignInRefusal::NoGroup;
        if (const auto refusal = runRefusal(menu, directory, group))
            return *refusal;
        Connection headOffice(directory.headOfficeConnection, 30);
        UserChoices choices;
        choices.userID = userID;
        choices.group = group;
        choices.zones = pickerZones(headOffice, directory.apid, group);
        choices.categories = categoryRows(headOffice);
        return choices;
    } catch (...) {
        return SignInRefusal::Unavailable;
    }
}

} // namespace zpx::serve
