// The current user's registry: keys, typed values and their enumeration, kept in one SQLite file per user.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

namespace platform {

// What a value holds. The program reads strings and 32-bit integers; raw bytes are kept and skipped.
enum class RegistryType { String = 1, Binary = 3, Integer = 4 };

// One value of a key, with its name spelled as it was first written.
struct RegistryValue {
    QString name;
    RegistryType type = RegistryType::String;
    QString text;  // String
    qint32 integer = 0;  // Integer
    QByteArray bytes;  // Binary

    static RegistryValue String(const QString& name, const QString& text);
    static RegistryValue Integer(const QString& name, qint32 integer);
    static RegistryValue Binary(const QString& name, const QByteArray& bytes);
};

// How a store deals with other processes and with damage.
enum class StoreUse {
    // A write waits up to ten seconds for another process's write, then fails; a damaged file is left as
    // it is and every operation on it fails. For tools, tests and anything that may wait.
    Patient,
    // For the user-interface thread, which must never be held for more than a moment. A write waits a
    // moment (kStoreMomentMs) for another process's write; when the store is still locked, the write is
    // kept in memory, counts as done, and is written by the first later write, by a retry on the event loop
    // (kStoreRetryMs, without waiting) or by FlushDeferredWrites, in the order the writes were made. A
    // damaged file is renamed aside (never overwritten) and the store starts afresh.
    Interactive,
};

inline constexpr int kStoreMomentMs = 200;
inline constexpr int kStoreRetryMs = 1000;

// The store of keys and values below HKEY_CURRENT_USER. A key is named by its path of names joined by
// backslashes ("SOFTWARE\Quillmoor\Brevlin"); empty names between backslashes are ignored, so a leading or
// doubled backslash changes nothing. Key and value names are compared without regard to case; sub-keys
// and values are enumerated in the order they were created, and rewriting a value keeps its place.
// Every write is one transaction, so a process killed in the middle leaves the store as it was before or
// after the write; two processes may write at once. Reads never wait for another process's write (the
// file is kept in write-ahead-log mode), and reads through any instance see the writes this process has
// deferred (StoreUse::Interactive) as if they were written. A store whose file cannot be written (a
// read-only medium) is still read; its writes give false. A store that cannot be opened or is damaged
// answers every read with nothing and every write with false. What the store has to tell the user (a
// damaged file set aside, writes deferred or lost) goes to the report handler.
// One instance a thread; each instance holds its own connection to the file.
class RegistryStore {
public:
    // Receives the store's reports: a sentence, and whether it is an error.
    using ReportHandler = std::function<void(const QString& message, bool error)>;

    // Opens the store at `path`, creating the file and its folder when missing.
    explicit RegistryStore(const QString& path = DefaultPath(), StoreUse use = StoreUse::Patient);
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // The user's store: $XDG_CONFIG_HOME/Quillmoor/registry.db, with ~/.config when that is unset or relative.
    static QString DefaultPath();

    // Deletes the store's file when it holds no value (keys alone keep nothing) and no other connection has
    // it open; true when no store is left at `path`. A store that holds values, is in use or cannot be read
    // stays as it is.
    static bool RemoveIfEmpty(const QString& path = DefaultPath());

    const QString& Path() const { return m_path; }
    // True when the store opened and passed its consistency check.
    bool IsOpen() const { return m_db != nullptr; }
    // True when the file could only be opened for reading.
    bool IsReadOnly() const { return m_readOnly; }
    // Why the last operation failed, in a sentence; empty after a success.
    const QString& ErrorText() const { return m_error; }

    // True when the key exists; the root (an empty path) always does.
    bool KeyExists(const QString& key);
    // Creates the key and every missing key above it; true when it exists afterwards.
    bool CreateKey(const QString& key);
    // Deletes the key with all its sub-keys and values; true when it is gone afterwards. The root cannot
    // be deleted.
    bool DeleteKey(const QString& key);
    // Deletes the key when it has neither sub-keys nor values; true when it was deleted.
    bool DeleteKeyIfEmpty(const QString& key);
    // The names of the key's direct sub-keys in creation order; nothing when the key does not exist or
    // the store fails.
    std::optional<QStringList> SubKeyNames(const QString& key);
    // The key's values in creation order; nothing when the key does not exist or the store fails.
    std::optional<QList<RegistryValue>> Values(const QString& key);
    // One value; nothing when the key or the value does not exist or the store fails.
    std::optional<RegistryValue> Value(const QString& key, const QString& name);
    // The text of a string value; nothing when it is missing or of another type.
    std::optional<QString> ReadString(const QString& key, const QString& name);
    // A 32-bit integer value; nothing when it is missing or of another type.
    std::optional<qint32> ReadInteger(const QString& key, const QString& name);
    // When a value of the key was last written by this program; nothing when the key does not exist or
    // its values were written before the store kept the time.
    std::optional<QDateTime> LastWriteTime(const QString& key);

    // Write a value, creating the key (and the keys above it) when missing; the value takes the new type.
    bool WriteString(const QString& key, const QString& name, const QString& text);
    bool WriteInteger(const QString& key, const QString& name, qint32 integer);
    bool WriteBinary(const QString& key, const QString& name, const QByteArray& bytes);
    // Writes several values in one transaction: all of them or, on failure, none.
    bool WriteValues(const QString& key, const QList<RegistryValue>& values);
    // Deletes one value; true when the key exists and no longer holds it.
    bool DeleteValue(const QString& key, const QString& name);

    // Writes what this process deferred for the store at `path`, waiting up to `waitMs` for another
    // process's write; true when nothing is left deferred. With `reportLeft`, what is left (it will be
    // lost when the program ends) is reported as an error.
    static bool FlushDeferredWrites(
        const QString& path = DefaultPath(), int waitMs = kStoreMomentMs, bool reportLeft = true);
    // The names of the values deferred for the store at `path` ("key\name"), oldest first.
    static QStringList DeferredWrites(const QString& path = DefaultPath());
    // Sets the receiver of reports; reports made while none is set are kept (the latest 50) and handed to
    // the next one. An empty handler stops the delivery.
    static void SetReportHandler(ReportHandler handler);

private:
    RegistryStore(const QString& path, StoreUse use, int waitMs);
    bool Open();
    bool OpenFile(bool readOnly);
    bool CheckAndPrepare();
    bool SetAside(const QString& reason);
    bool WriteNow(const QString& key, const QList<RegistryValue>& values);
    bool StampKey(qint64 key, qint64 time);
    bool FlushDeferred(int waitMs);
    bool Fail(const QString& what);
    bool Exec(const char* sql);
    template <typename Work>
    bool Transaction(bool write, Work work);
    std::optional<qint64> FindChild(qint64 parent, const QString& name);
    std::optional<qint64> FindKey(const QStringList& names);
    template <typename Take>
    bool ListUnderKey(const QString& key, const char* sql, Take take);
    std::optional<qint64> MakeKey(const QStringList& names);
    bool InsertValue(qint64 key, const RegistryValue& value);

    QString m_path;
    QString m_error;
    sqlite3* m_db = nullptr;
    StoreUse m_use = StoreUse::Patient;
    int m_waitMs = 0;
    bool m_readOnly = false;
    // The file failed its check (set by CheckAndPrepare).
    bool m_damaged = false;
    // The last transaction failed because another process held the store.
    bool m_busy = false;
};

}  // namespace platform
