#pragma once

#include "params/picker_lists.h"
#include "params/report_request.h"

#include <QString>
#include <chrono>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zpx::serve {

using Clock = std::chrono::steady_clock;

// A random text of `bytes` bytes from the system's secure generator, in URL-safe
// base64 without padding (session ids and form tokens).
QString randomToken(int bytes = 32);

// Equal texts, compared in time that does not depend on where they differ.
bool sameSecret(const QByteArray& a, const QByteArray& b);

// What a signed-in user may choose, read once at sign-in.
struct UserChoices {
    QString userID;
    QString group;
    std::vector<PickerZone> zones; // the stores the user's group may see
    std::vector<CategoryRow> categories;

    bool maySee(const QString& storeID) const;
};

struct Session {
    UserChoices user;
    QString formToken; // every form of the session carries it
    Clock::time_point lastSeen;
};

// The signed-in sessions, by id. A session ends at sign-out or after `idle` without a
// request. Ids are 256-bit random texts; only this process holds them.
class SessionStore {
public:
    explicit SessionStore(std::chrono::seconds idle)
        : m_idle(idle) {}

    // A new session for `user`: its id.
    QString open(UserChoices user, Clock::time_point now = Clock::now());
    // The session of `id` (touched now), nullopt when there is none or it went idle.
    std::optional<Session> find(const QString& id, Clock::time_point now = Clock::now());
    void close(const QString& id);

private:
    void dropIdle(Clock::time_point now);

    std::chrono::seconds m_idle;
    std::mutex m_mutex;
    std::unordered_map<QString, Session> m_sessions;
};

// Failed sign-ins slow the next ones, for the user id and for the address apart: after
// kFreeFailures, each further attempt must wait twice as long as the one before (from
// 1 second up to kLongestWait) since the last failure. Forgotten after kMemory.
class SignInThrottle {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kLongestWait{300};
    static constexpr std::chrono::minutes kMemory{15};

    // How long the caller must wait before this attempt is heard (0 when at once).
    std::chrono::seconds waitFor(const QString& user, const QString& address,
                                 Clock::time_point now = Clock::now());
    void failed(const QString& user, const QString& address, Clock::time_point now = Clock::now());
    void succeeded(const QString& user);

private:
    struct Record {
        int failures = 0;
        Clock::time_point last;
    };
    std::chrono::seconds waitOf(const QString& key, Clock::time_point now);
    void forgetOld(Clock::time_point now);

    std::mutex m_mutex;
    std::unordered_map<QString, Record> m_records;
};

} // namespace zpx::serve
