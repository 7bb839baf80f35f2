#include "tdownloadmanager.h"

#include "tuserfile.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

const char* const TDownloadManager::DownloadFailed = "Ошибка загрузки\n";
const char* const TDownloadManager::HttpsOnly = "Адрес загрузки ПО ККТ должен начинаться с https://";
const char* const TDownloadManager::Stalled = "Ошибка загрузки\nСервер не передаёт данные.";
const char* const TDownloadManager::TooLarge = "Ошибка загрузки\nФайл больше 16 МБ: это не файл ПО ККТ.";

namespace
{
const QString KeyDataFolder = QStringLiteral("dFolder");
const QString PartSuffix = QStringLiteral(".part");
constexpr int MaximumRedirects = 3;

QString lastPathPart(const QString& qstrName)
{
    const int slash = qMax(qstrName.lastIndexOf(QLatin1Char('/')), qstrName.lastIndexOf(QLatin1Char('\\')));
    return qstrName.mid(slash + 1);
}

int& stallTimeout()
{
    static int timeout = TDownloadManager::StallTimeoutMs;
    return timeout;
}
} // namespace

// One download on its way: the part file it streams into and its watch for silence.
struct TDownloadManager::Transfer
{
    QString target;
    QFile part;
    // A child of the reply: it may end the transfer from its own time-out and outlive it.
    QTimer* silence = nullptr;
    qint64 received = 0;
    // Set when this side ended the download; the reply's own error says less.
    QString failure;
};

TDownloadManager::TDownloadManager()
    : pSettings(new QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName()))
{
}

TDownloadManager::~TDownloadManager()
{
    // Nothing may report to the owner, which is being destroyed: every connection goes before
    // the replies are aborted (an abort finishes a reply at once).
    disconnect();
    if (pManager)
        pManager->disconnect(this);
    for (auto& entry : currentDownloads)
    {
        entry.first->disconnect(this);
        entry.second->silence->stop();
        entry.first->abort();
        entry.second->part.remove();
    }
    currentDownloads.clear();
    delete pManager;
    delete pSettings;
}

QNetworkAccessManager* TDownloadManager::manager()
{
    if (!pManager)
    {
        pManager = new QNetworkAccessManager;
        connect(pManager, &QNetworkAccessManager::finished, this, &TDownloadManager::downloadFinished);
        connect(pManager, &QNetworkAccessManager::authenticationRequired, this,
                &TDownloadManager::slotAuthenticationRequired);
    }
    return pManager;
}

