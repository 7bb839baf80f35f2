/*
 * Finds, downloads, saves and flashes firmware for the register. A search runs as a chain: the
 * update parameters are read, then the register's version, then the file is downloaded, checked
 * and compared, and the outcome is stored as a state code that slotViewPage() shows. An
 * installation checks the file again, polls until the boot loader answers or the deadline passes,
 * and then polls the flashing to its end. Both paths share objDFU, which describes the file
 * checked last, so version and target are read right after a check. boolDownloading, boolWaiting
 * and boolStarted mark the phase and decide what a cancel or a late timer may still do.
 */
#include "formsoftwareupdate.h"
#include "tsettingssaver.h"
#include "tuserfile.h"
#include "ui_formsoftwareupdate.h"

#include "lmathf.h"
#include "settingskeys.h"
#include "terror.h"
#include "trussianui.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHideEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMovie>
#include <QPalette>
#include <QStackedWidget>
#include <QUrl>

namespace
{
const QString KeyLastSearch = QStringLiteral("lsUpdate");
const QString KeyVersion = QStringLiteral("vUpdate");
const QString KeyBuild = QStringLiteral("bUpdate");
// Codes as slotViewPage() reads them: 0 no search yet, 1 no update available, 2 a newer build was
// found, 3 nothing newer is needed.
const QString KeyState = QStringLiteral("stUpdate");
const QString KeyFile = QStringLiteral("flUpdate");
const QString KeyLastInstall = QStringLiteral("liUpdate");

// The page's keys through the checked saver: a failure is told once and the values wait for the
// next save, so the decisions below use the values themselves, not the store read back.
void store(QObject* owner, const TSettingsSaver::Values& values)
{
    TSettingsSaver::saveOrTell(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                               values, TSettingsSaver::OnFailure::Wait, owner);
}

// Pause before the next look for the boot loader. The timer is armed anew after an unsuccessful
// look, so two looks never overlap.
constexpr int BootLoaderPollMs = 200;
constexpr int ProgressPollMs = 100;
constexpr int FinishedShowMs = 150;
constexpr int Finished = STDFU_FINISHED;
// No firmware file is near this; a larger one is not read into memory.
constexpr qint64 MaxFirmwareBytes = 64 * 1024 * 1024;

// Ends with the caption for the file, so prepareInstallation() appends the path directly. The text
// is UTF-8 and has to go through QString::fromUtf8().
const char* const Instructions =
    "  Подключите интерфесный кабель USB. Переведите ККТ в режим обновления ПО,\nдля чего откройте крышку "
    "принтера, включите питание ККТ,\n удерживая нажатой кнопку промотки бумаги.\n  Признаком запуска режима "
    "обновления ПО является\nвключение-выключение светодиода “Ошибка” с периодом 1 секунда.\n  Установите в "
    "принтер бумагу, закройте крышку принтера.\n\nФайл: ";

// An empty result means that the person cancelled; the callers then leave without a message.
QString openWithDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    QString selected = filter;
    return QFileDialog::getOpenFileName(parent, title, start, filter, &selected, QFileDialog::ReadOnly);
}

QString saveWithDialog(QWidget* parent, const QString& title, const QString& start, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

// Yes alone counts as consent; closing the box is a No.
bool askWithBox(QWidget* parent, const QString& title, const QString& text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::NoButton) == QMessageBox::Yes;
}

// The chooser is created on first use and shared by the instances of the page, so a replacement
// set through the static setter applies to pages that already exist.
FormSoftwareUpdate::FileChooser& openChooser()
{
    static FormSoftwareUpdate::FileChooser chooser(openWithDialog);
    return chooser;
}

FormSoftwareUpdate::FileChooser& saveChooser()
{
    static FormSoftwareUpdate::FileChooser chooser(saveWithDialog);
    return chooser;
}

FormSoftwareUpdate::Question& question()
{
    static FormSoftwareUpdate::Question current(askWithBox);
    return current;
}

// Read when an installation is prepared, so a new value does not move a deadline that is already
// running.
int& bootLoaderWait()
{
    static int wait = FormSoftwareUpdate::BootLoaderWaitMs;
    return wait;
}

// A key that was never stored gives an invalid date and so the text for an undefined time.
QString longDateTime(const QVariant& value)
{
    const QDateTime when = value.toDateTime();
    // In Russian like the rest of the page, not in the system's language.
    return when.isValid() ? TRussianUi::locale().toString(when, QLocale::LongFormat)
                          : QStringLiteral("не определено");
}
} // namespace

