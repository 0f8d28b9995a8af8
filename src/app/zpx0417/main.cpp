// ZPX0417: the head-office sales ranking report program. Started by the main menu
// (or zpxmenu) with the hand-over in the settings store, it checks the user's
// rights and shows the parameter screen from which every report starts.
#include "base/program_paths.h"
#include "base/ui_hooks.h"
#include "batch_command.h"
#include "data/program_connections.h"
#include "gui_report_host.h"
#include "params/ui/fm_zpx0417.h"
#include "params/ui/gui_fonts.h"
#include "params/ui/gui_locale.h"
#include "params/ui/gui_ui_hooks.h"
#include "serve_command.h"
#include "startup/main_sequence.h"
#include "startup/single_instance.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

// While the toolkit connects to the display, its messages are held back: a failure
// there is Qt's fatal message, which would abort the process with a core dump and
// advice about reinstalling; the messages of a start that works are passed on.
QtMessageHandler gPreviousHandler = nullptr;
std::vector<std::pair<QtMsgType, QString>> gHeldMessages;

// What is wrong, in the user's terms.
QString missingDisplayReason() {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty() && wayland.isEmpty())
        return QStringLiteral("no display: DISPLAY is not set");
    return QStringLiteral("cannot connect to the display %1")
        .arg(display.isEmpty() ? wayland : display);
}

// Without a display the desktop program cannot start: say so, point at the batch
// command, and end with status 1 instead of an abort.
void holdOrExplain(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        gHeldMessages.emplace_back(type, message);
        return;
    }
    std::fprintf(stderr,
                 "ZPX0417: %s.\n"
                 "The desktop program needs a graphical session. Reports run without one as\n"
                 "  ZPX0417 report NAME --connect \"CONNECTION STRING\" [options]"
                 "   (see ZPX0417 --help)\n",
                 missingDisplayReason().toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// The application object, created with the handler above in force.
std::unique_ptr<QApplication> connectToDisplay(int& argc, char** argv) {
    gPreviousHandler = qInstallMessageHandler(holdOrExplain);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(gPreviousHandler);
    for (const auto& [type, message] : gHeldMessages)
        qt_message_output(type, QMessageLogContext(), message);
    gHeldMessages.clear();
    return app;
}

int runDesktop(int argc, char** argv) {
    const std::unique_ptr<QApplication> application = connectToDisplay(argc, argv);
    QApplication& app = *application;
    // Declared after the application object, so connections close before it goes.
    const zpx::ProgramConnectionsScope connections;
    // A second start while the program runs ends here, with no window and no message.
    zpx::SingleInstance instance(zpx::programName());
    if (!instance.isFirst()) {
        zpx::clearHandOver();
        instance.activateFirst();
        return 0;
    }

    zpx::installFontSubstitutions(); // before any window
    zpx::installTaiwanLocale(app);
    zpx::GuiUiHooks hooks;
    zpx::setUiHooks(&hooks);
    const auto uninstallHooks = qScopeGuard([] { zpx::setUiHooks(nullptr); });
    if (app.arguments().contains(QLatin1String(zpx::kDesktopMenuArgument)) &&
        !zpx::desktopMenuStartHasHandOver())
        return 1;

    std::unique_ptr<zpx::FmZPX0417> form;
    const bool running = zpx::sub_Main([&]() -> zpx::StartupForm& {
        form = std::make_unique<zpx::FmZPX0417>();
        zpx::installReportButtons(*form);
        return *form;
    });
    instance.setActivationHandler([&form] {
        if (!form)
            return;
        form->showNormal();
        form->raise();
        form->activateWindow();
    });
    const int rc = running ? app.exec() : 1;
    form.reset();
    return rc;
}

// --help and --version print without a display and without the toolkit's windows.
bool printedInformation(const QStringList& args) {
    if (args.size() != 1)
        return false;
    if (args[0] == u"--version" || args[0] == u"-v") {
        std::printf("ZPX0417 %s\n", ZPX_VERSION);
        return true;
    }
    if (args[0] == u"--help" || args[0] == u"-h") {
        std::printf("%s",
                    (QStringLiteral("ZPX0417 without arguments is the desktop program, started "
                                    "by the main menu\n(or zpxmenu) with its hand-over.\n\n") +
                     zpx::batchUsage() + u'\n' + zpx::serveUsage())
                        .toLocal8Bit()
                        .constData());
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // A size limit on written files must end in a reported write error, not a kill.
    std::signal(SIGXFSZ, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (printedInformation(args))
        return 0;
    // The batch commands ("ZPX0417 report …", "ZPX0417 list …") run without a window.
    if (zpx::isBatchInvocation(args))
        return zpx::batchMain(argc, argv);
    if (zpx::isServeInvocation(args))
        return zpx::serveMain(argc, argv);
    return runDesktop(argc, argv);
}
