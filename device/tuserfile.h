#ifndef TUSERFILE_H
#define TUSERFILE_H

// Reading a file that a person named (picked in a dialog, typed, or left in a folder): only a
// regular file is opened, never a pipe, a device or a folder, so that the window can't hang on
// it, and never more than the caller's bound. The failures come with a Russian text that names
// the file and the reason; the same texts serve the savers.

#include <QByteArray>
#include <QString>

class QFileDevice;
class QIODevice;

class TUserFile
{
public:
    enum class Status
    {
        Read,
        Missing,
        Folder,
        NotRegular, // a pipe, a device, a socket
        TooLarge,
        Unreadable
    };

    // Reads the whole file at `path` when it is a regular file of at most `maxSize` bytes.
    // On failure `bytes()` is empty and `errorText()` says why, naming the file.
    TUserFile(const QString& path, qint64 maxSize);
    // The same bound and texts for bytes that come from elsewhere (a buffer, a stream already
    // open): `name` stands for the file in the texts. The device is opened for reading if it is not.
    TUserFile(QIODevice& device, const QString& name, qint64 maxSize);

    bool ok() const { return enumStatus == Status::Read; }
    Status status() const { return enumStatus; }
    const QByteArray& bytes() const { return qbaBytes; }
    QString errorText() const { return qstrError; }
    // Only the reason, without the file's name.
    QString reason() const { return qstrReason; }

    // For a file that another component opens by its name: empty when `path` is a regular file
    // of at most `maxSize` bytes, otherwise the text that says why not.
    static QString problemOf(const QString& path, qint64 maxSize);

    // "<subject> больше <bound>", the bound as the person reads it: "Файл «…» больше 1 МБ" when
    // the file leads the message, "размер больше 1 МБ" after its name and a colon.
    static QString tooLargeText(const QString& subject, qint64 maxSize);
    // A size in the unit a person reads: "100 байт", "2 КБ", "1 МБ"; a size that is no whole
    // number of a larger unit stays in bytes, grouped ("65 528 байт"), so a bound is never rounded.
    static QString sizeText(qint64 bytes);
    // The system's reason for a failed open, read or write of `file` in Russian; "Недостаточно
    // места на диске" for a full disk. Falls back to the system's own text for a rare one.
    static QString reasonOf(const QFileDevice& file);
    // The same for an errno value.
    static QString reasonOfErrno(int error);
    // "<what> «<path>»: <reason>".
    static QString describe(const QString& what, const QString& path, const QString& reason);
    // The one way every saver tells a failed save: "Не удалось сохранить <what> «<path>»:
    // <reason>", what being the file's kind in words ("файл резервных копий").
    static QString saveFailedText(const QString& what, const QString& path, const QString& reason);
    // And a file that could not be read: "Не удалось прочитать <what> «<path>»: <reason>".
    static QString readFailedText(const QString& what, const QString& path, const QString& reason);
    // A damaged file kept under another name: "<What> повреждён и сохранён под именем <aside>".
    static QString setAsideText(const QString& what, const QString& aside);
    // Why nothing can be saved at `path` when a writer that keeps its cause to itself (the
    // settings store) failed: a trial file is written beside it and removed. Empty when the
    // trial went through.
    static QString whyNotWritable(const QString& path);

    // Moves a damaged file out of the way before anything is written in its place: to
    // "<path>.bak", or "<path>.bak.1", ".bak.2"… when that is taken, so an earlier copy is never
    // replaced. `aside` gets the new name (native), or `reason` why the file could not be moved.
    static bool setAside(const QString& path, QString& aside, QString& reason);
    // Keeps the damaged file at `path` aside and says so, naming it: "<what> «<path>» повреждён
    // и сохранён под именем <aside>", or, when it could not be moved (`moved` false), "<what>
    // «<path>» повреждён и оставлен как есть: <reason>".
    static QString setAsideDamaged(const QString& what, const QString& path, bool& moved);
    // Removes what saves of `path` cut off (the program ended amid one) left beside it: only a file
    // a save of ours named for the purpose (see write()) that no running save holds and that
    // belongs to this user. Any other file beside it, whatever its name or contents, is the
    // person's and stays. Returns how many were removed.
    static int removeLeftovers(const QString& path);
    // The prefix of the names a save of `path` writes into before the file takes their place:
    // hidden, and marked as no person names a file (".<name>.kd-save-" and six letters or digits).
    static QString temporaryPrefix(const QString& path);
    // Makes the folder with its missing parents, unless its name came from bytes that are no text
    // in the system's encoding (a home folder named in another one): the replacement characters
    // Qt reads there name another folder, beside the real one, which is never made. False when
    // the folder is not there afterwards.
    static bool makeFolder(const QString& folder);

    // How far a write got: Done, or the step that failed.
    enum class Written
    {
        Done,
        OpenFailed,
        WriteFailed
    };
    // Writes `bytes` to `path` whole or not at all: into a file beside it that takes its place
    // only when complete, so a failure leaves the old file as it was. What earlier saves of the
    // file left when they were cut off is removed first (removeLeftovers()). `reason` gets why not, in
    // Russian. `ownerOnly`: readable by the owner alone (the file holds a secret).
    // A character device at `path` (/dev/null) is written into, without waiting, and never
    // replaced by a file; a folder, a pipe or another special file is refused.
    static Written write(const QString& path, const QByteArray& bytes, QString& reason,
                         bool ownerOnly = false);

private:
    void read(const QString& path, qint64 maxSize);
    void readFrom(QIODevice& device, qint64 maxSize);
    void fail(Status status, const QString& reason);
    // The text of a failed read, naming the file once.
    static QString textOf(Status status, const QString& path, const QString& reason, qint64 maxSize);
    // Missing, Folder, NotRegular or TooLarge from a look at the path; Read when it may be opened.
    static Status look(const QString& path, qint64 maxSize, QString& reason);

    QString qstrPath;
    qint64 qint64MaxSize = 0;
    Status enumStatus = Status::Unreadable;
    QByteArray qbaBytes;
    QString qstrReason;
    QString qstrError;
};

#endif // TUSERFILE_H
