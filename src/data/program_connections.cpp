#include "program_connections.h"

#include "connection.h"
#include "msg_catalog.h"
#include "store_connection.h"

namespace zpx {

void closeProgramConnections() {
    closeMsgDB();
    closeStoreDB();
    gCNT.reset();
}

} // namespace zpx
