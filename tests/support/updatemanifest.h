#ifndef UPDATEMANIFEST_H
#define UPDATEMANIFEST_H

// The program's update manifest as a server publishes it: one platform's object under "updates".

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QByteArray manifest(const QString& qstrPlatform, const QString& qstrVersion,
                           const QString& qstrDownload, const QByteArray& qbaSignature)
{
    const QJsonObject platform{{QStringLiteral("latest-version"), qstrVersion},
                               {QStringLiteral("download-url"), qstrDownload},
                               {QStringLiteral("open-url"), QString()},
                               {QStringLiteral("changelog"), QStringLiteral("Исправления")},
                               {QStringLiteral("signature"), QString::fromLatin1(qbaSignature.toBase64())}};
    const QJsonObject updates{{qstrPlatform, platform}};
    return QJsonDocument(QJsonObject{{QStringLiteral("updates"), updates}}).toJson();
}

#endif // UPDATEMANIFEST_H
