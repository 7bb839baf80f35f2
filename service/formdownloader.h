#ifndef FORMDOWNLOADER_H
#define FORMDOWNLOADER_H

// The window that downloads the program's installer once the user agreed to an update: progress,
// sizes and time remaining, the file kept in the download folder, then the offer to leave the
// program and start the installer. Only a file whose signature the installer verifier accepts is
// ever started, by its absolute path, without arguments; the program leaves once it runs
// (TProgramStart), and stays, telling why, when it does not.

#include <QByteArray>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace Ui
{
class FormDownloader;
}

class QAuthenticator;
class TProgramStart;
class QNetworkAccessManager;

class FormDownloader : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MaxRedirects = 1;
    // Seconds since 1970, for the time remaining.
    using Clock = std::function<qint64()>;

    explicit FormDownloader(QWidget* parent = nullptr);
    ~FormDownloader() override;

    // Replaces the wall clock (tests); an empty clock restores it.
    static void setClock(Clock clock);

    // The maker's signature of the installer, which it must carry to be started.
    void setSignature(const QByteArray& qbaSignature) { qbaInstallerSignature = qbaSignature; }
    QString downloadFolder() const { return qstrDownloadFolder; }
    QString fileName() const { return qstrFileName; }
    QString filePath() const { return qstrDownloadFolder + qstrFileName; }
    QString partPath() const { return filePath() + QStringLiteral(".part"); }
    // A transfer is under way (neither ended nor cancelled).
    bool isTransferring() const { return pReply != nullptr; }

signals:
    void downloadFinished(QString url, QString filepath);

public slots:
    void setUrlId(QString url);
    void startDownload(QUrl url);
    void setFileName(QString file);
    void setUserAgentString(QString agent);
    void setUseCustomInstallProcedures(bool custom);
    void finished();
    void openDownload();
    void installUpdate();
    void cancelDownload();
    void saveFile(qlonglong received, qlonglong total);
    void calculateSizes(qlonglong received, qlonglong total);
    void updateProgress(qlonglong received, qlonglong total);
    void calculateTimeRemaining(qlonglong received, qlonglong total);
    void slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator);

protected:
    // The title bar's close button asks as the stop button does.
    void closeEvent(QCloseEvent* event) override;

private:
    // Writes what the reply holds to the ".part" file.
    void storeAvailable();
    // Lets the current reply go: nothing it still delivers reaches the file.
    void dropReply();
    void restartPart();
    void showError(const QString& qstrText, const QString& qstrDetails = QString());
    // "Открыть" offered again, after the question was declined or the installer did not run.
    void offerOpen();

    Ui::FormDownloader* ui;
    QString qstrUrlId;
    qint64 startTime = 0;
    QString qstrDownloadFolder;
    QString qstrFileName;
    QPointer<QNetworkReply> pReply;
    QString qstrUserAgent;
    bool boolCustomInstall = false;
    // Made on first use (manager()).
    QNetworkAccessManager* manager();
    QNetworkAccessManager* pManager = nullptr;
    bool boolCancelled = false;
    qint64 bytesReceived = 0;
    qint64 bytesTotal = 0;

    QFile filePart;
    bool boolWriteFailed = false;
    QByteArray qbaInstallerSignature;
    // The install question was answered with Cancel: the window stays with "Открыть".
    bool boolInstallDeclined = false;
    // While the cancel question is open, the end of the transfer waits for its answer.
    bool boolConfirmingCancel = false;
    bool boolFinishPending = false;
    // The installer's start, until it has run or failed.
    QPointer<TProgramStart> pInstallerStart;
};

#endif // FORMDOWNLOADER_H
