// TOstrelLite: the self update check, one HTTP GET that asks the maker's server for the newest version.
//
// How a check runs: Check identifies the executable, builds the address and starts the GET on a network
// access manager of its own. The reply's body is read as it arrives, never beyond kMaxReplyBytes + 1
// bytes; one more byte, or a Content-Length above the limit, aborts the request. A single-shot timer
// bounds the whole exchange. Whatever ends the request (its finished signal, the checker's own abort, a
// failure while starting) only queues RequestDone for the current check's generation, so the outcome is
// logged and the callback runs from the event loop: never inside a signal of the reply, never inside
// Check, and never for a check that a later Check replaced.
#include "update/U_OstrelLite.h"

#include "support/U_Log.h"
#include "support/U_ShellFile.h"
#include "update/U_HTTP_Custo.h"
#include "update/U_OstrelFct.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtNetwork/qtnetworkglobal.h>
#if QT_CONFIG(ssl)
#include <QSslCertificate>
#include <QSslConfiguration>
#endif

#include <ctime>
#include <exception>

#ifndef BREVLIN_UPDATE_SERVER
#error "BREVLIN_UPDATE_SERVER names the update server; update/ostrel.cmake defines it"
#endif

namespace {

// A certificate authority file is a few kilobytes; a system bundle a few hundred.
constexpr qint64 kMaxAuthorityFileBytes = 4 << 20;

uint32_t MonotonicTicks()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u);
}

// The error code of a finished reply: 0 when the server answered with a status line, whatever the status.
// Qt turns a 404 or a 500 into an error of its own, yet the exchange itself completed and the body (an
// error page) is what the check reads; a transport failure after the status line still counts as one.
int ExchangeErrorCode(const QNetworkReply& reply)
{
    const int error = int(reply.error());
    if (error == QNetworkReply::NoError)
        return 0;
    const bool statusError
        = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    if (statusError && reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return 0;
    return error;
}

#if QT_CONFIG(ssl)
// The certificate authorities of the PEM file `path`; empty with `why` set when there are none to use.
QList<QSslCertificate> ReadAuthorities(const QString& path, QString& why)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        why = QStringLiteral("BREVLIN_UPDATE_CA names no file: %1").arg(path);
        return {};
    }
    if (info.size() > kMaxAuthorityFileBytes) {
        why = QStringLiteral("BREVLIN_UPDATE_CA is too large for a certificate file: %1").arg(path);
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("BREVLIN_UPDATE_CA cannot be read: %1 (%2)").arg(path, file.errorString());
        return {};
    }
    const QList<QSslCertificate> authorities = QSslCertificate::fromData(file.read(kMaxAuthorityFileBytes), QSsl::Pem);
    if (authorities.isEmpty())
        why = QStringLiteral("BREVLIN_UPDATE_CA holds no PEM certificate: %1").arg(path);
    return authorities;
}
#endif

} // namespace

QString DefaultUpdateServer()
{
    return QStringLiteral(BREVLIN_UPDATE_SERVER);
}

std::optional<QString> UpdateServerBase(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return std::nullopt;
    return scheme + QLatin1String("://") + url.authority(QUrl::FullyEncoded);
}

QString UpdateCheckUrl(
    const QString& serverBase, const QString& productName, const QString& company, const TOstrelVersion& ownVersion)
{
    return serverBase + QLatin1String("/ostrel/check.php?uid=0") + QLatin1String("&ProductName=")
        + UrlEncode(productName) + QLatin1String("&Company=") + UrlEncode(company) + QLatin1String("&VH=")
        + ownVersion.PackedHighText() + QLatin1String("&VL=") + ownVersion.PackedLowText();
}

TOstrelLite::TOstrelLite(TLogFile* log, const QString& title, QObject* parent)
    : QObject(parent)
    , m_log(log)
    , m_title(title)
{
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] { AbortWith(kErrorTimeout); });
}

TOstrelLite::~TOstrelLite()
{
    m_onDone = nullptr;
    FreeClient();
}

