// ZPX0417: the head-office sales ranking report program. Started by the main menu
// (or zpxmenu) with the hand-over in the settings store, it checks the user's
// rights and shows the parameter screen from which every report starts.
#include "base/program_paths.h"
#include "base/ui_hooks.h"
#include "batch_command.h"
#include "data/connection.h"
#include "data/msg_catalog.h"
#include "gui_report_host.h"
#include "params/fm_zpx0417.h"
#include "params/gui_fonts.h"
#include "params/gui_locale.h"
#include "params/gui_ui_hooks.h"
#include "startup/main_sequence.h"
#include "startup/single_instance.h"

#include <QApplication>
#include <QStringList>
#include <memory>

namespace {

int runDesktop(int argc, char** argv) {
    QApplication app(argc, argv);
    // A second start while the program runs ends here, with no window and no message.
    const zpx::SingleInstance instance(zpx::programName());
    if (!instance.isFirst())
        return 0;

    zpx::installFontSubstitutions(); // before any window
    zpx::installTaiwanLocale(app);
    zpx::GuiUiHooks hooks;
    zpx::setUiHooks(&hooks);

    std::unique_ptr<zpx::FmZPX0417> form;
    const bool running = zpx::sub_Main([&]() -> zpx::StartupForm& {
        form = std::make_unique<zpx::FmZPX0417>();
        zpx::installReportButtons(*form);
        return *form;
    });
    const int rc = running ? app.exec() : 1;
    form.reset();
    // Close the program-wide connections while Qt is still there to close them.
    zpx::closeMsgDB();
    zpx::gCNT.reset();
    zpx::setUiHooks(nullptr);
    return rc;
}

} // namespace

int main(int argc, char** argv) {
    // The batch commands ("ZPX0417 report …", "ZPX0417 list …") run without a window.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (zpx::isBatchInvocation(args))
        return zpx::batchMain(argc, argv);
    return runDesktop(argc, argv);
}
