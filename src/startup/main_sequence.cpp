#include "main_sequence.h"

#include "base/globals.h"
#include "base/logs.h"
#include "base/program_paths.h"
#include "base/ui_hooks.h"
#include "data/head_office.h"
#include "data/msg_catalog.h"
#include "init_globals.h"

#include <QDir>

namespace zpx {

bool sub_Main(const std::function<StartupForm&()>& createMainForm) {
    bool shown = false;
    try {
        QDir::setCurrent(programFolder());
        InitGlobal(QStringLiteral("IDPARAM.INI"));
        InitMsgDB(); // without a catalogue the program still runs
        if (!basADODB_InitGCNT())
            return false;
        InitZPX();
        StartupForm& form = createMainForm();
        // gMsg is handed in as the reason text, so a message that SetRight puts into
        // gMsg itself (the menu connection failure) also heads the start-up box.
        if (!SetRight(programName(), gMsg, &form)) {
            ui().messageBox(MsgIcon::Error,
                            gMsg + QStringLiteral("\r\n") + LocalMsg(QStringLiteral("ProgStopRun")),
                            kProgramTitle, MsgButtons::Ok);
            return false;
        }
        form.placeBottomRight();
        form.showForm();
        shown = true;
        return true;
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        ShowErrMsg(QStringLiteral("sub_Main"));
        return shown;
    }
}

} // namespace zpx
