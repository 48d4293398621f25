// Tests of the self update check against servers of its own on 127.0.0.1: plain HTTP, and TLS with a
// certificate authority made for the run; answers, failures, the log lines and the callback's contract.
#include "update/U_OstrelLite.h"

#include "platform/VersionResource.h"
#include "support/U_Log.h"
#include "tests/platform/VersionImages.h"
#include "update/U_HTTP_Custo.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace {

// One row of a data table: its name, then the values in column order.
template <typename... Values> void Row(const char* name, const Values&... values)
{
    (QTest::newRow(name) << ... << values);
}

const QString kTitle = QStringLiteral("Brevlin");
// What the server receives for a program whose resource says Brevlin, Quillmoor, 3.4.7.120.
const QByteArray kOurQuery = "/ostrel/check.php?uid=0&ProductName=Brevlin&Company=Quillmoor&VH=196612&VL=458872";

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A whole HTTP response that closes the connection after it.
QByteArray Http(int status, const QByteArray& reason, const QByteArray& body, bool withLength = true)
{
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
        + "\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    if (withLength)
        response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return response + "\r\n" + body;
}

// How a test server treats a request.
struct Answer {
    enum Kind { Reply, Silent, Flood };
    Kind kind = Reply;
    QByteArray response; // Reply: sent whole, then the connection is closed
    qint64 floodBytes = 0; // Flood: body bytes offered after a header without a length, as fast as they go
};

Answer Replying(const QByteArray& response)
{
    return { Answer::Reply, response, 0 };
}

struct TlsIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

// A server on 127.0.0.1 that records each request head and answers as told, over TLS when given an identity.
class TestServer : public QTcpServer {
public:
    explicit TestServer(Answer answer, std::optional<TlsIdentity> tls = std::nullopt)
        : m_answer(std::move(answer))
        , m_tls(std::move(tls))
    {
    }

    bool Start() { return listen(QHostAddress::LocalHost); }
    QString Address() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? "https" : "http").arg(serverPort());
    }
    // Connections accepted, whether or not a request came through them.
    int Connections() const { return m_connections; }
    // The request heads received, up to their empty line.
    const QList<QByteArray>& Requests() const { return m_requests; }
    // Flood: body bytes handed to the socket before the client went away.
    qint64 FloodOffered() const { return m_floodOffered; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        ++m_connections;
        QTcpSocket* socket = nullptr;
        if (m_tls) {
            auto* secure = new QSslSocket(this);
            secure->setSocketDescriptor(descriptor);
            secure->setLocalCertificate(m_tls->certificate);
            secure->setPrivateKey(m_tls->key);
            secure->startServerEncryption();
            socket = secure;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            const bool answered = received->contains("\r\n\r\n");
            *received += socket->readAll();
            if (!answered && received->contains("\r\n\r\n")) {
                m_requests.append(received->left(received->indexOf("\r\n\r\n")));
                Respond(socket);
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    void Respond(QTcpSocket* socket)
    {
        switch (m_answer.kind) {
        case Answer::Reply:
            socket->write(m_answer.response);
            socket->disconnectFromHost();
            break;
        case Answer::Silent: break;
        case Answer::Flood:
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { Feed(socket); });
            Feed(socket);
            break;
        }
    }

    // Offers more of the flood whenever the socket has taken what it had.
    void Feed(QTcpSocket* socket)
    {
        const QByteArray chunk(64 * 1024, '7');
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024
            && m_floodOffered < m_answer.floodBytes) {
            socket->write(chunk);
            m_floodOffered += chunk.size();
        }
        if (m_floodOffered >= m_answer.floodBytes)
            socket->disconnectFromHost();
    }

    Answer m_answer;
    std::optional<TlsIdentity> m_tls;
    int m_connections = 0;
    QList<QByteArray> m_requests;
    qint64 m_floodOffered = 0;
};

// A system without TLS.
class NoTls : public TlsSupport {
public:
    bool Available() const override { return false; }
    QString LibraryVersion() const override { return {}; }
};

