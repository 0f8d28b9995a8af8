#pragma once

#include <QString>

// The message catalogue: a small database beside the program (table Msg: MsgID,
// MsgText) from which a few user messages are looked up by id, so that their wording
// can change without a new program. Opened once at start and kept for the whole run.
namespace zpx {

// Opens the catalogue named by IDPARAM.INI [PARAM] IDMSG ("IDMSG.MDB" when empty) in
// the program folder and prepares the lookup. An SQLite file is opened directly, an
// Access (Jet) file through the MDBTools ODBC driver. A missing file shows
// "Error Open MSGDB:" + path; false whenever the catalogue is not usable.
bool InitMsgDB();

// The message text of `msgID`; the id itself when the catalogue has no such row;
// "" (and an error record) when the lookup fails, e.g. without a catalogue.
QString LocalMsg(const QString& msgID);
// The same lookup; its failures are recorded under the name "IDMSG".
QString IDMSG(const QString& msgID);

// Closes the catalogue (tests open several in one process).
void closeMsgDB();

} // namespace zpx
