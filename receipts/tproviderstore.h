#ifndef TPROVIDERSTORE_H
#define TPROVIDERSTORE_H

// The supplier list and its file. The file lies beside the program's settings store, so that
// the list does not depend on the folder the program was started from and moves with a
// demonstration or test store. "adata.dat" is the document in Qt's binary JSON form, which
// every caller uses; "adata.json" is the same document as indented text.
//
// A save never loses what is on disk: it goes through a temporary file that replaces the old
// one only when it was written whole. A file that is not a supplier list is kept aside when it
// is read, as "adata.dat.bak" (or ".bak.1", ".bak.2"… when that is taken), and told.

#include "tprovider.h"

#include <QJsonObject>
#include <QList>
#include <QString>

class QIODevice;
class QObject;
class TUserFile;

class TProviderStore
{
public:
    // False when no file could be opened (the list is then left as it was). A file that opens
    // but is not a supplier list loads as an empty list and is kept aside; when it cannot be
    // moved, it marks the store damaged.
    bool load(bool boolBinary);
    // The same from bytes that come from elsewhere (a buffer, a stream); name stands for the
    // file. Bytes that are no supplier list mark the store damaged.
    bool load(QIODevice& device, const QString& name, bool boolBinary);
    // Why the last load could not read a file that is there (a folder, a pipe, too large), or
    // where it kept a damaged one aside, naming it; empty when it read one or there was none.
    QString loadError() const { return qstrLoadError; }
    // Tells loadError(), if any, in a box over owner once the event loop runs (the dialog that
    // read the list is up by then).
    void tellLoadProblem(QObject* owner) const;
    // Removes what saves cut off (the program ended amid one) left beside the file.
    static void removeLeftovers();
    // The largest list read: thousands of suppliers fit many times over.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;
    // False when the list could not be written whole; saveError() then says which file and why,
    // and also where a damaged file found there was kept (the one change made on disk).
    bool save(bool boolBinary);
    QString saveError() const { return qstrSaveError; }
    // Where the last save kept a file that was not a supplier list, as a native path; empty
    // when it kept none.
    QString setAsideName() const { return qstrSetAside; }
    // What to tell the person of that, naming the file and its new name; empty when nothing was
    // kept aside.
    QString setAsideText() const;

    void read(const QJsonObject& json);
    void write(QJsonObject& json) const;

    // A copy of entry intIndex, or an empty record for an index outside the list.
    TProvider at(int intIndex) const;
    int count() const { return qlistProviders.size(); }
    void append(const TProvider& provider) { qlistProviders.append(provider); }
    TProviderStore& operator=(const QList<TProvider>& list);
    QList<TProvider> list() const { return qlistProviders; }

    // The last load met a file that is not a supplier list (damaged, truncated or foreign) and
    // left it where it was.
    bool isDamaged() const { return boolDamaged; }
    // The path the last successful load read.
    QString loadedFileName() const { return qstrLoaded; }

    // The file beside the settings store, and the one of the working folder that older
    // versions kept and that is still read while the first is missing.
    static QString fileName(bool boolBinary);
    static QString workingFolderFileName(bool boolBinary);
    static QString backupFileName(bool boolBinary);

private:
    bool take(const TUserFile& file, const QString& qstrPath, bool boolBinary, bool boolOnDisk);

    QList<TProvider> qlistProviders;
    bool boolDamaged = false;
    QString qstrLoaded;
    QString qstrLoadError;
    QString qstrSaveError;
    QString qstrSetAside;
    QString qstrSetAsideFrom;
};

#endif // TPROVIDERSTORE_H
