// Helpers shared by the fuzz targets: a scratch file of the process's own and a check that stops the run.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// A property every input must keep; a broken one ends the run like a crash, so the input is saved.
#define FUZZ_CHECK(condition)                                                                                 \
    do {                                                                                                      \
        if (!(condition)) {                                                                                   \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);               \
            std::abort();                                                                                     \
        }                                                                                                     \
    } while (0)

namespace fuzz {

// A folder of this process's own inside the temporary folder; several fuzzers may run side by side.
inline const QString& ScratchFolder()
{
    static const QString folder = [] {
        const QString path = QDir::tempPath() + QStringLiteral("/brevlin-fuzz-%1").arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// Writes the input to the scratch file `name` and returns its path; stops the run when that fails, since
// every later verdict would be about a file that is not the input.
inline QString WriteScratch(const char* name, const uint8_t* data, size_t size)
{
    const QString path = ScratchFolder() + QLatin1Char('/') + QLatin1String(name);
    QFile file(path);
    if (file.exists())
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    file.close();
    return path;
}

inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Qt complains on standard error about things the inputs do on purpose (odd fonts, bad UTF-8); a
// million such lines would hide the one report that matters.
inline void QuietQt()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "Qt fatal: %s\n", qPrintable(message));
            std::abort();
        }
    });
}

} // namespace fuzz
