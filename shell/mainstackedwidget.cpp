#include "mainstackedwidget.h"

#include "formprogramsettings.h"
#include "mainwindow.h"
#include "maintoolbar.h"
#include "osdpretty.h"
#include "tbasewidget.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "tprocesslauncher.h"
#include "turlopener.h"
#include "tworkmonitor.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>

const char* const MainStackedWidget::PageNames[PageCount] = {
    "mainPage",
    "openShiftPage",
    "closeShiftPage",
    "receiptPage",
    "multiAgentsPage",
    "setDateTimePage",
    "emailPage",
    "printFilePage",
    "customerDisplayPage",
    "infoAndResourcePage",
    "setCRNumberPage",
    "setParametersPage",
    "cutterPage",
    "cashDrawerPage",
    "printArchiveRegistrationPage",
    "printShiftEKLZPage",
    "programSettingsPage",
    "aboutPage",
    "printBarCodePageEAN13",
    "printBarCodePageEAN8",
    "printBarCodePageUPCA",
    "agentPage",
    "printBarCode39Page",
    "setKPPPage",
    "reportEGAISPage",
    "shortCorrectionPage",
    "setAddressOFDPage",
    "printQRCodePage",
    "extCorrectionPage",
    "printBufferDocumentFNPage",
    "readArchiveDocumentPage",
    "setGraphicClichePage",
    "inputCashPage",
    "outputCashPage",
    "countersPage",
    "softwareUpdatePage",
    "updateParametersPage",
    "backupPage",
    "aboutProgrammPage",
    "multiAgentsCorrectionPage",
    "agentCorrectionPage",
};

namespace {
const char* const HandOverFailed = "Ошибка запуска сервисной программы";
}

MainStackedWidget::MainStackedWidget(QWidget* parent)
    : QStackedWidget(parent)
{
    createPages();

    pOSDPretty = new OSDPretty(0, nullptr);
    pOSDPretty->SetPopupDuration(5000);
    pOSDPretty->boolFading = true;

    pDialogCommandIsExecuted = new TDialogCommandIsExecuted(this);
    pDialogErrorCR = new TDialogErrorCR(this);

    // A control that waits for its request may come back only once nothing is in the layer's hands.
    TWorkMonitor::instance()->setIdleCheck(
        [this]() { return !objProtocolLayer.isBusy() && objProtocolLayer.queuedFrames() == 0; });

    TCommonProtocolLayer* layer = &objProtocolLayer;
    connect(layer, &TCommonProtocolLayer::sendStartCommunication, this, &MainStackedWidget::slotStartUpload);
    connect(layer, &TCommonProtocolLayer::sendWrittenToPort, this, &MainStackedWidget::slotStopUpload);
    connect(layer, &TCommonProtocolLayer::sendCommandIsExecuted, this, &MainStackedWidget::slotCommandIsExecuted,
            Qt::DirectConnection);
    connect(layer, &TCommonProtocolLayer::sendCommandIsSend, this, &MainStackedWidget::slotCommandIsExecuted,
            Qt::DirectConnection);
    connect(layer, &TCommonProtocolLayer::sendReadAnswer, this, &MainStackedWidget::slotCommandIsExecuted,
            Qt::DirectConnection);
    connect(layer, &TCommonProtocolLayer::sendErrorExecuted, this, &MainStackedWidget::slotErrorExecuted);
    connect(layer, &TCommonProtocolLayer::sendNoEvents, this, &MainStackedWidget::slotNoErrors);
    connect(this, &MainStackedWidget::sendSetConfirmation, layer, &TCommonProtocolLayer::sendSetConfirmation);
    connect(pDialogErrorCR, &TDialogErrorCR::sendAbort, this, &MainStackedWidget::slotAbort);
    connect(pDialogErrorCR, &TDialogErrorCR::sendRetry, this, &MainStackedWidget::slotRetry);
    connect(layer, &TCommonProtocolLayer::signalError, this, qOverload<quint16>(&MainStackedWidget::slotError));

    // Status words of every good answer, for the resources page.
    connect(layer, &TCommonProtocolLayer::sendECRStatus, this, &MainStackedWidget::signalECRStatus);
    connect(layer, &TCommonProtocolLayer::sendPrinterStatus, this, &MainStackedWidget::signalPrinterStatus);

    for (int i = 1; i < count(); ++i)
        if (qobject_cast<TBaseWidget*>(widget(i)))
            connectPageSignals(widget(i));

    setCurrentIndex(MainPage);

    const int update = QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                           .value(QStringLiteral("Update"), 0)
                           .toInt();
    if ((update & 1) == 0)
        emit signalFindAppUpdate();
}

