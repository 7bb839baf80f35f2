#include "tdownloadmanager.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

const char* const TDownloadManager::DownloadFailed = "Ошибка загрузки\n";
const char* const TDownloadManager::HttpsOnly = "Адрес загрузки ПО ККТ должен начинаться с https://";

namespace
{
const QString KeyDataFolder = QStringLiteral("dFolder");
constexpr int MaximumRedirects = 3;

QString lastPathPart(const QString& qstrName)
{
    const int slash = qMax(qstrName.lastIndexOf(QLatin1Char('/')), qstrName.lastIndexOf(QLatin1Char('\\')));
    return qstrName.mid(slash + 1);
}
} // namespace

TDownloadManager::TDownloadManager()
    : pSettings(new QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()))
{
    connect(&objManager, &QNetworkAccessManager::finished, this, &TDownloadManager::downloadFinished);
    connect(&objManager, &QNetworkAccessManager::authenticationRequired, this,
            &TDownloadManager::slotAuthenticationRequired);
}

TDownloadManager::~TDownloadManager()
{
    // The replies belong to the manager, which goes with this object; none may report meanwhile.
    for (QNetworkReply* reply : currentDownloads)
    {
        reply->disconnect(this);
        reply->abort();
    }
    delete pSettings;
}

void TDownloadManager::setFileName(QString qstrName)
{
    // The name comes from the register: it never leads out of the data folder.
    qstrFileName = lastPathPart(qstrName);
}

QString TDownloadManager::dataFolder() const
{
    pSettings->sync();
    QString folder = pSettings->value(KeyDataFolder).toString();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/');
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void TDownloadManager::refuse(const QString& qstrMessage)
{
    qstrLastMessage = qstrMessage;
    // Reported as a failed download would be: after execute() has returned.
    QTimer::singleShot(0, this, [this, qstrMessage]() { emit signalError(qstrMessage); });
}

void TDownloadManager::execute(QString qstrFile)
{
    if (qstrFileName.isEmpty() || qstrFileName == QLatin1String(".") || qstrFileName == QLatin1String(".."))
    {
        refuse(QStringLiteral("Недопустимое имя файла ПО ККТ: «%1»").arg(qstrFileName));
        return;
    }
    const QUrl url = QUrl::fromEncoded(qstrFile.toLocal8Bit(), QUrl::TolerantMode);
    // The firmware is flashed into the register: it comes only over a checked connection.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    {
        refuse(QString::fromUtf8(HttpsOnly));
        return;
    }
    QNetworkRequest request(url);
    // A redirect may not leave https (Qt refuses a less safe one) and the chain is short.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaximumRedirects);
    QNetworkReply* reply = objManager.get(request);
    currentDownloads.append(reply);
    connect(reply, &QNetworkReply::sslErrors, this, &TDownloadManager::sslErrors);
}

bool TDownloadManager::store(const QByteArray& qbaData)
{
    const QString path = targetPath();
    QDir().mkpath(dataFolder());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    {
        qstrLastMessage = QStringLiteral("Ошибка записи файла %1:\n%2").arg(path, file.errorString());
        return false;
    }
    if (file.write(qbaData) != qbaData.size() || !file.flush())
    {
        qstrLastMessage = QStringLiteral("Ошибка записи файла %1:\n%2").arg(path, file.errorString());
        file.close();
        // A part of the firmware is worse than none: nothing may flash it later.
        if (QFileInfo(path).isFile())
            file.remove();
        return false;
    }
    file.close();
    return true;
}

void TDownloadManager::downloadFinished(QNetworkReply* reply)
{
    if (!currentDownloads.contains(reply))
        return;
    bool failed = false;
    if (reply->error() != QNetworkReply::NoError)
    {
        failed = true;
        qstrLastMessage = QString::fromUtf8(DownloadFailed);
    }
    else
    {
        const QByteArray data = reply->readAll();
        if (!data.isEmpty() && !store(data))
            failed = true;
    }
    currentDownloads.removeAll(reply);
    reply->deleteLater();
    if (failed)
        emit signalError(qstrLastMessage);
    else if (currentDownloads.isEmpty())
        emit signalDownloadsFinished();
}

void TDownloadManager::sslErrors(QList<QSslError>)
{
    // Not ignored: the reply ends with a network error and takes the failure path.
}

void TDownloadManager::slotAuthenticationRequired(QNetworkReply*, QAuthenticator* authenticator)
{
    authenticator->setUser(QStringLiteral("anonymous"));
    authenticator->setPassword(QString());
}
