#include "main_sequence.h"

#include "base/globals.h"
#include "base/logs.h"
#include "base/program_paths.h"
#include "base/settings_store.h"
#include "base/ui_hooks.h"
#include "data/encrypt.h"
#include "data/head_office.h"
#include "data/msg_catalog.h"
#include "init_globals.h"

#include <QDir>

namespace zpx {

namespace {

// The main menu writes the whole hand-over before each start; the start clears the
// user and the menu connection, so what is left of an earlier start is no hand-over.
bool handOverPresent() {
    if constexpr (isDevelopmentBuild())
        return true;
    const QString sys = QStringLiteral("SYS");
    const QString id = QStringLiteral("ID");
    const QString apid = GetSetting(sys, id, QStringLiteral("APID"));
    return !apid.isEmpty() &&
           !GetSetting(QStringLiteral("ID_KIT"), QStringLiteral("ADOCntStr"), apid).isEmpty() &&
           !GetSetting(sys, id, QStringLiteral("UserID")).isEmpty() &&
           !GetSetting(sys, id, QStringLiteral("IDMENUCNTSTR")).isEmpty();
}

} // namespace

bool desktopMenuStartHasHandOver() {
    if (handOverPresent())
        return true;
    ui().messageBox(
        MsgIcon::Information,
        QStringLiteral("本程式須由主選單啟動: 主選單登入使用者後, "
                       "才交付使用者與資料庫連線。\r\n"
                       "請從主選單執行 ZPX0417。\r\n\r\n"
                       "未安裝主選單時, 可用 zpxmenu 交付後啟動 (說明: man zpxmenu):\r\n"
                       "zpxmenu --user 使用者代號 --group 群組代號 "
                       "--connect \"連線字串\""),
        kProgramTitle, MsgButtons::Ok);
    return false;
}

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
