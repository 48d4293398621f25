// Fuzz target: the tagged-record container of language files, opened on any bytes. Walking forward, walking
// back, jumping and reading in pieces must all see the same records, and an append must add exactly one
// record or leave the file as it was.
#include "FuzzSupport.h"

#include "lang/C_LangRecordFile.h"
#include "lang/Lang_Storageobj.h"

#include <QtEndian>

#include <algorithm>

namespace {

QList<StoredRecord> WalkForward(TStorefile& store)
{
    QList<StoredRecord> records;
    FUZZ_CHECK(store.First());
    while (!store.AtEnd()) {
        const qint32 size = store.DataSize();
        StoredRecord record;
        record.tag = store.ReadText(record.data, false);
        FUZZ_CHECK(record.data.size() == size);

        // A piece of the data is the start of the whole.
        QByteArray piece(std::min<qint32>(size, 5), '\0');
        qint32 length = qint32(piece.size());
        FUZZ_CHECK(store.ReadData(piece.data(), length, false) == record.tag);
        FUZZ_CHECK(length == piece.size() && record.data.startsWith(piece));

        // An integer takes as many low bytes as the record has, at most 4.
        uchar low[4] = {};
        std::copy_n(record.data.constData(), std::min<qsizetype>(4, record.data.size()), low);
        qint32 value = 0;
        FUZZ_CHECK(store.ReadInt(value, false) == record.tag);
        FUZZ_CHECK(value == qFromLittleEndian<qint32>(low));

        records.append(record);
        FUZZ_CHECK(records.size() <= store.RecordCount());
        store.Next();
    }
    return records;
}

void CheckReadOnly(const QString& path, const QByteArray& signature)
{
    TStorefile store(signature, path, true);
    if (!store.Open()) {
        FUZZ_CHECK(!ReadAllRecords(path, signature));
        return;
    }
    const QList<StoredRecord> forward = WalkForward(store);
    FUZZ_CHECK(forward.size() == store.RecordCount());
    FUZZ_CHECK(store.Index() == store.RecordCount());

    // Backwards from the last record: the same records in reverse.
    qsizetype at = forward.size();
    if (store.Last()) {
        while (at > 0) {
            --at;
            QByteArray data;
            FUZZ_CHECK(store.ReadText(data, false) == forward[at].tag && data == forward[at].data);
            FUZZ_CHECK(store.Index() == at);
            if (!store.Prior())
                break;
        }
    }
    FUZZ_CHECK(at == 0);

    // Jumps land where the walk went.
    for (qsizetype i : { qsizetype(0), forward.size() / 2, forward.size() - 1 }) {
        if (i < 0 || i >= forward.size())
            continue;
        store.GoTo(qint32(i));
        QByteArray data;
        FUZZ_CHECK(store.ReadText(data, false) == forward[i].tag && data == forward[i].data);
    }

    const std::optional<QList<StoredRecord>> all = ReadAllRecords(path, signature);
    FUZZ_CHECK(all && all->size() == forward.size());
    for (qsizetype i = 0; i < forward.size(); ++i)
        FUZZ_CHECK(all->at(i).tag == forward[i].tag && all->at(i).data == forward[i].data);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void CheckAppend(const QString& path, const QByteArray& signature)
{
    const QByteArray before = FileBytes(path);
    qint32 count = 0;
    qint32 appended = 0;
    {
        TStorefile store(signature, path);
        if (!store.Open())
            return;
        count = store.RecordCount();
        store.Last();
        store.Next();
        appended = store.AppendText(77, QByteArrayLiteral("appended"));
    }
    const std::optional<QList<StoredRecord>> after = ReadAllRecords(path, signature);
    FUZZ_CHECK(after);
    if (appended == 0) {
        // Nothing written, except that closing records the count of sound records in the header.
        const QByteArray now = FileBytes(path);
        FUZZ_CHECK(now.size() == before.size());
        FUZZ_CHECK(now.left(signature.size()) == before.left(signature.size()));
        FUZZ_CHECK(now.mid(signature.size() + 4) == before.mid(signature.size() + 4));
        FUZZ_CHECK(after->size() == count);
        return;
    }
    FUZZ_CHECK(appended == count + 1 && after->size() == appended);
    FUZZ_CHECK(after->back().tag == 77 && after->back().data == "appended");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the signature, so both the language files' and an empty one are reached.
    if (size < 1)
        return 0;
    const QByteArray signature = data[0] & 1 ? QByteArray() : LanguageFileSignature();
    const QString path = fuzz::WriteScratch("store.lng", data + 1, size - 1);
    CheckReadOnly(path, signature);
    CheckAppend(path, signature);
    return 0;
}