MainStackedWidget::~MainStackedWidget()
{
    TWorkMonitor::instance()->setIdleCheck(nullptr);
    delete pDialogCommandIsExecuted;
    delete pDialogErrorCR;
    delete pOSDPretty;
}

void MainStackedWidget::createPages()
{
    setObjectName(QStringLiteral("MainStackedWidget"));
    resize(607, 606);
    setMinimumSize(100, 100);
    setMaximumSize(16000, 16000);
    setWindowIcon(QIcon(QStringLiteral(":/Kassadesk.ico")));
    setFrameShape(QFrame::NoFrame);

    auto* mainPage = new QWidget;
    mainPage->setObjectName(QString::fromLatin1(PageNames[MainPage]));
    auto* verticalLayout3 = new QVBoxLayout(mainPage);
    verticalLayout3->setObjectName(QStringLiteral("verticalLayout_3"));
    auto* scrollArea = new QScrollArea(mainPage);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setGeometry(0, 0, 585, 584);
    auto* verticalLayout4 = new QVBoxLayout(contents);
    verticalLayout4->setObjectName(QStringLiteral("verticalLayout_4"));
    auto* title = new QLabel(QStringLiteral("Кассадеск"), contents);
    title->setObjectName(QStringLiteral("labelTitle"));
    QFont font = title->font();
    font.setPointSize(14);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    verticalLayout4->addWidget(title);
    auto* line = new QFrame(contents);
    line->setObjectName(QStringLiteral("line_3"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    verticalLayout4->addWidget(line);
    verticalLayout4->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed));
    verticalLayout4->addStretch();
    scrollArea->setWidget(contents);
    verticalLayout3->addWidget(scrollArea);
    addWidget(mainPage);

    for (int index = 1; index < PageCount; ++index) {
        QWidget* page = nullptr;
        switch (index) {
        case ProgramSettingsPage:
            page = new FormProgramSettings(nullptr);
            break;
        default:
            // Pages still to come hold their index with an empty widget.
            page = new QWidget;
            break;
        }
        page->setObjectName(QString::fromLatin1(PageNames[index]));
        addWidget(page);
    }
}

