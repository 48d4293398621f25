// TStorefile: the tagged-record file that language files are made of.
#include "lang/Lang_Storageobj.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <limits>

namespace {

// A record is a size field (data length + 8), a tag, the data, and a trailing link (data length +
// 12) that Prior uses to step backwards.
constexpr qint32 kRecordOverhead = 12; // size field, tag, back link
// AppendData keeps n + 12 within this bound, so the size fields cannot overflow.
constexpr qint32 kMaxCount = std::numeric_limits<qint32>::max();
// Unbuffered: a write the file refuses leaves nothing behind in a buffer, so the file can be cut back.
constexpr QIODevice::OpenMode kReadWrite = QIODevice::ReadWrite | QIODevice::Unbuffered;

QByteArray LittleEndian(qint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

} // namespace

TStorefile::TStorefile(const QByteArray& signature, const QString& filename, bool readOnly)
    : m_signature(signature)
    , m_filename(filename)
    , m_readOnly(readOnly)
{
}

// Closing here writes the record count back into the header when the file was opened for writing.
TStorefile::~TStorefile()
{
    Close();
}

bool TStorefile::ReadAt(qint64 position, void* buffer, qint64 length) const
{
    return m_file.seek(position) && m_file.read(static_cast<char*>(buffer), length) == length;
}

// A record is sound when it lies wholly between the data start and the end of the file, its size
// field is at least 8, and the link right after it equals size + 4. For example, 5 data bytes give
// size 13 and link 17, so the record spans 17 bytes.
std::optional<qint32> TStorefile::SoundRecordSize(qint64 position) const
{
    // 12 bytes is the smallest record: one with no data.
    if (position < m_dataStart || position + kRecordOverhead > m_endPos)
        return std::nullopt;
    uchar field[4];
    if (!ReadAt(position, field, 4))
        return std::nullopt;
    const qint32 size = qFromLittleEndian<qint32>(field);
    if (size < 8 || position + qint64(size) + 4 > m_endPos)
        return std::nullopt;
    if (!ReadAt(position + size, field, 4) || qint64(qFromLittleEndian<qint32>(field)) != qint64(size) + 4)
        return std::nullopt;
    return size;
}

// Counts records from the data start up to the first unsound one. m_recCount comes from this walk
// and not from the header's count. m_chainEnd is where reading stops, and m_lastPos is where the
// last sound record begins.
void TStorefile::WalkChain()
{
    qint64 position = m_dataStart;
    m_lastPos = m_dataStart;
    m_recCount = 0;
    while (position < m_endPos) {
        const std::optional<qint32> size = SoundRecordSize(position);
        if (!size)
            break;
        // A further sound record beyond kStorefileMaxRecords marks the file too large, which Open
        // then refuses.
        if (m_recCount == kStorefileMaxRecords) {
            m_tooLarge = true;
            break;
        }
        m_lastPos = position;
        position += qint64(*size) + 4;
        ++m_recCount;
    }
    m_chainEnd = position;
}

void TStorefile::Reset()
{
    m_active = false;
    m_endPos = m_chainEnd = m_lastPos = m_position = m_dataStart = 0;
    m_recCount = m_index = 0;
}

bool TStorefile::Open()
{
    if (m_active || m_filename.isEmpty())
        return m_active;
    // A name with no '/' is taken as relative to the current directory.
    if (!m_filename.contains(QLatin1Char('/')))
        m_filename = QDir::currentPath() + QLatin1Char('/') + m_filename;
    const QFileInfo info(m_filename);
    m_file.setFileName(m_filename);
    m_tooLarge = false;
    const qint64 signatureLength = m_signature.size();
    if (info.exists()) {
        if (!info.isFile())
            return false;
        m_forcedReadOnly = m_readOnly;
        // A caller asking for read-only never gets write access. A file that refuses write access
        // opens read-only instead, so later appends throw.
        if (m_readOnly || !m_file.open(kReadWrite)) {
            m_forcedReadOnly = true;
            if (!m_file.open(QIODevice::ReadOnly))
                return false;
        }
        // A file too short for the signature and the count is no container either.
        uchar count[4];
        if (m_file.read(signatureLength) != m_signature || m_file.read(reinterpret_cast<char*>(count), 4) != 4) {
            m_file.close();
            return false;
        }
        m_dataStart = signatureLength + 4;
        m_endPos = m_file.size();
        // Checked before walking, so an oversized file is refused without being read.
        m_tooLarge = m_endPos > kStorefileMaxBytes;
        if (!m_tooLarge)
            WalkChain();
        if (m_tooLarge) {
            m_file.close();
            Reset();
            return false;
        }
    } else {
        m_forcedReadOnly = false;
        // Parent directories are created, so a new file in a new folder can open.
        QDir().mkpath(info.absolutePath());
        if (!m_file.open(kReadWrite))
            return false;
        const QByteArray header = m_signature + LittleEndian(0);
        // A header that could not be fully written leaves no file behind.
        if (m_file.write(header) != header.size() || !m_file.flush()) {
            m_file.close();
            QFile::remove(m_filename);
            return false;
        }
        m_dataStart = m_endPos = m_chainEnd = m_lastPos = header.size();
        m_recCount = 0;
    }
    m_position = m_dataStart;
    m_index = 0;
    m_active = true;
    return true;
}

bool TStorefile::Close()
{
    // Cleared before anything else, so once the file is closed its read-only state comes only from
    // the constructor's flag.
    m_forcedReadOnly = false;
    if (!m_active)
        return true;
    bool written = true;
    if (m_file.openMode() & QIODevice::WriteOnly) {
        // The count goes into the 4 bytes just before the data start, and only when the file was
        // opened for writing.
        written = m_file.seek(m_dataStart - 4) && m_file.write(LittleEndian(m_recCount)) == 4 && m_file.flush();
    }
    m_file.close();
    Reset();
    return written;
}

// On an active container, Erase closes it, deletes the file and reopens it, which creates an empty
// one. On an inactive one it only deletes the file, so the next Open creates it anew.
void TStorefile::Erase()
{
    if (ReadOnly())
        throw StorefileError("Attempt to write a data while in ReadOnly mode");
    if (m_active) {
        Close();
        QFile::remove(m_filename);
        Open();
    } else if (!m_filename.isEmpty()) {
        QFile::remove(m_filename);
    }
}

bool TStorefile::AtEnd() const
{
    // Compares against m_chainEnd and not the file's end, so a damaged tail is never read.
    return !m_active || m_position >= m_chainEnd;
}

bool TStorefile::First()
{
    m_index = 0;
    if (!m_active)
        return false;
    m_position = m_dataStart;
    return true;
}

bool TStorefile::Last()
{
    m_index = 0;
    if (!m_active)
        return false;
    m_position = m_dataStart;
    // On an empty container the cursor stays at the data start with index 0.
    if (m_recCount > 0) {
        m_position = m_lastPos;
        m_index = m_recCount - 1;
    }
    return true;
}

bool TStorefile::Next()
{
    if (AtEnd())
        return false;
    // Soundness is checked again, so a file changed since opening stops the walk.
    const std::optional<qint32> size = SoundRecordSize(m_position);
    if (!size)
        return false;
    m_position += qint64(*size) + 4;
    ++m_index;
    return true;
}

bool TStorefile::Prior()
{
    if (!m_active || m_index == 0 || m_position - 4 < m_dataStart)
        return false;
    uchar field[4];
    if (!ReadAt(m_position - 4, field, 4))
        return false;
    // The link before the cursor gives the previous record's total length. The record found there
    // must be sound and give that same length.
    const qint64 length = qFromLittleEndian<qint32>(field);
    const std::optional<qint32> size = SoundRecordSize(m_position - length);
    if (length < kRecordOverhead || !size || qint64(*size) + 4 != length)
        return false;
    m_position -= length;
    --m_index;
    return true;
}

void TStorefile::GoTo(qint32 index)
{
    if (index < 0 || index >= RecordCount() || index == m_index)
        return;
    const qint64 fromFirst = index;
    const qint64 fromCurrent = qAbs(qint64(index) - m_index);
    const qint64 fromLast = qint64(m_recCount) - 1 - index;
    // Takes the shortest route. For example, with 100 records, standing at 10 and going to 95: 85
    // steps from here is more than 4 from the last, so the cursor starts at Last (index 99) and
    // takes 4 Prior steps.
    if (fromCurrent > fromFirst || fromCurrent > fromLast) {
        if (fromFirst <= fromLast)
            First();
        else
            Last();
    }
    // A step that fails (the file changed under us) ends the walk where it stands.
    while (m_index < index && Next()) { }
    while (m_index > index && Prior()) { }
}

qint32 TStorefile::ReadData(void* buffer, qint32& length, bool advance)
{
    const std::optional<qint32> size = AtEnd() ? std::nullopt : SoundRecordSize(m_position);
    if (!size) {
        length = 0;
        return 0;
    }
    // Gives the number of data bytes. A negative or oversized `length` means the whole data; a
    // smaller one copies only that much.
    const qint32 n = *size - 8;
    if (length < 0 || length > n)
        length = n;
    uchar tag[4];
    if (!ReadAt(m_position + 4, tag, 4) || (length > 0 && !ReadAt(m_position + 8, buffer, length))) {
        length = 0;
        return 0;
    }
    if (advance) {
        // Moves past the whole record however much was copied. For example, 10 data bytes with
        // `length` 4 still advance by 22.
        m_position += qint64(n) + kRecordOverhead;
        ++m_index;
    }
    return qFromLittleEndian<qint32>(tag);
}

qint32 TStorefile::DataSize() const
{
    const std::optional<qint32> size = AtEnd() ? std::nullopt : SoundRecordSize(m_position);
    return size ? *size - 8 : 0;
}

qint32 TStorefile::ReadText(QByteArray& text, bool advance)
{
    // The record was checked against the file's length, so this allocation is bounded by the file.
    text.resize(DataSize());
    // -1 asks for the whole data. The resize afterwards trims the buffer to what was actually
    // read.
    qint32 length = -1;
    const qint32 tag = ReadData(text.data(), length, advance);
    text.resize(length);
    return tag;
}

qint32 TStorefile::ReadInt(qint32& value, bool advance)
{
    uchar bytes[4];
    // The record's bytes overwrite `value`'s little-endian bytes, so a failed read leaves `value`
    // unchanged and a short record changes only its low bytes.
    qToLittleEndian(value, bytes);
    qint32 length = 4;
    const qint32 tag = ReadData(bytes, length, advance);
    value = qFromLittleEndian<qint32>(bytes);
    return tag;
}

qint32 TStorefile::AppendData(qint32 tag, const void* buffer, qint32 n)
{
    if (ReadOnly())
        throw StorefileError("Attempt to write a data while in ReadOnly mode");
    // Appends only when the cursor is at the end of a fully sound chain. A damaged tail or a moved
    // cursor gives 0, as do the size and count limits.
    if (!m_active || m_position != m_endPos || m_chainEnd != m_endPos || n < 0 || n > kMaxCount - kRecordOverhead
        || m_recCount >= kStorefileMaxRecords || m_endPos + n + kRecordOverhead > kStorefileMaxBytes)
        return 0;
    QByteArray record;
    record.reserve(n + kRecordOverhead);
    record += LittleEndian(n + 8);
    record += LittleEndian(tag);
    record.append(static_cast<const char*>(buffer), n);
    record += LittleEndian(n + kRecordOverhead);
    // Unbuffered writes followed by a flush mean a refused record leaves nothing pending, so it
    // can be cut back.
    if (!m_file.seek(m_endPos) || m_file.write(record) != record.size() || !m_file.flush()) {
        // A record cut short would end the chain for every later reader: the file goes back as it was.
        m_file.resize(m_endPos);
        return 0;
    }
    // Leaves the cursor after the new record, so the next append is accepted.
    m_lastPos = m_endPos;
    m_endPos += record.size();
    m_chainEnd = m_position = m_endPos;
    ++m_index;
    return ++m_recCount;
}

qint32 TStorefile::AppendText(qint32 tag, const QByteArray& text)
{
    // A text too long for a record is refused like any other append that cannot be written.
    if (text.size() > kMaxCount - kRecordOverhead)
        return AppendData(tag, nullptr, -1);
    return AppendData(tag, text.constData(), static_cast<qint32>(text.size()));
}

qint32 TStorefile::AppendInt(qint32 tag, qint32 value)
{
    const QByteArray bytes = LittleEndian(value);
    return AppendData(tag, bytes.constData(), 4);
}

// Reads each record's tag and data from the start of the chain. Returns nullopt when the file is
// missing, not a container, or too large; a damaged tail just ends the list.
std::optional<QList<StoredRecord>> ReadAllRecords(const QString& fileName, const QByteArray& signature)
{
    // Opening creates a missing file: a reader must not.
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    TStorefile file(signature, fileName, true);
    if (!file.Open())
        return std::nullopt;
    QList<StoredRecord> records;
    while (!file.AtEnd()) {
        StoredRecord record;
        record.tag = file.ReadText(record.data, true);
        records.append(record);
    }
    return records;
}
