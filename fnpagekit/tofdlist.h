#ifndef TOFDLIST_H
#define TOFDLIST_H

// The ОФД server directory and its file "ofd.dat" (Qt's binary JSON, one object whose "table"
// array holds the rows in order). The file lies in Quorvane/nakopa under the user's data folder,
// so the directory does not depend on the folder nakopa was started from; the "ofd.dat" of the
// working folder, where older versions kept it, is read while that file is missing.
//
// A save goes through a temporary file that replaces the old one only when written whole. A
// damaged file is kept aside when it is read, so no save writes over it.

#include "tofdentry.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;
class TUserFile;

class TOfdList
{
public:
    // False when no file could be opened; the list is then left as it was. A file that opens
    // but holds no binary JSON object loads as an empty list; it is kept aside under a name
    // that replaces no earlier copy (loadError() tells where), or, when it cannot be moved,
    // marks the list unloadable.
    bool load();
    // The same from bytes that come from elsewhere (a buffer, a stream), read as the list's own
    // file; name stands for the file in the texts. Bytes that are no directory mark the list
    // unloadable.
    bool load(QIODevice& device, const QString& name);
    // Removes what saves cut off (nakopa ended amid one) left beside the file.
    static void removeLeftovers();
    // False when the list could not be written whole; the file on disk is then unchanged and
    // saveError() says which file and why.
    bool save();
    QString saveError() const { return qstrSaveError; }

    void read(const QJsonObject& json);
    void write(QJsonObject& json) const;

    int size() const { return qlistEntries.size(); }
    const TOfdEntry& at(int intIndex) const { return qlistEntries.at(intIndex); }
    void append(const TOfdEntry& entry) { qlistEntries.append(entry); }
    void clear() { qlistEntries.clear(); }
    QList<TOfdEntry> entries() const { return qlistEntries; }
    // Each entry as the directory tables show it: name, INN, address, port.
    QList<QStringList> rows() const;

    // The last load found a file at fileName() that is there but cannot be read, or whose
    // contents are not a directory: saving would replace what the user may want to keep.
    bool fileIsUnloadable() const { return boolUnloadable; }
    // Why that file could not be read, or where it was kept aside as damaged, naming it; empty
    // otherwise. The dialogs tell it when they open.
    QString loadError() const { return qstrLoadError; }
    // The largest directory read: thousands of servers fit many times over.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    static QString fileName();
    static QString workingFolderFileName();

private:
    // own: the file at fileName(), which a failed read marks unloadable; onDisk: read from the
    // path, which a damaged file is moved away from.
    bool take(const TUserFile& file, const QString& qstrPath, bool boolOwn, bool boolOnDisk);

    QList<TOfdEntry> qlistEntries;
    bool boolUnloadable = false;
    QString qstrLoadError;
    QString qstrSaveError;
};

#endif // TOFDLIST_H
