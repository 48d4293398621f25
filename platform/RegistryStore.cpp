// The current user's registry kept in SQLite: one row a key, one row a value.
#include "platform/RegistryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace platform {
namespace {

// Layout of the file. Keys form a tree through `parent`; the root (HKEY_CURRENT_USER itself) is row 1.
// `fold` is the case-folded name that lookups and uniqueness go by, `name` the spelling first written.
// Row ids grow with every insertion, so ordering by id enumerates in creation order.
constexpr int kSchemaVersion = 1;
constexpr qint64 kRootKey = 1;
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,
    fold TEXT NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_name ON keys(parent, fold);
CREATE TABLE IF NOT EXISTS vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL, name TEXT NOT NULL,
    fold TEXT NOT NULL, type INTEGER NOT NULL, data);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_name ON vals(key, fold);
INSERT OR IGNORE INTO keys(id, parent, name, fold) VALUES(1, 0, '', '');
PRAGMA user_version = 1;
)";

// A patient writer waits this long for another process's write before it gives up with false.
constexpr int kPatientWaitMs = 10000;
// Reports kept while nobody receives them.
constexpr qsizetype kKeptReports = 50;

QByteArray Fold(const QString& name)
{
    return name.toCaseFolded().toUtf8();
}

QStringList KeyNames(const QString& key)
{
    return key.split(u'\\', Qt::SkipEmptyParts);
}

// A key's path as lookups compare it: its names folded and joined.
QString FoldedKey(const QString& key)
{
    return KeyNames(key).join(u'\\').toCaseFolded();
}

// --- What this process keeps for the store across instances ------------------------------------------------
//
// Writes of the user-interface thread that found the store locked wait here, per store file, in the order
// they were made, until a later write, a retry on the event loop or a flush writes them all in one
// transaction. Reads through any instance look here first, so the program sees what it wrote.

struct DeferredWrite {
    QString key;
    QList<RegistryValue> values;
    qint64 time = 0; // when it was made, milliseconds since the epoch
};

struct ProcessState {
    QMutex mutex;
    QHash<QString, QList<DeferredWrite>> deferred; // by store path
    QSet<QString> retryScheduled;
    RegistryStore::ReportHandler handler;
    QList<QPair<QString, bool>> kept;
};

ProcessState& State()
{
    static ProcessState state;
    return state;
}

void Report(const QString& message, bool error)
{
    ProcessState& state = State();
    RegistryStore::ReportHandler handler;
    {
        QMutexLocker lock(&state.mutex);
        if (!state.handler) {
            state.kept.append({ message, error });
            if (state.kept.size() > kKeptReports)
                state.kept.removeFirst();
            return;
        }
        handler = state.handler;
    }
    handler(message, error);
}

QList<DeferredWrite> DeferredFor(const QString& path)
{
    QMutexLocker lock(&State().mutex);
    return State().deferred.value(path);
}

QStringList ValueNames(const QList<DeferredWrite>& writes)
{
    QStringList names;
    for (const DeferredWrite& write : writes) {
        for (const RegistryValue& value : write.values)
            names += write.key + u'\\' + value.name;
    }
    return names;
}

void ScheduleRetry(const QString& path);

// A retry on the event loop: takes the store only when it is free at once, and tries again later.
void RetryDeferred(const QString& path)
{
    {
        QMutexLocker lock(&State().mutex);
        State().retryScheduled.remove(path);
    }
    if (DeferredFor(path).isEmpty())
        return;
    if (RegistryStore::FlushDeferredWrites(path, 0, false))
        Report(QStringLiteral("The settings store %1 is free again: the settings kept waiting are saved.").arg(path),
            false);
    else
        ScheduleRetry(path);
}

void ScheduleRetry(const QString& path)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Only the thread of the event loop can start a timer on it; writes of other threads wait for the next
    // write or flush.
    if (!application || QThread::currentThread() != application->thread())
        return;
    {
        QMutexLocker lock(&State().mutex);
        if (State().retryScheduled.contains(path))
            return;
        State().retryScheduled.insert(path);
    }
    QTimer::singleShot(kStoreRetryMs, application, [path] { RetryDeferred(path); });
}