void TOstrelLite::SetTimeout(int milliseconds)
{
    m_timeoutMs = milliseconds > 0 ? milliseconds : kDefaultTimeoutMs;
}

void TOstrelLite::SetProxy(bool use, const QString& host, int port, const QString& user, const QString& password)
{
    m_useProxy = use;
    m_proxyHost = host;
    m_proxyPort = port;
    m_proxyUser = user;
    m_proxyPassword = password;
}

void TOstrelLite::SetTlsSupport(const TlsSupport* tls)
{
    m_tls = tls;
}

void TOstrelLite::SetTickSource(TickSource ticks)
{
    m_ticks = std::move(ticks);
}

void TOstrelLite::Log(const QString& message, int level) const
{
    AddLogLine(m_log, message, level);
}

void TOstrelLite::FreeClient()
{
    m_deadline.stop();
    if (m_reply) {
        // Abandoned: no signal of it may reach this checker any more.
        m_reply->disconnect(this);
        delete m_reply.data();
    }
    m_client.reset();
}

void TOstrelLite::Check(const QString& executablePath, DoneCallback onDone)
{
    FreeClient();
    ++m_generation;
    m_busy = true;
    m_newVersion = false;
    m_replyValid = false;
    m_errorCode = 0;
    m_abortCode = 0;
    m_serverVersion = TOstrelVersion();
    m_requestUrl.clear();
    m_body.clear();
    Log(m_title + QLatin1String(" Update self check : Initialization"), kLogInfo);
    m_onDone = std::move(onDone);
    try {
        StartRequest(executablePath);
    } catch (const std::exception& failure) {
        FailStart(QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        FailStart(QStringLiteral("the request could not be started"));
    }
}

void TOstrelLite::StartRequest(const QString& executablePath)
{
    const TDisplayedFileInfo shown = GetDisplayedFileInfo(executablePath);
    const TOstrelVersion own(GetProductVersion(executablePath));
    m_ownVersionHigh = own.PackedHigh();
    m_ownVersionLow = own.PackedLow();

    const QString configured = qEnvironmentVariable("BREVLIN_UPDATE_URL");
    const QString server = configured.isEmpty() ? DefaultUpdateServer() : configured;
    const std::optional<QString> base = UpdateServerBase(server);
    if (!base)
        return FailStart(QStringLiteral("%1 is not a server address (scheme://host[:port]): %2")
                             .arg(configured.isEmpty() ? QStringLiteral("The built-in update server")
                                                       : QStringLiteral("BREVLIN_UPDATE_URL"),
                                 server));
    const QString url = UpdateCheckUrl(*base, shown.productName, shown.company, own);

    QNetworkRequest request;
    SetupHttpClient(request);
    // The check's own deadline bounds the whole exchange, a server that trickles bytes included; Qt's
    // transfer time-out would only bound silence, and two timers racing would make the error code luck.
    request.setTransferTimeout(0);
    // Redirects are followed, but never from https to plain http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

#if QT_CONFIG(ssl)
    const QString authorityFile = qEnvironmentVariable("BREVLIN_UPDATE_CA");
    if (!authorityFile.isEmpty()) {
        QString why;
        const QList<QSslCertificate> extra = ReadAuthorities(authorityFile, why);
        if (extra.isEmpty())
            return FailStart(why);
        QSslConfiguration tls = request.sslConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() + extra);
        request.setSslConfiguration(tls);
    }
#endif

    // Only a missing TLS library sends the request over plain http; a certificate that does not verify
    // fails the check instead (no certificate error is ever ignored).
    const QString target = CheckURLScheme(url, m_tls ? *m_tls : SystemTlsSupport());
    if (target.compare(url, Qt::CaseInsensitive) != 0)
        Log(QStringLiteral("OstrelLite : No SSL / Back to HTTP"), kLogVerbose);
    m_requestUrl = target;
    const QUrl address = QUrl::fromEncoded(target.toUtf8(), QUrl::StrictMode);
    if (!address.isValid())
        return FailStart(QStringLiteral("The update request address is not valid: %1").arg(target));
    request.setUrl(address);

    m_client = std::make_unique<QNetworkAccessManager>();
    if (m_useProxy)
        m_client->setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, m_proxyHost, quint16(m_proxyPort), m_proxyUser, m_proxyPassword));
    else
        m_client->setProxy(QNetworkProxy::NoProxy);

    m_startTick = m_ticks ? m_ticks() : MonotonicTicks();
    m_reply = m_client->get(request);
    // Qt keeps no more than this much unread, so a flood waits in the socket until the check aborts it.
    m_reply->setReadBufferSize(kMaxReplyBytes + 1);
    const unsigned generation = m_generation;
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > kMaxReplyBytes)
            AbortWith(kErrorReplyTooLarge);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &TOstrelLite::ReadBody);
    connect(m_reply, &QNetworkReply::finished, this, [this, generation] {
        ReadBody();
        m_deadline.stop();
        QMetaObject::invokeMethod(
            this, [this, generation] { RequestDone(generation); }, Qt::QueuedConnection);
    });
    m_deadline.start(m_timeoutMs);
}