// The log's lines oldest first, each as level word, tab, message (the time stamp left out).
QStringList Messages(const TLogFile& log)
{
    QStringList messages;
    for (auto line = log.Lines().crbegin(); line != log.Lines().crend(); ++line) {
        const QStringList fields = line->split(QLatin1Char('\t'));
        messages.append(fields.first() + QLatin1Char('\t') + fields.mid(2).join(QLatin1Char('\t')));
    }
    return messages;
}

QString Line(const char* level, const QString& message)
{
    return QString::fromLatin1(level) + QLatin1Char('\t') + message;
}

QString CheckLine(const char* level, const QString& what)
{
    return Line(level, kTitle + QLatin1String(" Update self check : ") + what);
}

// Ticks 272 ms apart, starting just before the 32-bit wrap: every reply takes "272ms" across the wrap.
TOstrelLite::TickSource WrappingTicks()
{
    return [n = 0u]() mutable { return 0xFFFFFF00u + 272u * n++; };
}

// Runs one openssl command in `folder`; false with its error output logged when it fails.
bool OpenSsl(const QString& folder, const QStringList& arguments)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        qWarning("openssl %s: %s", qPrintable(arguments.join(' ')), openssl.readAllStandardError().constData());
        return false;
    }
    return true;
}

QStringList NewKey(const QString& name)
{
    return { QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
        name + QLatin1String(".key") };
}

std::optional<TlsIdentity> LoadIdentity(const QString& folder, const QString& name)
{
    QFile key(folder + QLatin1Char('/') + name + QLatin1String(".key"));
    const QList<QSslCertificate> certificates
        = QSslCertificate::fromPath(folder + QLatin1Char('/') + name + QLatin1String(".pem"));
    if (certificates.isEmpty() || !key.open(QIODevice::ReadOnly))
        return std::nullopt;
    TlsIdentity identity { certificates.first(), QSslKey(key.readAll(), QSsl::Ec) };
    if (identity.key.isNull())
        return std::nullopt;
    return identity;
}

} // namespace

