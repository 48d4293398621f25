// Fuzz target: the settings store's decoding of stored values. Another writer (or damage the consistency
// check does not see) may leave any type number and any kind of data in a value's row; this puts the input
// into such a row and reads it through the store, which must give a value it can write back unchanged.
#include "FuzzSupport.h"

#include "platform/RegistryStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>

using platform::RegistryStore;
using platform::RegistryType;
using platform::RegistryValue;

namespace {

const QString kKey = QStringLiteral("Software\\Quillmoor\\Brevlin");

struct Store {
    std::unique_ptr<RegistryStore> store;
    sqlite3* raw = nullptr;
    qint64 keyId = 0;
};

Store& OpenStore()
{
    static Store opened = [] {
        Store s;
        const QString path = fuzz::ScratchFolder() + QStringLiteral("/registry.db");
        QFile::remove(path);
        s.store = std::make_unique<RegistryStore>(path);
        FUZZ_CHECK(s.store->IsOpen() && s.store->CreateKey(kKey));
        FUZZ_CHECK(sqlite3_open(QFile::encodeName(path).constData(), &s.raw) == SQLITE_OK);
        sqlite3_stmt* find = nullptr;
        sqlite3_prepare_v2(s.raw, "SELECT id FROM keys WHERE fold = 'brevlin'", -1, &find, nullptr);
        FUZZ_CHECK(sqlite3_step(find) == SQLITE_ROW);
        s.keyId = sqlite3_column_int64(find, 0);
        sqlite3_finalize(find);
        return s;
    }();
    return opened;
}

// The input as a row: type number (8 bytes), how the data is stored (1 byte), the name's length (1 byte),
// the name, the data.
void PutRow(Store& s, const uint8_t* data, size_t size)
{
    sqlite3_exec(s.raw, "DELETE FROM vals", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(s.raw, "INSERT INTO vals(key, name, fold, type, data) VALUES(?1, ?2, ?3, ?4, ?5)",
                   -1, &insert, nullptr)
        == SQLITE_OK);
    sqlite3_int64 type = 0;
    const size_t typeBytes = std::min<size_t>(8, size);
    std::memcpy(&type, data, typeBytes);
    data += typeBytes;
    size -= typeBytes;
    const int storage = size > 0 ? data[0] % 5 : 0;
    const size_t nameLength = size > 1 ? std::min<size_t>(data[1] % 16, size - 2) : 0;
    const uint8_t* name = data + std::min<size_t>(2, size);
    const uint8_t* value = name + nameLength;
    const size_t valueLength = size - std::min<size_t>(size, 2 + nameLength);

    const QString nameText = QString::fromUtf8(reinterpret_cast<const char*>(name), qsizetype(nameLength));
    const QByteArray fold = nameText.toCaseFolded().toUtf8();
    sqlite3_bind_int64(insert, 1, s.keyId);
    sqlite3_bind_text(insert, 2, reinterpret_cast<const char*>(name), int(nameLength), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, fold.constData(), int(fold.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 4, type);
    switch (storage) {
    case 0: sqlite3_bind_blob(insert, 5, value, int(valueLength), SQLITE_TRANSIENT); break;
    case 1: sqlite3_bind_text(insert, 5, reinterpret_cast<const char*>(value), int(valueLength), SQLITE_TRANSIENT); break;
    case 2: {
        sqlite3_int64 integer = 0;
        std::memcpy(&integer, value, std::min<size_t>(8, valueLength));
        sqlite3_bind_int64(insert, 5, integer);
        break;
    }
    case 3: {
        double real = 0;
        std::memcpy(&real, value, std::min<size_t>(8, valueLength));
        sqlite3_bind_double(insert, 5, real);
        break;
    }
    default: sqlite3_bind_null(insert, 5); break;
    }
    FUZZ_CHECK(sqlite3_step(insert) == SQLITE_DONE);
    sqlite3_finalize(insert);
}

bool Same(const RegistryValue& a, const RegistryValue& b)
{
    if (a.name != b.name || a.type != b.type)
        return false;
    switch (a.type) {
    case RegistryType::String: return a.text == b.text;
    case RegistryType::Integer: return a.integer == b.integer;
    case RegistryType::Binary: return a.bytes == b.bytes;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Store& s = OpenStore();
    PutRow(s, data, size);

    const std::optional<QList<RegistryValue>> values = s.store->Values(kKey);
    FUZZ_CHECK(values && values->size() == 1);
    const RegistryValue value = values->front();
    const std::optional<RegistryValue> one = s.store->Value(kKey, value.name);
    FUZZ_CHECK(one && Same(*one, value));
    const std::optional<QString> text = s.store->ReadString(kKey, value.name);
    FUZZ_CHECK(text.has_value() == (value.type == RegistryType::String) && (!text || *text == value.text));
    const std::optional<qint32> integer = s.store->ReadInteger(kKey, value.name);
    FUZZ_CHECK(integer.has_value() == (value.type == RegistryType::Integer) && (!integer || *integer == value.integer));

    // What was read is a value the store can hold: written back, it reads the same.
    FUZZ_CHECK(s.store->WriteValues(kKey, { value }));
    const std::optional<RegistryValue> again = s.store->Value(kKey, value.name);
    FUZZ_CHECK(again && Same(*again, value));
    return 0;
}
