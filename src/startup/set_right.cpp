/*
 * Decides at start-up whether the user handed over by the main menu may run this program. SetRight
 * reads the hand-over from the settings store and clears it, then connects to the menu database.
 * There it looks up the user, then the group's right record for this program. On success it hands
 * that record to hideDenied, which hides the buttons of every flag that is not Y.
 */
#include "set_right.h"

#include "base/globals.h"
#include "base/logs.h"
#include "base/settings_store.h"
#include "base/sql_literals.h"
#include "base/ui_hooks.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "data/msg_catalog.h"

#include <array>
#include <memory>

namespace zpx {

namespace {

const QString kSys = QStringLiteral("SYS");
const QString kId = QStringLiteral("ID");

// Which controls go when a rights flag is not "Y".
struct FlagControls {
    const char* flag;
    std::array<const char*, 2> controls;
};
// Each flag names up to two controls; nullptr fills an unused place and is skipped.
constexpr std::array kFlagControls{
    FlagControls{"AFlag", {"cmdAddnew", nullptr}}, FlagControls{"QFlag", {"cmdQuery", "cmdBrowse"}},
    FlagControls{"UFlag", {"cmdUpdate", nullptr}}, FlagControls{"DFlag", {"cmdDelete", nullptr}},
    FlagControls{"PFlag", {"cmdPrint", nullptr}},
};

QString takeHandOver(const char* key) {
    return GetSetting(kSys, kId, QLatin1String(key));
}

void hideDenied(const Recordset& right, RightsTarget& form) {
    for (const FlagControls& entry : kFlagControls) {
        // Only Y keeps a flag's controls; any other value, the empty one included, hides them.
        if (right.text(QLatin1String(entry.flag)) == u"Y")
            continue;
        for (const char* name : entry.controls) {
            if (!name)
                continue;
            try {
                form.hideControl(QLatin1String(name));
            } catch (...) {
                // a control that cannot be changed keeps its state
            }
        }
    }
}

} // namespace

bool SetRight(const QString& progID, QString& pvMsg, RightsTarget* form) {
    try {
        pvMsg.clear();
        gIDMenuCntStr = takeHandOver("IDMENUCNTSTR");

        // A development build sets fixed ids and the development menu connection, then returns
        // true without checking rights or hiding anything.
        if constexpr (isDevelopmentBuild()) {
            gGrpID = QStringLiteral("IDKIT");
            gUserID = QStringLiteral("IDKIT");
            gIDMenuCntStr = devMenuConnectionString();
            return true;
        }

        gGrpID = takeHandOver("GrpID");
        gUserID = takeHandOver("UserID");
        // Cleared at once: a start without the main menu finds no menu connection.
        for (const char* key : {"IDMENUCNTSTR", "GrpID", "UserID"})
            SaveSetting(kSys, kId, QLatin1String(key), QString());

        // The hand-over is already cleared at this point, so it is gone even when this connection
        // fails.
        std::unique_ptr<Connection> menu;
        if (!ConnectADO(gIDMenuCntStr, menu)) {
            // The connection string is shown without its password.
            gMsg = IDMSG(QStringLiteral("Connect_IDMENU_Fail")) + QStringLiteral("\r\n") +
                   maskPassword(gIDMenuCntStr);
            ui().messageBox(MsgIcon::Error, gMsg, kProgramTitle, MsgButtons::Ok);
            return false;
        }

        const Recordset user = menu->query(QStringLiteral("Select * from ID_User ") +
                                           QStringLiteral(" Where UserID = ") + QuotStr(gUserID));
        // These refusals only fill pvMsg and show nothing, leaving the message to the caller. The
        // connection failure above shows its own box instead.
        if (user.atEnd()) {
            pvMsg = LocalMsg(QStringLiteral("ErrorNoUserRec"));
            return false;
        }

        // The right is looked up by group, by gAPID and by the program id upper-cased.
        const Recordset right = menu->query(
            QStringLiteral("Select * from ID_Right ") + QStringLiteral(" Where GrpID = ") +
            QuotStr(gGrpID) + QStringLiteral(" And APID = ") + QuotStr(gAPID) +
            QStringLiteral(" And ProgID = ") + QuotStr(progID.toUpper()));
        if (right.atEnd()) {
            pvMsg = LocalMsg(QStringLiteral("ErrorNoRightRec"));
            return false;
        }
        // Only RFlag N refuses; any other value, the empty one included, lets the program run.
        if (right.text(QStringLiteral("RFlag")) == u"N") {
            pvMsg = LocalMsg(QStringLiteral("ErrorNoRunRight"));
            return false;
        }
        if (form)
            hideDenied(right, *form);
        return true;
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        ShowErrMsg(QStringLiteral("SetRight"));
        return false;
    }
}

} // namespace zpx
