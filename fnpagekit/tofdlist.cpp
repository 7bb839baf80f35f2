/*
 * Moves a list of server entries between memory and a binary JSON file. Both load() overloads wrap
 * their source in a TUserFile and pass it to take(), which parses the bytes and fills the list
 * through read(). save() runs the other way through write(). Failures stay behind as text and a
 * flag, which callers fetch afterwards.
 */
#include "tofdlist.h"

#include "binaryjson.h"
#include "jsonrecords.h"
#include "tuserfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcOfdList, "nakopa.ofd", QtCriticalMsg)

namespace
{
const QString BaseName = QStringLiteral("ofd.dat");
const QString KeyTable = QStringLiteral("table");
} // namespace

QString TOfdList::fileName()
{
    // nakopa sets no application name of its own, so the folder is named here as its settings are.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvane/nakopa/") + BaseName;
}

QString TOfdList::workingFolderFileName()
{
    return QDir::current().absoluteFilePath(BaseName);
}

bool TOfdList::load()
{
    const QString qstrOwn = fileName();
    QString qstrPath = qstrOwn;
    // The working folder counts only while the data folder has no file; an own file that exists
    // but is unreadable or damaged does not lead there.
    if (!QFileInfo::exists(qstrOwn) && QFileInfo::exists(workingFolderFileName()))
    {
        // An older version's directory; the next save puts it in the data folder.
        qstrPath = workingFolderFileName();
        qCInfo(lcOfdList) << "reading the directory of the working folder" << qstrPath;
    }
    // A regular file only, within a bound: a pipe or a device in its place would hang the wizard.
    return take(TUserFile(qstrPath, MaxFileSize), qstrPath, qstrPath == qstrOwn, true);
}

bool TOfdList::load(QIODevice& device, const QString& name)
{
    return take(TUserFile(device, name, MaxFileSize), name, true, false);
}

// Only the data folder's path is swept, as save() writes nowhere else.
void TOfdList::removeLeftovers()
{
    TUserFile::removeLeftovers(fileName());
}

bool TOfdList::take(const TUserFile& file, const QString& qstrPath, bool boolOwn, bool boolOnDisk)
{
    // Forgets the previous load's result. The entries are replaced only by read(), so the early
    // return below leaves them as they were.
    boolUnloadable = false;
    qstrLoadError.clear();
    if (!file.ok())
    {
        // A missing file holds nothing a save could destroy, so it does not mark the list; any
        // other failure of the own file does.
        boolUnloadable = boolOwn && file.status() != TUserFile::Status::Missing;
        if (boolUnloadable)
        {
            qstrLoadError = file.errorText();
            qCWarning(lcOfdList) << "cannot read" << qstrPath << file.reason();
        }
        return false;
    }
    const QJsonDocument document = BinaryJson::document(file.bytes());
    if (!document.isObject() && boolOnDisk)
    {
        // Kept aside at once and told when the dialog opens, before anything is written there.
        qCWarning(lcOfdList) << "not a directory:" << qstrPath;
        bool moved = false;
        qstrLoadError = TUserFile::setAsideDamaged(QStringLiteral("Файл справочника ОФД"), qstrPath, moved);
        // Once moved, the path is free for the next save. For the working folder's file boolOwn is
        // false, so the list stays unmarked even when the move fails.
        boolUnloadable = boolOwn && !moved;
    }
    else if (!document.isObject())
        boolUnloadable = boolOwn;
    // When the document is no object this passes an empty one, so old entries do not outlive a
    // damaged file.
    read(document.object());
    return true;
}

bool TOfdList::save()
{
    qstrSaveError.clear();
    const QString qstrPath = fileName();
    QString reason;
    if (!QDir().mkpath(QFileInfo(qstrPath).absolutePath()))
        reason = TUserFile::whyNotWritable(qstrPath);
    else
    {
        QJsonObject root;
        write(root);
        const QByteArray qbaData = BinaryJson::bytes(QJsonDocument(root));
        // Only Done counts as success; any other result falls through to the failure text shared
        // with mkpath().
        if (TUserFile::write(qstrPath, qbaData, reason) == TUserFile::Written::Done)
            return true;
    }
    if (reason.isEmpty())
        reason = QStringLiteral("не удалось создать папку");
    qCWarning(lcOfdList) << "cannot write" << qstrPath << reason;
    qstrSaveError = TUserFile::saveFailedText(QStringLiteral("файл справочника ОФД"), qstrPath, reason);
    return false;
}

QList<QStringList> TOfdList::rows() const
{
    QList<QStringList> texts;
    for (const TOfdEntry& entry : qlistEntries)
        texts << QStringList{entry.name(), entry.id(), entry.address(), QString::number(entry.port())};
    return texts;
}

void TOfdList::read(const QJsonObject& json)
{
    qlistEntries = JsonRecords::read<TOfdEntry>(json, KeyTable);
}

void TOfdList::write(QJsonObject& json) const
{
    JsonRecords::write(qlistEntries, KeyTable, json);
}
