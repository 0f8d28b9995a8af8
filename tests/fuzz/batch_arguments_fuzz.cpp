// The batch command's argument parser and the checks of every option before a run
// starts. Input: the arguments cut at NUL bytes, after "report" and the name of no
// report, so that a list that passes every check still ends before any connection.
// One more argument, --connect with a password of private-use characters that the
// other arguments never hold, is given first.
//
// Promises checked: the command refuses (64) or prints its help (0), never runs or
// fails otherwise; what it prints holds no character of the password; no argument
// list makes it fail.
#include "base/globals.h"
#include "base/text_encoding.h"
#include "batch_command.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

using namespace zpx;

constexpr char16_t kPasswordFirst = 0xE000;

bool isPasswordCharacter(QChar c) {
    return c.unicode() >= kPasswordFirst && c.unicode() < kPasswordFirst + 0x100;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir caller;
    const fuzz::Choice choice = fuzz::choose(data, size);
    QString password;
    for (int i = 0; i < 4; ++i)
        password += QChar(char16_t(kPasswordFirst + ((choice.byte + i * 37) & 0xff)));

    QStringList args{QStringLiteral("report"), QStringLiteral("zpx-fuzz-no-report"),
                     QStringLiteral("--connect"),
                     QStringLiteral("Provider=SQLite;Data Source=hq.db;Password=") + password};
    for (QString arg : fuzz::textsOf(choice.rest, choice.restSize)) {
        arg.removeIf(isPasswordCharacter);
        args << arg;
    }
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const FileEncoding encoding = gFileEncoding;
    const int status = runBatchCommand(args, outStream, errStream, caller.path());
    gFileEncoding = encoding;
    outStream.flush();
    errStream.flush();
    fuzz::check(status == kExitUsage || status == kExitOk, "the command refuses or helps",
                QString::number(status) + u'\n' + args.join(u'\n') + u'\n' + err);
    for (const QString& printed : {out, err})
        fuzz::check(std::none_of(printed.begin(), printed.end(), isPasswordCharacter),
                    "the command prints no character of the password", printed);
    return 0;
}
