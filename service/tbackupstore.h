#ifndef TBACKUPSTORE_H
#define TBACKUPSTORE_H

// The backup list: saved copies of registers' settings, newest first, one per register, kept
// in one file of the download folder ("Backup.dat", Qt binary JSON; "Backup.json", indented
// text, as the alternative form). The file is read and written whole within one call.
//
// The file holds every saved copy, so it is never lost: it is written through a temporary
// file that replaces it only when complete, and a file that cannot be read as a backup list
// is moved aside whole before a new list takes its place.

#include "tbackupentry.h"

#include <QByteArray>
#include <QList>
#include <QString>

class TBackupStore
{
public:
    enum class LoadResult
    {
        Loaded,     // the list is the file's
        Missing,    // no file: the list is empty
        Damaged,    // the file is no backup list; it was moved aside (setAsideName()), the list is empty
        Unreadable, // the file could not be read, or a damaged one not moved aside; lastError() says why
    };

    TBackupStore();

    // The largest backup list read: far above what many registers' copies take.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

    static QString fileName(bool binary);
    // The download folder (settings key "dFolder"), ending in "/".
    QString folder() const;
    QString filePath(bool binary) const;

    // Replaces the list with the file's. After Unreadable, save() refuses to write over the
    // file until a later load succeeds.
    LoadResult load(bool binary);
    // Writes the whole list; false with lastError() when the file could not be written, in
    // which case the file on disk is the one before.
    bool save(bool binary);
    QString lastError() const { return qstrError; }
    // What the user is told after load() (empty when the list was read or there was no file)
    // and after a failed save().
    QString loadProblem(LoadResult result) const;
    QString saveProblem() const;
    // Removes what saves cut off (the program ended amid one) left beside the file.
    void removeLeftovers() const;
    // Where load() put a damaged file, as a native path.
    QString setAsideName() const { return qstrSetAside; }

    int indexOf(const TBackupEntry& key) const;
    // Replaces the register's entry, or adds one, at the front.
    void insert(const TBackupEntry& entry);
    // The entry's settings block; false in ok for text that is not strict Base64 or decodes
    // to nothing, so that a damaged entry never reaches the register. index must be valid.
    QByteArray settingsBlob(int index, bool* ok = nullptr) const;
    void clear();

    int count() const { return qlistEntries.size(); }
    const TBackupEntry& entry(int index) const { return qlistEntries.at(index); }
    QList<TBackupEntry> entries() const { return qlistEntries; }
    void setEntries(const QList<TBackupEntry>& entries) { qlistEntries = entries; }
    void removeAt(int index) { qlistEntries.removeAt(index); }

    // The document of a list, and the list of a document; false for bytes that are no
    // backup list (not valid, not an object, or "table" not an array).
    static QByteArray serialize(const QList<TBackupEntry>& entries, bool binary);
    static bool parse(const QByteArray& bytes, bool binary, QList<TBackupEntry>& entries);

private:
    bool setAside(const QString& path);

    QList<TBackupEntry> qlistEntries;
    QString qstrError;
    // The file of the last load() or save(), named in their messages.
    QString qstrLastPath;
    QString qstrSetAside;
    // The file that a failed read must keep from being overwritten.
    QString qstrBlockedPath;
};

#endif // TBACKUPSTORE_H
