#pragma once

namespace zpx {

// Closes every program-wide connection, in order: the message catalogue, the store
// connection, then the head office (gCNT). Qt SQL's drivers and its registry of
// connections go away with the application object and the exit handlers, so these
// must be closed while the application still lives.
void closeProgramConnections();

// Closes the program-wide connections on every way out of the scope it guards
// (return, exception), so no connection, query or Qt object outlives main.
class ProgramConnectionsScope {
public:
    ProgramConnectionsScope() = default;
    ~ProgramConnectionsScope() { closeProgramConnections(); }
    ProgramConnectionsScope(const ProgramConnectionsScope&) = delete;
    ProgramConnectionsScope& operator=(const ProgramConnectionsScope&) = delete;
};

} // namespace zpx