void TOstrelLite::FailStart(const QString& reason)
{
    Log(m_title + QLatin1String(" Update self check : ") + reason, kLogError);
    FreeClient();
    m_abortCode = kErrorStartFailed;
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation] { RequestDone(generation); }, Qt::QueuedConnection);
}

void TOstrelLite::ReadBody()
{
    if (!m_reply || m_abortCode != 0)
        return;
    const qint64 room = kMaxReplyBytes + 1 - m_body.size();
    m_body += m_reply->read(room);
    if (m_body.size() > kMaxReplyBytes)
        AbortWith(kErrorReplyTooLarge);
}

void TOstrelLite::AbortWith(int errorCode)
{
    if (m_abortCode != 0 || !m_busy)
        return;
    m_abortCode = errorCode;
    m_deadline.stop();
    if (m_reply && m_reply->isRunning())
        m_reply->abort();
    // Completes the check even if the aborted reply never reports that it finished.
    const unsigned generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation] { RequestDone(generation); }, Qt::QueuedConnection);
}

void TOstrelLite::RequestDone(unsigned generation)
{
    // A replaced check, or the second report of this one.
    if (generation != m_generation || !m_busy)
        return;
    m_deadline.stop();
    m_errorCode = m_abortCode != 0 ? m_abortCode : m_reply ? ExchangeErrorCode(*m_reply) : kErrorStartFailed;
    const QString prefix = m_title + QLatin1String(" Update self check : ");
    if (m_errorCode != 0) {
        Log(prefix + QStringLiteral("Server error (%1)").arg(m_errorCode), kLogError);
    } else {
        // The body byte for byte, as the version text it should be.
        m_serverVersion.Parse(QString::fromLatin1(m_body));
        const int32_t elapsed = int32_t((m_ticks ? m_ticks() : MonotonicTicks()) - m_startTick);
        Log(prefix + QStringLiteral("Server replied %1 in %2ms").arg(m_serverVersion.AsString()).arg(elapsed),
            kLogInfo);
        if (!m_serverVersion.IsValid()) {
            const QString reason
                = QString::fromLatin1(m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
            Log(prefix + QStringLiteral("Server error (%1 Cause : %2)").arg(m_errorCode).arg(reason), kLogVerbose);
        }
        m_replyValid = m_serverVersion.IsValid();
        // A reply such as "-1" (a script's error value) is no version at all, however its packed words compare.
        const bool negative = m_serverVersion.Major() < 0 || m_serverVersion.Minor() < 0
            || m_serverVersion.Release() < 0 || m_serverVersion.Build() < 0;
        m_newVersion
            = m_replyValid && !negative && m_serverVersion.IsNewerThanPacked(m_ownVersionHigh, m_ownVersionLow);
    }
    m_busy = false;
    // A copy: the callback may start the next check, which replaces m_onDone.
    const DoneCallback onDone = m_onDone;
    if (onDone)
        onDone(*this);
}
