// TOstrelLite: the self update check, one HTTP GET that asks the maker's server for the newest version.
#pragma once

#include "update/U_OstrelVersion.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class TLogFile;
class TlsSupport;

// The update server the build names (scheme, host, optional port); BREVLIN_UPDATE_URL replaces it at run time.
QString DefaultUpdateServer();
// The server base "scheme://host[:port]" of `address` when it is an http or https address with a host and
// nothing after it but an optional "/"; none otherwise.
std::optional<QString> UpdateServerBase(const QString& address);
// The request the check sends: `serverBase`, "/ostrel/check.php?uid=0", then the URL-encoded product name
// and company, and the packed version words VH and VL.
QString UpdateCheckUrl(
    const QString& serverBase, const QString& productName, const QString& company, const TOstrelVersion& ownVersion);

// The self update check. Owns the HTTP client of its latest check (a network access manager with its one
// reply) and the reply's body; lends the main window's log, which must outlive it. Lives on the
// user-interface thread; the request runs through that thread's event loop and completes there.
//
// How the main window uses it:
//   - create one checker with the run's log and the application title, for the whole run;
//   - start a check with Check(QCoreApplication::applicationFilePath(), callback) when Busy() is false,
//     after disabling its "Check for update..." command; the silent check at start-up is the same call;
//   - the callback runs exactly once for each check that is not replaced by a later Check or by the
//     checker's destruction, always from the event loop, never from inside Check: enable the command again;
//   - in it, NewVersion() true: the server has a newer version, ask whether to open the web site;
//     otherwise ReplyValid() true: up to date (say so unless the check was the silent one);
//     otherwise the check failed (ErrorCode() not 0) or the server sent no version: show nothing, the
//     log holds the reason;
//   - the callback may start a new check; it must not delete the checker (deleteLater is fine).
class TOstrelLite : public QObject {
    Q_OBJECT

public:
    // Called after every completed check with the checker.
    using DoneCallback = std::function<void(TOstrelLite&)>;
    // A millisecond tick count that wraps at 32 bits.
    using TickSource = std::function<uint32_t()>;

    // How long a whole check may take before it ends as an error.
    static constexpr int kDefaultTimeoutMs = 10000;
    // The longest reply body read: a version text is a few bytes, anything longer is not our server.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    // Error codes of failures the checker finds itself; the others are Qt's QNetworkReply::NetworkError.
    static constexpr int kErrorStartFailed = 99; // UnknownNetworkError: the request could not be started
    static constexpr int kErrorTimeout = 4; // TimeoutError: no complete answer within Timeout()
    static constexpr int kErrorReplyTooLarge = 299; // UnknownContentError: more than kMaxReplyBytes came

    // A checker logging through `log` (may be null), its lines prefixed with `title`. Makes no request.
    TOstrelLite(TLogFile* log, const QString& title, QObject* parent = nullptr);
    // Abandons a running check without calling the callback.
    ~TOstrelLite() override;
    TOstrelLite(const TOstrelLite&) = delete;
    TOstrelLite& operator=(const TOstrelLite&) = delete;

    // Starts one check for the executable at `executablePath` (its product name, company and version go
    // into the request) and returns at once; `onDone` replaces the callback. A check still running is
    // abandoned without its callback.
    void Check(const QString& executablePath, DoneCallback onDone);

    // A check is running.
    bool Busy() const { return m_busy; }
    // Outcome of the last completed check: the server's version is newer than the executable's.
    bool NewVersion() const { return m_newVersion; }
    // Outcome of the last completed check: the server answered with a version other than 0.0.0.0.
    bool ReplyValid() const { return m_replyValid; }
    // Outcome of the last completed check: 0 when the server answered, else the error code it was logged with.
    int ErrorCode() const { return m_errorCode; }
    // The version the server answered in the last completed check (0.0.0.0 after an error).
    const TOstrelVersion& ServerVersion() const { return m_serverVersion; }
    // The address the latest check asked; empty when it could not be built.
    const QString& RequestUrl() const { return m_requestUrl; }
    // The packed version words of the executable the latest check was for.
    uint32_t OwnVersionHigh() const { return m_ownVersionHigh; }
    uint32_t OwnVersionLow() const { return m_ownVersionLow; }

    // How long a check may take, in milliseconds (kDefaultTimeoutMs unless changed); applies to later checks.
    int Timeout() const { return m_timeoutMs; }
    void SetTimeout(int milliseconds);
    // Sends later checks through an HTTP proxy (`use` true) or directly (false, the default).
    void SetProxy(
        bool use, const QString& host = {}, int port = 0, const QString& user = {}, const QString& password = {});
    // The TLS support later checks ask before using "https"; null for the system's.
    void SetTlsSupport(const TlsSupport* tls);
    // The clock the reply time in the log is measured with; empty for the system's monotonic clock.
    void SetTickSource(TickSource ticks);

private:
    void FreeClient();
    void StartRequest(const QString& executablePath);
    void FailStart(const QString& reason);
    void ReadBody();
    void AbortWith(int errorCode);
    void RequestDone(unsigned generation);
    void Log(const QString& message, int level) const;

    TLogFile* m_log;
    QString m_title;
    DoneCallback m_onDone;
    TickSource m_ticks;
    const TlsSupport* m_tls = nullptr;

    bool m_useProxy = false;
    int m_proxyPort = 0;
    QString m_proxyHost;
    QString m_proxyUser;
    QString m_proxyPassword;
    int m_timeoutMs = kDefaultTimeoutMs;

    std::unique_ptr<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QByteArray m_body;
    unsigned m_generation = 0; // tells a completion of the current check from one of a replaced check
    int m_abortCode = 0; // set when the checker itself ended the request
    uint32_t m_startTick = 0;

    bool m_busy = false;
    bool m_newVersion = false;
    bool m_replyValid = false;
    int m_errorCode = 0;
    TOstrelVersion m_serverVersion;
    QString m_requestUrl;
    uint32_t m_ownVersionHigh = 0;
    uint32_t m_ownVersionLow = 0;
};
