#pragma once

// Helpers shared by the fuzz targets: the input cut into texts, and a check that
// ends the run with its reason so that libFuzzer keeps the input as a crash.

#include "base/ui_hooks.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zpx::fuzz {

// The input as bytes (not copied; valid while the call lasts).
inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                   static_cast<qsizetype>(size));
}

// The input as texts: UTF-8 (invalid bytes become U+FFFD) cut at every NUL byte.
inline QStringList textsOf(const uint8_t* data, size_t size) {
    return QString::fromUtf8(bytesOf(data, size)).split(QChar(u'\0'));
}

// The first byte, to choose among variants, and the rest of the input.
struct Choice {
    unsigned byte = 0;
    const uint8_t* rest = nullptr;
    size_t restSize = 0;
};
inline Choice choose(const uint8_t* data, size_t size) {
    if (size == 0)
        return {0, data, 0};
    return {data[0], data + 1, size - 1};
}

// A broken promise of the code under test: said on standard error, then the run ends
// as a crash, so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* what, const QString& detail = QString()) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline void check(bool holds, const char* what, const QString& detail = QString()) {
    if (!holds)
        fail(what, detail);
}

// User-interface hooks for code that must not fail on any input: a message box (an
// error record shown) or the end of the program is a failure of the run.
class FailingUiHooks : public UiHooks {
public:
    void beep() override {}
    MsgAnswer messageBox(MsgIcon, const QString& text, const QString& title, MsgButtons) override {
        fail("a message box was shown", title + u'\n' + text);
    }
    void messageWindow(const QString& text, const QString& title, const QString&) override {
        fail("a message window was shown", title + u'\n' + text);
    }
    void resetMousePointer() override {}
    void processEvents() override {}
    void pause(int) override {}
    [[noreturn]] void exitProgram(int code) override {
        fail("the program was ended", QString::number(code));
    }
};

} // namespace zpx::fuzz
