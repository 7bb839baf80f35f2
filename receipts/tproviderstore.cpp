#include "tproviderstore.h"

#include "binaryjson.h"
#include "jsonrecords.h"
#include "terror.h"
#include "tuserfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcSuppliers, "kassadesk.suppliers", QtCriticalMsg)

namespace
{
const QString KeyProvider = QStringLiteral("provider");

QString baseName(bool boolBinary)
{
    return boolBinary ? QStringLiteral("adata.dat") : QStringLiteral("adata.json");
}

// True when the bytes are a supplier list: a document whose root object holds a "provider"
// array. Anything else is someone's data we must not overwrite unseen.
bool parse(const QByteArray& qbaData, bool boolBinary, QJsonObject& root)
{
    const QJsonDocument document =
        boolBinary ? BinaryJson::document(qbaData) : QJsonDocument::fromJson(qbaData);
    root = document.isObject() ? document.object() : QJsonObject();
    return document.isObject() && root.value(KeyProvider).isArray();
}

// What lies at the path, when it is there and is not a supplier list; an empty file holds
// nothing worth keeping, and a device (/dev/null) nothing at all.
bool holdsForeignData(const QString& qstrPath, bool boolBinary, bool& boolUnreadable)
{
    boolUnreadable = false;
    // Read as every supplier list is: a regular file within the bound, never a pipe.
    const TUserFile file(qstrPath, TProviderStore::MaxFileSize);
    switch (file.status())
    {
    case TUserFile::Status::Read:
        break;
    case TUserFile::Status::Missing:
        return false;
    case TUserFile::Status::NotRegular:
    case TUserFile::Status::Folder:
        // Nothing of the person's to keep; the write says why it cannot go there.
        return false;
    default:
        boolUnreadable = true;
        return false;
    }
    QJsonObject root;
    return !file.bytes().isEmpty() && !parse(file.bytes(), boolBinary, root);
}

} // namespace

QString TProviderStore::fileName(bool boolBinary)
{
#ifdef Q_OS_WIN
    // There the native store is the registry, which has no folder to lie beside.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/') +
           baseName(boolBinary);
#else
    const QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    return QFileInfo(settings.fileName()).absolutePath() + QLatin1Char('/') + baseName(boolBinary);
#endif
}

QString TProviderStore::workingFolderFileName(bool boolBinary)
{
    return QDir::current().absoluteFilePath(baseName(boolBinary));
}

QString TProviderStore::backupFileName(bool boolBinary)
{
    return fileName(boolBinary) + QStringLiteral(".bak");
}

bool TProviderStore::load(bool boolBinary)
{
    QString qstrPath = fileName(boolBinary);
    if (!QFileInfo::exists(qstrPath) && QFileInfo::exists(workingFolderFileName(boolBinary)))
    {
        // The list of an older version, kept in the working folder; the next save puts it
        // beside the settings store, after which this one is no longer read.
        qstrPath = workingFolderFileName(boolBinary);
        qCInfo(lcSuppliers) << "reading the supplier list of the working folder" << qstrPath;
    }
    // A regular file only, within a bound: a pipe or a device in its place would hang the page.
    return take(TUserFile(qstrPath, MaxFileSize), qstrPath, boolBinary, true);
}

bool TProviderStore::load(QIODevice& device, const QString& name, bool boolBinary)
{
    return take(TUserFile(device, name, MaxFileSize), name, boolBinary, false);
}

void TProviderStore::removeLeftovers()
{
    TUserFile::removeLeftovers(fileName(true));
    TUserFile::removeLeftovers(fileName(false));
}

void TProviderStore::tellLoadProblem(QObject* owner) const
{
    const QString text = qstrLoadError;
    if (text.isEmpty())
        return;
    // After the dialog has appeared, so that the box stands over it.
    QMetaObject::invokeMethod(
        owner,
        [owner, text]()
        {
            TError::Box box;
            box.title = QStringLiteral("Ошибка");
            box.text = text;
            box.owner = owner;
            box.plainText = true;
            TError::present(box);
        },
        Qt::QueuedConnection);
}

