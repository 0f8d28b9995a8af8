// ZPX0417: the head-office sales ranking report program. Started by the main menu
// (or zpxmenu) with the hand-over in the settings store, it checks the user's
// rights and shows the parameter screen from which every report starts.
#include "base/program_paths.h"
#include "base/ui_hooks.h"
#include "batch_command.h"
#include "data/connection.h"
#include "data/msg_catalog.h"
#include "data/store_connection.h"
#include "gui_report_host.h"
#include "params/fm_zpx0417.h"
#include "params/gui_fonts.h"
#include "params/gui_locale.h"
#include "params/gui_ui_hooks.h"
#include "startup/main_sequence.h"
#include "startup/single_instance.h"

#include <QApplication>
#include <QScopeGuard>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

int runDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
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
    // Close the program-wide connections while Qt is still there to close them.
    zpx::closeMsgDB();
    zpx::closeStoreDB();
    zpx::gCNT.reset();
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
                     zpx::batchUsage())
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
    return runDesktop(argc, argv);
}
