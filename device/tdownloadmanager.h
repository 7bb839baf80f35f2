#ifndef TDOWNLOADMANAGER_H
#define TDOWNLOADMANAGER_H

// Fetches the register's firmware over HTTPS into the data folder under a name the caller sets.
// Several downloads may run at once; signalDownloadsFinished() tells that the last one has ended
// and it did not fail. The address and the name come from the register, so both are checked:
// only https (also for every redirect, at most three), and a plain file name in the data folder.
//
// A body goes to "<name>.part" as it arrives and takes its name only when it is whole, so that
// an interrupted program never leaves a cut firmware file behind. A download ends with an error
// when no byte comes for StallTimeoutMs (the text says whether any byte came at all) or when it
// grows beyond MaximumSize; cancel() ends every download at once, leaving nothing.
//
// Lives on the GUI thread; the network layer reports back by signals. The network manager is
// made on the first download: an idle program starts no network thread.

#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

#include <map>
#include <memory>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

class TDownloadManager : public QObject
{
    Q_OBJECT
public:
    // The DFU service reads no file larger than 16 MiB; firmware files are a few MB.
    static constexpr qint64 MaximumSize = 16 * 1024 * 1024;
    static constexpr int StallTimeoutMs = 60000;

    TDownloadManager();
    ~TDownloadManager() override;

    // The name under which the next finished downloads are stored in the data folder; only the
    // part after the last "/" or "\" counts.
    void setFileName(QString qstrName);
    // The data folder with a trailing "/": the key "dFolder", by default the application's data
    // location.
    QString dataFolder() const;
    // Where a finished download goes.
    QString targetPath() const { return dataFolder() + qstrFileName; }

    // How long a download may go without a byte (tests shorten it); 0 restores StallTimeoutMs.
    static void setStallTimeout(int intMilliseconds);

    // "Ошибка загрузки «<address>»\n(сервер <host>, порт <port>):\n<why>".
    static QString failedText(const QUrl& url, const QString& qstrWhy);
    // Why a stalled download ended: that no byte came, or how much came before the silence
    // (intTotal < 0 when the server did not announce the size).
    static QString stalledReason(qint64 intReceived, qint64 intTotal);

    // The address that is not https ("%1"); the reasons of a download ended from this side.
    static const char* const HttpsOnly;
    static const char* const TooLarge;

signals:
    void signalDownloadsFinished();
    void signalError(QString qstrError);
    // Bytes stored so far and the announced size (-1 when not announced).
    void signalProgress(qint64 intReceived, qint64 intTotal);

public slots:
    void execute(QString qstrFile);
    // Ends every running download from this side: no signal follows and no file is left.
    void cancel();
    void downloadFinished(QNetworkReply* reply);
    void sslErrors(QList<QSslError> errors);
    void slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    struct Transfer;

    QNetworkAccessManager* manager();
    // A download that was refused before its request: reported once control is back in the loop.
    void refuse(const QString& qstrMessage);
    // A free "<target>.part" name: two downloads of one name write apart.
    QString partPathFor(const QString& qstrTarget) const;
    // Writes what the reply holds to its part file; false when it failed or grew too large.
    bool takeBytes(QNetworkReply* reply, Transfer& transfer);
    // Ends the reply from this side with the message; it then finishes with an error.
    void endTransfer(QNetworkReply* reply, Transfer& transfer, const QString& qstrMessage);
    // Gives the whole part file its name (appended to a file already there); false with the
    // message set.
    bool commit(Transfer& transfer, QString* qstrMessage);
    static QString writeError(const QString& qstrPath, const QString& qstrWhy);
    // Why a reply failed, in Russian, with what to check where the cause is not known.
    static QString networkReason(QNetworkReply* reply, const Transfer& transfer);
    static QString certificateReason(const QList<QSslError>& errors, const QString& qstrHost);

    // Made on first use; owned.
    QNetworkAccessManager* pManager = nullptr;
    // The downloads started and not yet finished.
    std::map<QNetworkReply*, std::unique_ptr<Transfer>> currentDownloads;
    QString qstrFileName;
    QString qstrLastMessage;
};

#endif // TDOWNLOADMANAGER_H
