/*
 * Downloads an update installer over https, checks that it arrived whole, and offers to run it.
 * Bytes go into a part file, which takes the installer's name only after finished() has accepted
 * the transfer; installUpdate then asks the user and openDownload verifies the signature and
 * starts the program. pReply marks the transfer in progress, and the flags beside it carry the
 * user's choices between slots that may run while a message box is open. startDownload resets this
 * state, so the same window serves repeated downloads.
 */
#include "formdownloader.h"
#include "ui_formdownloader.h"

#include "settingskeys.h"
#include "terror.h"
#include "tinstallerverifier.h"
#include "tprogramstart.h"
#include "tsettingssaver.h"
#include "tuserfile.h"
#include "updatehelpers.h"

#include <QAuthenticator>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace
{
// Limits the time without any data, not the whole download, so a slow but steady transfer is not
// cut off.
constexpr int TransferTimeoutMs = 60000;
const char* const StartFailed = "Ошибка запуска программы обновления";

// An empty function means the system time; setClock replaces it for all instances.
FormDownloader::Clock& currentClock()
{
    static FormDownloader::Clock current;
    return current;
}

qint64 now()
{
    return currentClock() ? currentClock()() : QDateTime::currentSecsSinceEpoch();
}

// Inserts the text as HTML without escaping it, so callers pass fixed texts only.
QString heading(const QString& qstrText)
{
    return QStringLiteral("<h3>") + qstrText + QStringLiteral("</h3>");
}

QString remaining(const QString& qstrWhat)
{
    return QStringLiteral("Осталось") + QStringLiteral(": ") + qstrWhat;
}

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}
} // namespace

FormDownloader::FormDownloader(QWidget* parent) : QWidget(parent, Qt::Dialog), ui(new Ui::FormDownloader)
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/main/Kassadesk48.png")));
    ui->labelPng->setPixmap(QPixmap(QStringLiteral(":/main/downloading-updates-64.png")));
    ui->openButton->setEnabled(false);
    ui->openButton->hide();
    resize(425, 143);
    setFixedSize(minimumSizeHint());

    qstrDownloadFolder = SettingsKeys::dataFolder();

    connect(ui->stopButton, &QPushButton::clicked, this, &FormDownloader::cancelDownload);
    connect(ui->openButton, &QPushButton::clicked, this, &FormDownloader::installUpdate);
}

QNetworkAccessManager* FormDownloader::manager()
{
    // Made at the first download (see Updater::manager).
    if (!pManager)
    {
        pManager = new QNetworkAccessManager(this);
        connect(pManager, &QNetworkAccessManager::authenticationRequired, this,
                &FormDownloader::slotAuthenticationRequired);
    }
    return pManager;
}

FormDownloader::~FormDownloader()
{
    // Must come before ui is deleted: the reply's slots write to the widgets.
    dropReply();
    delete ui;
}

void FormDownloader::setClock(Clock clockFunction)
{
    currentClock() = std::move(clockFunction);
}

void FormDownloader::setUrlId(QString url)
{
    qstrUrlId = url;
}

