/*
 * Closes the message catalogue first, then resets the head-office connection gCNT.
 */
#include "program_connections.h"

#include "connection.h"
#include "msg_catalog.h"

namespace zpx {

void closeProgramConnections() {
    closeMsgDB();
    gCNT.reset();
}

} // namespace zpx