// One prepared statement, finalized with its scope.
class Statement {
public:
    enum Result { Row, Done, Error };

    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    // False when the statement could not be prepared (a column or table the file does not have).
    bool Ok() const { return m_stmt != nullptr; }
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, qint64 value)
    {
        if (m_stmt)
            sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    Statement& Bind(int index, const QByteArray& text)
    {
        if (m_stmt)
            sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& BindBlob(int index, const QByteArray& bytes)
    {
        if (m_stmt)
            sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Result Step()
    {
        if (!m_stmt)
            return Error;
        const int rc = sqlite3_step(m_stmt);
        return rc == SQLITE_ROW ? Row : rc == SQLITE_DONE ? Done : Error;
    }
    // Runs a statement that returns no rows.
    bool Run() { return Step() == Done; }
    qint64 Integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QByteArray Bytes(int column) const
    {
        const void* data = sqlite3_column_blob(m_stmt, column);
        return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_stmt, column));
    }
    QString Text(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
    }
    int Type(int column) const { return sqlite3_column_type(m_stmt, column); }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

RegistryValue ValueFromRow(const Statement& row)
{
    // Columns: name, type, data.
    RegistryValue value;
    value.name = row.Text(0);
    switch (row.Integer(1)) {
    case int(RegistryType::String):
        value.type = RegistryType::String;
        value.text = row.Text(2);
        break;
    case int(RegistryType::Integer):
        value.type = RegistryType::Integer;
        value.integer = qint32(row.Integer(2));
        break;
    default:
        value.type = RegistryType::Binary;
        value.bytes = row.Bytes(2);
        break;
    }
    return value;
}

}  // namespace

RegistryValue RegistryValue::String(const QString& name, const QString& text)
{
    RegistryValue value;
    value.name = name;
    value.text = text;
    return value;
}

RegistryValue RegistryValue::Integer(const QString& name, qint32 integer)
{
    RegistryValue value;
    value.name = name;
    value.type = RegistryType::Integer;
    value.integer = integer;
    return value;
}

RegistryValue RegistryValue::Binary(const QString& name, const QByteArray& bytes)
{
    RegistryValue value;
    value.name = name;
    value.type = RegistryType::Binary;
    value.bytes = bytes;
    return value;
}

RegistryStore::RegistryStore(const QString& path, StoreUse use)
    : RegistryStore(path, use, use == StoreUse::Patient ? kPatientWaitMs : kStoreMomentMs)
{
}

RegistryStore::RegistryStore(const QString& path, StoreUse use, int waitMs)
    : m_path(path)
    , m_use(use)
    , m_waitMs(waitMs)
{
    Open();
}

RegistryStore::~RegistryStore()
{
    sqlite3_close(m_db);
}

QString RegistryStore::DefaultPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Quillmoor/registry.db");
}