void FormDownloader::startDownload(QUrl url)
{
    // An earlier transfer must never write into the file of this one.
    dropReply();
    bytesReceived = 0;
    bytesTotal = 0;
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    ui->stopButton->setText(QStringLiteral("Стоп"));
    ui->downloadLabel->setText(QStringLiteral("Загрузка обновлений"));
    ui->timeLabel->setText(remaining(QStringLiteral("неизвестно")));
    ui->openButton->setEnabled(false);
    ui->openButton->hide();
    boolCancelled = false;
    boolInstallDeclined = false;
    boolFinishPending = false;

    TUserFile::makeFolder(qstrDownloadFolder);
    // Both old files go first, so a failed download cannot leave an earlier installer under the
    // final name. dropReply has already closed the part file, which Windows requires for removing
    // it.
    QFile::remove(filePath());
    QFile::remove(partPath());
    restartPart();

    if (isHttps(url))
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(MaxRedirects);
        request.setTransferTimeout(TransferTimeoutMs);
        if (!qstrUserAgent.isEmpty())
            request.setRawHeader("User-Agent", qstrUserAgent.toUtf8());
        QNetworkReply* reply = manager()->get(request);
        pReply = reply;
        connect(reply, &QNetworkReply::readyRead, this, &FormDownloader::storeAvailable);
        connect(reply, &QNetworkReply::downloadProgress, this, &FormDownloader::updateProgress);
        connect(reply, &QNetworkReply::finished, this, &FormDownloader::finished);
        connect(reply, &QNetworkReply::redirected, this,
                [this, reply](const QUrl& target)
                {
                    if (!isHttps(target))
                    {
                        // abort emits finished, so finished() runs, sees the error and discards
                        // the transfer.
                        reply->abort();
                        return;
                    }
                    // The download starts again at the new address, in an empty file.
                    bytesReceived = 0;
                    bytesTotal = 0;
                    restartPart();
                });
    }
    startTime = now();
    showNormal();
}

// Also resets boolWriteFailed, so a failure in an earlier file does not count against this one. If
// the file cannot be opened, storeAvailable drops the data and finished() rejects the transfer.
// Without buffering, a full disk shows in the result of write itself.
void FormDownloader::restartPart()
{
    filePart.close();
    filePart.setFileName(partPath());
    boolWriteFailed = !filePart.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
}

void FormDownloader::dropReply()
{
    if (pReply)
    {
        QNetworkReply* reply = pReply;
        // abort emits finished at once, so the pointer is cleared and the slots are disconnected
        // first; otherwise finished() would treat the dropped transfer as its own. deleteLater is
        // used because a slot of this reply may still be running.
        pReply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    filePart.close();
}

void FormDownloader::setFileName(QString file)
{
    qstrFileName = UpdateHelpers::safeFileName(file);
}

void FormDownloader::setUserAgentString(QString agent)
{
    qstrUserAgent = agent;
}

void FormDownloader::setUseCustomInstallProcedures(bool custom)
{
    boolCustomInstall = custom;
}

// Called from readyRead, from progress reports and from finished(), so finding nothing to read is
// normal. bytesReceived grows only by blocks written in full, which lets finished() compare it
// with the size on disk.
void FormDownloader::storeAvailable()
{
    if (!pReply)
        return;
    const QByteArray data = pReply->readAll();
    if (data.isEmpty() || boolWriteFailed)
        return;
    if (filePart.write(data) != data.size())
    {
        // A full disk or a vanished folder: the transfer cannot complete.
        boolWriteFailed = true;
        // Delayed to the event loop, because abort would call finished() from inside this
        // function. The reply is the timer's context, so the call lapses if the reply is deleted
        // first.
        QTimer::singleShot(0, pReply.data(), &QNetworkReply::abort);
        return;
    }
    bytesReceived += data.size();
}

void FormDownloader::finished()
{
    if (!pReply || !pReply->isFinished())
        return;
    if (boolConfirmingCancel)
    {
        // The cancel question is still open. cancelDownload calls this slot again if the answer is
        // No.
        boolFinishPending = true;
        return;
    }
    // Picks up bytes not yet read, and needs pReply, so it comes before the pointer is cleared.
    storeAvailable();
    QNetworkReply* reply = pReply;
    pReply = nullptr;
    reply->deleteLater();
    const bool flushed = filePart.flush();
    filePart.close();

    // Complete only when the whole body arrived: no error, 200, and the announced size (or, with
    // none, everything up to a clean end of the transfer).
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With 5000 bytes announced and 4200 stored, the transfer counts as incomplete even if no
    // error was reported.
    const bool complete = reply->error() == QNetworkReply::NoError && status == 200 && !boolWriteFailed &&
                          flushed && bytesReceived > 0 &&
                          (!announced.isValid() || announced.toLongLong() == bytesReceived) &&
                          QFileInfo(partPath()).size() == bytesReceived;
    // The data keeps its part name and downloadFinished is not emitted, so a partial file never
    // passes for the installer.
    if (!complete)
        return;

    bytesReceived = 0;
    bytesTotal = 0;
    // QFile::rename does not overwrite, so an existing target would make it fail.
    QFile::remove(filePath());
    if (!QFile::rename(partPath(), filePath()))
    {
        hide();
        showError(QString::fromUtf8(StartFailed));
        return;
    }
    // Emitted before any question is asked, and also when custom installation makes installUpdate
    // return at once.
    emit downloadFinished(qstrUrlId, filePath());
    installUpdate();
    // While the installer starts, the window tells so; it stays should the start fail.
    if (!boolInstallDeclined && !pInstallerStart)
        hide();
}

void FormDownloader::openDownload()
{
    if (qstrFileName.isEmpty())
    {
        showError(QStringLiteral("Не найден загруженный файл обновления"));
        return;
    }
    // The program ends once the installer runs: settings it could not save are told first.
    if (!TSettingsSaver::settleBeforeLeaving(TSettingsSaver::Leaving::Install, this))
        return;
    // One start at a time; a failed start clears the pointer, so the user can try again.
    if (pInstallerStart)
        return;
    const QString path = QFileInfo(filePath()).absoluteFilePath();
    // Executable for the user alone, and only once the signature holds. A file that has gone is
    // told by the start itself, with its path.
    if (QFileInfo(path).isFile() &&
        !(TInstallerVerifier::verifyFile(path, qbaInstallerSignature) &&
          QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)))
    {
        showError(QString::fromUtf8(StartFailed));
        return;
    }
    // The program leaves only once the installer runs; until then the window stays.
    auto* start =
        new TProgramStart(QStringLiteral("программу обновления"), this, TProgramStart::UpWhen::ItSettles);
    // Set before start() is called, so that a failure reported at once can still clear it.
    pInstallerStart = start;
    ui->openButton->setEnabled(false);
    connect(start, &TProgramStart::signalUp, this, []() { QCoreApplication::exit(0); });
    connect(start, &TProgramStart::signalFailed, this,
            [this, start](const QString& reason)
            {
                // The object is still emitting this signal, so it must not be deleted directly.
                start->deleteLater();
                pInstallerStart = nullptr;
                offerOpen();
                // The user may have closed the window while the installer was starting.
                showNormal();
                showError(QString::fromUtf8(StartFailed), reason);
            });
    start->start(path, {});
}

