#include "tdownloadmanager.h"

#include "settingskeys.h"
#include "tuserfile.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

const char* const TDownloadManager::HttpsOnly =
    "Адрес загрузки ПО ККТ «%1» не подходит: он должен начинаться с https://.\n"
    "Проверьте адрес в параметрах обновления ПО ККТ.";
const char* const TDownloadManager::TooLarge = "файл больше 16 МБ: это не файл ПО ККТ.";

namespace
{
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
    // The address as asked for: the one the person set, whatever the redirects.
    QUrl url;
    QString target;
    QFile part;
    // Why the certificate was refused, when it was.
    QList<QSslError> sslErrors;
    // A child of the reply: it may end the transfer from its own time-out and outlive it.
    QTimer* silence = nullptr;
    qint64 received = 0;
    // The size the server announced; -1 until it does.
    qint64 total = -1;
    // Set when this side ended the download; the reply's own error says less.
    QString failure;
};

TDownloadManager::TDownloadManager() = default;

TDownloadManager::~TDownloadManager()
{
    // Nothing may report to the owner, which is being destroyed: every connection goes before
    // the replies are aborted (an abort finishes a reply at once).
    disconnect();
    if (pManager)
        pManager->disconnect(this);
    cancel();
    delete pManager;
}

void TDownloadManager::cancel()
{
    // Taken out of the list first: the abort finishes each reply at once, and downloadFinished()
    // then finds nothing to report.
    auto running = std::move(currentDownloads);
    currentDownloads.clear();
    for (auto& entry : running)
    {
        entry.first->disconnect(this);
        entry.second->silence->stop();
        entry.first->abort();
        entry.second->part.remove();
        entry.first->deleteLater();
    }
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
    return SettingsKeys::dataFolder();
}

void TDownloadManager::refuse(const QString& qstrMessage)
{
    qstrLastMessage = qstrMessage;
    // Reported as a failed download would be: after execute() has returned.
    QTimer::singleShot(0, this, [this, qstrMessage]() { emit signalError(qstrMessage); });
}

QString TDownloadManager::writeError(const QString& qstrPath, const QString& qstrWhy)
{
    return QStringLiteral("Ошибка записи файла «%1»:\n%2").arg(QDir::toNativeSeparators(qstrPath), qstrWhy);
}

QString TDownloadManager::failedText(const QUrl& url, const QString& qstrWhy)
{
    return QStringLiteral("Ошибка загрузки «%1»\n(сервер %2, порт %3):\n%4")
        .arg(url.toDisplayString(), url.host())
        .arg(url.port(443))
        .arg(qstrWhy);
}

QString TDownloadManager::stalledReason(qint64 intReceived, qint64 intTotal)
{
    const int seconds = (stallTimeout() + 999) / 1000;
    if (intReceived <= 0)
        return QStringLiteral("сервер принял соединение, но за %1 с не прислал ни одного байта. "
                              "Повторите поиск позже.")
            .arg(seconds);
    const QString received = intTotal > 0 ? QStringLiteral("%1 из %2").arg(intReceived).arg(intTotal)
                                          : QString::number(intReceived);
    return QStringLiteral(
               "сервер перестал передавать данные: получено %1 байт, больше ничего не приходило %2 с. "
               "Повторите поиск позже.")
        .arg(received)
        .arg(seconds);
}

QString TDownloadManager::certificateReason(const QList<QSslError>& errors, const QString& qstrHost)
{
    for (const QSslError& error : errors)
        switch (error.error())
        {
        case QSslError::HostNameMismatch:
            return QStringLiteral("сертификат сервера выдан не на имя %1.").arg(qstrHost);
        case QSslError::CertificateExpired:
            return QStringLiteral("срок действия сертификата сервера истёк.");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("срок действия сертификата сервера ещё не начался.");
        case QSslError::CertificateRevoked:
            return QStringLiteral("сертификат сервера отозван.");
        default:
            break;
        }
    return QStringLiteral("сертификат сервера не заверен известным удостоверяющим центром.");
}