FormSoftwareUpdate::FormSoftwareUpdate(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormSoftwareUpdate),
      pMovie(new QMovie(QStringLiteral(":/main/update.gif")))
{
    ui->setupUi(this);
    ui->pushButtonCancel->hide();
    // The deadline fires once for each start. endWait() and slotStartUpdate() stop it, so it
    // cannot report a missing register after the wait is over.
    qtimerDeadline.setSingleShot(true);
    connect(&qtimerDeadline, &QTimer::timeout, this,
            [this]() { endWait(QStringLiteral("ККТ в режиме обновления ПО не обнаружена"), true); });
    connect(ui->pushButtonUpdate, &QPushButton::clicked, this, &FormSoftwareUpdate::slotStartFoundUpdate);
    connect(ui->pushButtonSave, &QPushButton::clicked, this, &FormSoftwareUpdate::slotSaveUpdate);
    connect(&objDownloader, &TDownloadManager::signalDownloadsFinished, this,
            &FormSoftwareUpdate::slotDownloadsFinished);
    connect(&objDownloader, &TDownloadManager::signalError, this, &FormSoftwareUpdate::slotError);
    connect(ui->pushButtonFind, &QPushButton::clicked, this, &FormSoftwareUpdate::slotGetAbout);
    connect(ui->pushButtonUpdateFromFile, &QPushButton::clicked, this,
            &FormSoftwareUpdate::slotStartUpdateFromFile);
    connect(&objDownloader, &TDownloadManager::signalProgress, this,
            &FormSoftwareUpdate::showDownloadProgress);
    // One button cancels two different things, a download or the wait for the boot loader; the
    // flag is looked at when the button is clicked.
    connect(ui->pushButtonCancel, &QPushButton::clicked, this,
            [this]()
            {
                if (boolDownloading)
                    slotCancelSearch();
                else
                    slotCancelWait();
            });
}

FormSoftwareUpdate::~FormSoftwareUpdate()
{
    // A flashing left running would write into a register nobody watches any more.
    stopFlashing();
    // Created without a parent, so it has to be deleted here.
    delete pMovie;
    delete ui;
}

// An empty function restores the standard dialog, so the stored chooser can be called without a
// test. The other two setters follow the same rule.
void FormSoftwareUpdate::setOpenFileChooser(FileChooser chooser)
{
    openChooser() = chooser ? std::move(chooser) : FileChooser(openWithDialog);
}

void FormSoftwareUpdate::setSaveFileChooser(FileChooser chooser)
{
    saveChooser() = chooser ? std::move(chooser) : FileChooser(saveWithDialog);
}

void FormSoftwareUpdate::setQuestion(Question newQuestion)
{
    question() = newQuestion ? std::move(newQuestion) : Question(askWithBox);
}

void FormSoftwareUpdate::setBootLoaderWait(int intMilliseconds)
{
    // Zero or a negative number brings back the default wait.
    bootLoaderWait() = intMilliseconds > 0 ? intMilliseconds : BootLoaderWaitMs;
}

// ---- the message area and the buttons

void FormSoftwareUpdate::setMessageColour(const QColor& colour)
{
    // Starts from the label's own palette to keep its other colours. The three groups are set
    // alike so that the text does not change colour when the window loses focus or the label is
    // disabled.
    QPalette palette = ui->labelCheckUpdate->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, colour);
    ui->labelCheckUpdate->setPalette(palette);
}

// Ends whatever the message area was showing: the busy animation, the progress bar and the red of
// the power warning. Callers that need another colour set it afterwards.
void FormSoftwareUpdate::showMessage(const QString& qstrText, const QString& qstrIcon)
{
    setMessageColour(Qt::black);
    pMovie->stop();
    ui->labelPng->setMovie(nullptr);
    ui->labelPng->setPixmap(QPixmap(qstrIcon));
    ui->labelCheckUpdate->setText(qstrText);
    ui->progressBar->hide();
}

// An error also announces that there is no update to offer, so whatever marks a found update is
// told after any failure shown here.
void FormSoftwareUpdate::showError(const QString& qstrText)
{
    showMessage(qstrText, QStringLiteral(":/main/error32.png"));
    emit signalNotificationNotUpdate();
}

void FormSoftwareUpdate::showInfo(const QString& qstrText)
{
    showMessage(qstrText, QStringLiteral(":/main/info32.png"));
}

// Update and Save are hidden as well as disabled, the other two only disabled. unlockButtons()
// enables all four but shows none; visibility comes back in slotViewPage(), which knows whether an
// update was found. The cancel button is handled apart from both.
void FormSoftwareUpdate::lockButtons()
{
    ui->pushButtonUpdate->setEnabled(false);
    ui->pushButtonUpdate->hide();
    ui->pushButtonSave->setEnabled(false);
    ui->pushButtonSave->hide();
    ui->pushButtonFind->setEnabled(false);
    ui->pushButtonUpdateFromFile->setEnabled(false);
}

