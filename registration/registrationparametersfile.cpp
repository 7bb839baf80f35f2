#include "registrationparametersfile.h"

#include "tfiledialogs.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcFnp, "nakopa.fnp", QtWarningMsg)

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

QString fnpFileFilter()
{
    return QStringLiteral("Параметры регистрации ККТ (*.fnp);;Все файлы (*)");
}

FnpFileResult chooseAndLoadRegistrationParameters(QWidget* parent, TRegistrationParameters& record,
                                                  QString* path, QString* description)
{
    const QString chosen =
        TFileDialogs::openFileName(parent, fnpOpenDialogTitle(), QString(), fnpFileFilter());
    if (path)
        *path = chosen;
    if (chosen.isEmpty())
        return FnpFileResult::Cancelled;
    return loadRegistrationParameters(chosen, record, description);
}

FnpFileResult loadRegistrationParameters(const QString& path, TRegistrationParameters& record,
                                         QString* description)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        if (description)
            *description = file.errorString();
        return FnpFileResult::OpenFailed;
    }
    // Looked at before reading: a huge file is not ours and would only cost memory.
    if (file.size() > FnpMaxFileSize)
    {
        qCWarning(lcFnp) << "too large for a parameter file:" << path << file.size();
        return FnpFileResult::Damaged;
    }
    const QByteArray bytes = file.read(FnpMaxFileSize + 1);
    if (bytes.size() > FnpMaxFileSize)
        return FnpFileResult::Damaged;
    const QJsonDocument document = QJsonDocument::fromBinaryData(bytes, QJsonDocument::Validate);
    if (!document.isObject())
    {
        qCWarning(lcFnp) << "not a parameter file:" << path;
        return FnpFileResult::Damaged;
    }
    record.read(document.object());
    return FnpFileResult::Done;
}

QByteArray registrationParametersBytes(const TRegistrationParameters& record)
{
    QJsonObject json;
    record.write(json);
    return QJsonDocument(json).toBinaryData();
}

FnpFileResult saveRegistrationParameters(const QString& path, const TRegistrationParameters& record,
                                         QString* description)
{
    const QByteArray bytes = registrationParametersBytes(record);
    // Written beside the old file and put in its place only when complete. Unbuffered: a
    // buffered flush that writes only part of the bytes still lets the commit go through.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    {
        if (description)
            *description = file.errorString();
        return FnpFileResult::OpenFailed;
    }
    if (file.write(bytes) != bytes.size())
    {
        if (description)
            *description = file.errorString();
        file.cancelWriting();
        file.commit();
        return FnpFileResult::WriteFailed;
    }
    if (!file.commit())
    {
        if (description)
            *description = file.errorString();
        qCWarning(lcFnp) << "cannot replace" << path << file.errorString();
        return FnpFileResult::WriteFailed;
    }
    return FnpFileResult::Done;
}