bool RegistryStore::RemoveIfEmpty(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const auto holdsValues = [db] {
        Statement query(db, "SELECT EXISTS(SELECT 1 FROM vals)");
        return query.Step() != Statement::Row || query.Integer(0) != 0;
    };
    bool removed = false;
    // Leaving the write-ahead log works only while no other copy of the program has the store open, and
    // folds the log's pages back into the file, so the file alone is the store. The exclusive lock keeps
    // another copy from writing between the last look and the removal.
    if (!holdsValues()) {
        Statement mode(db, "PRAGMA journal_mode=DELETE");
        if (mode.Step() == Statement::Row && mode.Text(0) == QLatin1String("delete")
            && sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            removed = !holdsValues() && QFile::remove(path);
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(db);
    return removed;
}

void RegistryStore::SetReportHandler(ReportHandler handler)
{
    QList<QPair<QString, bool>> kept;
    {
        QMutexLocker lock(&State().mutex);
        State().handler = handler;
        if (handler)
            kept.swap(State().kept);
    }
    for (const auto& [message, error] : kept)
        handler(message, error);
}

QStringList RegistryStore::DeferredWrites(const QString& path)
{
    return ValueNames(DeferredFor(path));
}

bool RegistryStore::Open()
{
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return Fail(QStringLiteral("its folder cannot be created"));
    if (!OpenFile(false))
        return false;
    if (CheckAndPrepare())
        return true;
    const QString reason = m_error;
    const int code = sqlite3_errcode(m_db) & 0xff;
    const bool damaged = m_damaged;
    sqlite3_close(m_db);
    m_db = nullptr;
    // A file that can be read but not written (a read-only medium, a folder where the write-ahead log
    // cannot be made) is read as it stands, without the locks other readers would need.
    if (!damaged && (m_readOnly || code == SQLITE_CANTOPEN || code == SQLITE_READONLY)) {
        if (OpenFile(true) && CheckAndPrepare())
            return true;
        sqlite3_close(m_db);
        m_db = nullptr;
        m_error = reason;
        return false;
    }
    if (damaged && m_use == StoreUse::Interactive && SetAside(reason)) {
        if (OpenFile(false) && CheckAndPrepare())
            return true;
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    return false;
}

// Opens the file for reading and writing (a file the system lets us only read is opened for reading), or
// with `immutable` for reading only, as a file nobody changes while it is open.
bool RegistryStore::OpenFile(bool immutable)
{
    int rc;
    if (immutable) {
        const QByteArray uri = QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()).toEncoded() + "?immutable=1";
        rc = sqlite3_open_v2(
            uri.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    } else {
        rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK) {
        m_error = QStringLiteral("The settings store %1 cannot be opened: %2.")
                      .arg(m_path, QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    m_readOnly = immutable || sqlite3_db_readonly(m_db, "main") == 1;
    return true;
}

// Checks the open file and makes its tables when it is new; on failure the reason is in m_error, and
// m_damaged tells whether the file itself is damaged. The connection stays open for the caller to close.
bool RegistryStore::CheckAndPrepare()
{
    m_damaged = false;
    m_busy = false;
    m_error.clear();
    sqlite3_busy_timeout(m_db, m_waitMs);
    // Damage anywhere in the file is found here, before a write could build on it; and nothing is changed
    // in a file before it is known to be ours.
    bool usable = false;
    {
        Statement check(m_db, "PRAGMA quick_check");
        const Statement::Result row = check.Step();
        usable = row == Statement::Row && check.Text(0) == QLatin1String("ok");
        if (row == Statement::Row && !usable) {
            m_damaged = true;
            m_error = QStringLiteral("The settings store %1 is damaged: %2.").arg(m_path, check.Text(0));
        }
    }
    qint64 version = -1;
    if (usable) {
        Statement query(m_db, "PRAGMA user_version");
        usable = query.Step() == Statement::Row;
        version = query.Integer(0);
    }
    // The write-ahead log lets one copy of the program read while another writes, and a process killed
    // in the middle of a transaction leaves frames that the next opener ignores.
    if (usable && (version == 0 || version == kSchemaVersion) && !m_readOnly)
        usable = Exec("PRAGMA journal_mode=WAL");
    if (usable && version == 0 && !m_readOnly)
        usable = Transaction(true, [this] { return Exec(kSchema); });
    else if (usable && version != kSchemaVersion) {
        m_error = QStringLiteral("The settings store %1 was made by another version of the program.").arg(m_path);
        usable = false;
    }
    if (!usable && m_error.isEmpty()) {
        const int code = sqlite3_errcode(m_db) & 0xff;
        m_damaged = code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
        m_busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        m_error = QStringLiteral("The settings store %1 %2: %3.")
                      .arg(m_path, m_damaged ? QStringLiteral("is damaged") : QStringLiteral("cannot be read"),
                          QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    return usable;
}

// Moves a damaged file out of the way under a name of its own, with its write-ahead log, so that whoever
// wants to repair it finds it as it was; the next open starts a new store.
bool RegistryStore::SetAside(const QString& reason)
{
    const QString aside = m_path + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = aside;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = aside + u'-' + QString::number(n);
    if (!QFile::rename(m_path, target)) {
        Report(reason + QStringLiteral(" It could not be set aside; the settings are not saved."), true);
        return false;
    }
    if (QFileInfo::exists(m_path + QStringLiteral("-wal")))
        QFile::rename(m_path + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    QFile::remove(m_path + QStringLiteral("-shm"));
    Report(reason + QStringLiteral(" It was kept as %1, and the settings start again from their defaults.").arg(target),
        true);
    return true;
}

bool RegistryStore::Fail(const QString& what)
{
    m_error = QStringLiteral("The settings store %1 failed: %2.").arg(m_path, what);
    return false;
}

bool RegistryStore::Exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Runs `work` in one transaction and commits it when `work` gives true. A write transaction takes the
// write lock at its start, so it waits for another writer instead of failing half-way.
template <typename Work>
bool RegistryStore::Transaction(bool write, Work work)
{
    if (!m_db) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("The settings store %1 is not open.").arg(m_path);
        return false;
    }
    m_error.clear();
    m_busy = false;
    const auto locked = [this] {
        const int code = sqlite3_errcode(m_db) & 0xff;
        return code == SQLITE_BUSY || code == SQLITE_LOCKED;
    };
    if (!Exec(write ? "BEGIN IMMEDIATE" : "BEGIN")) {
        m_busy = locked();
        return Fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    if (work() && Exec("COMMIT"))
        return true;
    const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
    m_busy = locked();
    Exec("ROLLBACK");
    if (m_error.isEmpty())
        Fail(reason);
    return false;
}

// The id of the sub-key `name` of `parent`: 0 when it does not exist, nothing when the store fails.
std::optional<qint64> RegistryStore::FindChild(qint64 parent, const QString& name)
{
    Statement find(m_db, "SELECT id FROM keys WHERE parent = ?1 AND fold = ?2");
    switch (find.Bind(1, parent).Bind(2, Fold(name)).Step()) {
    case Statement::Row: return find.Integer(0);
    case Statement::Done: return 0;
    case Statement::Error: break;
    }
    return std::nullopt;
}

// The id of the key named by `names`: 0 when it does not exist, nothing when the store fails.
std::optional<qint64> RegistryStore::FindKey(const QStringList& names)
{
    qint64 id = kRootKey;
    for (const QString& name : names) {
        const std::optional<qint64> child = FindChild(id, name);
        if (!child || *child == 0)
            return child;
        id = *child;
    }
    return id;
}

// The id of the key named by `names`, made with every missing key above it; nothing when the store fails.
std::optional<qint64> RegistryStore::MakeKey(const QStringList& names)
{
    qint64 id = kRootKey;
    for (const QString& name : names) {
        const std::optional<qint64> child = FindChild(id, name);
        if (!child)
            return std::nullopt;
        if (*child != 0) {
            id = *child;
            continue;
        }
        Statement insert(m_db, "INSERT INTO keys(parent, name, fold) VALUES(?1, ?2, ?3)");
        if (!insert.Bind(1, id).Bind(2, name.toUtf8()).Bind(3, Fold(name)).Run())
            return std::nullopt;
        id = sqlite3_last_insert_rowid(m_db);
    }
    return id;
}

// Runs `sql` (one parameter: the key's id) in a read transaction and hands every row to `take`; false
// when the key does not exist or the store fails.
template <typename Take>
bool RegistryStore::ListUnderKey(const QString& key, const char* sql, Take take)
{
    return Transaction(false, [&] {
        const std::optional<qint64> id = FindKey(KeyNames(key));
        if (!id)
            return false;
        if (*id == 0)
            return Fail(QStringLiteral("the key %1 does not exist").arg(key));
        Statement list(m_db, sql);
        list.Bind(1, *id);
        Statement::Result row;
        while ((row = list.Step()) == Statement::Row)
            take(list);
        return row == Statement::Done;
    });
}

bool RegistryStore::KeyExists(const QString& key)
{
    const QString folded = FoldedKey(key);
    for (const DeferredWrite& write : DeferredFor(m_path)) {
        const QString written = FoldedKey(write.key);
        if (written == folded || folded.isEmpty() || written.startsWith(folded + u'\\'))
            return true;
    }
    bool exists = false;
    Transaction(false, [&] {
        const std::optional<qint64> id = FindKey(KeyNames(key));
        exists = id.value_or(0) != 0;
        return id.has_value();
    });
    return exists;
}

bool RegistryStore::CreateKey(const QString& key)
{
    // A key that exists costs no write, so a locked store does not hold the caller.
    if (KeyExists(key))
        return true;
    return WriteValues(key, {});
}

bool RegistryStore::DeleteKey(const QString& key)
{
    const QStringList names = KeyNames(key);
    if (names.isEmpty())
        return Fail(QStringLiteral("the root key cannot be deleted"));
    // What was written before goes first, or the deletion would be undone by it later.
    if (!FlushDeferred(m_waitMs))
        return Fail(QStringLiteral("the settings written before could not be saved"));
    return Transaction(true, [&] {
        const std::optional<qint64> id = FindKey(names);
        if (!id)
            return false;
        if (*id == 0)
            return true;
        // The key and everything below it, found by walking the tree down from the key.
        Statement values(m_db, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys "
                               "JOIN tree ON keys.parent = tree.id) "
                               "DELETE FROM vals WHERE key IN (SELECT id FROM tree)");
        Statement keys(m_db, "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT keys.id FROM keys "
                             "JOIN tree ON keys.parent = tree.id) "
                             "DELETE FROM keys WHERE id IN (SELECT id FROM tree)");
        return values.Bind(1, *id).Run() && keys.Bind(1, *id).Run();
    });
}

bool RegistryStore::DeleteKeyIfEmpty(const QString& key)
{
    const QStringList names = KeyNames(key);
    if (names.isEmpty())
        return Fail(QStringLiteral("the root key cannot be deleted"));
    if (!FlushDeferred(m_waitMs))
        return Fail(QStringLiteral("the settings written before could not be saved"));
    bool deleted = false;
    const bool ok = Transaction(true, [&] {
        const std::optional<qint64> id = FindKey(names);
        if (!id)
            return false;
        if (*id == 0)
            return true;
        Statement remove(m_db, "DELETE FROM keys WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM keys WHERE parent = ?1) "
                               "AND NOT EXISTS (SELECT 1 FROM vals WHERE key = ?1)");
        if (!remove.Bind(1, *id).Run())
            return false;
        deleted = sqlite3_changes(m_db) > 0;
        return true;
    });
    return ok && deleted;
}

std::optional<QStringList> RegistryStore::SubKeyNames(const QString& key)
{
    QStringList names;
    if (!ListUnderKey(key, "SELECT name FROM keys WHERE parent = ?1 ORDER BY id",
            [&](Statement& row) { names += row.Text(0); }))
        return std::nullopt;
    return names;
}

std::optional<QList<RegistryValue>> RegistryStore::Values(const QString& key)
{
    QList<RegistryValue> values;
    const bool listed = ListUnderKey(key, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id",
        [&](Statement& row) { values += ValueFromRow(row); });
    const QString folded = FoldedKey(key);
    bool deferred = false;
    for (const DeferredWrite& write : DeferredFor(m_path)) {
        if (FoldedKey(write.key) != folded)
            continue;
        deferred = true;
        for (const RegistryValue& value : write.values) {
            const auto same = std::find_if(values.begin(), values.end(),
                [&](const RegistryValue& held) { return held.name.toCaseFolded() == value.name.toCaseFolded(); });
            if (same == values.end()) {
                values += value;
            } else {
                const QString spelling = same->name;
                *same = value;
                same->name = spelling;
            }
        }
    }
    if (!listed && !deferred)
        return std::nullopt;
    return values;
}

std::optional<RegistryValue> RegistryStore::Value(const QString& key, const QString& name)
{
    // The newest deferred write of the value is what the store will hold.
    const QList<DeferredWrite> deferred = DeferredFor(m_path);
    const QString folded = FoldedKey(key);
    for (auto write = deferred.crbegin(); write != deferred.crend(); ++write) {
        if (FoldedKey(write->key) != folded)
            continue;
        for (auto value = write->values.crbegin(); value != write->values.crend(); ++value) {
            if (value->name.toCaseFolded() == name.toCaseFolded())
                return *value;
        }
    }
    std::optional<RegistryValue> value;
    Transaction(false, [&] {
        const std::optional<qint64> id = FindKey(KeyNames(key));
        if (!id || *id == 0)
            return id.has_value();
        Statement find(m_db, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2");
        const Statement::Result row = find.Bind(1, *id).Bind(2, Fold(name)).Step();
        if (row == Statement::Row)
            value = ValueFromRow(find);
        return row != Statement::Error;
    });
    return value;
}

std::optional<QDateTime> RegistryStore::LastWriteTime(const QString& key)
{
    std::optional<qint64> time;
    Transaction(false, [&] {
        const std::optional<qint64> id = FindKey(KeyNames(key));
        if (!id || *id == 0)
            return id.has_value();
        // A store made before the time was kept has no such column: its keys have no known time.
        Statement find(m_db, "SELECT written FROM keys WHERE id = ?1");
        if (find.Ok() && find.Bind(1, *id).Step() == Statement::Row && find.Type(0) == SQLITE_INTEGER)
            time = find.Integer(0);
        return true;
    });
    const QString folded = FoldedKey(key);
    for (const DeferredWrite& write : DeferredFor(m_path)) {
        if (FoldedKey(write.key) == folded && !write.values.isEmpty())
            time = std::max(time.value_or(0), write.time);
    }
    if (!time)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*time);
}

std::optional<QString> RegistryStore::ReadString(const QString& key, const QString& name)
{
    const std::optional<RegistryValue> value = Value(key, name);
    if (!value || value->type != RegistryType::String)
        return std::nullopt;
    return value->text;
}

std::optional<qint32> RegistryStore::ReadInteger(const QString& key, const QString& name)
{
    const std::optional<RegistryValue> value = Value(key, name);
    if (!value || value->type != RegistryType::Integer)
        return std::nullopt;
    return value->integer;
}

bool RegistryStore::InsertValue(qint64 key, const RegistryValue& value)
{
    // Rewriting keeps the row, and with it the value's place in the enumeration and its first spelling.
    Statement write(m_db, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                          "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
    write.Bind(1, key).Bind(2, value.name.toUtf8()).Bind(3, Fold(value.name)).Bind(4, qint64(value.type));
    switch (value.type) {
    case RegistryType::String: write.Bind(5, value.text.toUtf8()); break;
    case RegistryType::Integer: write.Bind(5, qint64(value.integer)); break;
    case RegistryType::Binary: write.BindBlob(5, value.bytes); break;
    }
    return write.Run();
}

bool RegistryStore::WriteValues(const QString& key, const QList<RegistryValue>& values)
{
    if (m_use == StoreUse::Patient)
        return WriteNow(key, values);
    // Writes reach the file in the order they were made: while earlier ones still wait, a write that
    // cannot take the store at once waits behind them rather than holding the caller again.
    const bool waiting = !DeferredFor(m_path).isEmpty();
    if ((!waiting || FlushDeferred(0)) && WriteNow(key, values))
        return true;
    if (!m_busy && !waiting) {
        if (!values.isEmpty())
            Report(QStringLiteral("The settings store %1 cannot be written (%2): %3 is not saved.")
                       .arg(m_path, m_error, ValueNames({ DeferredWrite { key, values, 0 } }).join(u", ")),
                true);
        return false;
    }
    {
        QMutexLocker lock(&State().mutex);
        State().deferred[m_path].append({ key, values, QDateTime::currentMSecsSinceEpoch() });
    }
    if (!waiting)
        Report(QStringLiteral("The settings store %1 is locked by another program: the settings are kept and "
                              "saved when it is free.")
                   .arg(m_path),
            false);
    ScheduleRetry(m_path);
    m_error.clear();
    return true;
}

// Writes the values now, and the time of the write into the key.
bool RegistryStore::WriteNow(const QString& key, const QList<RegistryValue>& values)
{
    return Transaction(true, [&] {
        const std::optional<qint64> id = MakeKey(KeyNames(key));
        if (!id)
            return false;
        for (const RegistryValue& value : values) {
            if (!InsertValue(*id, value))
                return false;
        }
        return values.isEmpty() || StampKey(*id, QDateTime::currentMSecsSinceEpoch());
    });
}

// Records when the key's values were last written. Stores made before the time was kept get the column
// with their first such write; programs that do not know it leave it alone.
bool RegistryStore::StampKey(qint64 key, qint64 time)
{
    const char* sql = "UPDATE keys SET written = ?1 WHERE id = ?2";
    {
        Statement stamp(m_db, sql);
        if (stamp.Ok())
            return stamp.Bind(1, time).Bind(2, key).Run();
    }
    if (!Exec("ALTER TABLE keys ADD COLUMN written INTEGER"))
        return false;
    Statement stamp(m_db, sql);
    return stamp.Bind(1, time).Bind(2, key).Run();
}

// Writes every deferred write of this store in one transaction, waiting up to `waitMs` for the store.
// True when none is left. Writes the store refuses for another reason than a lock are reported as lost.
bool RegistryStore::FlushDeferred(int waitMs)
{
    const QList<DeferredWrite> deferred = DeferredFor(m_path);
    if (deferred.isEmpty())
        return true;
    if (!m_db)
        return false;
    sqlite3_busy_timeout(m_db, waitMs);
    const bool written = Transaction(true, [&] {
        for (const DeferredWrite& write : deferred) {
            const std::optional<qint64> id = MakeKey(KeyNames(write.key));
            if (!id)
                return false;
            for (const RegistryValue& value : write.values) {
                if (!InsertValue(*id, value))
                    return false;
            }
            if (!write.values.isEmpty() && !StampKey(*id, write.time))
                return false;
        }
        return true;
    });
    sqlite3_busy_timeout(m_db, m_waitMs);
    if (!written && m_busy)
        return false;
    {
        // Writes deferred meanwhile by another thread stay for the next time.
        QMutexLocker lock(&State().mutex);
        QList<DeferredWrite>& list = State().deferred[m_path];
        list.remove(0, std::min(list.size(), deferred.size()));
        if (list.isEmpty())
            State().deferred.remove(m_path);
    }
    if (!written)
        Report(QStringLiteral("The settings store %1 cannot be written (%2): %3 is not saved.")
                   .arg(m_path, m_error, ValueNames(deferred).join(u", ")),
            true);
    return true;
}

bool RegistryStore::FlushDeferredWrites(const QString& path, int waitMs, bool reportLeft)
{
    if (DeferredFor(path).isEmpty())
        return true;
    RegistryStore store(path, StoreUse::Interactive, waitMs);
    if (store.FlushDeferred(waitMs))
        return true;
    if (reportLeft)
        Report(QStringLiteral("The settings store %1 stays locked by another program: %2 could not be saved.")
                   .arg(path, DeferredWrites(path).join(u", ")),
            true);
    return false;
}

bool RegistryStore::WriteString(const QString& key, const QString& name, const QString& text)
{
    return WriteValues(key, { RegistryValue::String(name, text) });
}

bool RegistryStore::WriteInteger(const QString& key, const QString& name, qint32 integer)
{
    return WriteValues(key, { RegistryValue::Integer(name, integer) });
}

bool RegistryStore::WriteBinary(const QString& key, const QString& name, const QByteArray& bytes)
{
    return WriteValues(key, { RegistryValue::Binary(name, bytes) });
}

bool RegistryStore::DeleteValue(const QString& key, const QString& name)
{
    if (!FlushDeferred(m_waitMs))
        return Fail(QStringLiteral("the settings written before could not be saved"));
    return Transaction(true, [&] {
        const std::optional<qint64> id = FindKey(KeyNames(key));
        if (!id)
            return false;
        if (*id == 0)
            return Fail(QStringLiteral("the key %1 does not exist").arg(key));
        Statement remove(m_db, "DELETE FROM vals WHERE key = ?1 AND fold = ?2");
        return remove.Bind(1, *id).Bind(2, Fold(name)).Run();
    });
}

}  // namespace platform