class TestOstrelLite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_program = m_dir.filePath(QStringLiteral("brevlin"));
        QVERIFY(WriteBytes(
            m_program, testimages::ElfImage(testimages::SampleBlock("3.4.7.120"), platform::kVersionSectionName)));

        // A certificate authority, a server certificate it signed for 127.0.0.1, one it signed for another
        // host, and a self-signed one for 127.0.0.1.
        const QString dir = m_dir.path();
        QVERIFY(OpenSsl(dir,
            QStringList { "req", "-x509", "-new", "-days", "2", "-subj", "/CN=Brevlin Test CA", "-out", "ca.pem",
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign" }
                + NewKey("ca")));
        const auto signedBy = [&](const QString& name, const QString& altName, int serial) {
            const QString extensions = name + QLatin1String(".ext");
            return WriteBytes(m_dir.filePath(extensions),
                       "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n"
                       "subjectAltName="
                           + altName.toLatin1() + '\n')
                && OpenSsl(
                    dir, QStringList { "req", "-new", "-subj", "/CN=" + name, "-out", name + ".csr" } + NewKey(name))
                && OpenSsl(dir,
                    { "x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-set_serial",
                        QString::number(serial), "-days", "2", "-extfile", extensions, "-out", name + ".pem" });
        };
        QVERIFY(signedBy(QStringLiteral("server"), QStringLiteral("IP:127.0.0.1"), 2));
        QVERIFY(signedBy(QStringLiteral("elsewhere"), QStringLiteral("DNS:update.example.org"), 3));
        QVERIFY(OpenSsl(dir,
            QStringList { "req", "-x509", "-new", "-days", "2", "-subj", "/CN=127.0.0.1", "-out", "self.pem", "-addext",
                "subjectAltName=IP:127.0.0.1" }
                + NewKey("self")));
        m_authority = m_dir.filePath(QStringLiteral("ca.pem"));
        for (const char* name : { "server", "elsewhere", "self" }) {
            const std::optional<TlsIdentity> identity = LoadIdentity(dir, QString::fromLatin1(name));
            QVERIFY2(identity, name);
            m_identities.insert(QString::fromLatin1(name), *identity);
        }
    }

    void init()
    {
        qunsetenv("BREVLIN_UPDATE_URL");
        qunsetenv("BREVLIN_UPDATE_CA");
    }

    void cleanup() { init(); }

    void serverBase_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected"); // empty: refused
        Row("https with port", "https://127.0.0.1:8443", "https://127.0.0.1:8443");
        Row("capitals and a slash", "HTTPS://Update.Example.ORG/", "https://update.example.org");
        Row("plain http", "http://127.0.0.1", "http://127.0.0.1");
        Row("IPv6", "http://[::1]:8080", "http://[::1]:8080");
        Row("blanks around", " https://mirror.example.org ", "https://mirror.example.org");
        Row("another scheme", "ftp://127.0.0.1", "");
        Row("a path", "https://127.0.0.1/mirror", "");
        Row("a query", "https://127.0.0.1/?x=1", "");
        Row("credentials", "https://user:secret@127.0.0.1", "");
        Row("port out of range", "https://127.0.0.1:70000", "");
        Row("no host", "https:///", "");
        Row("no address", "update server", "");
    }

    void serverBase()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(UpdateServerBase(address).value_or(QString()), expected);
    }

    void defaults()
    {
        QVERIFY(UpdateServerBase(DefaultUpdateServer()).has_value());
        QVERIFY(DefaultUpdateServer().startsWith(QLatin1String("https://")));
        TOstrelLite checker(nullptr, kTitle);
        QCOMPARE(checker.Timeout(), 10000);
        checker.SetTimeout(250);
        QCOMPARE(checker.Timeout(), 250);
        checker.SetTimeout(0);
        QCOMPARE(checker.Timeout(), 10000);
        QVERIFY(!checker.Busy());
        QVERIFY(!checker.NewVersion());
        QVERIFY(!checker.ReplyValid());
    }

    // The server's answer read as a version and judged against the program's 3.4.7.120.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("replied");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("cause"); // the reason phrase logged for a reply that is no version
        const QByteArray page = "<html><body><h1>Not Found</h1></body></html>";
        const QByteArray padded = "3.4.7.121" + QByteArray(64 * 1024 - 9, ' ');
        Row("equal", Http(200, "OK", "3.4.7.120"), "3.4.7.120", true, false, "");
        Row("newer build", Http(200, "OK", "3.4.7.121"), "3.4.7.121", true, true, "");
        Row("two parts", Http(200, "OK", "3.5"), "3.5.0.0", true, true, "");
        Row("numeric order", Http(200, "OK", "3.10.0.0"), "3.10.0.0", true, true, "");
        Row("older", Http(200, "OK", "3.3.99.99"), "3.3.99.99", true, false, "");
        Row("line break after the build", Http(200, "OK", "3.4.7.121\r\n"), "3.4.7.0", true, false, "");
        Row("HTML error page", Http(404, "Not Found", page), "0.0.0.0", false, false, "Not Found");
        Row("empty body", Http(200, "OK", ""), "0.0.0.0", false, false, "OK");
        Row("a script's error value", Http(200, "OK", "-1"), "-1.0.0.0", false, false, "OK");
        Row("a negative part is never newer", Http(200, "OK", "-1.0.0.5"), "-1.0.0.5", true, false, "");
        Row("64 KiB exactly", Http(200, "OK", padded), "3.4.7.0", true, false, "");
        Row("64 KiB exactly, no length", Http(200, "OK", padded, false), "3.4.7.0", true, false, "");
    }

    void answers()
    {
        QFETCH(QByteArray, response);
        QFETCH(QString, replied);
        QFETCH(bool, valid);
        QFETCH(bool, newer);
        QFETCH(QString, cause);
        TestServer server(Replying(response));
        QVERIFY(server.Start());
        qputenv("BREVLIN_UPDATE_URL", server.Address().toUtf8());
        TLogFile log(m_dir.filePath(QStringLiteral("answers.log")), false, 10000, true);
        TOstrelLite checker(&log, kTitle);
        checker.SetTickSource(WrappingTicks());
        int done = 0;
        checker.Check(m_program, [&](TOstrelLite& finished) {
            ++done;
            QCOMPARE(&finished, &checker);
            QVERIFY(!finished.Busy());
        });
        QVERIFY(checker.Busy());
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);

        QCOMPARE(checker.ErrorCode(), 0);
        QCOMPARE(checker.ServerVersion().AsString(), replied);
        QCOMPARE(checker.ReplyValid(), valid);
        QCOMPARE(checker.NewVersion(), newer);
        QStringList expected { CheckLine("Info", "Initialization"),
            CheckLine("Info", QStringLiteral("Server replied %1 in 272ms").arg(replied)) };
        if (!valid)
            expected.append(CheckLine("Verbose", QStringLiteral("Server error (0 Cause : %1)").arg(cause)));
        QCOMPARE(Messages(log), expected);
        QCOMPARE(server.Requests().size(), 1);
        QVERIFY(server.Requests().first().startsWith("GET " + kOurQuery + " HTTP/1.1\r\n"));
        QCOMPARE(checker.RequestUrl(), server.Address() + QString::fromLatin1(kOurQuery));
        QTest::qWait(50);
        QCOMPARE(done, 1);
    }

    // Exchanges that fail: one "Server error" line with the code, no outcome, the callback once.
    void failures_data()
    {
        QTest::addColumn<int>("kind"); // -1: nothing listens
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<qint64>("flood");
        QTest::addColumn<int>("code");
        const QByteArray tooLarge(64 * 1024 + 1, '7');
        Row("refused", -1, QByteArray(), qint64(0), 1);
        Row("closed without an answer", int(Answer::Reply), QByteArray(), qint64(0), 2);
        Row("never answers", int(Answer::Silent), QByteArray(), qint64(0), 4);
        Row("announced body too large", int(Answer::Reply), Http(200, "OK", tooLarge), qint64(0), 299);
        Row("body one byte too large", int(Answer::Reply), Http(200, "OK", tooLarge, false), qint64(0), 299);
        Row("endless body", int(Answer::Flood), QByteArray(), qint64(256) * 1024 * 1024, 299);
    }

    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, response);
        QFETCH(qint64, flood);
        QFETCH(int, code);
        TestServer server({ Answer::Kind(std::max(kind, 0)), response, flood });
        QVERIFY(server.Start());
        const QString address = server.Address();
        if (kind < 0)
            server.close(); // the port was just free: nothing listens on it now
        qputenv("BREVLIN_UPDATE_URL", address.toUtf8());
        TLogFile log(m_dir.filePath(QStringLiteral("failures.log")), false, 10000, true);
        TOstrelLite checker(&log, kTitle);
        if (kind == Answer::Silent)
            checker.SetTimeout(500); // the only row that waits for it
        int done = 0;
        checker.Check(m_program, [&](TOstrelLite&) { ++done; });
        QVERIFY(checker.Busy());
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);

        QVERIFY(!checker.Busy());
        QCOMPARE(checker.ErrorCode(), code);
        QVERIFY(!checker.ReplyValid());
        QVERIFY(!checker.NewVersion());
        QCOMPARE(Messages(log),
            QStringList({ CheckLine("Info", "Initialization"),
                CheckLine("Error", QStringLiteral("Server error (%1)").arg(code)) }));
        // The check gave up on the endless body long before the server could send it all.
        if (flood > 0)
            QTRY_VERIFY(server.FloodOffered() < flood / 2);
        QTest::qWait(50);
        QCOMPARE(done, 1);
    }

    // A wrong setting fails the check at once, with a line that says what is wrong, yet the callback
    // still comes from the event loop, after Check has returned.
    void startFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("authority"); // a file name in the test folder; "<folder>" for the folder itself
        QTest::addColumn<QString>("reason");
        Row("another scheme", "ftp://127.0.0.1:21", "",
            "BREVLIN_UPDATE_URL is not a server address (scheme://host[:port]): "
            "ftp://127.0.0.1:21");
        Row("a path", "https://127.0.0.1:8443/mirror", "",
            "BREVLIN_UPDATE_URL is not a server address (scheme://host[:port]): "
            "https://127.0.0.1:8443/mirror");
        Row("no address", "update server", "",
            "BREVLIN_UPDATE_URL is not a server address (scheme://host[:port]): update "
            "server");
        Row("missing authority file", "https://127.0.0.1:1", "missing.pem", "BREVLIN_UPDATE_CA names no file: ");
        Row("authority file is a folder", "https://127.0.0.1:1", "<folder>", "BREVLIN_UPDATE_CA names no file: ");
        Row("authority file without certificate", "https://127.0.0.1:1", "brevlin",
            "BREVLIN_UPDATE_CA holds no PEM certificate: ");
    }

    void startFailures()
    {
        QFETCH(QString, url);
        QFETCH(QString, authority);
        QFETCH(QString, reason);
        qputenv("BREVLIN_UPDATE_URL", url.toUtf8());
        if (!authority.isEmpty()) {
            const QString path = authority == QLatin1String("<folder>") ? m_dir.path() : m_dir.filePath(authority);
            qputenv("BREVLIN_UPDATE_CA", QFile::encodeName(path));
            reason += path;
        }
        TLogFile log(m_dir.filePath(QStringLiteral("start.log")), false, 10000, true);
        TOstrelLite checker(&log, kTitle);
        int done = 0;
        checker.Check(m_program, [&](TOstrelLite&) { ++done; });
        QCOMPARE(done, 0);
        QVERIFY(checker.Busy());
        QTRY_COMPARE(done, 1);

        QVERIFY(!checker.Busy());
        QCOMPARE(checker.ErrorCode(), TOstrelLite::kErrorStartFailed);
        QVERIFY(!checker.ReplyValid());
        QVERIFY(!checker.NewVersion());
        QCOMPARE(Messages(log),
            QStringList({ CheckLine("Info", "Initialization"), CheckLine("Error", reason),
                CheckLine("Error", QStringLiteral("Server error (99)")) }));
        QTest::qWait(50);
        QCOMPARE(done, 1);
    }

    // Over TLS only a certificate that verifies for 127.0.0.1 gets the request through; any other ends
    // the check as an error, on the one connection, and never falls back to plain http.
    void tls_data()
    {
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("trustAuthority");
        QTest::addColumn<int>("code");
        Row("trusted", "server", true, 0);
        Row("authority not trusted", "server", false, 6);
        Row("self-signed", "self", true, 6);
        Row("another host's certificate", "elsewhere", true, 6);
    }

    void tls()
    {
        QFETCH(QString, identity);
        QFETCH(bool, trustAuthority);
        QFETCH(int, code);
        TestServer server(Replying(Http(200, "OK", "3.4.7.121")), m_identities.value(identity));
        QVERIFY(server.Start());
        qputenv("BREVLIN_UPDATE_URL", server.Address().toUtf8());
        if (trustAuthority)
            qputenv("BREVLIN_UPDATE_CA", QFile::encodeName(m_authority));
        TLogFile log(m_dir.filePath(QStringLiteral("tls.log")), false, 10000, true);
        TOstrelLite checker(&log, kTitle);
        checker.SetTickSource(WrappingTicks());
        int done = 0;
        checker.Check(m_program, [&](TOstrelLite&) { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);

        QCOMPARE(checker.ErrorCode(), code);
        QCOMPARE(checker.NewVersion(), code == 0);
        QCOMPARE(checker.ReplyValid(), code == 0);
        QCOMPARE(checker.RequestUrl(), server.Address() + QString::fromLatin1(kOurQuery));
        QCOMPARE(server.Connections(), 1);
        QCOMPARE(server.Requests().size(), code == 0 ? 1 : 0);
        const QString outcome = code == 0 ? CheckLine("Info", "Server replied 3.4.7.121 in 272ms")
                                          : CheckLine("Error", QStringLiteral("Server error (%1)").arg(code));
        QCOMPARE(Messages(log), QStringList({ CheckLine("Info", "Initialization"), outcome }));
    }

    // Without TLS on this system the https address is asked over plain http, and the log says so.
    void withoutTls()
    {
        TestServer server(Replying(Http(200, "OK", "3.4.7.121")));
        QVERIFY(server.Start());
        const QString plain = server.Address();
        qputenv("BREVLIN_UPDATE_URL", QString(plain).replace(QLatin1String("http:"), QLatin1String("https:")).toUtf8());
        TLogFile log(m_dir.filePath(QStringLiteral("notls.log")), false, 10000, true);
        const NoTls noTls;
        TOstrelLite checker(&log, kTitle);
        checker.SetTlsSupport(&noTls);
        checker.SetTickSource(WrappingTicks());
        int done = 0;
        checker.Check(m_program, [&](TOstrelLite&) { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);

        QCOMPARE(checker.RequestUrl(), plain + QString::fromLatin1(kOurQuery));
        QVERIFY(checker.NewVersion());
        QCOMPARE(Messages(log),
            QStringList({ CheckLine("Info", "Initialization"), Line("Verbose", "OstrelLite : No SSL / Back to HTTP"),
                CheckLine("Info", "Server replied 3.4.7.121 in 272ms") }));
    }

    // With a proxy set, the request goes to the proxy, naming the whole address; by default it goes direct.
    void throughProxy()
    {
        TestServer proxy(Replying(Http(200, "OK", "3.4.7.121")));
        QVERIFY(proxy.Start());
        qputenv("BREVLIN_UPDATE_URL", "http://update.quillmoor.invalid:8080");
        TOstrelLite checker(nullptr, kTitle);
        checker.SetProxy(
            true, QStringLiteral("127.0.0.1"), proxy.serverPort(), QStringLiteral("ann"), QStringLiteral("secret"));
        int done = 0;
        checker.Check(m_program, [&](TOstrelLite&) { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);

        QCOMPARE(checker.ErrorCode(), 0);
        QVERIFY(checker.NewVersion());
        QCOMPARE(proxy.Requests().size(), 1);
        QVERIFY(proxy.Requests().first().startsWith(
            "GET http://update.quillmoor.invalid:8080" + kOurQuery + " HTTP/1.1\r\n"));

        // Back to direct: the server itself is asked, the proxy hears nothing more.
        TestServer direct(Replying(Http(200, "OK", "3.4.7.121")));
        QVERIFY(direct.Start());
        qputenv("BREVLIN_UPDATE_URL", direct.Address().toUtf8());
        checker.SetProxy(false);
        checker.Check(m_program, [&](TOstrelLite&) { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(done, 2, 20000);
        QCOMPARE(checker.ErrorCode(), 0);
        QCOMPARE(direct.Requests().size(), 1);
        QVERIFY(direct.Requests().first().startsWith("GET " + kOurQuery + " HTTP/1.1\r\n"));
        QCOMPARE(proxy.Requests().size(), 1);
    }

    // What the request names: the executable's product, company and packed version, URL-encoded.
    void request_data()
    {
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<uint32_t>("high");
        QTest::addColumn<uint32_t>("low");
        const auto block = [](const std::string& version, const std::string& product, const std::string& company) {
            versiongen::VersionFields fields;
            fields.fileVersion = versiongen::ParseVersionNumber(version);
            fields.strings = { { "CompanyName", company }, { "FileVersion", version }, { "ProductName", product } };
            return testimages::Bytes(versiongen::BuildVersionInfo(fields));
        };
        Row("ours, PE", testimages::PeImage(testimages::SampleBlock("3.4.7.120")), kOurQuery, 196612u, 458872u);
        const QByteArray check = "/ostrel/check.php?uid=0";
        Row("blanks and signs",
            testimages::ElfImage(block("2.0.1.7", "Sheet Printer", "Quill & Moor+"), platform::kVersionSectionName),
            check + "&ProductName=Sheet%20Printer&Company=Quill%20%26%20Moor%2B&VH=131072&VL=65543", 131072u, 65543u);
        Row("accented letters as UTF-8",
            testimages::ElfImage(block("3.4.7.120", "Brévlin", "Quillmoor"), platform::kVersionSectionName),
            check + "&ProductName=Br%C3%A9vlin&Company=Quillmoor&VH=196612&VL=458872", 196612u, 458872u);
        Row("no version resource", QByteArray("#!/bin/sh\n"), check + "&ProductName=&Company=&VH=0&VL=0", 0u, 0u);
    }

    void request()
    {
        QFETCH(QByteArray, image);
        QFETCH(QByteArray, query);
        QFETCH(uint32_t, high);
        QFETCH(uint32_t, low);
        const QString program = m_dir.filePath(QStringLiteral("other-program"));
        QVERIFY(WriteBytes(program, image));
        TestServer server(Replying(Http(200, "OK", "3.4.7.121")));
        QVERIFY(server.Start());
        qputenv("BREVLIN_UPDATE_URL", server.Address().toUtf8());
        TOstrelLite checker(nullptr, kTitle);
        int done = 0;
        checker.Check(program, [&](TOstrelLite&) { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);

        QCOMPARE(checker.OwnVersionHigh(), high);
        QCOMPARE(checker.OwnVersionLow(), low);
        QCOMPARE(checker.RequestUrl(), server.Address() + QString::fromLatin1(query));
        QCOMPARE(server.Requests().size(), 1);
        const QList<QByteArray> head = server.Requests().first().split('\n');
        QCOMPARE(head.first(), "GET " + query + " HTTP/1.1\r");
        QVERIFY(head.contains("User-Agent: Mozilla/5.0\r"));
        // An own version of 0.0.0.0 makes every valid reply newer.
        QVERIFY(checker.NewVersion());
    }

    // The main window checks its own executable: this test program carries the same version resource.
    void ownExecutable()
    {
        const QStringList parts = QStringLiteral(BREVLIN_PROJECT_VERSION).split(QLatin1Char('.'));
        QCOMPARE(parts.size(), 4);
        const uint32_t high = parts[0].toUInt() * 65536 + parts[1].toUInt();
        const uint32_t low = parts[2].toUInt() * 65536 + parts[3].toUInt();
        const QByteArray next
            = QStringLiteral("%1.%2.%3.%4").arg(parts[0], parts[1], parts[2]).arg(parts[3].toUInt() + 1).toLatin1();
        TestServer server(Replying(Http(200, "OK", next)));
        QVERIFY(server.Start());
        qputenv("BREVLIN_UPDATE_URL", server.Address().toUtf8());
        TOstrelLite checker(nullptr, kTitle);
        int done = 0;
        checker.Check(QCoreApplication::applicationFilePath(), [&](TOstrelLite&) { ++done; });
        QTRY_COMPARE_WITH_TIMEOUT(done, 1, 20000);

        QCOMPARE(server.Requests().size(), 1);
        QCOMPARE(server.Requests().first().left(server.Requests().first().indexOf('\r')),
            QStringLiteral("GET /ostrel/check.php?uid=0&ProductName=Brevlin&Company=Quillmoor&VH=%1&VL=%2 HTTP/1.1")
                .arg(high)
                .arg(low)
                .toLatin1());
        QVERIFY(checker.ReplyValid());
        QVERIFY(checker.NewVersion());
    }

    // A second Check while the first runs abandons the first: only the second one's callback runs.
    void replacedCheck()
    {
        TestServer silent({ Answer::Silent, {}, 0 });
        TestServer answering(Replying(Http(200, "OK", "3.4.7.121")));
        QVERIFY(silent.Start());
        QVERIFY(answering.Start());
        TLogFile log(m_dir.filePath(QStringLiteral("replaced.log")), false, 10000, true);
        TOstrelLite checker(&log, kTitle);
        checker.SetTickSource(WrappingTicks());
        checker.SetTimeout(500);
        int first = 0;
        int second = 0;
        qputenv("BREVLIN_UPDATE_URL", silent.Address().toUtf8());
        checker.Check(m_program, [&](TOstrelLite&) { ++first; });
        QTRY_COMPARE(silent.Requests().size(), 1);
        qputenv("BREVLIN_UPDATE_URL", answering.Address().toUtf8());
        checker.SetTimeout(TOstrelLite::kDefaultTimeoutMs);
        checker.Check(m_program, [&](TOstrelLite&) { ++second; });
        QTRY_COMPARE_WITH_TIMEOUT(second, 1, 20000);
        // Longer than the first check's time-out: it must not come back.
        QTest::qWait(800);
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QVERIFY(checker.NewVersion());
        QCOMPARE(Messages(log),
            QStringList({ CheckLine("Info", "Initialization"), CheckLine("Info", "Initialization"),
                CheckLine("Info", "Server replied 3.4.7.121 in 272ms") }));
    }

    // A check replaced while its failure is still on its way to the callback: that report is dropped and
    // cannot end the new check early.
    void replacedBeforeItsFailureArrives()
    {
        TestServer answering(Replying(Http(200, "OK", "3.4.7.121")));
        QVERIFY(answering.Start());
        TLogFile log(m_dir.filePath(QStringLiteral("replaced-failure.log")), false, 10000, true);
        TOstrelLite checker(&log, kTitle);
        checker.SetTickSource(WrappingTicks());
        int first = 0;
        int second = 0;
        qputenv("BREVLIN_UPDATE_URL", "not an address");
        checker.Check(m_program, [&](TOstrelLite&) { ++first; });
        qputenv("BREVLIN_UPDATE_URL", answering.Address().toUtf8());
        checker.Check(m_program, [&](TOstrelLite& finished) {
            ++second;
            QVERIFY(finished.ReplyValid());
        });
        QTRY_COMPARE_WITH_TIMEOUT(second, 1, 20000);
        QTest::qWait(50);
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        QCOMPARE(Messages(log),
            QStringList({ CheckLine("Info", "Initialization"),
                CheckLine("Error", "BREVLIN_UPDATE_URL is not a server address (scheme://host[:port]): not an address"),
                CheckLine("Info", "Initialization"), CheckLine("Info", "Server replied 3.4.7.121 in 272ms") }));
    }

    // A checker destroyed while its request runs never calls back.
    void destroyedWhileRunning()
    {
        TestServer silent({ Answer::Silent, {}, 0 });
        QVERIFY(silent.Start());
        qputenv("BREVLIN_UPDATE_URL", silent.Address().toUtf8());
        TLogFile log(m_dir.filePath(QStringLiteral("destroyed.log")), false, 10000, true);
        int done = 0;
        auto checker = std::make_unique<TOstrelLite>(&log, kTitle);
        checker->SetTimeout(300);
        checker->Check(m_program, [&](TOstrelLite&) { ++done; });
        QTRY_COMPARE(silent.Requests().size(), 1);
        checker.reset();
        QTest::qWait(600);
        QCOMPARE(done, 0);
        QCOMPARE(Messages(log), QStringList({ CheckLine("Info", "Initialization") }));
    }

    // The callback may start the next check at once, as the main window does when asked again.
    void callbackStartsNextCheck()
    {
        TestServer server(Replying(Http(200, "OK", "3.4.7.120")));
        QVERIFY(server.Start());
        qputenv("BREVLIN_UPDATE_URL", server.Address().toUtf8());
        TLogFile log(m_dir.filePath(QStringLiteral("next.log")), false, 10000, true);
        TOstrelLite checker(&log, kTitle);
        checker.SetTickSource(WrappingTicks());
        int done = 0;
        std::function<void(TOstrelLite&)> again = [&](TOstrelLite& finished) {
            if (++done == 1)
                finished.Check(m_program, again);
        };
        checker.Check(m_program, again);
        QTRY_COMPARE_WITH_TIMEOUT(done, 2, 20000);
        QTest::qWait(50);
        QCOMPARE(done, 2);
        QVERIFY(!checker.Busy());
        QVERIFY(checker.ReplyValid());
        QCOMPARE(server.Requests().size(), 2);
        const QString replied = CheckLine("Info", "Server replied 3.4.7.120 in 272ms");
        QCOMPARE(Messages(log),
            QStringList(
                { CheckLine("Info", "Initialization"), replied, CheckLine("Info", "Initialization"), replied }));
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
    QString m_authority;
    QHash<QString, TlsIdentity> m_identities;
};

QTEST_GUILESS_MAIN(TestOstrelLite)
#include "tst_ostrellite.moc"