// Leaves the installer ready for a later try. finished() reads boolInstallDeclined to keep the
// window open, and the button leads back to installUpdate, which asks again.
void FormDownloader::offerOpen()
{
    boolInstallDeclined = true;
    ui->openButton->setEnabled(true);
    ui->openButton->show();
    ui->timeLabel->setText(QStringLiteral("Нажмите кнопку \"Открыть\" для применения обновлений"));
}

void FormDownloader::installUpdate()
{
    // boolCancelled holds until the next startDownload. With custom installation, the receiver of
    // downloadFinished takes over from here.
    if (boolCancelled || boolCustomInstall)
        return;
    ui->stopButton->setText(QStringLiteral("Закрыть"));
    ui->downloadLabel->setText(QStringLiteral("Загрузка завершена!"));
    ui->timeLabel->setText(QStringLiteral("Установщик откроется отдельно") + QStringLiteral("..."));

    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::RichText);
    box.setText(heading(QStringLiteral("Для установки обновления необходимо выйти из приложения.")));
    box.setInformativeText(QStringLiteral("Нажмите кнопку \"OK\" для установки обновлений"));
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    if (box.exec() == QMessageBox::Ok)
    {
        boolInstallDeclined = false;
        openDownload();
        return;
    }
    offerOpen();
}

