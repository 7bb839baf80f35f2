/*
 * Loads and saves a registration record as binary JSON and supplies the titles, filter and start
 * folder for the pages' boxes. Both loaders wrap their source in a TUserFile and pass it to
 * takeParameters, which alone turns a read result into an FnpFileResult. Saving goes the other
 * way, from record to JSON to bytes, and looks at the old file before replacing it. No box but the
 * open dialog is shown here: callers get a result code and, through optional pointers, the text to
 * show.
 */
#include "registrationparametersfile.h"

#include "binaryjson.h"
#include "tfiledialogs.h"
#include "tuserfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

Q_LOGGING_CATEGORY(lcFnp, "nakopa.fnp", QtCriticalMsg)

QString fnpOpenFailedTitle()
{
    return QStringLiteral("Ошибка открытия файла.");
}

QString fnpDamagedTitle()
{
    return QStringLiteral("Ошибка чтения файла");
}

QString fnpWriteFailedTitle()
{
    return QStringLiteral("Ошибка записи файла");
}

QString fnpOpenDialogTitle()
{
    return QStringLiteral("Открытие файла параметров регистрации ККТ");
}

QString fnpSaveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Qt may name a documents folder that has not been created, so a non-empty path is not enough.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString fnpFileFilter()
{
    return QStringLiteral("Параметры регистрации ККТ (*.fnp);;Все файлы (*)");
}

FnpFileResult chooseAndLoadRegistrationParameters(QWidget* parent, TRegistrationParameters& record,
                                                  QString* path, QString* description)
{
    const QString chosen =
        TFileDialogs::openFileName(parent, fnpOpenDialogTitle(), QString(), fnpFileFilter());
    // Set before the cancel check, so a cancelled dialog leaves an empty string here, not the
    // caller's earlier name.
    if (path)
        *path = chosen;
    if (chosen.isEmpty())
        return FnpFileResult::Cancelled;
    return loadRegistrationParameters(chosen, record, description);
}

namespace
{
FnpFileResult takeParameters(const TUserFile& file, const QString& name, TRegistrationParameters& record,
                             QString* description)
{
    if (!file.ok())
    {
        // The one place where loading sets the description; for Damaged it keeps whatever the
        // caller had in it.
        if (description)
            *description = file.errorText();
        qCWarning(lcFnp) << "cannot read" << name << file.reason();
        return FnpFileResult::OpenFailed;
    }
    const QJsonDocument document = BinaryJson::document(file.bytes());
    if (!document.isObject())
    {
        qCWarning(lcFnp) << "not a parameter file:" << name;
        return FnpFileResult::Damaged;
    }
    // Reached only after both checks have passed, which is what leaves the record untouched on
    // failure.
    record.read(document.object());
    return FnpFileResult::Done;
}
} // namespace

FnpFileResult loadRegistrationParameters(const QString& path, TRegistrationParameters& record,
                                         QString* description)
{
    // A regular file only, within a bound: a pipe named *.fnp would hang the wizard, and a file
    // too large to be ours is said to be that, not damaged.
    return takeParameters(TUserFile(path, FnpMaxFileSize), path, record, description);
}

FnpFileResult loadRegistrationParameters(QIODevice& device, const QString& name,
                                         TRegistrationParameters& record, QString* description)
{
    return takeParameters(TUserFile(device, name, FnpMaxFileSize), name, record, description);
}

QByteArray registrationParametersBytes(const TRegistrationParameters& record)
{
    QJsonObject json;
    record.write(json);
    return BinaryJson::bytes(QJsonDocument(json));
}

FnpFileResult saveRegistrationParameters(const QString& path, const TRegistrationParameters& record,
                                         QString* description)
{
    const QByteArray bytes = registrationParametersBytes(record);
    QString reason;
    QString aside;
    // A damaged parameter file in the way is kept aside, never written over.
    const TUserFile old(path, FnpMaxFileSize);
    // An empty file, or one that already holds a JSON object, is replaced without a copy being
    // kept.
    if (old.ok() && !old.bytes().isEmpty() && !BinaryJson::document(old.bytes()).isObject())
    {
        bool moved = false;
        aside = TUserFile::setAsideDamaged(QStringLiteral("Прежний файл параметров регистрации ККТ"), path,
                                           moved);
        if (!moved)
            reason = aside;
    }
    // A reason already set means the damaged file could not be moved, so nothing is written and
    // the save ends as OpenFailed.
    const TUserFile::Written written =
        reason.isEmpty() ? TUserFile::write(path, bytes, reason) : TUserFile::Written::OpenFailed;
    if (written == TUserFile::Written::Done)
    {
        // Empty when nothing was moved, which clears any older text of the caller's.
        if (description)
            *description = aside;
        return FnpFileResult::Done;
    }
    if (description)
        *description =
            TUserFile::saveFailedText(QStringLiteral("файл параметров регистрации ККТ"), path, reason);
    qCWarning(lcFnp) << "cannot write" << path << reason;
    // Whatever is neither Done nor OpenFailed is reported as WriteFailed.
    return written == TUserFile::Written::OpenFailed ? FnpFileResult::OpenFailed : FnpFileResult::WriteFailed;
}