void MainStackedWidget::connectPageSignals(QObject* object)
{
    auto* page = qobject_cast<TBaseWidget*>(object);
    if (!page)
        return;
    connect(page, &TBaseWidget::signalShowMe, this, &MainStackedWidget::slotShowPage);
    connect(page, &TBaseWidget::signalGoHome, this, &MainStackedWidget::slotGoToMainPage);
    connect(page, &TBaseWidget::signalInformation, this, &MainStackedWidget::slotInformation);
    connect(page, qOverload<quint16>(&TBaseWidget::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotError));
    connect(page, &TBaseWidget::signalExError, this, &MainStackedWidget::signalExError);
    connect(page, &TBaseWidget::signalCompleted, this, qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::endOfWork()
{
    pDialogCommandIsExecuted->closeDialog();
    TWorkMonitor::instance()->slotWorkEnded();
}

// ---- pages

void MainStackedWidget::slotGoToMainPage()
{
    const int current = currentIndex();
    const bool leavingDocumentPage = current == ReceiptPage || current == MultiAgentsPage || current == AgentPage
                                     || current == ExtCorrectionPage || current == MultiAgentsCorrectionPage
                                     || current == AgentCorrectionPage;
    hideToolBar();
    setCurrentIndex(MainPage);
    if (leavingDocumentPage) {
        // A receipt may have been left open in the ФН; its status tells.
        QQueue<quint16> parameters;
        parameters.enqueue(200);
        emit signalGetSettings(SessionStatusFN, parameters);
    }
}

void MainStackedWidget::slotShowPage(int intIndex)
{
    pDialogCommandIsExecuted->closeDialog();
    setCurrentIndex(intIndex);
}

// ---- progress

void MainStackedWidget::slotStartUpload()
{
    if (pDialogCommandIsExecuted->isVisible()) {
        pDialogCommandIsExecuted->stopTimeout();
    } else {
        pDialogCommandIsExecuted->setWindowTitle(QStringLiteral("Выполнение"));
        pDialogCommandIsExecuted->openWithoutTimeout();
    }
}

void MainStackedWidget::slotStopUpload()
{
    pDialogCommandIsExecuted->restartTimeout();
}

void MainStackedWidget::slotCommandIsExecuted()
{
    if (pDialogCommandIsExecuted->isVisible()) {
        pDialogCommandIsExecuted->restartTimeout();
    } else {
        pDialogCommandIsExecuted->setWindowTitle(QStringLiteral("Выполнение"));
        pDialogCommandIsExecuted->openWithTimeout();
    }
}

void MainStackedWidget::slotNoEvents()
{
    endOfWork();
}

void MainStackedWidget::slotNoEvents(quint16)
{
    endOfWork();
}

// ---- device pause

void MainStackedWidget::slotErrorExecuted(quint8 quint8Status)
{
    pDialogCommandIsExecuted->closeDialog();
    if (pDialogErrorCR->isVisible())
        return;
    pDialogErrorCR->setStatus(quint8Status);
    pDialogErrorCR->open();
}

void MainStackedWidget::slotNoErrors()
{
    if (pDialogErrorCR->isVisible())
        pDialogErrorCR->hide();
}

void MainStackedWidget::slotAbort()
{
    emit sendSetConfirmation(0x01, 2);
}

void MainStackedWidget::slotRetry()
{
    emit sendSetConfirmation(0x04, 2);
}

// ---- errors and information

void MainStackedWidget::slotError(quint16 quint16Error)
{
    endOfWork();
    emit signalError(quint16Error);
}

void MainStackedWidget::slotError(quint16 quint16Error, QByteArray& qbaAnswer)
{
    Q_UNUSED(qbaAnswer)
    endOfWork();
    emit signalError(quint16Error);
}

void MainStackedWidget::slotError(QString qstr)
{
    endOfWork();
    emit signalError(qstr);
}

void MainStackedWidget::slotInformation(QString& qstr)
{
    pDialogCommandIsExecuted->closeDialog();
    emit signalInformation(qstr);
}

void MainStackedWidget::slotInterfaceNotConnected(QByteArray&)
{
    objProtocolLayer.clearQueue();
    endOfWork();
    emit signalError(quint16(0x1000));
}

// ---- notifications

void MainStackedWidget::slotOSD(QString& qstrText)
{
    pOSDPretty->ShowMessage(QCoreApplication::applicationName(), qstrText,
                            QImage(QStringLiteral(":/main/Kassadesk48.png")));
    pOSDPretty->show();
}

namespace {
void setItemIcon(QAbstractButton* item, const QIcon& icon)
{
    if (item)
        item->setIcon(icon);
}
}

void MainStackedWidget::setTaskPanelItems(QAbstractButton* interfaceItem, QAbstractButton* initFNItem,
                                          QAbstractButton* firmwareUpdateItem, QAbstractButton* aboutProgramItem)
{
    pItemInterface = interfaceItem;
    pItemInitFN = initFNItem;
    pItemFirmwareUpdate = firmwareUpdateItem;
    pItemAboutProgram = aboutProgramItem;
}

void MainStackedWidget::slotNotificationUpdate()
{
    setItemIcon(pItemFirmwareUpdate, QIcon(QStringLiteral(":/main/available-updates-16.png")));
}

void MainStackedWidget::slotNotificationNotUpdate()
{
    setItemIcon(pItemFirmwareUpdate, QIcon());
}

void MainStackedWidget::slotNotificationUpdateApp()
{
    setItemIcon(pItemAboutProgram, QIcon(QStringLiteral(":/main/available-updates-16.png")));
}

void MainStackedWidget::slotNotificationNotUpdateApp()
{
    setItemIcon(pItemAboutProgram, QIcon());
}

// ---- e-mail account: follows every reading of parameters 70 to 76, whoever asked

void MainStackedWidget::slotIPSMTP(quint16, QString& qstrValue)
{
    objEmail.host = qstrValue;
}

void MainStackedWidget::slotPortSMTP(quint16, quint16 quint16Value)
{
    objEmail.port = quint16Value;
}

void MainStackedWidget::slotSSLSMTP(quint16, quint16 quint16Value)
{
    objEmail.ssl = quint16Value != 0;
}

void MainStackedWidget::slotUserSMTP(quint16, QString& qstrValue)
{
    objEmail.user = qstrValue;
}

void MainStackedWidget::slotPasswordSMTP(quint16, QString& qstrValue)
{
    objEmail.password = qstrValue;
}

void MainStackedWidget::slotAddressEmail(quint16, QString& qstrValue)
{
    objEmail.sender = qstrValue;
}

void MainStackedWidget::slotSubjectEmail(quint16, QString& qstrValue)
{
    objEmail.subject = qstrValue;
    pDialogCommandIsExecuted->closeDialog();
}

void MainStackedWidget::slotUpdateSettingsEmail()
{
    QQueue<quint16> parameters;
    for (quint16 p = 70; p <= 76; ++p)
        parameters.enqueue(p);
    emit signalGetSettings(SessionEmailAccount, parameters);
}

// ---- documentation

void MainStackedWidget::slotGetDocuments()
{
    QQueue<quint16> parameters;
    parameters.enqueue(86);
    emit signalGetSettings(SessionDocumentation, parameters);
}

void MainStackedWidget::slotGetDocumentationServer(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session != SessionDocumentation)
        return;
    // The address comes from the register: only a web page is opened, never a file or a program.
    switch (TUrlOpener::open(qstrValue)) {
    case TUrlOpener::Opened:
        break;
    case TUrlOpener::NotWebAddress:
        slotError(QStringLiteral("Адрес документации должен быть адресом http или https с именем сервера."));
        break;
    case TUrlOpener::OpenFailed:
        slotError(QStringLiteral("Не удалось открыть адрес документации."));
        break;
    }
}

// ---- hand-over to nakopa

void MainStackedWidget::slotServiceFN()
{
    const quint8 type = quint8TypeInterface;
    QStringList arguments{TProcessLauncher::executableName(QStringLiteral("kassadesk"))};
    if (type != 0) {
        QSettings nakopa(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
        nakopa.setValue(QStringLiteral("interface"), int(type));
    }
    if (type == 1 || type == 2)
        arguments << qstrPort << qstrDevice << qstrIdentifier;

    // nakopa opens the same port: let go of it first, and take it back if nakopa does not start.
    disconnectInterface();
    setNoInterface();

    if (TProcessLauncher::startDetached(TProcessLauncher::programPath(QStringLiteral("nakopa")), arguments)) {
        if (auto* mainWindow = qobject_cast<MainWindow*>(window()))
            mainWindow->saveGeometrySettings();
        QCoreApplication::exit(0);
        return;
    }
    quint8TypeInterface = type;
    reconnectInterface();
    slotError(QString::fromUtf8(HandOverFailed));
}

// ---- interface state

void MainStackedWidget::initInterface()
{
    setNoInterface();
}

void MainStackedWidget::setNoInterface()
{
    quint8TypeInterface = 0;
    if (!qconnNotConnected)
        qconnNotConnected = connect(&objProtocolLayer, &TCommonProtocolLayer::sendFullCommand, this,
                                    &MainStackedWidget::slotInterfaceNotConnected);
}

void MainStackedWidget::disconnectInterface()
{
    if (quint8TypeInterface == 0) {
        disconnect(qconnNotConnected);
        qconnNotConnected = QMetaObject::Connection();
        return;
    }
    emit signalDisconnectFR();
}

bool MainStackedWidget::reconnectInterface()
{
    if (quint8TypeInterface == 0) {
        setNoInterface();
        return true;
    }
    return false;
}

void MainStackedWidget::slotUSBDeviceNodesChanged()
{
}

void MainStackedWidget::slotGetTypeInterface(quint16 quint16Session)
{
    emit signalGetTypeInterface(quint16Session, quint8TypeInterface);
}

void MainStackedWidget::slotGetNameInterface(quint16 quint16Session)
{
    static const char* const names[] = {"NONE", "RS-232", "USB", "ETHERNET", "WI-FI"};
    emit signalGetNameInterface(quint16Session,
                                quint8TypeInterface <= 4 ? QString::fromLatin1(names[quint8TypeInterface]) : QString());
}