// Serves both the stop button and the closing of the window. With no transfer running it only
// hides the window.
void FormDownloader::cancelDownload()
{
    if (!pReply || pReply->isFinished())
    {
        hide();
        return;
    }
    QMessageBox box;
    box.setIcon(QMessageBox::Question);
    box.setTextFormat(Qt::RichText);
    box.setWindowTitle(QStringLiteral("Подтверждение"));
    box.setText(heading(QStringLiteral("Отменить загрузку?")));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The box runs its own event loop, so the download goes on behind it and may end. The flag
    // makes finished() wait, so the install question does not appear over this one.
    boolConfirmingCancel = true;
    const bool yes = box.exec() == QMessageBox::Yes;
    boolConfirmingCancel = false;
    if (yes)
    {
        hide();
        boolCancelled = true;
        boolFinishPending = false;
        // Closes the part file, which must happen before Windows lets it be removed.
        dropReply();
        QFile::remove(partPath());
        return;
    }
    if (boolFinishPending)
    {
        boolFinishPending = false;
        finished();
    }
}

void FormDownloader::saveFile(qlonglong received, qlonglong total)
{
    storeAvailable();
    // The first announced size is kept until a redirect or a new download sets it back to 0.
    if (bytesTotal == 0)
        bytesTotal = total;
    // Counts stored bytes, not the reported ones. Multiplying first keeps the integer division
    // useful: 750 of 3000 gives 75000 / 3000 = 25.
    if (bytesTotal > 0)
        ui->progressBar->setValue(int(qMin<qint64>(bytesReceived * 100 / bytesTotal, 100)));
    calculateSizes(received, total);
    calculateTimeRemaining(received, total);
}

void FormDownloader::calculateSizes(qlonglong received, qlonglong total)
{
    ui->downloadLabel->setText(QStringLiteral("Загрузка обновлений") + QStringLiteral(" (") +
                               UpdateHelpers::sizeText(received) + QStringLiteral(" ") +
                               QStringLiteral("из") + QStringLiteral(" ") + UpdateHelpers::sizeText(total) +
                               QStringLiteral(")"));
}

void FormDownloader::updateProgress(qlonglong received, qlonglong total)
{
    if (total > 0)
    {
        // Brings back the percentage scale if an earlier report without a size had made the bar
        // busy.
        ui->progressBar->setRange(0, 100);
        saveFile(received, total);
        return;
    }
    // Size not announced: a busy bar; the bytes are still stored as they come.
    storeAvailable();
    ui->progressBar->setRange(0, 0);
    ui->progressBar->setValue(-1);
    ui->downloadLabel->setText(QStringLiteral("Загрузка обновлений") + QStringLiteral("..."));
    ui->timeLabel->setText(
        QStringLiteral("%1: %2").arg(QStringLiteral("Осталось"), QStringLiteral("Неизвестно")));
}

void FormDownloader::calculateTimeRemaining(qlonglong received, qlonglong total)
{
    // The elapsed time is in seconds. An empty text means no new estimate, and the label keeps the
    // last one.
    const QString text = UpdateHelpers::timeRemainingText(received, total, now() - startTime);
    if (!text.isEmpty())
        ui->timeLabel->setText(remaining(text));
}

// Answers a server's login request without asking the user.
void FormDownloader::slotAuthenticationRequired(QNetworkReply* reply, QAuthenticator* authenticator)
{
    Q_UNUSED(reply)
    authenticator->setUser(QStringLiteral("anonymous"));
    authenticator->setPassword(QString());
}

void FormDownloader::closeEvent(QCloseEvent* event)
{
    // The window is never closed by the event itself; cancelDownload hides it, or leaves it open
    // if the user chooses to go on.
    event->ignore();
    cancelDownload();
}

void FormDownloader::showError(const QString& qstrText, const QString& qstrDetails)
{
    TError::Box box;
    box.icon = TError::BoxIcon::Critical;
    box.title = QStringLiteral("Ошибка");
    // Only the details are escaped, since they may hold paths or system messages; the text goes in
    // as HTML.
    box.text = heading(qstrText) + qstrDetails.toHtmlEscaped();
    box.owner = this;
    TError::present(box);
}
