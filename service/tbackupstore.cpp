/*
 * Keeps the list of backups in memory and moves it to and from a file, in a binary or a text JSON
 * form. Loading replaces the list, and a file that cannot be read or moved aside becomes blocked,
 * so that a later save does not overwrite it. Changes to the list reach the disk only through a
 * save. The problem texts are built from state left by the last load or save, so they have to be
 * fetched before the next one.
 */
#include "tbackupstore.h"

#include "binaryjson.h"
#include "settingskeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tuserfile.h"

namespace
{
const QString KeyTable = QStringLiteral("table");
} // namespace

TBackupStore::TBackupStore() = default;

// Each form has its own file, so saving in one leaves the other's file as it was.
QString TBackupStore::fileName(bool binary)
{
    return binary ? QStringLiteral("Backup.dat") : QStringLiteral("Backup.json");
}

QString TBackupStore::folder() const
{
    return SettingsKeys::dataFolder();
}

// The folder and the name are joined without a separator, so the folder text has to end with one.
QString TBackupStore::filePath(bool binary) const
{
    // Absolute, so that nothing depends on (or changes) the process's current directory.
    return QFileInfo(folder() + fileName(binary)).absoluteFilePath();
}

// The array keeps the list's order, and an empty list still writes an empty array.
QByteArray TBackupStore::serialize(const QList<TBackupEntry>& entries, bool binary)
{
    QJsonArray table;
    for (const TBackupEntry& entry : entries)
    {
        QJsonObject json;
        entry.write(json);
        table.append(json);
    }
    QJsonObject root;
    root.insert(KeyTable, table);
    const QJsonDocument document(root);
    return binary ? BinaryJson::bytes(document) : document.toJson(QJsonDocument::Indented);
}

// The output list is cleared only after the checks pass, so a false result leaves the caller's
// list untouched.
bool TBackupStore::parse(const QByteArray& bytes, bool binary, QList<TBackupEntry>& entries)
{
    QJsonDocument document;
    if (binary)
    {
        document = BinaryJson::document(bytes);
    }
    else
    {
        QJsonParseError error;
        document = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError)
            return false;
    }
    if (document.isNull() || !document.isObject())
        return false;
    const QJsonObject root = document.object();
    const QJsonValue table = root.value(KeyTable);
    // An object without the table key counts as an empty list, while a table of another type, such
    // as a number, rejects the file.
    if (!table.isUndefined() && !table.isArray())
        return false;
    entries.clear();
    for (const QJsonValue& element : table.toArray())
    {
        TBackupEntry entry;
        // An element that is not an object turns into an empty one, so it yields a blank entry
        // instead of being skipped.
        entry.read(element.toObject());
        entries.append(entry);
    }
    return true;
}

TBackupStore::LoadResult TBackupStore::load(bool binary)
{
    qstrError.clear();
    qstrSetAside.clear();
    const QString path = filePath(binary);
    // Set before any return, because the problem text names this path whatever the outcome.
    qstrLastPath = path;
    // Only a regular file is read, and only up to a bound: a pipe or a device put in its place
    // would hang the window.
    const TUserFile file(path, MaxFileSize);
    if (file.status() == TUserFile::Status::Missing)
    {
        qstrBlockedPath.clear();
        qlistEntries.clear();
        return LoadResult::Missing;
    }
    if (!file.ok())
    {
        qstrError = file.reason();
        // The file stays where it is while the list is now empty; without the block, the next save
        // would replace the user's backups with that empty list.
        qstrBlockedPath = path;
        qlistEntries.clear();
        return LoadResult::Unreadable;
    }
    const QByteArray bytes = file.bytes();

    QList<TBackupEntry> entries;
    if (parse(bytes, binary, entries))
    {
        qstrBlockedPath.clear();
        qlistEntries = entries;
        return LoadResult::Loaded;
    }
    qlistEntries.clear();
    // Once the damaged file is renamed its path is free, so saving is allowed again; if renaming
    // fails, the path is blocked instead.
    if (!setAside(path))
    {
        qstrBlockedPath = path;
        return LoadResult::Unreadable;
    }
    qstrBlockedPath.clear();
    return LoadResult::Damaged;
}

void TBackupStore::removeLeftovers() const
{
    TUserFile::removeLeftovers(filePath(true));
    TUserFile::removeLeftovers(filePath(false));
}

bool TBackupStore::setAside(const QString& path)
{
    QString reason;
    if (TUserFile::setAside(path, qstrSetAside, reason))
        return true;
    // The file is named by the message this reason goes into.
    qstrError = QStringLiteral("он повреждён, и его не удалось переименовать");
    return false;
}

bool TBackupStore::save(bool binary)
{
    qstrError.clear();
    const QString path = filePath(binary);
    qstrLastPath = path;
    // The block covers one path only: a blocked binary file does not stop a text save. It also
    // stops applying once the file is gone, as nothing is left to lose.
    if (!qstrBlockedPath.isEmpty() && qstrBlockedPath == path && QFile::exists(path))
    {
        qstrError = QStringLiteral("он не прочитан и не может быть заменён");
        return false;
    }
    // The settings block holds the e-mail account's password: the owner's alone.
    return TUserFile::write(path, serialize(qlistEntries, binary), qstrError, true) ==
           TUserFile::Written::Done;
}

// Returns an empty string for a loaded or missing file, as neither is a problem to report.
QString TBackupStore::loadProblem(LoadResult result) const
{
    switch (result)
    {
    case LoadResult::Damaged:
        return TUserFile::setAsideText(QStringLiteral("Файл резервных копий"), qstrSetAside);
    case LoadResult::Unreadable:
        return TUserFile::readFailedText(QStringLiteral("файл резервных копий"), qstrLastPath, qstrError);
    case LoadResult::Loaded:
    case LoadResult::Missing:
        break;
    }
    return QString();
}

QString TBackupStore::saveProblem() const
{
    return TUserFile::saveFailedText(QStringLiteral("файл резервных копий"), qstrLastPath, qstrError);
}

// Gives the match nearest the front, or -1 if there is none.
int TBackupStore::indexOf(const TBackupEntry& key) const
{
    for (int index = 0; index < qlistEntries.size(); ++index)
        if (qlistEntries.at(index).isSameRegister(key))
            return index;
    return -1;
}

// Replaces the register's earlier backup and moves it to the front: inserting a new B into A, B, C
// gives B, A, C. Indexes obtained before the call may then point at other entries.
void TBackupStore::insert(const TBackupEntry& entry)
{
    const int index = indexOf(entry);
    if (index >= 0)
        qlistEntries.removeAt(index);
    qlistEntries.prepend(entry);
}

// The index must be valid, for example one from indexOf that is not -1; ok may be null.
QByteArray TBackupStore::settingsBlob(int index, bool* ok) const
{
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        qlistEntries.at(index).getSettings().toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error, so the second test is what makes an entry with no
    // settings count as a failure.
    const bool good = bool(result) && !result.decoded.isEmpty();
    if (ok)
        *ok = good;
    return good ? result.decoded : QByteArray();
}

// Empties the list in memory only; the file and any block on its path remain.
void TBackupStore::clear()
{
    qlistEntries.clear();
}