void FormSoftwareUpdate::unlockButtons()
{
    ui->progressBar->hide();
    for (QPushButton* button :
         {ui->pushButtonUpdate, ui->pushButtonSave, ui->pushButtonFind, ui->pushButtonUpdateFromFile})
        button->setEnabled(true);
}

void FormSoftwareUpdate::endOfRun()
{
    unlockButtons();
}

void FormSoftwareUpdate::startBusyAnimation()
{
    ui->labelPng->setMovie(pMovie);
    pMovie->start();
}

void FormSoftwareUpdate::showLastTimes()
{
    ui->labelLastSearch->setText(QStringLiteral("Последний поиск обновлений: ") +
                                 longDateTime(SettingsKeys::value(KeyLastSearch)));
    ui->labelLastInstall->setText(QStringLiteral("Обновления устанавливались: ") +
                                  longDateTime(SettingsKeys::value(KeyLastInstall)));
}

// The label follows the stored time at once, a failed check's too.
void FormSoftwareUpdate::noteSearch()
{
    // One moment is taken for the store and the label, so the two cannot differ.
    const QDateTime now = QDateTime::currentDateTime();
    store(this, {qMakePair(KeyLastSearch, QVariant(now))});
    showLastTimes();
    // Shown even when it could not be saved.
    ui->labelLastSearch->setText(QStringLiteral("Последний поиск обновлений: ") + longDateTime(now));
}

QString FormSoftwareUpdate::dataFolder() const
{
    return objDownloader.dataFolder();
}

// Drops folder parts written with either slash: "fw/new.dfu" has its last slash at 2 and gives
// "new.dfu". Without a slash the index is -1, and mid(0) returns the whole name.
QString FormSoftwareUpdate::plainName(const QString& qstrName)
{
    const int slash = qMax(qstrName.lastIndexOf(QLatin1Char('/')), qstrName.lastIndexOf(QLatin1Char('\\')));
    return qstrName.mid(slash + 1);
}

// ---- the last result

void FormSoftwareUpdate::slotViewPage()
{
    // Rebuilds the page from the stored result, so the outcome of the last search survives a
    // restart. A missing state reads as 0.
    const quint16 state = quint16(SettingsKeys::value(KeyState, 0).toUInt());
    setMessageColour(Qt::black);
    showInfo(QString());
    const bool found = state == 2;
    switch (state)
    {
    case 0:
        ui->labelCheckUpdate->setText(QStringLiteral("Поиск обновления ПО ККТ не производился"));
        break;
    case 1:
        ui->labelCheckUpdate->setText(QStringLiteral("Обновление ПО ККТ не доступно"));
        break;
    case 2:
        ui->labelCheckUpdate->setText(QStringLiteral("Доступна новая версия %1.%2")
                                          .arg(SettingsKeys::value(KeyVersion, 0).toInt())
                                          .arg(SettingsKeys::value(KeyBuild, 0).toInt()));
        break;
    case 3:
        ui->labelCheckUpdate->setText(QStringLiteral("Обновление ПО ККТ не требуется"));
        break;
    default:
        break;
    }
    // Only state 2 offers Update and Save. An unknown code, such as 7, leaves the message empty
    // and the two buttons as they were.
    if (state <= 3)
    {
        ui->pushButtonUpdate->setVisible(found);
        ui->pushButtonSave->setVisible(found);
    }
    showLastTimes();
    // An installation in progress keeps its buttons as they are.
    if (!isInstalling())
        endOfRun();
    slotGoToPage();
}

// ---- the check

void FormSoftwareUpdate::slotGetAbout()
{
    // First step of the search. The answers are kept by the four slots below, and the completion
    // of the session moves the chain on.
    QQueue<quint16> numbers;
    for (quint16 number : {80, 81, 82, 83})
        numbers.enqueue(number);
    emit signalGetSettings(SessionParameters, numbers);
}

// Answers of other sessions are ignored, so another page reading the same parameter does not
// change the address of this search.
void FormSoftwareUpdate::slotUpdateServer(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session == SessionParameters)
        qstrUpdateServer = qstrValue;
}

void FormSoftwareUpdate::slotUpdatePort(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session == SessionParameters)
        quint16UpdatePort = quint16Value;
}

void FormSoftwareUpdate::slotUpdateMode(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session == SessionParameters)
        quint16UpdateMode = quint16Value;
}

