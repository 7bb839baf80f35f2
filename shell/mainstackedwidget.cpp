#include "mainstackedwidget.h"

#include "formprogramsettings.h"
#include "maintoolbar.h"
#include "mainwindow.h"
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
#include <QTimer>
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

namespace
{
const char* const HandOverFailed = "Ошибка запуска сервисной программы";
}

MainStackedWidget::MainStackedWidget(QWidget* parent) : QStackedWidget(parent)
{
    createPages();

    pOSDPretty = new OSDPretty(0, nullptr);
    pOSDPretty->SetPopupDuration(5000);
    pOSDPretty->boolFading = true;

    objDocumentStack.setOwnerId(OwnerId::PageStack);
    objDocumentReceipt.setOwnerId(OwnerId::Receipt);
    objDocumentMultiAgents.setOwnerId(OwnerId::MultiAgentsReceipt);
    objDocumentCorrection.setOwnerId(OwnerId::Correction);
    objDocumentMultiAgentsCorrection.setOwnerId(OwnerId::MultiAgentsCorrection);
    objDocumentAgent.setOwnerId(OwnerId::AgentReceipt);
    objDocumentAgentCorrection.setOwnerId(OwnerId::AgentCorrection);
    objError.setParent(this);

    pDialogCommandIsExecuted = new TDialogCommandIsExecuted(this);
    pDialogErrorCR = new TDialogErrorCR(this);

    // A control that waits for its request may come back only once nothing is in the layer's hands.
    TWorkMonitor::instance()->setIdleCheck(
        [this]() { return !objProtocolLayer.isBusy() && objProtocolLayer.queuedFrames() == 0; });

    TCommonProtocolLayer* layer = &objProtocolLayer;
    connect(layer, &TCommonProtocolLayer::sendStartCommunication, this, &MainStackedWidget::slotStartUpload);
    connect(layer, &TCommonProtocolLayer::sendWrittenToPort, this, &MainStackedWidget::slotStopUpload);
    connect(layer, &TCommonProtocolLayer::sendCommandIsExecuted, this,
            &MainStackedWidget::slotCommandIsExecuted, Qt::DirectConnection);
    connect(layer, &TCommonProtocolLayer::sendCommandIsSend, this, &MainStackedWidget::slotCommandIsExecuted,
            Qt::DirectConnection);
    connect(layer, &TCommonProtocolLayer::sendReadAnswer, this, &MainStackedWidget::slotCommandIsExecuted,
            Qt::DirectConnection);
    connect(layer, &TCommonProtocolLayer::sendErrorExecuted, this, &MainStackedWidget::slotErrorExecuted);
    connect(layer, &TCommonProtocolLayer::sendNoEvents, this, &MainStackedWidget::slotNoErrors);

    connectCommandTriple(&objGetSettings);
    connect(this, &MainStackedWidget::signalGetSettings, &objGetSettings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(&objGetSettings, &TGetSettings::signalIPSMTP, this, &MainStackedWidget::slotIPSMTP);
    connect(&objGetSettings, &TGetSettings::signalPortSMTP, this, &MainStackedWidget::slotPortSMTP);
    connect(&objGetSettings, &TGetSettings::signalSSLSMTP, this, &MainStackedWidget::slotSSLSMTP);
    connect(&objGetSettings, &TGetSettings::signalUserSMTP, this, &MainStackedWidget::slotUserSMTP);
    connect(&objGetSettings, &TGetSettings::signalPasswordSMTP, this, &MainStackedWidget::slotPasswordSMTP);
    connect(&objGetSettings, &TGetSettings::signalAddressEmail, this, &MainStackedWidget::slotAddressEmail);
    connect(&objGetSettings, &TGetSettings::signalSubjectEmail, this, &MainStackedWidget::slotSubjectEmail);
    connect(&objGetSettings, &TGetSettings::signalGetStatusFN, this, &MainStackedWidget::slotGetGetStatusFN);
    connect(&objGetSettings, &TGetSettings::signalDocumentationServer, this,
            &MainStackedWidget::slotGetDocumentationServer);
    connectCommandTriple(&objDocumentStack);
    connect(this, &MainStackedWidget::signalCancelReceipt, &objDocumentStack,
            &TDocument::slotCommonCancelReceipt);
    connect(&objDocumentStack, &TDocument::signalCompletedReceipt, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
    connectCommandTriple(&objSettings);
    connect(this, &MainStackedWidget::sendSetConfirmation, layer, &TCommonProtocolLayer::sendSetConfirmation);
    connect(pDialogErrorCR, &TDialogErrorCR::sendAbort, this, &MainStackedWidget::slotAbort);
    connect(pDialogErrorCR, &TDialogErrorCR::sendRetry, this, &MainStackedWidget::slotRetry);
    connect(layer, &TCommonProtocolLayer::signalError, this,
            qOverload<quint16>(&MainStackedWidget::slotError));
    connect(this, qOverload<quint16>(&MainStackedWidget::signalError), &objError,
            qOverload<quint16>(&TError::slotError));
    connect(this, qOverload<QString>(&MainStackedWidget::signalError), &objError,
            qOverload<QString>(&TError::slotError));
    connect(this, &MainStackedWidget::signalExError, &objError,
            qOverload<QString, quint16>(&TError::slotError));
    connect(this, &MainStackedWidget::signalInformation, &objError, &TError::slotInformation);
    // Answers and errors only: nothing ever asks it to send.
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, &objUnused, &TUnused::slotAnswer);
    connect(&objUnused, qOverload<quint16>(&TUnused::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotError));

    // Status words of every good answer, for the resources page.
    connect(layer, &TCommonProtocolLayer::sendECRStatus, this, &MainStackedWidget::signalECRStatus);
    connect(layer, &TCommonProtocolLayer::sendPrinterStatus, this, &MainStackedWidget::signalPrinterStatus);
    connectTestCR();
    connectInitFN();
    connectReadMessageForOFD();
    connectPrintLogo();
    for (TProtocol* object :
         std::initializer_list<TProtocol*>{&objAbout, &objFeedAndCutReceipt, &objCashDrawer})
        connectCommandTriple(object);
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

void MainStackedWidget::connectCommandTriple(TProtocol* object)
{
    qlistCommandObjects << object;
    object->attachTo(&objProtocolLayer);
    connect(object, qOverload<quint16>(&TProtocol::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotError));
}

void MainStackedWidget::abandonCommands()
{
    objProtocolLayer.clearQueue();
    for (TProtocol* object : qAsConst(qlistCommandObjects))
        object->slotCommandsLost();
}

void MainStackedWidget::connectShiftReport()
{
    connectCommandTriple(&objShiftReportFN);
    connect(&objTargetShiftReport, &TargetShiftReport::signalShiftReport, &objShiftReportFN,
            &TShiftReportFN::slotSiftReport);
    connect(&objShiftReportFN, &TShiftReportFN::signalCompleted, &objTargetShiftReport,
            &TargetShiftReport::signalCompleted);
    connect(&objTargetShiftReport, &TargetShiftReport::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectCalculationReport()
{
    connectCommandTriple(&objCalculationReport);
    connect(&objTargetCalculationReport, &TargetCalculationReport::signalPrintCalculationReport,
            &objCalculationReport, &TCalculationReport::slotPrintTCalculationReport);
    connect(&objCalculationReport, &TCalculationReport::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectTestCR()
{
    connectCommandTriple(&objTestCR);
    connect(&objTargetTestCR, &TargetTestCR::signalTest, &objTestCR, &TTestCR::slotTest);
    connect(&objTargetTestCR, &TargetTestCR::signalExTest, &objTestCR, &TTestCR::slotExTest);
    connect(&objTargetTestCR, &TargetTestCR::signalGetSettings, &objGetSettings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(&objTestCR, &TTestCR::signalSessionCompleted, &objTargetTestCR,
            &TargetTestCR::slotSessionCompleted);
    connect(&objGetSettings, &TGetSettings::signalGetStatusFN, &objTargetTestCR,
            &TargetTestCR::slotGetStatusFN);
    connect(&objGetSettings, &TGetSettings::signalSessionCompleted, &objTargetTestCR,
            &TargetTestCR::slotSessionCompleted);
    connect(&objTargetTestCR, &TargetTestCR::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectInitFN()
{
    connectCommandTriple(&objInitFN);
    connect(&objTargetInitFN, &TargetInitFN::signalInitFN, &objInitFN, qOverload<>(&TInitFN::slotRequest));
    connect(&objInitFN, &TInitFN::signalCompleted, &objTargetInitFN, &TargetInitFN::signalCompleted);
    connect(&objTargetInitFN, &TargetInitFN::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectReadMessageForOFD()
{
    TargetReadMessageForOFD* task = &objTargetReadMessageForOFD;
    // Errors of the background reading only close the progress dialog; they are never shown.
    qlistCommandObjects << &objReadMessageForOFD;
    objReadMessageForOFD.attachTo(&objProtocolLayer);
    connect(&objReadMessageForOFD, qOverload<quint16>(&TProtocol::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    connectCommandTriple(&objWriteTicketFromOFD);
    connect(task, &TargetReadMessageForOFD::signalReadMessageForOFD, &objReadMessageForOFD,
            &TReadMessageForOFD::slotReadMessageForOFD);
    connect(task, &TargetReadMessageForOFD::signalWriteTicketFromOFD, &objWriteTicketFromOFD,
            &TWriteTicketFromOFD::slotWriteDateOFD);
    connect(task, &TargetReadMessageForOFD::signalGetSettings, &objGetSettings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(&objReadMessageForOFD, &TReadMessageForOFD::signalMessageForOFD, task,
            &TargetReadMessageForOFD::slotMessageForOFD);
    connect(&objReadMessageForOFD, &TReadMessageForOFD::signalCompleted, task,
            &TargetReadMessageForOFD::signalCompleted);
    connect(&objWriteTicketFromOFD, &TWriteTicketFromOFD::signalSessionCompleted, task,
            &TargetReadMessageForOFD::slotWriteTicketCompleted);
    connect(&objGetSettings, &TGetSettings::signalTimerFN, task, &TargetReadMessageForOFD::slotTimerFN);
    connect(&objGetSettings, &TGetSettings::signalTimerServer, task,
            &TargetReadMessageForOFD::slotTimerServer);
    connect(&objGetSettings, &TGetSettings::signalIPOFD, task, &TargetReadMessageForOFD::slotIPOFD);
    connect(&objGetSettings, &TGetSettings::signalPortOFD, task, &TargetReadMessageForOFD::slotPortOFD);
    connect(&objGetSettings, &TGetSettings::signalGetStatusFN, task,
            &TargetReadMessageForOFD::slotGetGetStatusFN);
    connect(&objGetSettings, &TGetSettings::signalGetFiscalizationResultFN, task,
            &TargetReadMessageForOFD::slotGetFiscalizationResultFN);
    connect(&objGetSettings, &TGetSettings::signalSessionCompleted, task,
            &TargetReadMessageForOFD::slotSessionCompleted);
    connect(&objGetSettings, &TGetSettings::signalCompleted, task, &TargetReadMessageForOFD::signalCompleted);
    connect(task, &TargetReadMessageForOFD::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
    connect(this, &MainStackedWidget::signalConnectFR, task, &TargetReadMessageForOFD::slotConnectFR);
    connect(this, &MainStackedWidget::signalUpdateSettingsOFD, task, &TargetReadMessageForOFD::slotConnectFR);
    connect(this, &MainStackedWidget::signalDisconnectFR, task, &TargetReadMessageForOFD::slotDisconnectFR);
    connect(task, &TargetReadMessageForOFD::signalOSD, this, &MainStackedWidget::slotOSD);
}

void MainStackedWidget::connectPrintLogo()
{
    // The bar-code pages bring the command's triple once they are built; until then, here.
    connectCommandTriple(&objPrintBarQRCode);
    connect(&objTargetPrintLogo, &TargetPrintLogo::signalPrintLogo, &objPrintBarQRCode,
            &TPrintBarQRCode::slotPrintLogo);
    connect(&objPrintBarQRCode, &TPrintBarQRCode::signalCompleted, &objTargetPrintLogo,
            &TargetPrintLogo::signalCompleted);
    connect(&objTargetPrintLogo, &TargetPrintLogo::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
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

    for (int index = 1; index < PageCount; ++index)
    {
        QWidget* page = nullptr;
        switch (index)
        {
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
    const bool leavingDocumentPage = current == ReceiptPage || current == MultiAgentsPage ||
                                     current == AgentPage || current == ExtCorrectionPage ||
                                     current == MultiAgentsCorrectionPage || current == AgentCorrectionPage;
    hideToolBar();
    setCurrentIndex(MainPage);
    if (leavingDocumentPage)
    {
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
    if (pDialogCommandIsExecuted->isVisible())
    {
        pDialogCommandIsExecuted->stopTimeout();
    }
    else
    {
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
    if (pDialogCommandIsExecuted->isVisible())
    {
        pDialogCommandIsExecuted->restartTimeout();
    }
    else
    {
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
    objError.slotError(quint16Error);
}

void MainStackedWidget::slotError(quint16 quint16Error, QByteArray& qbaAnswer)
{
    endOfWork();
    objError.slotError(quint16Error, qbaAnswer);
}

void MainStackedWidget::slotError(QString qstr)
{
    endOfWork();
    objError.slotError(qstr);
}

void MainStackedWidget::slotInformation(QString& qstr)
{
    pDialogCommandIsExecuted->closeDialog();
    emit signalInformation(qstr);
}

void MainStackedWidget::slotInterfaceNotConnected(QByteArray&)
{
    pDialogCommandIsExecuted->closeDialog();
    objProtocolLayer.clearQueue();
    // Told as the layer's own error, so that the command objects also give up the lost command
    // (their next session would wait for it otherwise); the stack shows it once, from there.
    emit objProtocolLayer.signalError(quint16(0x1000));
}

void MainStackedWidget::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    if (quint16Session != SessionStatusFN)
        return;
    if (obj.quint8OpenDocument != 0)
        emit signalCancelReceipt();
    else
        pDialogCommandIsExecuted->closeDialog();
}

// ---- notifications

void MainStackedWidget::slotOSD(QString& qstrText)
{
    pOSDPretty->ShowMessage(QCoreApplication::applicationName(), qstrText,
                            QImage(QStringLiteral(":/main/Kassadesk48.png")));
    pOSDPretty->show();
}

namespace
{
void setItemIcon(QAbstractButton* item, const QIcon& icon)
{
    if (item)
        item->setIcon(icon);
}
} // namespace

void MainStackedWidget::setTaskPanelItems(QAbstractButton* interfaceItem, QAbstractButton* initFNItem,
                                          QAbstractButton* firmwareUpdateItem,
                                          QAbstractButton* aboutProgramItem)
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
    switch (TUrlOpener::open(qstrValue))
    {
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
    if (type != 0)
    {
        QSettings nakopa(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
        nakopa.setValue(QStringLiteral("interface"), int(type));
    }
    if (type == 1 || type == 2)
        arguments << qstrPort << qstrDevice << qstrIdentifier;

    // nakopa opens the same port: part the link and let go of the port first. What was on its
    // way to the register (the background ОФД reading, say) is dropped, not sent into the void.
    disconnectInterface();
    if (TInterfaceThread* link = linkOf(type))
        link->stop();
    abandonCommands();
    setNoInterface();

    if (TProcessLauncher::startDetached(TProcessLauncher::programPath(QStringLiteral("nakopa")), arguments))
    {
        if (auto* mainWindow = qobject_cast<MainWindow*>(window()))
            mainWindow->saveGeometrySettings();
        QCoreApplication::exit(0);
        return;
    }
    // nakopa did not start: take the register back and say so.
    if (type != 0)
        connectByType(type, qstrIdentifier);
    slotError(QString::fromUtf8(HandOverFailed));
}

// ---- interface state

TInterfaceThread* MainStackedWidget::linkOf(quint8 quint8Type)
{
    switch (quint8Type)
    {
    case 1:
        return &objRS232;
    case 2:
        return &objUSB;
    case 3:
        return &objEthernet;
    case 4:
        return &objWiFi;
    default:
        return nullptr;
    }
}

void MainStackedWidget::setInterfaceIcon(const QIcon& icon)
{
    if (pItemInterface)
        pItemInterface->setIcon(icon);
}

void MainStackedWidget::initInterface()
{
    setNoInterface();
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    if (settings.contains(QStringLiteral("interface")) && settings.contains(QStringLiteral("ID")))
    {
        const QString id = settings.value(QStringLiteral("ID")).toString();
        const quint8 type = quint8(settings.value(QStringLiteral("interface")).toUInt());
        connectByType(type, id);
    }
    if (TInterfaceThread* link = linkOf(quint8TypeInterface))
    {
        qstrPort = link->getDeviceInfo(0);
        qstrDevice = link->getDeviceInfo(1);
        qstrIdentifier = link->getDeviceInfo(2);
    }
}

void MainStackedWidget::setNoInterface()
{
    quint8TypeInterface = 0;
    if (!qconnNotConnected)
        qconnNotConnected = connect(&objProtocolLayer, &TCommonProtocolLayer::sendFullCommand, this,
                                    &MainStackedWidget::slotInterfaceNotConnected);
    setInterfaceIcon(QIcon(QStringLiteral(":/main/plug-disconnect.png")));
}

void MainStackedWidget::disconnectInterface()
{
    if (quint8TypeInterface == 0)
    {
        disconnect(qconnNotConnected);
        qconnNotConnected = QMetaObject::Connection();
        return;
    }
    for (const QMetaObject::Connection& c : qAsConst(qlistLinkConnections))
        disconnect(c);
    qlistLinkConnections.clear();
    emit signalDisconnectFR();
}

namespace
{
// RS-232, Ethernet and Wi-Fi report their progress alike.
template <class Link> QList<QMetaObject::Connection> joinSerialLike(TCommonProtocolLayer* layer, Link* link)
{
    return {
        QObject::connect(layer, &TCommonProtocolLayer::sendFullCommand, link, &Link::slotFullCommand),
        QObject::connect(layer, &TCommonProtocolLayer::sendSetConfirmation, link, &Link::slotSetConfirmation),
        QObject::connect(link, &Link::sendGetAnswer, layer, &TCommonProtocolLayer::slotGetAnswer),
        QObject::connect(link, &Link::sendCommandIsSend, layer, &TCommonProtocolLayer::slotCommandIsSend),
        QObject::connect(link, &Link::sendStartCommunication, layer,
                         &TCommonProtocolLayer::slotSendStartCommunication),
        QObject::connect(link, &Link::sendWrittenToPort, layer,
                         &TCommonProtocolLayer::slotSendWrittenToPort)};
}
} // namespace

void MainStackedWidget::joinLink(quint8 quint8Type)
{
    quint8TypeInterface = quint8Type;
    TCommonProtocolLayer* layer = &objProtocolLayer;
    auto& c = qlistLinkConnections;
    switch (quint8Type)
    {
    case 1:
        c = joinSerialLike(layer, &objRS232);
        setInterfaceIcon(QIcon(QStringLiteral(":/main/rs232.png")));
        break;
    case 2:
    {
        USBThread* link = &objUSB;
        c << connect(layer, &TCommonProtocolLayer::sendFullCommand, link, &USBThread::slotFullCommand);
        c << connect(layer, &TCommonProtocolLayer::sendSetConfirmation, link,
                     &USBThread::slotSetConfirmation);
        c << connect(link, &USBThread::sendGetAnswer, layer, &TCommonProtocolLayer::slotGetAnswer);
        c << connect(link, &USBThread::sendNoEvents, layer, &TCommonProtocolLayer::sendNoEvents);
        c << connect(link, &USBThread::sendCommandIsExecuted, layer,
                     &TCommonProtocolLayer::slotCommandIsExecuted);
        c << connect(link, &USBThread::sendErrorExecuted, layer, &TCommonProtocolLayer::slotErrorExecuted);
        c << connect(link, &USBThread::sendCommandIsSend, layer, &TCommonProtocolLayer::slotCommandIsSend);
        setInterfaceIcon(QIcon(QStringLiteral(":/main/usb_connection.png")));
        break;
    }
    case 3:
        c = joinSerialLike(layer, &objEthernet);
        setInterfaceIcon(QIcon(QStringLiteral(":/main/ethernet.png")));
        break;
    case 4:
        c = joinSerialLike(layer, &objWiFi);
        setInterfaceIcon(QIcon(QStringLiteral(":/main/wifi.png")));
        break;
    default:
        break;
    }
    objProtocolLayer.clearQueue();
    emit signalConnectFR();
}

int MainStackedWidget::connectByType(quint8 quint8Type, const QString& qstrID)
{
    if (quint8Type == 0)
    {
        disconnectInterface();
        setNoInterface();
        return 0;
    }
    if (quint8Type > 4)
        return -1;
    disconnectInterface();
    setNoInterface();
    setInterfaceIcon(QIcon());
    if (quint8Type == 4)
        objWiFi.readSettings();
    TInterfaceThread* link = linkOf(quint8Type);
    const int result = link->connectToDevice(qstrID);
    if (result != 0)
    {
        setInterfaceIcon(QIcon(QStringLiteral(":/main/plug-disconnect.png")));
        return result;
    }
    disconnectInterface();
    joinLink(quint8Type);
    return 0;
}

void MainStackedWidget::slotUSBDeviceNodesChanged()
{
    if (quint8TypeInterface == 0)
    {
        QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        if (settings.contains(QStringLiteral("interface")) && settings.contains(QStringLiteral("ID")) &&
            settings.contains(QStringLiteral("key")) &&
            settings.value(QStringLiteral("interface")).toUInt() == 2)
        {
            intUSBRetries = 0;
            QTimer::singleShot(100, this, &MainStackedWidget::slotReconnectUSB);
        }
        return;
    }
    if (quint8TypeInterface == 2 && objUSB.isDevicePresent() == 0)
    {
        disconnectInterface();
        objUSB.stop();
        setNoInterface();
    }
}

void MainStackedWidget::slotReconnectUSB()
{
    if (quint8TypeInterface != 0)
        return;
    const QString id = QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                           .value(QStringLiteral("ID"))
                           .toString();
    if (connectByType(2, id) == 0)
    {
        qstrPort = objUSB.getDeviceInfo(0);
        qstrDevice = objUSB.getDeviceInfo(1);
        qstrIdentifier = objUSB.getDeviceInfo(2);
        return;
    }
    if (intUSBRetries < 300)
    {
        ++intUSBRetries;
        QTimer::singleShot(100, this, &MainStackedWidget::slotReconnectUSB);
    }
}

void MainStackedWidget::slotGetTypeInterface(quint16 quint16Session)
{
    emit signalGetTypeInterface(quint16Session, quint8TypeInterface);
}

void MainStackedWidget::slotGetNameInterface(quint16 quint16Session)
{
    static const char* const names[] = {"NONE", "RS-232", "USB", "ETHERNET", "WI-FI"};
    emit signalGetNameInterface(quint16Session, quint8TypeInterface <= 4
                                                    ? QString::fromLatin1(names[quint8TypeInterface])
                                                    : QString());
}

void MainStackedWidget::slotGetCurrentIndexBaudRate(quint16 quint16Session)
{
    emit signalCurrentIndexBaudRate(quint16Session, objRS232.getBaudRateIndex());
}

void MainStackedWidget::slotSetNewBaudRate(int intIndex)
{
    objRS232.setBaudRateByIndex(intIndex);
}
