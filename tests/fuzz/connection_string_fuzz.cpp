// ADO-style connection strings: the parser, the translation to a Qt driver, and the
// password masking every message and log uses. Input: one byte choosing the key the
// password is written under, then three texts cut at NUL bytes: the string before the
// password, the password, the string after it. The password's bytes map to characters
// of a private-use block that nothing else in the string holds (and to the quotes,
// ";", "=", braces and blanks that make a value hard to read), so any of its
// characters in an output is a leak.
//
// Promises checked: the masked string, the translation's reason for refusing and the
// driver's settings other than the password hold no character of the password,
// whether the password was written into the string or appended to it; a password
// written in its quoted form reads back whole; no string makes a routine fail.
#include "data/connection_string.h"
#include "data/head_office.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <array>

namespace {

using namespace zpx;

constexpr char16_t kPrivateUseFirst = 0xE000;
constexpr std::array kPasswordKeys = {"Password", "PWD", "pwd", "Jet OLEDB:Database Password"};

// A password from fuzz bytes: most bytes become private-use characters, some the
// characters a connection string gives a meaning to.
QString passwordOf(const QByteArray& bytes) {
    static const QString hard = QStringLiteral(";=\"'{} ");
    QString password;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const bool special = b % 8 == 0 && b >= 8 && b / 8 <= hard.size();
        password += special ? hard.at(b / 8 - 1) : QChar(char16_t(kPrivateUseFirst + b));
    }
    return password;
}

bool isPrivate(QChar c) {
    return c.unicode() >= kPrivateUseFirst && c.unicode() < kPrivateUseFirst + 0x100;
}

// The rest of the string: the input's text with private-use characters left out.
QString plainOf(const QString& text) {
    QString plain;
    for (const QChar c : text)
        if (!isPrivate(c))
            plain += c;
    return plain;
}

void checkNoLeak(const QString& output, const char* what, const QString& connection) {
    for (const QChar c : output)
        if (isPrivate(c))
            fuzz::fail(what, connection + QStringLiteral("\n-> ") + output);
}

// Every output of the string that may be shown or logged.
void checkOutputs(const QString& connection) {
    checkNoLeak(maskPassword(connection), "the masked string holds a password character",
                connection);
    QString reason;
    const std::optional<QtConnectionSpec> spec = translateConnectionString(connection, &reason);
    checkNoLeak(reason, "the reason for refusing holds a password character", connection);
    if (spec) {
        // The ODBC string carries the password to the driver; what it shows is masked.
        checkNoLeak(maskPassword(spec->databaseName),
                    "the masked ODBC string holds a password character", connection);
        for (const QString& shown : {spec->host, spec->user, spec->options, spec->providerName})
            checkNoLeak(shown, "a driver setting holds a password character", connection);
    }
    isWellFormedConnectionString(connection);
    withAbsoluteDataSource(connection, QStringLiteral("/tmp"));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Choice choice = fuzz::choose(data, size);
    const QList<QByteArray> pieces = fuzz::bytesOf(choice.rest, choice.restSize).split('\0');
    const QString before = plainOf(QString::fromUtf8(pieces.value(0)));
    const QString password = passwordOf(pieces.value(1));
    const QString after = plainOf(QString::fromUtf8(pieces.value(2)));
    const QString key = QString::fromLatin1(kPasswordKeys[choice.byte % kPasswordKeys.size()]);

    // The whole input as a string, as a user might type it: its private-use characters
    // are no password's, so only the routines' own failures count here.
    checkOutputs(plainOf(QString::fromUtf8(fuzz::bytesOf(data, size)).remove(QChar(u'\0'))));
    if (password.isEmpty() || std::none_of(password.begin(), password.end(), isPrivate))
        return 0;

    // Written into the string in its quoted form, between two well-formed parts.
    const bool wellFormed = isWellFormedConnectionString(before) &&
                            isWellFormedConnectionString(after) && !hasPassword(before) &&
                            !hasPassword(after);
    // (A quote left open before it may take the password into an earlier value: the
    // string then names no password, and its masking promises nothing.)
    const QString written =
        before + u';' + key + u'=' + quotedConnectionValue(password) + u';' + after;
    if (connectionStringValue(written, key) == password)
        checkOutputs(written);
    else
        fuzz::check(!wellFormed || before.contains(u'"') || before.contains(u'\'') ||
                        before.contains(u'{'),
                    "a quoted password reads back whole", written);

    // Added to a string that names none, as the hand-over's password is: whatever the
    // string holds, the password reads back whole and shows nowhere.
    if (!hasPassword(before)) {
        const QString added = withPassword(before, password);
        fuzz::check(connectionStringValue(added, QStringLiteral("Password")) == password ||
                        connectionStringValue(
                            added, QStringLiteral("Jet OLEDB:Database Password")) == password,
                    "an added password reads back whole", added);
        checkOutputs(added);
    }
    return 0;
}