void FormSoftwareUpdate::slotUpdateFile(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session == SessionParameters)
        qstrUpdateFile = qstrValue;
}

void FormSoftwareUpdate::slotAbout(quint16 quint16Session, QString& qstrNumberValue, QString& qstrNameValue,
                                   QString& qstrManufacturerValue, QString& qstrVersion, QString& qstrBuild)
{
    if (quint16Session != SessionAbout)
        return;
    qstrNumber = qstrNumberValue;
    qstrName = qstrNameValue;
    qstrManufacturer = qstrManufacturerValue;
    // Text that is not a decimal number becomes 0, so an unreadable build counts as older than any
    // positive build of the file.
    quint32Version = qstrVersion.toUInt(nullptr, 10);
    quint32Build = qstrBuild.toUInt(nullptr, 10);
    emit signalCompleted();
}

// Drives the search from step to step: the parameters lead to the question about the register, and
// its answer leads to the download. The file name, address and version have to be in place by
// then, which is why the download starts on completion and not on an answer.
void FormSoftwareUpdate::slotSessionCompleted(quint16 quint16Session)
{
    switch (quint16Session)
    {
    case SessionParameters:
        emit signalAbout(SessionAbout);
        break;
    case SessionAbout:
    {
        lockButtons();
        startBusyAnimation();
        setMessageColour(Qt::black);
        ui->labelCheckUpdate->setText(QStringLiteral("Поиск обновлений."));
        objDownloader.setFileName(plainName(qstrUpdateFile));
        // The result of an earlier search goes first, so it cannot be taken for the new download.
        QFile::remove(objDownloader.targetPath());
        qstrDownloadAddress = downloadAddress(qstrUpdateServer, quint16UpdatePort, plainName(qstrUpdateFile));
        // Has to be set before the two calls below: showDownloadProgress() returns at once without
        // it, and a download that fails immediately has to find the search marked as running.
        boolDownloading = true;
        // A slow or silent server holds nobody: what came is shown, and the search can be ended.
        ui->pushButtonCancel->show();
        // A total of -1 stands for a size not yet known.
        showDownloadProgress(0, -1);
        objDownloader.execute(qstrDownloadAddress);
        break;
    }
    case SessionTest:
        emit signalCompleted();
        break;
    default:
        break;
    }
}

// With 500 of 2000 bytes the range is 0 to 2000 and the value 500. When the total is missing or
// above MaximumSize, only the received bytes are told and the range is 0 to 1, because Qt shows a
// moving busy bar for 0 to 0. The upper limit is tested before the total is cast to int.
void FormSoftwareUpdate::showDownloadProgress(qint64 intReceived, qint64 intTotal)
{
    if (!boolDownloading)
        return;
    const bool known = intTotal > 0 && intTotal <= TDownloadManager::MaximumSize;
    ui->progressBar->setRange(0, known ? int(intTotal) : 1);
    ui->progressBar->setValue(known ? int(qMin(intReceived, intTotal)) : 0);
    ui->progressBar->setFormat(known ? QStringLiteral("Получено %1 из %2 байт").arg(intReceived).arg(intTotal)
                                     : QStringLiteral("Получено %1 байт").arg(intReceived));
    ui->progressBar->show();
}

// The installation uses the same bar for percentages, so the byte range and text give way to 0 to
// 100 and "%p%". The cancel button stays only if a wait for the boot loader still needs it.
void FormSoftwareUpdate::endDownload()
{
    boolDownloading = false;
    ui->pushButtonCancel->setVisible(boolWaiting);
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    ui->progressBar->setFormat(QStringLiteral("%p%"));
    ui->progressBar->hide();
}

// A cancelled search leaves the stored state and the time of the last search as they were.
void FormSoftwareUpdate::slotCancelSearch()
{
    if (!boolDownloading)
        return;
    objDownloader.cancel();
    endDownload();
    showInfo(QStringLiteral("Поиск обновлений отменён."));
    endOfRun();
}

