/*
 * Runs the report web server over HTTP or TLS: sign-in and sign-out, the parameter form, and
 * report requests that are checked and then run by ReportWorkers, answered with the report file or
 * a message page. Each request is handled on a pool thread. The pre-routing handler starts that
 * thread's clock and clears its log context, the handlers add the user and parameters, and the
 * logger appends one line per request to the request log. runReportServer blocks the stop signals,
 * builds and installs the server, binds, and then serves until StopWaiter stops it on SIGINT or
 * SIGTERM.
 */
#include "report_server.h"

#include "report_form.h"
#include "report_workers.h"
#include "sessions.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QUrl>
#include <csignal>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <openssl/ssl.h>
#include <pthread.h>
#include <thread>

namespace zpx::serve {

namespace {

// Holds the session id once sign-in succeeds. The sign-in cookie below holds the token of the
// sign-in form most recently shown to that browser.
constexpr auto kSessionCookie = "zpx_session";
constexpr auto kSignInCookie = "zpx_signin";
// Bodies larger than this are refused (413); the longest form is a few kilobytes.
constexpr std::size_t kLargestBody = 64 * 1024;

// Decodes as UTF-8 with an explicit length, so a NUL inside the string is kept rather than ending
// it.
QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string bytes(const QString& s) {
    return s.toStdString();
}

// What the request log says of the request being handled on this thread.
struct LogContext {
    // Both fields are reset before each request and after it is logged, so a pool thread never
    // carries one request's user into the next request's line.
    QString user;
    QString parameters;
};
thread_local LogContext tLog;

class RequestLog {
public:
    explicit RequestLog(QString path)
        : m_path(std::move(path)) {}
    // Duration is measured from the pre-routing handler's time point to the moment of logging. The
    // method is cut to 10 characters and the path to 200 characters before percent-encoding, which
    // leaves '/' as it is.
    void write(const httplib::Request& req, const httplib::Response& res,
               std::chrono::steady_clock::time_point started) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - started)
                            .count();
        // Each part is one line: the path is percent-encoded, parameters were checked.
        const QString line =
            QStringLiteral("%1 %2 %3 %4 %5 %6 %7 ms %8\n")
                .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                     text(req.remote_addr), tLog.user.isEmpty() ? QStringLiteral("-") : tLog.user,
                     text(req.method).left(10),
                     QString::fromLatin1(QUrl::toPercentEncoding(text(req.path).left(200), "/")),
                     QString::number(res.status), QString::number(ms),
                     tLog.parameters.isEmpty() ? QStringLiteral("-") : tLog.parameters);
        // Pool threads log concurrently. The lock keeps their appends from interleaving inside one
        // line.
        const std::lock_guard lock(m_mutex);
        // The file is opened for each line, so it may be moved or removed between requests. A line
        // that cannot be opened for is dropped, and the request is unaffected.
        QFile file(m_path);
        if (file.open(QIODevice::Append | QIODevice::WriteOnly))
            file.write(line.toUtf8());
    }

private:
    QString m_path;
    std::mutex m_mutex;
};

// The first cookie whose name matches exactly wins, and its value is everything after the first
// '='. For example, "a=1; zpx_session=ab=c" gives "ab=c". A missing header or name gives an empty
// string, and eq > 0 skips parts with an empty name.
QString cookie(const httplib::Request& req, const char* name) {
    const QString header = text(req.get_header_value("Cookie"));
    for (const QString& part : header.split(u';')) {
        const QString trimmed = part.trimmed();
        const qsizetype eq = trimmed.indexOf(u'=');
        if (eq > 0 && trimmed.left(eq) == QLatin1String(name))
            return trimmed.mid(eq + 1);
    }
    return {};
}

// httplib keeps params in a multimap, so a name sent twice gives two entries here. readReportForm
// sees each of them.
FormFields formFields(const httplib::Request& req) {
    FormFields fields;
    for (const auto& [name, value] : req.params)
        fields.append({text(name), text(value)});
    return fields;
}

// Returns the first value sent under that name, or an empty string when it is absent.
QString field(const httplib::Request& req, const char* name) {
    return text(req.get_param_value(name));
}

class Server {
public:
    // `tls`: the server answers over TLS, and its cookies are then marked Secure.
    Server(const ServerSettings& settings, bool tls)
        : m_tls(tls)
        , m_settings(settings)
        , m_sessions(settings.idle)
        , m_workers(settings.program, settings.directory.headOfficeConnection, settings.workers,
                    settings.queueLength, settings.timeout)
        , m_log(settings.requestLog) {}

