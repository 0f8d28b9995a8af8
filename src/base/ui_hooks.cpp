/*
 * Supplies the console fallback for the user-interface hooks and the switch between it and
 * installed hooks: ui() returns whatever setUiHooks last installed, or a function-local static
 * console instance when none is.
 */
#include "ui_hooks.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

namespace zpx {

namespace {
ConsoleUiHooks& consoleHooks() {
    static ConsoleUiHooks hooks;
    return hooks;
}
UiHooks* g_hooks = nullptr;

void printLine(const QString& text) {
    // Converted to the local 8-bit encoding and flushed at once, so a message written just before
    // exitProgram still reaches standard error.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}
} // namespace

MsgAnswer ConsoleUiHooks::messageBox(MsgIcon, const QString& text, const QString&,
                                     MsgButtons buttons) {
    printLine(text);
    // Nobody can answer: take the cautious answer.
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Ok;
}

void ConsoleUiHooks::messageWindow(const QString& text, const QString&, const QString&) {
    printLine(text);
}

void ConsoleUiHooks::processEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void ConsoleUiHooks::exitProgram(int code) {
    std::fflush(nullptr);
    std::exit(code);
}

UiHooks& ui() {
    return g_hooks ? *g_hooks : consoleHooks();
}

void setUiHooks(UiHooks* hooks) {
    g_hooks = hooks;
}

} // namespace zpx
