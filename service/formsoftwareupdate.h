#ifndef FORMSOFTWAREUPDATE_H
#define FORMSOFTWAREUPDATE_H

#include "sessionnumbers.h"
#include "tbasewidget.h"
#include "tdfu.h"
#include "tdownloadmanager.h"

#include <QQueue>
#include <QString>
#include <QTimer>

#include <functional>

class QMovie;

namespace Ui
{
class FormSoftwareUpdate;
}

// The register's firmware: looks for a newer one where the register says it is published
// (parameters 80 and 83), downloads and checks it, keeps the result of the last check, saves the
// file on request, and installs a found or chosen file over the register's USB boot loader.
//
// The installation waits for the boot loader only while the page is shown and at most
// BootLoaderWaitMs; while it waits or flashes, signalUpdateInProgress(true) asks the stack to
// leave the USB bus to the boot loader. Everything runs on the GUI thread; the DFU service is
// polled from single-shot timers.
class FormSoftwareUpdate : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionAbout = SessionNumbers::SoftwareUpdateAbout;
    static constexpr quint16 SessionParameters = SessionNumbers::SoftwareUpdateParameters;
    static constexpr quint16 SessionTest = SessionNumbers::SoftwareUpdateTest;
    static constexpr int BootLoaderWaitMs = 120000;

    // (parent, title, start path, filter) -> the chosen path, empty when cancelled.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    // (parent, title, text) -> true for Yes.
    using Question = std::function<bool(QWidget*, const QString&, const QString&)>;

    explicit FormSoftwareUpdate(QWidget* parent = nullptr);
    ~FormSoftwareUpdate() override;

    // Replace the dialogs (tests); an empty one restores the dialog.
    static void setOpenFileChooser(FileChooser chooser);
    static void setSaveFileChooser(FileChooser chooser);
    static void setQuestion(Question question);
    // How long the installation waits for the boot loader (tests shorten it); 0 restores it.
    static void setBootLoaderWait(int intMilliseconds);

    // Asked by the stack before it leaves the page: 1 to stay (flashing runs and the user keeps
    // it), 0 to leave (after stopping what ran, if the user chose so).
    int confirmAbortUpdate();
    // Whether the installation waits for the boot loader or flashes.
    bool isInstalling() const { return boolWaiting || (boolStarted && !boolEnded); }

    // The file check shared by the check and the installation: true, or false and the message.
    bool checkDfuFile(const QString& qstrPath, QString* qstrMessage);
    // What the check says of a downloaded file that the DFU service cannot read as firmware.
    static QString notFirmwareText(const QString& qstrAddress, const QString& qstrPath);
    // Where the firmware is fetched from, by the register's parameters 80 (address), 81 (port)
    // and 83 (file). An address with a scheme is the whole download address, as registers set
    // up before the port counted hold it: it keeps its own port (or its scheme's). An address
    // without one names the server: https, the port of parameter 81, and the file at the
    // server's root (or after the address's own path when that ends in "/").
    static QString downloadAddress(const QString& qstrAddress, quint16 quint16Port, const QString& qstrFile);
    // The version word of a file, split as the page shows it: "1.234" for 0x1234.
    static void splitVersion(int intBcd, quint32* version, quint32* build, QString* text);

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalAbout(quint16 quint16Session);
    void signalNotificationUpdate();
    void signalNotificationNotUpdate();
    void signalTest(quint16 quint16Session, QQueue<quint16>& qque);
    // The installation began waiting for the boot loader (true) or ended (false).
    void signalUpdateInProgress(bool boolRunning);

public slots:
    void slotViewPage();
    void slotGetAbout();
    void slotUpdateServer(quint16 quint16Session, QString& qstrValue);
    void slotUpdatePort(quint16 quint16Session, quint16 quint16Value);
    void slotUpdateMode(quint16 quint16Session, quint16 quint16Value);
    void slotUpdateFile(quint16 quint16Session, QString& qstrValue);
    void slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName, QString& qstrManufacturer,
                   QString& qstrVersion, QString& qstrBuild);
    void slotSessionCompleted(quint16 quint16Session);
    void slotDownloadsFinished();
    void slotError(QString qstr);
    void slotSaveUpdate();
    void slotStartFoundUpdate();
    void slotStartUpdateFromFile();
    void slotStartUpdate();
    void slotProcessUpdate();
    // The "Отмена" button while the installation waits: ends the wait for the boot loader.
    void slotCancelWait();
    // The "Отмена" button while the check downloads: ends the download, leaving nothing.
    void slotCancelSearch();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // How the file check ended: the service missing and a file it cannot read (or will not take)
    // are told apart, as a downloaded file of the second kind is the server's fault.
    enum class FileCheck
    {
        Passed,
        NoService,
        NotFirmware,
        OtherModel
    };
    FileCheck checkFile(const QString& qstrPath, QString* qstrMessage);
    void showDownloadProgress(qint64 intReceived, qint64 intTotal);
    // The check's download has ended, whichever way.
    void endDownload();
    void showError(const QString& qstrText);
    void showInfo(const QString& qstrText);
    void showMessage(const QString& qstrText, const QString& qstrIcon);
    void setMessageColour(const QColor& colour);
    void lockButtons();
    void unlockButtons();
    void endOfRun();
    void startBusyAnimation();
    void showLastTimes();
    void noteSearch();
    QString dataFolder() const;
    // The file name without any folder part.
    static QString plainName(const QString& qstrName);
    // Checks the file and, when it passes, waits for the boot loader; test 3 goes out only
    // after the check, so that a bad file never strands the register in its boot loader.
    void prepareInstallation(const QString& qstrPath, bool boolSendTest);
    // The wait for the boot loader ends without flashing, with this message.
    void endWait(const QString& qstrMessage, bool boolError);
    void finishInstallation();
    // Aborts a running flashing and collects its end.
    void stopFlashing();
    bool isShownPage() const;
    void setInstalling(bool boolRunning);

    Ui::FormSoftwareUpdate* ui;
    QString qstrNumber;
    QString qstrName;
    QString qstrManufacturer;
    quint32 quint32Version = 0;
    quint32 quint32Build = 0;
    TDFU objDFU;
    char bootLoaderBuffer[100] = {};
    bool boolWaiting = false;
    bool boolStarted = false;
    bool boolEnded = true;
    QMovie* pMovie;
    TDownloadManager objDownloader;
    QString qstrUpdateServer;
    quint16 quint16UpdatePort = 0;
    quint16 quint16UpdateMode = 0;
    QString qstrUpdateFile;
    // The address of the check's download, and whether it still runs.
    QString qstrDownloadAddress;
    bool boolDownloading = false;
    // The end of the wait for the boot loader.
    QTimer qtimerDeadline;
    // Told to the stack once per change.
    bool boolInstallingTold = false;
};

#endif // FORMSOFTWAREUPDATE_H