    void install(httplib::Server& http);

private:
    // The same attributes are used for the session cookie, the sign-in cookie and the clearing of
    // the session cookie. Secure is added only when serving over TLS, so plain HTTP test servers
    // still get their cookies.
    std::string cookieAttributes() const {
        return m_tls ? "; Path=/; HttpOnly; SameSite=Strict; Secure"
                     : "; Path=/; HttpOnly; SameSite=Strict";
    }
    // Sets the log's user as a side effect, so every route that checks the session has its line
    // name the user.
    std::optional<Session> sessionOf(const httplib::Request& req) {
        auto session = m_sessions.find(cookie(req, kSessionCookie));
        if (session)
            tLog.user = session->user.userID;
        return session;
    }
    static void html(httplib::Response& res, int status, const QByteArray& page) {
        res.status = status;
        res.set_content(page.toStdString(), "text/html; charset=utf-8");
    }
    static void redirect(httplib::Response& res, const char* to) {
        res.status = 303;
        res.set_header("Location", to);
    }

    void showSignIn(const httplib::Request&, httplib::Response& res, int status,
                    const QString& message);
    void signIn(const httplib::Request& req, httplib::Response& res);
    void signOut(const httplib::Request& req, httplib::Response& res);
    void report(const httplib::Request& req, httplib::Response& res);
    void answer(const httplib::Request& req, httplib::Response& res, const ReportOrder& order,
                const Session& session);

    bool m_tls;
    // A reference: the settings must outlive the Server, as they do in runReportServer.
    const ServerSettings& m_settings;
    SessionStore m_sessions;
    SignInThrottle m_throttle;
    ReportWorkers m_workers;
    RequestLog m_log;
};

void Server::showSignIn(const httplib::Request&, httplib::Response& res, int status,
                        const QString& message) {
    // The sign-in form's token is also a cookie: a form posted from elsewhere lacks it.
    const QString token = randomToken();
    // A fresh token is issued each time the form is shown, so a failed attempt needs the newly
    // shown page to try again.
    res.set_header("Set-Cookie",
                   std::string(kSignInCookie) + '=' + bytes(token) + cookieAttributes());
    html(res, status, signInPage(token, message));
}

void Server::signIn(const httplib::Request& req, httplib::Response& res) {
    const QString expected = cookie(req, kSignInCookie);
    // An empty cookie is refused before comparing, so a request carrying neither cookie nor token
    // cannot match on two empty values.
    if (expected.isEmpty() || !sameSecret(expected.toUtf8(), field(req, "token").toUtf8()))
        return showSignIn(req, res, 403, QStringLiteral("請重新登入"));
    // Trimmed and cut to 20 characters before the throttle, the log and the directory see it, so
    // all three use one key.
    const QString user = field(req, "user").trimmed().left(20);
    const QString address = text(req.remote_addr);
    tLog.user = user;
    // The throttle is keyed on both user and address and is asked before the directory is queried.
    // While a wait is pending, no password is checked at all.
    if (const auto wait = m_throttle.waitFor(user, address); wait.count() > 0) {
        res.set_header("Retry-After", std::to_string(wait.count()));
        return showSignIn(req, res, 429,
                          QStringLiteral("登入失敗次數過多,請 %1 秒後再試").arg(wait.count()));
    }
    const SignInResult result = serve::signIn(m_settings.directory, user, field(req, "password"));
    if (const auto* refusal = std::get_if<SignInRefusal>(&result)) {
        switch (*refusal) {
        case SignInRefusal::BadCredentials:
            // Only wrong credentials count as failures. Missing rights or an unreachable database
            // never lengthen the wait.
            m_throttle.failed(user, address);
            return showSignIn(req, res, 401, QStringLiteral("使用者代號或密碼錯誤"));
        case SignInRefusal::NoGroup:
        case SignInRefusal::NoRightRecord:
            return showSignIn(req, res, 403, QStringLiteral("查無此程式的使用權限"));
        case SignInRefusal::NoRunRight:
            return showSignIn(req, res, 403, QStringLiteral("您沒有執行此程式的權限"));
        case SignInRefusal::Unavailable:
            return showSignIn(req, res, 503, QStringLiteral("資料庫無法連線,請稍後再試"));
        }
    }
    m_throttle.succeeded(user);
    // A new id at every sign-in: an id known before it is worth nothing after.
    const QString id = m_sessions.open(std::get<UserChoices>(result));
    res.set_header("Set-Cookie",
                   std::string(kSessionCookie) + '=' + bytes(id) + cookieAttributes());
    redirect(res, "/");
}

void Server::signOut(const httplib::Request& req, httplib::Response& res) {
    const auto session = sessionOf(req);
    // The session is closed only when the post carries the page's form token. The cookie is
    // cleared in the browser either way.
    if (session && sameSecret(session->formToken.toUtf8(), field(req, "token").toUtf8()))
        m_sessions.close(cookie(req, kSessionCookie));
    res.set_header("Set-Cookie",
                   std::string(kSessionCookie) + "=" + cookieAttributes() + "; Max-Age=0");
    redirect(res, "/signin");
}

