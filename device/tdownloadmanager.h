#ifndef TDOWNLOADMANAGER_H
#define TDOWNLOADMANAGER_H

// Fetches the register's firmware over HTTPS into the data folder under a name the caller sets.
// Several downloads may run at once; signalDownloadsFinished() tells that the last one has ended
// and it did not fail. The address and the name come from the register, so both are checked:
// only https (also for every redirect, at most three), and a plain file name in the data folder.
//
// Lives on the GUI thread; the network layer reports back by signals.

#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSslError>
#include <QString>

class QAuthenticator;
class QNetworkReply;
class QSettings;

class TDownloadManager : public QObject
{
    Q_OBJECT
public:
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

    static const char* const DownloadFailed;
    static const char* const HttpsOnly;

signals:
    void signalDownloadsFinished();
    void signalError(QString qstrError);

public slots:
    void execute(QString qstrFile);
    void downloadFinished(QNetworkReply* reply);
    void sslErrors(QList<QSslError> errors);
    void slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

private:
    // A download that was refused before its request: reported once control is back in the loop.
    void refuse(const QString& qstrMessage);
    // Appends the body to the target file; false with lastMessage set when it could not be written.
    bool store(const QByteArray& qbaData);

    QNetworkAccessManager objManager;
    QList<QNetworkReply*> currentDownloads;
    QString qstrFileName;
    QString qstrLastMessage;
    QSettings* pSettings;
};

#endif // TDOWNLOADMANAGER_H
