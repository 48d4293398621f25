// TStorefile: the tagged-record file that language files are made of.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// How a file is laid out (all integers signed 32-bit little-endian):
//
//   signature bytes (S of them, no length, no terminator) | record count | records, back to back
//   one record of n data bytes: n + 8 | tag | n data bytes | n + 12
//
// The size field lets a reader step forward, the back link (the length of the whole record) lets it step
// back. The end of the chain is where the file ends, not what the count says: when a file is opened its chain
// is walked once, and the first record that does not hold together (size below 8, past the end of the file,
// back link that does not match) ends it. Such a damaged record reads as the end, the count is the number of
// sound records before it, and nothing is ever read or allocated beyond the file.
//
// A file holds at most kStorefileMaxRecords records and kStorefileMaxBytes bytes: a larger one is refused
// when it is opened (TooLarge()), and an append that would go beyond is refused. Language files hold a few
// thousand records and some kilobytes; the bound keeps a forged file from costing minutes and gigabytes.
inline constexpr qint32 kStorefileMaxRecords = 65536;
inline constexpr qint64 kStorefileMaxBytes = 16 * 1024 * 1024;

// Raised when a container that reads only is asked to write.
class StorefileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One record as stored: its tag and its data.
struct StoredRecord {
    qint32 tag = 0;
    QByteArray data;
};

// A record file: opening, stepping between records, reading a record's tag and data, appending at the end.
// Created, used and freed within one operation; one instance per file. User-interface thread only.
class TStorefile {
public:
    TStorefile() = default;
    // A container for the file `filename` whose first bytes are `signature`.
    TStorefile(const QByteArray& signature, const QString& filename, bool readOnly = false);
    // Closes the file.
    ~TStorefile();
    TStorefile(const TStorefile&) = delete;
    TStorefile& operator=(const TStorefile&) = delete;

    const QByteArray& Signature() const { return m_signature; }
    // The bytes written on creation and compared on opening; takes effect at the next Open().
    void SetSignature(const QByteArray& signature) { m_signature = signature; }
    const QString& Filename() const { return m_filename; }
    // The file; a name without a folder is completed with the current folder by Open().
    void SetFilename(const QString& filename) { m_filename = filename; }
    // True when writing is refused: asked for, or the file could only be opened for reading.
    bool ReadOnly() const { return m_readOnly || m_forcedReadOnly; }
    // Asks for reading only (or not) at the next Open().
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

    bool Active() const { return m_active; }
    // Index of the current record (0 = first); the record count at the end of the chain.
    qint32 Index() const { return m_index; }
    // Offset of the current record; the end of the chain after the last record.
    qint64 Position() const { return m_position; }
    // Offset of the end of the file, where the next record is appended.
    qint64 EndPos() const { return m_endPos; }
    // Offset of the first record: the signature's length + 4.
    qint64 DataStart() const { return m_dataStart; }

    // Opens the file, or creates it (with any missing folder) with the signature and a count of 0 when it does
    // not exist, even when reading only is asked for. A file that cannot be opened or created, whose first
    // bytes are not the signature, or that is too large leaves the container closed. Nothing happens when it
    // is open or has no file name. Returns Active().
    bool Open();
    // True when the last Open() refused the file for holding more than kStorefileMaxRecords records or
    // kStorefileMaxBytes bytes.
    bool TooLarge() const { return m_tooLarge; }
    // True when the open file goes on after its last sound record with bytes that are no record.
    bool Damaged() const { return m_active && m_chainEnd != m_endPos; }
    // Writes the record count into the header and closes; false when the count could not be written to a file
    // open for writing.
    bool Close();
    // Deletes the file; when it was open, opens it again, which creates it anew and empty. Throws
    // StorefileError when ReadOnly().
    void Erase();

    // True when nothing is open or the current record is the end of the chain.
    bool AtEnd() const;
    // The number of records when open, else 0.
    qint32 RecordCount() const { return m_active ? m_recCount : 0; }

    // Moves to the first record (the end when there is none); false when nothing is open.
    bool First();
    // Moves to the last record (the end when there is none); false when nothing is open.
    bool Last();
    // Moves to the next record; false at the end.
    bool Next();
    // Moves to the record before; false when nothing is open or at the first record.
    bool Prior();
    // Makes record `index` current, walking from the nearest of the first, the current and the last record;
    // nothing happens for an index outside 0 to RecordCount() - 1.
    void GoTo(qint32 index);

    // Copies up to `length` data bytes of the current record into `buffer` (all of them for a negative
    // `length`) and sets `length` to the number copied; with `advance` moves to the next record. Returns the
    // tag, 0 at the end (where `length` becomes 0).
    qint32 ReadData(void* buffer, qint32& length, bool advance);
    // The data length of the current record; 0 at the end.
    qint32 DataSize() const;
    // The whole data of the current record as 8-bit text (empty at the end); returns the tag, 0 at the end.
    qint32 ReadText(QByteArray& text, bool advance);
    // The first 4 data bytes as a little-endian integer; a shorter record replaces only as many low bytes of
    // `value` as it has. Returns the tag, 0 at the end.
    qint32 ReadInt(qint32& value, bool advance);

    // Append one record at the end of the chain. Return the new record count, or 0 when nothing was written:
    // nothing open, the current record not at the end of the file, the file full (kStorefileMaxRecords,
    // kStorefileMaxBytes), or the file refused the bytes (then it is left as it was). Throw StorefileError when
    // ReadOnly().
    qint32 AppendData(qint32 tag, const void* buffer, qint32 n);
    qint32 AppendText(qint32 tag, const QByteArray& text);
    qint32 AppendInt(qint32 tag, qint32 value);

private:
    // Size field of the sound record at `position`, or nothing when no sound record starts there.
    std::optional<qint32> SoundRecordSize(qint64 position) const;
    bool ReadAt(qint64 position, void* buffer, qint64 length) const;
    void WalkChain();
    void Reset();

    QByteArray m_signature;
    QString m_filename;
    bool m_readOnly = false;
    bool m_forcedReadOnly = false;
    bool m_active = false;
    bool m_tooLarge = false;
    mutable QFile m_file;
    qint64 m_dataStart = 0;
    qint64 m_endPos = 0;
    qint64 m_chainEnd = 0; // end of the last sound record
    qint64 m_lastPos = 0; // start of the last sound record
    qint64 m_position = 0;
    qint32 m_recCount = 0;
    qint32 m_index = 0;
};

// Every record of the existing file `fileName` whose first bytes are `signature`, in order, read without
// changing the file; nothing when the file is missing or is not such a file.
std::optional<QList<StoredRecord>> ReadAllRecords(const QString& fileName, const QByteArray& signature);