bool TProviderStore::take(const TUserFile& file, const QString& qstrPath, bool boolBinary, bool boolOnDisk)
{
    qstrLoadError = file.ok() || file.status() == TUserFile::Status::Missing ? QString() : file.errorText();
    if (!file.ok())
    {
        if (!qstrLoadError.isEmpty())
            qCWarning(lcSuppliers) << "cannot read" << qstrPath << file.reason();
        return false;
    }
    const QByteArray qbaData = file.bytes();
    QJsonObject root;
    boolDamaged = !qbaData.isEmpty() && !parse(qbaData, boolBinary, root);
    if (boolDamaged && boolOnDisk)
    {
        // Kept aside at once and told by whoever read it, before anything is written there.
        qCWarning(lcSuppliers) << "not a supplier list, kept aside:" << qstrPath;
        bool moved = false;
        qstrLoadError =
            TUserFile::setAsideDamaged(QStringLiteral("Файл списка поставщиков"), qstrPath, moved);
        boolDamaged = !moved;
    }
    read(root);
    qstrLoaded = qstrPath;
    return true;
}

QString TProviderStore::setAsideText() const
{
    return qstrSetAside.isEmpty()
               ? QString()
               : TUserFile::setAsideText(QStringLiteral("Прежний файл списка поставщиков «%1»")
                                             .arg(QDir::toNativeSeparators(qstrSetAsideFrom)),
                                         qstrSetAside);
}

bool TProviderStore::save(bool boolBinary)
{
    qstrSaveError.clear();
    qstrSetAside.clear();
    const QString qstrPath = fileName(boolBinary);
    qstrSetAsideFrom = qstrPath;
    const auto failed = [&](const QString& reason)
    {
        qCWarning(lcSuppliers) << "cannot write" << qstrPath << reason;
        qstrSaveError =
            TUserFile::saveFailedText(QStringLiteral("файл списка поставщиков"), qstrPath, reason);
        // A damaged file already kept aside is told with the failure: it is no longer where it was.
        if (!qstrSetAside.isEmpty())
            qstrSaveError += QLatin1Char('\n') + setAsideText();
        return false;
    };
    if (!QDir().mkpath(QFileInfo(qstrPath).absolutePath()))
    {
        const QString reason = TUserFile::whyNotWritable(qstrPath);
        return failed(reason.isEmpty() ? QStringLiteral("не удалось создать папку") : reason);
    }
    bool boolUnreadable = false;
    if (holdsForeignData(qstrPath, boolBinary, boolUnreadable))
    {
        // Damaged since it was read: kept aside as well, replacing no earlier copy.
        QString reason;
        if (!TUserFile::setAside(qstrPath, qstrSetAside, reason))
            return failed(QStringLiteral("файл повреждён, а сохранить его под другим именем не удалось: ") +
                          reason);
    }
    if (boolUnreadable)
    {
        // What we cannot read we cannot judge: leave it as it is.
        return failed(QStringLiteral("прежний файл не удалось прочитать, он оставлен как есть"));
    }

    QJsonObject root;
    write(root);
    const QJsonDocument document(root);
    const QByteArray qbaData = boolBinary ? BinaryJson::bytes(document) : document.toJson();

    QString reason;
    if (TUserFile::write(qstrPath, qbaData, reason) != TUserFile::Written::Done)
        return failed(reason);
    return true;
}

void TProviderStore::read(const QJsonObject& json)
{
    qlistProviders = JsonRecords::read<TProvider>(json, KeyProvider);
}

void TProviderStore::write(QJsonObject& json) const
{
    JsonRecords::write(qlistProviders, KeyProvider, json);
}

TProvider TProviderStore::at(int intIndex) const
{
    if (intIndex < 0 || intIndex >= qlistProviders.size())
        return TProvider();
    return qlistProviders.at(intIndex);
}

TProviderStore& TProviderStore::operator=(const QList<TProvider>& list)
{
    qlistProviders = list;
    return *this;
}