QString FormSoftwareUpdate::notFirmwareText(const QString& qstrAddress, const QString& qstrPath)
{
    // Reads the file, so it has to be called before the caller removes it. A missing file has size
    // 0 and is told as an empty answer.
    QFile file(qstrPath);
    const qint64 size = file.size();
    // The first 512 bytes are enough to tell a web page from other data. Trimming lets a page that
    // begins with blank lines still be recognised by its "<".
    const QByteArray start =
        file.open(QIODevice::ReadOnly) ? file.read(512).trimmed().toLower() : QByteArray();
    QString what;
    if (size <= 0)
        what = QStringLiteral("сервер прислал пустой ответ вместо файла ПО ККТ.");
    else if (start.startsWith('<'))
        what = QStringLiteral("сервер прислал страницу сайта (%1 байт), а не файл ПО этой ККТ.").arg(size);
    else
        what = QStringLiteral("сервер прислал файл (%1 байт), который не является ПО этой ККТ.").arg(size);
    return TDownloadManager::failedText(QUrl::fromEncoded(qstrAddress.toLocal8Bit(), QUrl::TolerantMode),
                                        what + QStringLiteral("\nПроверьте адрес на странице «Параметры "
                                                              "обновления ПО ККТ»."));
}

// Judges the downloaded file in three steps: whether it is firmware for this model, whether its
// version matches the register's, and whether its build is newer. The download is closed first, so
// a late progress signal no longer touches the bar.
void FormSoftwareUpdate::slotDownloadsFinished()
{
    endDownload();
    noteSearch();
    const QString path = dataFolder() + plainName(qstrUpdateFile);
    QString message;
    const FileCheck verdict = checkFile(path, &message);
    if (verdict != FileCheck::Passed)
    {
        // The text is made here because notFirmwareText() looks into the file, which is removed a
        // few lines below.
        if (verdict == FileCheck::NotFirmware)
        {
            // The server's fault, told as a failed download is, with the address it came from.
            message = notFirmwareText(qstrDownloadAddress, path);
            store(this, {qMakePair(KeyState, QVariant(1))});
        }
        // A file that did not pass is never left under the firmware's name, where «Сохранить...»
        // and the installation would read it.
        if (QFileInfo(path).isFile())
            QFile::remove(path);
        showError(message);
        endOfRun();
        return;
    }
    quint32 version = 0;
    quint32 build = 0;
    // objDFU still describes the file that checkFile() has just passed.
    splitVersion(objDFU.getBcd(), &version, &build, nullptr);
    store(this, {qMakePair(KeyVersion, QVariant(version)), qMakePair(KeyBuild, QVariant(build))});
    // The version has to be equal, not merely lower: a file with another leading digit is refused
    // even if its build is higher.
    if (version != quint32Version)
    {
        noteSearch();
        store(this, {qMakePair(KeyState, QVariant(1))});
        showError(QStringLiteral("Программное обеспечение не для этой версии ККТ"));
        endOfRun();
        return;
    }
    // With build 12 in the register, a file of build 15 gives state 2, while builds 12 and 10 give
    // state 3. The file name is stored with state 2 so that saving and installing work later
    // without a new search.
    if (quint32Build < build)
    {
        emit signalNotificationUpdate();
        store(this,
              {qMakePair(KeyState, QVariant(2)), qMakePair(KeyFile, QVariant(plainName(qstrUpdateFile)))});
    }
    if (quint32Build >= build)
    {
        store(this, {qMakePair(KeyState, QVariant(3))});
        emit signalNotificationNotUpdate();
    }
    // Comes after the stores, because the page reads the state, version and build from the
    // settings.
    slotViewPage();
    endOfRun();
}

// A failed download stores state 1, so the next opening of the page does not offer an update from
// an earlier search.
void FormSoftwareUpdate::slotError(QString qstr)
{
    endDownload();
    noteSearch();
    store(this, {qMakePair(KeyState, QVariant(1))});
    showError(qstr);
    endOfRun();
}