void Server::report(const httplib::Request& req, httplib::Response& res) {
    const auto session = sessionOf(req);
    if (!session)
        return redirect(res, "/signin");
    // The token is checked before any field is read, so a post lacking the session's form token
    // never reaches readReportForm.
    if (!sameSecret(session->formToken.toUtf8(), field(req, "token").toUtf8()))
        return html(res, 403,
                    messagePage(QStringLiteral("銷售排行表"),
                                QStringLiteral("表單已過期,請重新查詢"), true));
    const auto read = readReportForm(formFields(req), session->user);
    if (const auto* refusal = std::get_if<FormRefusal>(&read)) {
        // Only the refusal message is logged, not the refused values.
        tLog.parameters = QStringLiteral("refused: ") + refusal->message;
        return html(res, refusal->status,
                    messagePage(QStringLiteral("銷售排行表"), refusal->message, true));
    }
    answer(req, res, std::get<ReportOrder>(read), *session);
}

void Server::answer(const httplib::Request& req, httplib::Response& res, const ReportOrder& order,
                    const Session& session) {
    tLog.parameters = order.summary;
    // Found once: the connection keeps its socket for as long as its request is answered.
    const int socket =
        req.ssl ? SSL_get_fd(req.ssl)
                : connectionSocket(text(req.remote_addr), req.remote_port, req.local_port);
    const auto clientGone = [socket] { return peerHasGone(socket); };
    RunResult run;
    // A false return means the run was not taken at all. The browser is asked to retry after 10
    // seconds.
    if (!m_workers.tryRun(order.arguments, formatExtension(order.format), clientGone, run)) {
        res.set_header("Retry-After", "10");
        return html(
            res, 503,
            messagePage(QStringLiteral("銷售排行表"), QStringLiteral("查詢太多,請稍後再試"), true));
    }
    const QString title = QStringLiteral("銷售排行表");
    switch (run.end) {
    case RunResult::End::Done:
        if (order.format == AnswerFormat::Html) {
            // The bar is built with the session's form token, so its forms for other formats and
            // for signing out pass the token checks in report and signOut.
            html(res, 200, withServerBar(run.file, order, session.formToken));
        } else {
            res.status = 200;
            // The file is offered as a download named after the batch name plus the format's
            // extension.
            res.set_header("Content-Disposition",
                           bytes(QStringLiteral("attachment; filename=\"%1.%2\"")
                                     .arg(order.report, formatExtension(order.format))));
            res.set_content(run.file.toStdString(), formatMediaType(order.format).toStdString());
        }
        return;
    case RunResult::End::Stopped:
        return html(res, 200, messagePage(title, run.message, true));
    case RunResult::End::Refused:
        return html(res, 400, messagePage(title, run.message, true));
    case RunResult::End::TimedOut:
        return html(res, 504, messagePage(title, QStringLiteral("查詢超過時間限制,已取消"), true));
    case RunResult::End::ClientGone:
        res.status = 499; // nobody reads it: for the request log
        return;
    case RunResult::End::Failed:
        return html(res, 500, messagePage(title, QStringLiteral("報表失敗,請看錯誤記錄"), true));
    }
}

void Server::install(httplib::Server& http) {
    // Larger bodies are refused with 413, which the error handler turns into a message page.
    http.set_payload_max_length(kLargestBody);
    http.set_read_timeout(m_settings.readTimeout.count(), 0);
    http.set_write_timeout(m_settings.timeout.count(), 0);
    http.set_keep_alive_max_count(50);
    // Reports wait for a worker on their request's thread: room for every running and
    // queued one, and for the pages asked for meanwhile.
    // A browser keeps its connection open between requests, holding a thread for the
    // keep-alive time: room for a few dozen of them besides.
    const auto threads = static_cast<std::size_t>(m_settings.workers + m_settings.queueLength + 32);
    http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };

    // Set in the pre-routing handler and read in the logger. Both run on the thread handling the
    // request, so each thread has its own clock.
    static thread_local std::chrono::steady_clock::time_point started;
    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response& res) {
        started = std::chrono::steady_clock::now();
        tLog = {};
        // These headers are set before routing, so every answer carries them, error pages
        // included. The CSP allows only inline styles, data: images and same-origin form posts.
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; style-src 'unsafe-inline'; img-src data:; "
                       "form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        m_log.write(req, res, started);
        tLog = {};
    });
    http.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            html(res, 500,
                 messagePage(QStringLiteral("銷售排行表"), QStringLiteral("伺服器錯誤"), false));
        });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Pages already built by a handler, such as a 403 or 503 message, keep their body. Only
        // empty error answers get a generic page.
        if (!res.body.empty())
            return;
        const QString message = res.status == 404   ? QStringLiteral("沒有這一頁")
                                : res.status == 413 ? QStringLiteral("要求太大")
                                                    : QStringLiteral("要求錯誤");
        html(res, res.status, messagePage(QStringLiteral("銷售排行表"), message, false));
    });

    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) {
        const auto session = sessionOf(req);
        if (!session)
            return redirect(res, "/signin");
        html(res, 200, reportFormPage(*session));
    });
    http.Get("/signin", [this](const httplib::Request& req, httplib::Response& res) {
        // A browser that is already signed in never receives a new sign-in cookie and is sent back
        // to the form.
        if (sessionOf(req))
            return redirect(res, "/");
        showSignIn(req, res, 200, {});
    });
    http.Post("/signin",
              [this](const httplib::Request& req, httplib::Response& res) { signIn(req, res); });
    http.Post("/signout",
              [this](const httplib::Request& req, httplib::Response& res) { signOut(req, res); });
    http.Post("/report",
              [this](const httplib::Request& req, httplib::Response& res) { report(req, res); });
    // A GET to /report, for example after a reload, never runs a report. It goes back to the form,
    // or to sign-in when there is no session.
    http.Get("/report", [this](const httplib::Request& req, httplib::Response& res) {
        if (!sessionOf(req))
            return redirect(res, "/signin");
        redirect(res, "/");
    });
}