void TDownloadManager::setStallTimeout(int intMilliseconds)
{
    stallTimeout() = intMilliseconds > 0 ? intMilliseconds : StallTimeoutMs;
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

QString TDownloadManager::writeError(const QString& qstrPath, const QString& qstrWhy)
{
    return QStringLiteral("Ошибка записи файла %1:\n%2").arg(qstrPath, qstrWhy);
}

QString TDownloadManager::partPathFor(const QString& qstrTarget) const
{
    for (int n = 1;; ++n)
    {
        const QString path = n == 1 ? qstrTarget + PartSuffix
                                    : qstrTarget + QLatin1Char('.') + QString::number(n) + PartSuffix;
        bool used = false;
        for (const auto& entry : currentDownloads)
            used = used || entry.second->part.fileName() == path;
        if (!used)
            return path;
    }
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
    auto transfer = std::make_unique<Transfer>();
    transfer->target = targetPath();
    transfer->part.setFileName(partPathFor(transfer->target));
    TUserFile::makeFolder(dataFolder());
    // A part left by an interrupted run is started afresh.
    if (!transfer->part.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        refuse(writeError(transfer->target, transfer->part.errorString()));
        return;
    }
    QNetworkRequest request(url);
    // A redirect may not leave https (Qt refuses a less safe one) and the chain is short.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaximumRedirects);
    QNetworkReply* reply = manager()->get(request);
    Transfer& t = *transfer;
    currentDownloads[reply] = std::move(transfer);
    connect(reply, &QNetworkReply::sslErrors, this, &TDownloadManager::sslErrors);

    t.silence = new QTimer(reply);
    t.silence->setSingleShot(true);
    t.silence->setInterval(stallTimeout());
    connect(t.silence, &QTimer::timeout, this,
            [this, reply, &t]() { endTransfer(reply, t, QString::fromUtf8(Stalled)); });
    connect(reply, &QNetworkReply::metaDataChanged, this,
            [this, reply, &t]()
            {
                t.silence->start();
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                // Told before the body: refused before a byte of it is stored.
                if (length.isValid() && length.toLongLong() > MaximumSize &&
                    !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
                    endTransfer(reply, t, QString::fromUtf8(TooLarge));
            });
    connect(reply, &QNetworkReply::readyRead, this,
            [this, reply, &t]()
            {
                t.silence->start();
                takeBytes(reply, t);
            });
    t.silence->start();
}

bool TDownloadManager::takeBytes(QNetworkReply* reply, Transfer& transfer)
{
    if (!transfer.failure.isEmpty())
        return false;
    const QByteArray bytes = reply->readAll();
    if (bytes.isEmpty())
        return true;
    transfer.received += bytes.size();
    if (transfer.received > MaximumSize)
    {
        endTransfer(reply, transfer, QString::fromUtf8(TooLarge));
        return false;
    }
    if (transfer.part.write(bytes) != bytes.size())
    {
        endTransfer(reply, transfer, writeError(transfer.target, transfer.part.errorString()));
        return false;
    }
    return true;
}

void TDownloadManager::endTransfer(QNetworkReply* reply, Transfer& transfer, const QString& qstrMessage)
{
    if (!transfer.failure.isEmpty())
        return;
    transfer.failure = qstrMessage;
    transfer.silence->stop();
    // Finishes the reply at once: downloadFinished() takes it and this transfer goes.
    reply->abort();
}

bool TDownloadManager::commit(Transfer& transfer, QString* qstrMessage)
{
    if (!transfer.part.flush())
    {
        *qstrMessage = writeError(transfer.target, transfer.part.errorString());
        return false;
    }
    transfer.part.close();
    const QFileInfo target(transfer.target);
    if (target.exists() && !target.isFile())
    {
        *qstrMessage = writeError(transfer.target, QStringLiteral("это не файл"));
        return false;
    }
    if (!target.exists())
    {
        if (transfer.part.rename(transfer.target))
            return true;
        *qstrMessage = writeError(transfer.target, transfer.part.errorString());
        return false;
    }
    // A file of this name is there already (an earlier download of the same name): the new
    // body follows it, in a whole file that replaces it.
    QFile joined(transfer.part.fileName() + PartSuffix);
    QFile earlier(transfer.target);
    bool ok = joined.open(QIODevice::WriteOnly | QIODevice::Truncate) && earlier.open(QIODevice::ReadOnly) &&
              transfer.part.open(QIODevice::ReadOnly);
    for (QFile* from : {&earlier, &transfer.part})
        while (ok && !from->atEnd())
        {
            const QByteArray block = from->read(1 << 16);
            ok = !block.isEmpty() && joined.write(block) == block.size();
        }
    ok = ok && joined.flush();
    const QString why = joined.error() != QFileDevice::NoError ? joined.errorString() : earlier.errorString();
    joined.close();
    earlier.close();
    transfer.part.close();
    ok = ok && earlier.remove() && joined.rename(transfer.target);
    if (!ok)
    {
        joined.remove();
        *qstrMessage = writeError(transfer.target, why);
    }
    return ok;
}

void TDownloadManager::downloadFinished(QNetworkReply* reply)
{
    const auto found = currentDownloads.find(reply);
    if (found == currentDownloads.end())
        return;
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    currentDownloads.erase(found);
    transfer->silence->stop();
    reply->disconnect(this);

    // A part that takes the target's name no longer has its own (QFile follows a rename).
    const QString partPath = transfer->part.fileName();
    QString message = transfer->failure;
    if (message.isEmpty() && reply->error() != QNetworkReply::NoError)
        message = QString::fromUtf8(DownloadFailed);
    if (message.isEmpty() && takeBytes(reply, *transfer) && transfer->failure.isEmpty())
    {
        // A reply without data leaves no file.
        if (transfer->received > 0)
            commit(*transfer, &message);
    }
    else if (message.isEmpty())
    {
        message = transfer->failure;
    }
    transfer->part.close();
    // Only a whole file keeps a name: a part is never left to be flashed later.
    if (QFileInfo::exists(partPath))
        QFile::remove(partPath);
    reply->deleteLater();

    if (!message.isEmpty())
    {
        qstrLastMessage = message;
        emit signalError(message);
    }
    else if (currentDownloads.empty())
    {
        emit signalDownloadsFinished();
    }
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