QString TDownloadManager::networkReason(QNetworkReply* reply, const Transfer& transfer)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400)
    {
        const QString answer =
            QStringLiteral("сервер ответил «%1 %2»")
                .arg(status)
                .arg(QString::fromLatin1(
                         reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray().left(100))
                         .trimmed());
        if (status == 404 || status == 410)
            return answer +
                   QStringLiteral(": файла по этому адресу нет. Проверьте адрес и имя файла ПО ККТ.");
        if (status == 401 || status == 403 || status == 407)
            return answer + QStringLiteral(": загрузка требует имени и пароля.");
        return answer + QLatin1Char('.');
    }
    switch (reply->error())
    {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("сервер не принимает соединения. Проверьте адрес и номер порта.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("сервер с таким именем не найден. Проверьте адрес.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("сервер закрыл соединение, не передав файл целиком.");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("сервер не ответил вовремя.");
    case QNetworkReply::SslHandshakeFailedError:
        return transfer.sslErrors.isEmpty()
                   ? QStringLiteral("защищённое соединение не установлено (сервер говорит не по https?). "
                                    "Проверьте адрес и номер порта.")
                   : certificateReason(transfer.sslErrors, transfer.url.host());
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("больше %1 перенаправлений.").arg(MaximumRedirects);
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("сервер перенаправил загрузку на незащищённый адрес (не https).");
    case QNetworkReply::AuthenticationRequiredError:
        return QStringLiteral("сервер не даёт загрузить файл без имени и пароля.");
    default:
        break;
    }
    return QStringLiteral("ошибка сети (код %1). Проверьте адрес, номер порта и доступ к сети.")
        .arg(int(reply->error()));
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
        refuse(QString::fromUtf8(HttpsOnly).arg(qstrFile));
        return;
    }
    auto transfer = std::make_unique<Transfer>();
    transfer->url = url;
    transfer->target = targetPath();
    transfer->part.setFileName(partPathFor(transfer->target));
    TUserFile::makeFolder(dataFolder());
    // A part left by an interrupted run is started afresh.
    if (!transfer->part.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        refuse(writeError(transfer->target, TUserFile::reasonOf(transfer->part)));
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
    connect(reply, &QNetworkReply::sslErrors, this,
            [&t](const QList<QSslError>& errors) { t.sslErrors = errors; });

    t.silence = new QTimer(reply);
    t.silence->setSingleShot(true);
    t.silence->setInterval(stallTimeout());
    connect(t.silence, &QTimer::timeout, this,
            [this, reply, &t]()
            { endTransfer(reply, t, failedText(t.url, stalledReason(t.received, t.total))); });
    connect(reply, &QNetworkReply::metaDataChanged, this,
            [this, reply, &t]()
            {
                t.silence->start();
                const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
                if (length.isValid() &&
                    !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
                    t.total = length.toLongLong();
                // Told before the body: refused before a byte of it is stored.
                if (length.isValid() && length.toLongLong() > MaximumSize &&
                    !reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid())
                    endTransfer(reply, t, failedText(t.url, QString::fromUtf8(TooLarge)));
            });
    connect(reply, &QNetworkReply::readyRead, this,
            [this, reply, &t]()
            {
                t.silence->start();
                if (takeBytes(reply, t))
                    emit signalProgress(t.received, t.total);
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
        endTransfer(reply, transfer, failedText(transfer.url, QString::fromUtf8(TooLarge)));
        return false;
    }
    if (transfer.part.write(bytes) != bytes.size())
    {
        endTransfer(reply, transfer, writeError(transfer.target, TUserFile::reasonOf(transfer.part)));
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
        *qstrMessage = writeError(transfer.target, TUserFile::reasonOf(transfer.part));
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
        *qstrMessage = writeError(transfer.target, TUserFile::reasonOf(transfer.part));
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
    const QString why =
        joined.error() != QFileDevice::NoError ? TUserFile::reasonOf(joined) : TUserFile::reasonOf(earlier);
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
        message = failedText(transfer->url, networkReason(reply, *transfer));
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