// Waits for SIGINT or SIGTERM on its own thread (they are held everywhere else) and
// stops the server.
class StopWaiter {
public:
    explicit StopWaiter(httplib::Server& http) {
        // The thread only wakes through sigwait, because runReportServer blocks these signals in
        // every thread before this one starts.
        m_thread = std::thread([&http, this] {
            sigset_t stops = signalSet();
            int signal = 0;
            while (sigwait(&stops, &signal) == 0) {
                // SIGUSR1 is taken only while the destructor is ending. Any other SIGUSR1 is
                // ignored and waiting goes on.
                if (signal == SIGUSR1 && m_ending)
                    return;
                if (signal == SIGINT || signal == SIGTERM) {
                    // Stored before stop, so caught() is nonzero once listening has ended because
                    // of a signal.
                    m_caught = signal;
                    http.stop();
                    return;
                }
            }
        });
    }
    ~StopWaiter() {
        // When listening ended without a signal, the thread is still in sigwait. SIGUSR1 to that
        // very thread wakes it so join can return.
        if (m_caught == 0) {
            m_ending = true;
            pthread_kill(m_thread.native_handle(), SIGUSR1);
        }
        m_thread.join();
    }
    static sigset_t signalSet() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGUSR1);
        return set;
    }
    int caught() const { return m_caught; }

private:
    std::thread m_thread;
    std::atomic<int> m_caught{0};
    std::atomic<bool> m_ending{false};
};

} // namespace

int runReportServer(const ServerSettings& settings, QTextStream& err) {
    // Held before any thread starts, so only the waiter takes them; SIGPIPE from a
    // client gone mid-answer is ignored.
    const sigset_t stops = StopWaiter::signalSet();
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // TLS is chosen by whether a certificate path is given. The key path is used only then.
    const bool tls = !settings.tlsCertificate.isEmpty();
    Server server(settings, tls);
    std::unique_ptr<httplib::Server> http;
    if (tls) {
        auto tlsServer = std::make_unique<httplib::SSLServer>(
            QFile::encodeName(settings.tlsCertificate).constData(),
            QFile::encodeName(settings.tlsKey).constData());
        if (!tlsServer->is_valid()) {
            err << "the TLS certificate or key cannot be read: " << settings.tlsCertificate << ", "
                << settings.tlsKey << Qt::endl;
            // Exit code 2 is returned both when the server cannot start and when it ends without a
            // stop signal.
            return 2;
        }
        http = std::move(tlsServer);
    } else {
        http = std::make_unique<httplib::Server>();
    }
    server.install(*http);
    // Port 0 takes any free port (tests); the line below names the one taken.
    const int port = settings.port == 0 ? http->bind_to_any_port(settings.address.toStdString())
                     : http->bind_to_port(settings.address.toStdString(), settings.port)
                         ? settings.port
                         : -1;
    if (port <= 0) {
        err << "cannot listen on " << settings.address << ':' << settings.port << Qt::endl;
        return 2;
    }
    err << "listening on " << (tls ? "https://" : "http://")
        << (settings.address.contains(u':') ? u'[' + settings.address + u']' : settings.address)
        << ':' << port << Qt::endl;
    // Created only after a successful bind, so the early returns above need no waiter. Its
    // destructor runs after listen_after_bind returns.
    const StopWaiter waiter(*http);
    http->listen_after_bind();
    // 0 only when SIGINT or SIGTERM stopped the server; listening that ended for any other reason
    // gives 2.
    return waiter.caught() == 0 ? 2 : 0;
}

} // namespace zpx::serve
