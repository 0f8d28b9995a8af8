/*
 * Provides random tokens, a digest comparison of secrets, session storage with idle expiry, and a
 * sign-in throttle that slows repeated failures by user and by address. SessionStore and
 * SignInThrottle each guard their map with their own mutex. Both drop stale entries on their next
 * use rather than on a timer: open and find drop idle sessions, and waitFor forgets old failure
 * records.
 */
#include "sessions.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>
#include <openssl/crypto.h>

namespace zpx::serve {

// fillRange writes bytes / 4 32-bit words; the result is URL-safe base64 without padding, so 32
// bytes give 43 characters.
QString randomToken(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    // QRandomGenerator::system() reads the kernel's generator (getrandom).
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return QString::fromLatin1(
        raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

bool sameSecret(const QByteArray& a, const QByteArray& b) {
    // Digests of equal length, so neither the length nor the first difference shows.
    const QByteArray da = QCryptographicHash::hash(a, QCryptographicHash::Sha256);
    const QByteArray db = QCryptographicHash::hash(b, QCryptographicHash::Sha256);
    return CRYPTO_memcmp(da.constData(), db.constData(), static_cast<size_t>(da.size())) == 0;
}

// A store may be seen when any of the user's zones lists it; a user with no zones sees none.
bool UserChoices::maySee(const QString& storeID) const {
    return std::any_of(zones.begin(), zones.end(),
                       [&](const PickerZone& zone) { return zone.storeIDs.contains(storeID); });
}

QString SessionStore::open(UserChoices user, Clock::time_point now) {
    // The session's own token and its id are separate random draws; insert_or_assign replaces an
    // entry whose id already exists.
    Session session{std::move(user), randomToken(), now};
    const QString id = randomToken();
    const std::lock_guard lock(m_mutex);
    dropIdle(now);
    m_sessions.insert_or_assign(id, std::move(session));
    return id;
}

// An empty id returns at once without taking the lock; a found session has its lastSeen refreshed
// and is returned as a copy.
std::optional<Session> SessionStore::find(const QString& id, Clock::time_point now) {
    if (id.isEmpty())
        return std::nullopt;
    const std::lock_guard lock(m_mutex);
    dropIdle(now);
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end())
        return std::nullopt;
    it->second.lastSeen = now;
    return it->second;
}

void SessionStore::close(const QString& id) {
    const std::lock_guard lock(m_mutex);
    m_sessions.erase(id);
}

// The comparison is strict, so a session idle for exactly m_idle is still kept.
void SessionStore::dropIdle(Clock::time_point now) {
    std::erase_if(m_sessions,
                  [&](const auto& entry) { return now - entry.second.lastSeen > m_idle; });
}

namespace {
QString userKey(const QString& user) {
    // Upper-casing makes "abc" and "ABC" share one record; the prefixes keep user keys and address
    // keys apart.
    return QStringLiteral("u:") + user.toUpper();
}
QString addressKey(const QString& address) {
    return QStringLiteral("a:") + address;
}
} // namespace

// With kFreeFailures + 3 failures the wait is 2^3 = 8 s from the last failure; if that failure was
// 5.2 s ago, 2.8 s remain, rounded up to 3 s.
std::chrono::seconds SignInThrottle::waitOf(const QString& key, Clock::time_point now) {
    const auto it = m_records.find(key);
    if (it == m_records.end() || it->second.failures < kFreeFailures)
        return std::chrono::seconds{0};
    // Capping the doublings at 16 keeps the shift small before kLongestWait caps the wait.
    const int doublings = std::min(it->second.failures - kFreeFailures, 16);
    const auto wait = std::min(std::chrono::seconds{1LL << doublings}, kLongestWait);
    const auto due = it->second.last + wait;
    return due > now ? std::chrono::ceil<std::chrono::seconds>(due - now) : std::chrono::seconds{0};
}

void SignInThrottle::forgetOld(Clock::time_point now) {
    std::erase_if(m_records, [&](const auto& entry) { return now - entry.second.last > kMemory; });
}

std::chrono::seconds SignInThrottle::waitFor(const QString& user, const QString& address,
                                             Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    forgetOld(now);
    // The longer of the user's wait and the address's wait applies.
    return std::max(waitOf(userKey(user), now), waitOf(addressKey(address), now));
}

// Each failure counts against both the user and the address.
void SignInThrottle::failed(const QString& user, const QString& address, Clock::time_point now) {
    const std::lock_guard lock(m_mutex);
    for (const QString& key : {userKey(user), addressKey(address)}) {
        Record& record = m_records[key];
        ++record.failures;
        record.last = now;
    }
}

// Only the user's record is cleared; the address keeps its failure count until it is forgotten.
void SignInThrottle::succeeded(const QString& user) {
    const std::lock_guard lock(m_mutex);
    m_records.erase(userKey(user));
}

} // namespace zpx::serve