QString FormSoftwareUpdate::downloadAddress(const QString& qstrAddress, quint16 quint16Port,
                                            const QString& qstrFile)
{
    // An empty address, or one that already names its scheme, is returned as it is; port and file
    // name are then not added.
    const QString address = qstrAddress.trimmed();
    if (address.isEmpty() || address.contains(QLatin1String("://")))
        return address;
    QUrl url(QStringLiteral("https://") + address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return address;
    // A port written into the address is the person's own choice.
    if (url.port() < 0 && quint16Port != 0)
        url.setPort(quint16Port);
    // A path that is empty or ends in a slash is a folder and receives the file name; any other
    // path is taken as the complete file. For "host/fw/", port 8443 and "a.dfu" the result is an
    // https address with port 8443 and the path "/fw/a.dfu".
    const QString path = url.path();
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        url.setPath((path.isEmpty() ? QStringLiteral("/") : path) + qstrFile);
    return url.toString();
}

bool FormSoftwareUpdate::checkDfuFile(const QString& qstrPath, QString* qstrMessage)
{
    return checkFile(qstrPath, qstrMessage) == FileCheck::Passed;
}

// Reads the file's description, compares the model and only then makes the file the one to flash,
// so firmware for another model is never selected. On success objDFU describes this file, which
// the callers rely on. qstrMessage must not be null and is written only on failure.
FormSoftwareUpdate::FileCheck FormSoftwareUpdate::checkFile(const QString& qstrPath, QString* qstrMessage)
{
    const QByteArray path = TDFU::encodePath(qstrPath);
    // Zeroed because an empty text has a meaning below: it tells an absent service from a file
    // that the service refused.
    char message[TDFU::MessageSize] = {};
    if (objDFU.getFileInfo(message, path.constData()) != 0)
    {
        // The service fills a plain buffer; the last byte is forced to zero so the text ends
        // inside it.
        message[TDFU::MessageSize - 1] = '\0';
        const QString why = textFromCp1251(message).trimmed();
        // Without the service nothing fills the buffer: the file was never looked at.
        const bool service = !why.isEmpty();
        *qstrMessage = QStringLiteral("Ошибка открытия файла «%1»:\n%2")
                           .arg(QDir::toNativeSeparators(qstrPath),
                                service ? why
                                        : QStringLiteral("служба прошивки ККТ (DFU) не загружена. "
                                                         "Проверьте, что программа установлена полностью."));
        return service ? FileCheck::NotFirmware : FileCheck::NoService;
    }
    // All three values have to match. The single target is also the one whose name
    // prepareInstallation() asks for.
    if (objDFU.getVid() != 0x0483 || objDFU.getPid() != 0xFFF0 || objDFU.getTargets() != 1)
    {
        *qstrMessage = QStringLiteral("Программное обеспечение не для этой модели ККТ.");
        return FileCheck::OtherModel;
    }
    // Clears the text of the first call, so a failure of setFile() cannot show an old message.
    message[0] = '\0';
    if (objDFU.setFile(message, path.constData()) != 0)
    {
        message[TDFU::MessageSize - 1] = '\0';
        *qstrMessage = textFromCp1251(message);
        return FileCheck::NotFirmware;
    }
    return FileCheck::Passed;
}

// Reads the hexadecimal digits as decimal ones: the first is the version, the rest the build.
// 0x0105 prints as "105" and gives version 1, build 5 and the text "1.05", which keeps the inner
// zero. A single digit leaves the rest empty, so the build is 0. Callers pass nullptr for parts
// they do not need.
void FormSoftwareUpdate::splitVersion(int intBcd, quint32* version, quint32* build, QString* text)
{
    const QString digits = QString::number(uint(intBcd), 16);
    const QString first = digits.left(1);
    const QString rest = digits.mid(1);
    if (version)
        *version = first.toUInt(nullptr, 10);
    if (build)
        *build = rest.toUInt(nullptr, 10);
    if (text)
        *text = first + QLatin1Char('.') + rest;
}

void FormSoftwareUpdate::slotSaveUpdate()
{
    // The name comes from the settings and not from qstrUpdateFile, which is filled only by a
    // search in this run. The same path is offered to the dialog as the starting name.
    const QString source = dataFolder() + plainName(SettingsKeys::value(KeyFile).toString());
    const QString target = saveChooser()(this, QStringLiteral("Сохранить файл"), source,
                                         QStringLiteral("Файлы прошивки DFU (*.dfu)"));
    if (target.isEmpty())
        return;
    // Read whole and written whole: the dialog has already asked before replacing a file (a plain
    // copy refuses one), and a failed write leaves the old file as it was.
    const QString what = QStringLiteral("файл ПО ККТ");
    QString failure;
    // The source is read before the target is touched, so an unreadable source cannot cost the
    // person an existing file.
    const TUserFile found(source, MaxFirmwareBytes);
    QString reason;
    if (!found.ok())
        failure = TUserFile::readFailedText(what, source, found.reason());
    else if (TUserFile::write(target, found.bytes(), reason) != TUserFile::Written::Done)
        failure = TUserFile::saveFailedText(what, target, reason);
    if (!failure.isEmpty())
        TSettingsSaver::tell(failure, this);
}

// ---- the installation

void FormSoftwareUpdate::slotStartFoundUpdate()
{
    // The flag asks for a test request to the register; an installation from a chosen file goes
    // without it.
    prepareInstallation(dataFolder() + plainName(SettingsKeys::value(KeyFile).toString()), true);
}

void FormSoftwareUpdate::slotStartUpdateFromFile()
{
    const QString path = openChooser()(this, QStringLiteral("Открыть файл"), QString(),
                                       QStringLiteral("Файлы прошивки DFU (*.dfu)"));
    if (path.isEmpty())
        return;
    // The DFU service opens the file by name: a pipe or a device there would hang it.
    const QString problem = TUserFile::problemOf(path, MaxFirmwareBytes);
    if (!problem.isEmpty())
    {
        showError(problem);
        return;
    }
    prepareInstallation(path, false);
}

void FormSoftwareUpdate::prepareInstallation(const QString& qstrPath, bool boolSendTest)
{
    QString message;
    // A found file is checked again, since it may have changed or gone since the search. The check
    // also loads into objDFU the file to be flashed.
    if (!checkDfuFile(qstrPath, &message))
    {
        showError(message);
        return;
    }
    if (boolSendTest)
    {
        QQueue<quint16> tests;
        tests.enqueue(3);
        emit signalTest(SessionTest, tests);
    }
    lockButtons();
    char name[TDFU::TargetNameSize] = {};
    // Name and version are taken from the file just checked, so the person sees what will be
    // flashed before switching the register over.
    objDFU.getNTarget(name, 1);
    name[TDFU::TargetNameSize - 1] = '\0';
    startBusyAnimation();
    setMessageColour(Qt::black);
    QString version;
    splitVersion(objDFU.getBcd(), nullptr, nullptr, &version);
    ui->labelCheckUpdate->setText(QString::fromUtf8(Instructions) + qstrPath +
                                  QStringLiteral("\nПО для ККТ: ") + QString::fromLatin1(name) +
                                  QStringLiteral("\nВерсия ПО: ") + version);
    // Set before the timers start, because slotStartUpdate() and endWait() do nothing without it.
    boolWaiting = true;
    ui->pushButtonCancel->show();
    setInstalling(true);
    // Two timers run side by side: the deadline ends the wait with an error, the short one looks
    // for the boot loader and arms itself again.
    qtimerDeadline.start(bootLoaderWait());
    QTimer::singleShot(BootLoaderPollMs, this, &FormSoftwareUpdate::slotStartUpdate);
}

// Asks the stack directly which page is current. Without a stack as parent the page counts as
// shown.
bool FormSoftwareUpdate::isShownPage() const
{
    if (auto* stack = qobject_cast<QStackedWidget*>(parentWidget()))
        return stack->currentWidget() == this;
    return true;
}

// Tells listeners about changes only. Several paths end an installation, and a repeated call with
// the same value emits nothing.
void FormSoftwareUpdate::setInstalling(bool boolRunning)
{
    if (boolRunning == boolInstallingTold)
        return;
    boolInstallingTold = boolRunning;
    emit signalUpdateInProgress(boolRunning);
}

// Single exit from the wait for the deadline, the cancel button and leaving the page. The first
// caller ends it and later ones return at once, as they also do when flashing has begun. A look
// for the boot loader that is still scheduled finds the flag cleared and stops.
void FormSoftwareUpdate::endWait(const QString& qstrMessage, bool boolError)
{
    if (!boolWaiting)
        return;
    boolWaiting = false;
    qtimerDeadline.stop();
    ui->pushButtonCancel->hide();
    if (boolError)
        showError(qstrMessage);
    else
        showInfo(qstrMessage);
    endOfRun();
    setInstalling(false);
}

void FormSoftwareUpdate::slotCancelWait()
{
    endWait(QStringLiteral("Обновление ПО ККТ отменено."), false);
}

// A spontaneous event comes from the window system, for instance when the window is minimised, and
// does not end the wait.
void FormSoftwareUpdate::hideEvent(QHideEvent* event)
{
    // Leaving the page ends the wait: the flashing never starts behind another page.
    if (!event->spontaneous())
        slotCancelWait();
    TBaseWidget::hideEvent(event);
}

void FormSoftwareUpdate::slotStartUpdate()
{
    if (!boolWaiting)
        return;
    if (!isShownPage())
    {
        slotCancelWait();
        return;
    }
    // A result other than 0 means that no register is ready yet; the look is repeated until the
    // deadline or a cancel clears boolWaiting.
    if (objDFU.refresh(bootLoaderBuffer) != 0)
    {
        QTimer::singleShot(BootLoaderPollMs, this, &FormSoftwareUpdate::slotStartUpdate);
        return;
    }
    // The wait is closed before the launch, so neither the deadline nor a hidden page can end an
    // installation that is already writing. From here only confirmAbortUpdate() lets the person
    // stop it.
    boolWaiting = false;
    qtimerDeadline.stop();
    ui->pushButtonCancel->hide();
    setMessageColour(Qt::red);
    ui->labelCheckUpdate->setText(QStringLiteral("Не выключайте питание ККТ!"));
    char message[TDFU::MessageSize] = {};
    if (objDFU.launchUpgrade(message) != 0)
    {
        message[TDFU::MessageSize - 1] = '\0';
        showError(textFromCp1251(message));
        endOfRun();
        setInstalling(false);
        return;
    }
    // Tells slotProcessUpdate() that a failure still has to be reported; an abort by the person
    // clears it.
    boolStarted = true;
    lockButtons();
    boolEnded = false;
    ui->progressBar->setValue(0);
    QTimer::singleShot(ProgressPollMs, this, &FormSoftwareUpdate::slotProcessUpdate);
}

// One step of the flashing. timerProc() returns -1 when it has failed or was stopped, Finished at
// the end, and otherwise the progress for the bar.
void FormSoftwareUpdate::slotProcessUpdate()
{
    char message[TDFU::MessageSize] = {};
    const int result = objDFU.timerProc(message);
    message[TDFU::MessageSize - 1] = '\0';
    const QString text = textFromCp1251(message);
    if (result == -1)
    {
        boolEnded = true;
        // After an abort by the person the flag is already clear, so the message about that abort
        // is not replaced by a failure text.
        if (boolStarted)
        {
            // A code above 0 means that the service still holds an operation, which has to be
            // cancelled before the register is left.
            if (objDFU.getOperationCode() > 0)
                objDFU.onCancel();
            boolWaiting = false;
            boolStarted = false;
            showError(QStringLiteral("Обновление ПО ККТ прервано.\n\n") + text);
        }
        endOfRun();
        setInstalling(false);
        return;
    }
    if (result == Finished)
    {
        boolEnded = true;
        ui->progressBar->setFormat(text);
        ui->progressBar->setValue(100);
        // Draws the full bar at once and does not wait for the event loop.
        ui->progressBar->repaint();
        // The full bar stays a moment before the result replaces it.
        QTimer::singleShot(FinishedShowMs, this, &FormSoftwareUpdate::finishInstallation);
        return;
    }
    if (boolEnded)
        return;
    // The bar replaces %p itself: a result of 40 shows the service's text followed by 40%.
    ui->progressBar->setFormat(text + QStringLiteral("  %p%"));
    ui->progressBar->setValue(result);
    ui->progressBar->show();
    // Armed only after this step is done, so calls into the service never overlap.
    QTimer::singleShot(ProgressPollMs, this, &FormSoftwareUpdate::slotProcessUpdate);
}

void FormSoftwareUpdate::finishInstallation()
{
    boolStarted = false;
    showInfo(QStringLiteral("Обновление ПО ККТ завершено."));
    const QDateTime now = QDateTime::currentDateTime();
    // State 3 keeps the next opening of the page from offering the same file again.
    store(this, {qMakePair(KeyState, QVariant(3)), qMakePair(KeyLastInstall, QVariant(now))});
    // The label takes the moment itself, so it is right even when saving failed.
    ui->labelLastInstall->setText(QStringLiteral("Обновления устанавливались: ") + longDateTime(now));
    // The register now runs the newest firmware: the item's update mark goes.
    emit signalNotificationNotUpdate();
    ui->progressBar->setFormat(QStringLiteral("%p%"));
    endOfRun();
    setInstalling(false);
}

// Used by the destructor and by a confirmed abort. Without a running operation it does nothing.
void FormSoftwareUpdate::stopFlashing()
{
    if (objDFU.getOperationCode() <= 0)
        return;
    objDFU.onCancel();
    // The service keeps the aborted operation until its end is collected; the next file check
    // would find it still busy.
    char message[TDFU::MessageSize] = {};
    objDFU.timerProc(message);
}

// Returns 0 when the caller may go on and 1 when the person chose to let the flashing continue.
// While only the boot loader is awaited, the wait is cancelled without a question.
int FormSoftwareUpdate::confirmAbortUpdate()
{
    if (objDFU.getOperationCode() <= 0)
    {
        slotCancelWait();
        return 0;
    }
    if (!question()(this, QStringLiteral("Предупреждение"),
                    QStringLiteral("<h3>Обновление ПО ККТ не завершено.</h3>\nПрервать обновление?")))
        return 1;
    // Asked again because the flashing goes on while the question is open. If it has ended
    // meanwhile, there is nothing to abort and its own result stays on the page.
    if (objDFU.getOperationCode() > 0)
    {
        stopFlashing();
        boolWaiting = false;
        boolStarted = false;
        showError(QStringLiteral("Обновление ПО ККТ прервано пользователем."));
        unlockButtons();
        setInstalling(false);
    }
    return 0;
}
