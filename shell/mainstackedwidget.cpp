#include "mainstackedwidget.h"

#include "flowlayout.h"
#include "formprogramsettings.h"
#include "lmathf.h"
#include "maintoolbar.h"
#include "mainwindow.h"
#include "osdpretty.h"
#include "tactionbox.h"
#include "tactionlabel.h"
#include "tbasewidget.h"
#include "tcommunicationwizard.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "tdialogserialnumber.h"
#include "tdocumentrequisites.h"
#include "tprocesslauncher.h"
#include "turlopener.h"
#include "tworkmonitor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSettings>
#include <QThread>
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
const char* const LinkFlooded =
    "ККМ передаёт данные без остановки, связь с ней прервана. Проверьте линию связи и "
    "подключитесь заново.";
} // namespace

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
    connect(this, &MainStackedWidget::sendSetConfirmation, layer, &TCommonProtocolLayer::sendSetConfirmation);
    connect(pDialogErrorCR, &TDialogErrorCR::sendAbort, this, &MainStackedWidget::slotAbort);
    connect(pDialogErrorCR, &TDialogErrorCR::sendRetry, this, &MainStackedWidget::slotRetry);
    connect(layer, &TCommonProtocolLayer::signalError, this,
            qOverload<quint16>(&MainStackedWidget::slotError));

    connectCoreCommands();

    qtimerUSBRetry.setSingleShot(true);
    qtimerUSBRetry.setInterval(100);
    connect(&qtimerUSBRetry, &QTimer::timeout, this, &MainStackedWidget::slotReconnectUSB);

    // The wiring, in its fixed order; each page gets its common joins at the end of its function.
    connectStatusSignals();
    buildTaskPanel();
    connectAboutPage();
    connectOpenShiftPage();
    connectCloseShiftPage();
    connectShiftReport();
    connectCountersPage();
    connectReceiptPage();
    connectMultiAgentsPage();
    connectAgentPage();
    connectShortCorrectionPage();
    connectExtCorrectionPage();
    connectInputCashPage();
    connectOutputCashPage();
    connectSetDateTimePage();
    connectEmailPage();
    connectPrintFilePage();
    connectCustomerDisplayPage();
    connectInfoAndResourcePage();
    connectSetCRNumberPage();
    connectSetParametersPage();
    connectTestCR();
    connectCutterPage();
    connectCashDrawerPage();
    connectPrintArchiveRegistrationPage();
    connectCalculationReport();
    connectPrintArchiveDocumentPage();
    connectPrintBufferDocumentPage();
    connectReadArchiveDocumentPage();
    connectInitFN();
    connectReadMessageForOFD();
    connectProgramSettingsPage();
    connectPrintBarCodeEAN13Page();
    connectPrintBarCodeEAN8Page();
    connectPrintBarCodeUPCAPage();
    connectPrintBarCode39Page();
    connectPrintQRCodePage();
    connectPrintLogo();
    connectSetKPPPage();
    connectReportEGAISPage();
    connectSetAddressOFDPage();
    connectSetGraphicClichePage();
    connectSoftwareUpdatePage();
    connectUpdateParametersPage();
    connectBackupPage();
    connectAboutProgrammPage();
    connectMultiAgentsCorrectionPage();
    connectAgentCorrectionPage();

    setCurrentIndex(MainPage);

    const int update = QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName())
                           .value(QStringLiteral("Update"), 0)
                           .toInt();
    if ((update & 1) == 0)
        emit signalFindAppUpdate();
}

MainStackedWidget::~MainStackedWidget()
{
    cancelUSBChain();
    // The links stop before the layer and the command objects go; their loops post nothing more.
    for (const QMetaObject::Connection& connection : qAsConst(qvecLinkConnections))
        disconnect(connection);
    for (quint8 type = 1; type <= 4; ++type)
        link(type)->stop();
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

    // The task panel: two columns of boxes between two stretching spacers; buildTaskPanel fills them.
    auto* horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto addColumn =
        [contents, horizontalLayout](const char* layoutName, std::initializer_list<const char*> boxes)
    {
        auto* column = new QVBoxLayout;
        column->setObjectName(QString::fromLatin1(layoutName));
        for (const char* name : boxes)
        {
            auto* box = new TActionBox(contents);
            box->setObjectName(QString::fromLatin1(name));
            box->setFrameShape(QFrame::StyledPanel);
            box->setFrameShadow(QFrame::Raised);
            column->addWidget(box);
        }
        column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
        horizontalLayout->addLayout(column, 1);
    };
    addColumn("verticalLayout",
              {"objActionBoxRegistration", "objActionBoxReports", "objActionBoxFN", "objActionBoxTest"});
    addColumn("verticalLayout_2", {"objActionBoxProgram", "objActionBoxInspector", "objActionBoxInfo",
                                   "objActionBoxTools", "objActionBoxSetup"});
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout4->addLayout(horizontalLayout);
    verticalLayout4->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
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
    // The answer carries the details of the error (the marking-code check's results).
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

    // nakopa opens the same port: part the link (which closes its port) first, once the command
    // with the register, if any, has had its answer.
    waitForIdleLayer();
    disconnectInterface();
    // What a chain still had on its way to the register is dropped, not sent into the void.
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

// ---- ФН status after leaving a receipt or correction page

void MainStackedWidget::slotGetGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj)
{
    if (quint16Session != SessionStatusFN)
        return;
    if (obj.quint8OpenDocument != 0)
        emit signalCancelReceipt();
    else
        pDialogCommandIsExecuted->closeDialog();
}

// ---- command objects: the triple and the core joins

void MainStackedWidget::joinCommand(TProtocol* object)
{
    // Requests to the layer, every answer back, and the layer's reports of a lost answer.
    object->attachTo(&objProtocolLayer);
    connect(object, qOverload<quint16>(&TProtocol::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotError));
    qlistCommands.append(object);
}

void MainStackedWidget::abandonCommands()
{
    objProtocolLayer.clearQueue();
    for (TProtocol* object : qAsConst(qlistCommands))
        object->slotCommandsLost();
}

void MainStackedWidget::joinDocument(TDocumentFN* object)
{
    joinCommand(object);
    // Some refusals carry their details in the answer (the marking-code check); every document
    // object reports them, whichever page it serves.
    connect(object, qOverload<quint16, QByteArray&>(&TProtocol::signalError), this,
            qOverload<quint16, QByteArray&>(&MainStackedWidget::slotError));
}

void MainStackedWidget::connectCoreCommands()
{
    TCommonProtocolLayer* layer = &objProtocolLayer;

    joinCommand(&objGetSettings);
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

    joinDocument(&objDocumentStack);
    connect(this, &MainStackedWidget::signalCancelReceipt, &objDocumentStack,
            &TDocument::slotCommonCancelReceipt);
    connect(&objDocumentStack, &TDocument::signalCompletedReceipt, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));

    joinCommand(&objSettings);

    connect(this, qOverload<quint16>(&MainStackedWidget::signalError), &objError,
            qOverload<quint16>(&TError::slotError));
    connect(this, qOverload<QString>(&MainStackedWidget::signalError), &objError,
            qOverload<QString>(&TError::slotError));
    connect(this, &MainStackedWidget::signalExError, &objError,
            qOverload<QString, quint16>(&TError::slotError));
    connect(this, &MainStackedWidget::signalInformation, &objError, &TError::slotInformation);

    // Answers and errors only: no request of it is ever joined, so it sends nothing.
    connect(layer, &TCommonProtocolLayer::sendResponseToCommand, &objUnused, &TUnused::slotAnswer);
    connect(&objUnused, qOverload<quint16>(&TProtocol::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotError));
}

// ---- wiring: one function per page or task, called in this order. A page's own joins come
// with the page; each function ends with the page's common joins.

void MainStackedWidget::connectStatusSignals()
{
    // Status words of every good answer, for the resources page.
    connect(&objProtocolLayer, &TCommonProtocolLayer::sendECRStatus, this,
            &MainStackedWidget::signalECRStatus);
    connect(&objProtocolLayer, &TCommonProtocolLayer::sendPrinterStatus, this,
            &MainStackedWidget::signalPrinterStatus);
}

void MainStackedWidget::connectAboutPage()
{
    joinCommand(&objAbout);
    connectPageSignals(page(AboutPage));
}

void MainStackedWidget::connectOpenShiftPage()
{
    joinCommand(&objOpenShift);
    connectPageSignals(page(OpenShiftPage));
}

void MainStackedWidget::connectCloseShiftPage()
{
    joinCommand(&objCloseShift);
    connectPageSignals(page(CloseShiftPage));
}

void MainStackedWidget::connectShiftReport()
{
    joinCommand(&objShiftReportFN);
    connect(&objTargetShiftReport, &TargetShiftReport::signalShiftReport, &objShiftReportFN,
            &TShiftReportFN::slotSiftReport);
    connect(&objShiftReportFN, &TProtocol::signalCompleted, &objTargetShiftReport,
            &TargetShiftReport::signalCompleted);
    connect(&objTargetShiftReport, &TargetShiftReport::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectCountersPage()
{
    connectPageSignals(page(CountersPage));
}

void MainStackedWidget::connectReceiptPage()
{
    joinDocument(&objDocumentReceipt);
    if (auto* receipt = qobject_cast<TBaseWidget*>(page(ReceiptPage)))
        connect(receipt, &TBaseWidget::signalCompleted, this, qOverload<>(&MainStackedWidget::slotNoEvents));
    connectPageSignals(page(ReceiptPage));
}

void MainStackedWidget::connectMultiAgentsPage()
{
    joinDocument(&objDocumentMultiAgents);
    connectPageSignals(page(MultiAgentsPage));
}

void MainStackedWidget::connectAgentPage()
{
    joinDocument(&objDocumentAgent);
    connectPageSignals(page(AgentPage));
}

void MainStackedWidget::connectShortCorrectionPage()
{
    joinCommand(&objShortCorrection);
    connectPageSignals(page(ShortCorrectionPage));
}

void MainStackedWidget::connectExtCorrectionPage()
{
    joinDocument(&objDocumentCorrection);
    connectPageSignals(page(ExtCorrectionPage));
}

void MainStackedWidget::connectInputCashPage()
{
    joinCommand(&objInputCash);
    if (auto* cash = qobject_cast<TBaseWidget*>(page(InputCashPage)))
        connect(cash, &TBaseWidget::signalCompleted, this, qOverload<>(&MainStackedWidget::slotNoEvents));
    connectPageSignals(page(InputCashPage));
}

void MainStackedWidget::connectOutputCashPage()
{
    joinCommand(&objOutputCash);
    if (auto* cash = qobject_cast<TBaseWidget*>(page(OutputCashPage)))
        connect(cash, &TBaseWidget::signalCompleted, this, qOverload<>(&MainStackedWidget::slotNoEvents));
    connectPageSignals(page(OutputCashPage));
}

void MainStackedWidget::connectSetDateTimePage()
{
    connectPageSignals(page(SetDateTimePage));
}

void MainStackedWidget::connectEmailPage()
{
    connectPageSignals(page(EmailPage));
}

void MainStackedWidget::connectPrintFilePage()
{
    joinCommand(&objWriteTicketPrintFile);
    connectPageSignals(page(PrintFilePage));
}

void MainStackedWidget::connectCustomerDisplayPage()
{
    joinCommand(&objWriteTicketDisplay);
    connectPageSignals(page(CustomerDisplayPage));
}

void MainStackedWidget::connectInfoAndResourcePage()
{
    connectPageSignals(page(InfoAndResourcePage));
}

void MainStackedWidget::connectSetCRNumberPage()
{
    connectPageSignals(page(SetCRNumberPage));
}

void MainStackedWidget::connectSetParametersPage()
{
    connectPageSignals(page(SetParametersPage));
}

void MainStackedWidget::connectTestCR()
{
    joinCommand(&objTestCR);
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
    // Identification of a ФН not yet in fiscal mode asks the user for the factory number.
    TargetTestCR::setSerialNumberAsker(
        [](QString* qstrNumber)
        {
            TDialogSerialNumber dialog(nullptr);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            *qstrNumber = dialog.getSerialNumber();
            return true;
        });
}

void MainStackedWidget::connectCutterPage()
{
    joinCommand(&objFeedAndCutReceipt);
    connectPageSignals(page(CutterPage));
}

void MainStackedWidget::connectCashDrawerPage()
{
    joinCommand(&objCashDrawer);
    connectPageSignals(page(CashDrawerPage));
}

void MainStackedWidget::connectPrintArchiveRegistrationPage()
{
    joinCommand(&objPrintArchiveRegistration);
    connectPageSignals(page(PrintArchiveRegistrationPage));
}

void MainStackedWidget::connectCalculationReport()
{
    joinCommand(&objCalculationReport);
    connect(&objTargetCalculationReport, &TargetCalculationReport::signalPrintCalculationReport,
            &objCalculationReport, &TCalculationReport::slotPrintTCalculationReport);
    connect(&objCalculationReport, &TProtocol::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectPrintArchiveDocumentPage()
{
    joinCommand(&objPrintArchiveDocumentFN);
    connectPageSignals(page(PrintShiftEKLZPage));
}

void MainStackedWidget::connectPrintBufferDocumentPage()
{
    joinCommand(&objPrintBufferDocumentFN);
    connectPageSignals(page(PrintBufferDocumentFNPage));
}

void MainStackedWidget::connectReadArchiveDocumentPage()
{
    joinCommand(&objReadArchiveDocumentFN);
    connectPageSignals(page(ReadArchiveDocumentPage));
}

void MainStackedWidget::connectInitFN()
{
    joinCommand(&objInitFN);
    connect(&objTargetInitFN, &TargetInitFN::signalInitFN, &objInitFN, qOverload<>(&TInitFN::slotRequest));
    connect(&objInitFN, &TProtocol::signalCompleted, &objTargetInitFN, &TargetInitFN::signalCompleted);
    connect(&objTargetInitFN, &TargetInitFN::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectReadMessageForOFD()
{
    TargetReadMessageForOFD* task = &objTargetReadMessageForOFD;
    // Errors of the background reading are not shown: they only close the progress dialog.
    objReadMessageForOFD.attachTo(&objProtocolLayer);
    connect(&objReadMessageForOFD, qOverload<quint16>(&TProtocol::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    qlistCommands.append(&objReadMessageForOFD);
    // A background ticket's refusal goes to the task, which tells it once in the popup; a modal
    // box at every poll would stack up while nobody is at the desk.
    objWriteTicketOFD.attachTo(&objProtocolLayer);
    connect(&objWriteTicketOFD, qOverload<quint16>(&TProtocol::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    qlistCommands.append(&objWriteTicketOFD);
    connect(&objWriteTicketOFD, qOverload<quint16, QByteArray&>(&TProtocol::signalError), task,
            &TargetReadMessageForOFD::slotTicketRefused);
    connect(task, &TargetReadMessageForOFD::signalTicketRefused, this, &MainStackedWidget::slotTicketRefused);

    connect(task, &TargetReadMessageForOFD::signalReadMessageForOFD, &objReadMessageForOFD,
            &TReadMessageForOFD::slotReadMessageForOFD);
    connect(task, &TargetReadMessageForOFD::signalWriteTicketFromOFD, &objWriteTicketOFD,
            &TWriteTicketFromOFD::slotWriteDateOFD);
    connect(task, &TargetReadMessageForOFD::signalGetSettings, &objGetSettings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));

    connect(&objReadMessageForOFD, &TReadMessageForOFD::signalMessageForOFD, task,
            &TargetReadMessageForOFD::slotMessageForOFD);
    connect(&objReadMessageForOFD, &TProtocol::signalCompleted, task,
            &TargetReadMessageForOFD::signalCompleted);
    connect(&objWriteTicketOFD, &TProtocol::signalSessionCompleted, task,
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
    connect(&objGetSettings, &TProtocol::signalCompleted, task, &TargetReadMessageForOFD::signalCompleted);

    connect(task, &TargetReadMessageForOFD::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
    connect(this, &MainStackedWidget::signalConnectFR, task, &TargetReadMessageForOFD::slotConnectFR);
    connect(this, &MainStackedWidget::signalUpdateSettingsOFD, task, &TargetReadMessageForOFD::slotConnectFR);
    connect(this, &MainStackedWidget::signalDisconnectFR, task, &TargetReadMessageForOFD::slotDisconnectFR);
    connect(task, &TargetReadMessageForOFD::signalOSD, this, &MainStackedWidget::slotOSD);
}

void MainStackedWidget::connectProgramSettingsPage()
{
    auto* settingsPage = getProgramSettingsPage();
    connect(settingsPage, &FormProgramSettings::signalInspectorMode, this,
            &MainStackedWidget::slotInspectorMode);

    // The documents read the settlement and agent requisites from the page's current fields.
    const QPointer<FormProgramSettings> page(settingsPage);
    auto from = [page](QString (FormProgramSettings::*getter)() const) -> TDocumentRequisites::Getter
    { return [page, getter]() { return page ? (page.data()->*getter)() : QString(); }; };
    TDocumentRequisites requisites;
    requisites.getAddressBlock = from(&FormProgramSettings::getAddressBlock);
    requisites.getPlaceText = from(&FormProgramSettings::getPlaceText);
    requisites.getAutomat = from(&FormProgramSettings::getAutomat);
    requisites.getBAPhone = from(&FormProgramSettings::getBAPhone);
    requisites.getBOPhone = from(&FormProgramSettings::getBOPhone);
    requisites.getBOName = from(&FormProgramSettings::getBOName);
    requisites.getBOAddress = from(&FormProgramSettings::getBOAddress);
    requisites.getBOINN = from(&FormProgramSettings::getBOINN);
    requisites.getBSPhone = from(&FormProgramSettings::getBSPhone);
    requisites.getBSOPhone = from(&FormProgramSettings::getBSOPhone);
    requisites.getBSOName = from(&FormProgramSettings::getBSOName);
    requisites.getBSOAddress = from(&FormProgramSettings::getBSOAddress);
    requisites.getBSOINN = from(&FormProgramSettings::getBSOINN);
    requisites.getPPhone = from(&FormProgramSettings::getPPhone);
    requisites.getPOPhone = from(&FormProgramSettings::getPOPhone);
    requisites.getPSPhone = from(&FormProgramSettings::getPSPhone);
    requisites.getPSOPhone = from(&FormProgramSettings::getPSOPhone);
    setDocumentRequisites(requisites);

    connectPageSignals(settingsPage);
}

void MainStackedWidget::connectPrintBarCodeEAN13Page()
{
    joinCommand(&objPrintBarQRCode);
    connectPageSignals(page(PrintBarCodePageEAN13));
}

void MainStackedWidget::connectPrintBarCodeEAN8Page()
{
    connectPageSignals(page(PrintBarCodePageEAN8));
}

void MainStackedWidget::connectPrintBarCodeUPCAPage()
{
    connectPageSignals(page(PrintBarCodePageUPCA));
}

void MainStackedWidget::connectPrintBarCode39Page()
{
    connectPageSignals(page(PrintBarCode39Page));
}

void MainStackedWidget::connectPrintQRCodePage()
{
    connectPageSignals(page(PrintQRCodePage));
}

void MainStackedWidget::connectPrintLogo()
{
    connect(&objTargetPrintLogo, &TargetPrintLogo::signalPrintLogo, &objPrintBarQRCode,
            &TPrintBarQRCode::slotPrintLogo);
    connect(&objPrintBarQRCode, &TProtocol::signalCompleted, &objTargetPrintLogo,
            &TargetPrintLogo::signalCompleted);
    connect(&objTargetPrintLogo, &TargetPrintLogo::signalCompleted, this,
            qOverload<>(&MainStackedWidget::slotNoEvents));
}

void MainStackedWidget::connectSetKPPPage()
{
    connectPageSignals(page(SetKPPPage));
}

void MainStackedWidget::connectReportEGAISPage()
{
    joinCommand(&objReportEGAIS);
    joinCommand(&objLastReportEGAIS);
    connectPageSignals(page(ReportEGAISPage));
}

void MainStackedWidget::connectSetAddressOFDPage()
{
    connectPageSignals(page(SetAddressOFDPage));
}

void MainStackedWidget::connectSetGraphicClichePage()
{
    connectPageSignals(page(SetGraphicClichePage));
}

void MainStackedWidget::connectSoftwareUpdatePage()
{
    connectPageSignals(page(SoftwareUpdatePage));
}

void MainStackedWidget::connectUpdateParametersPage()
{
    connectPageSignals(page(UpdateParametersPage));
}

void MainStackedWidget::connectBackupPage()
{
    connectPageSignals(page(BackupPage));
}

void MainStackedWidget::connectAboutProgrammPage()
{
    connectPageSignals(page(AboutProgrammPage));
}

void MainStackedWidget::connectMultiAgentsCorrectionPage()
{
    joinDocument(&objDocumentMultiAgentsCorrection);
    connectPageSignals(page(MultiAgentsCorrectionPage));
}

void MainStackedWidget::connectAgentCorrectionPage()
{
    joinDocument(&objDocumentAgentCorrection);
    connectPageSignals(page(AgentCorrectionPage));
}

// ---- task panel

namespace
{
FlowLayout* createFlowLayout(TActionBox* box)
{
    auto* layout = new FlowLayout(-1, -1, -1);
    box->itemLayout()->addLayout(layout, 0);
    return layout;
}

QSettings programSettings()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}
} // namespace

TActionBox* MainStackedWidget::actionBox(const char* name) const
{
    return widget(MainPage)->findChild<TActionBox*>(QString::fromLatin1(name));
}

void MainStackedWidget::joinPageItem(TActionLabel* item, int intIndex)
{
    if (auto* target = qobject_cast<TBaseWidget*>(page(intIndex)))
        connect(item, &QAbstractButton::clicked, target, &TBaseWidget::slotGoToPage);
    else
        item->setEnabled(false);
}

void MainStackedWidget::buildTaskPanel()
{
    struct BoxHeading
    {
        const char* name;
        const char* icon;
        const char* title;
    };
    auto open = [this](const BoxHeading& heading)
    {
        TActionBox* box = actionBox(heading.name);
        box->setIcon(QPixmap(QString::fromLatin1(heading.icon)));
        box->header()->setText(QString::fromUtf8(heading.title));
        // A caption, not a button.
        box->header()->setEnabled(false);
        return box;
    };
    // Items that lead to a page's own entry slot join with their page; until then they wait disabled.
    auto pending = [](TActionLabel* item) { item->setEnabled(false); };

    TActionBox* registration = open({"objActionBoxRegistration", ":/main/cashier24.png", "Регистрация"});
    FlowLayout* layout = createFlowLayout(registration);
    pending(registration->createItem(QStringLiteral("Чек"), layout));
    pending(registration->createItem(QStringLiteral("Чек (агент)"), layout));
    pending(registration->createItem(QStringLiteral("Чек (агенты)"), layout));
    pending(registration->createItem(QStringLiteral("Подотчёт чека ЕГАИС"), layout));
    pending(registration->createItem(QStringLiteral("Коррекция"), layout));
    pending(registration->createItem(QStringLiteral("Коррекция (агент)"), layout));
    pending(registration->createItem(QStringLiteral("Коррекция (агенты)"), layout));
    joinPageItem(registration->createItem(QStringLiteral("Копия документа"), layout),
                 PrintBufferDocumentFNPage);
    joinPageItem(registration->createItem(QStringLiteral("Внесение наличных"), layout), InputCashPage);
    joinPageItem(registration->createItem(QStringLiteral("Изъятие наличных"), layout), OutputCashPage);
    joinPageItem(registration->createItem(QStringLiteral("Файл"), layout), PrintFilePage);
    joinPageItem(registration->createItem(QStringLiteral("EAN-13"), layout), PrintBarCodePageEAN13);
    joinPageItem(registration->createItem(QStringLiteral("EAN-8"), layout), PrintBarCodePageEAN8);
    joinPageItem(registration->createItem(QStringLiteral("UPC-A"), layout), PrintBarCodePageUPCA);
    joinPageItem(registration->createItem(QStringLiteral("Code 39"), layout), PrintBarCode39Page);
    joinPageItem(registration->createItem(QStringLiteral("QR code"), layout), PrintQRCodePage);
    connect(registration->createItem(QStringLiteral("Логотип"), layout), &QAbstractButton::clicked,
            &objTargetPrintLogo, &TargetPrintLogo::slotPrintLogo);

    TActionBox* reports = open({"objActionBoxReports", ":/main/books24.png", "Отчёты"});
    layout = createFlowLayout(reports);
    joinPageItem(reports->createItem(QStringLiteral("Открытие смены"), layout), OpenShiftPage);
    joinPageItem(reports->createItem(QStringLiteral("Закрытие смены"), layout), CloseShiftPage);
    // Its first letter is the Latin C.
    connect(reports->createItem(QStringLiteral("Cменный отчёт"), layout), &QAbstractButton::clicked,
            &objTargetShiftReport, &TargetShiftReport::slotShiftReport);

    TActionBox* fn = open({"objActionBoxFN", ":/main/shield24.png", "Фискальный накопитель"});
    layout = createFlowLayout(fn);
    connect(fn->createItem(QStringLiteral("Сервис ФН"), layout), &QAbstractButton::clicked, this,
            &MainStackedWidget::slotServiceFN);
    TActionLabel* initFN = fn->createItem(QStringLiteral("Инициализация технологического ФН"), layout);
    connect(initFN, &QAbstractButton::clicked, &objTargetInitFN, &TargetInitFN::slotInitFN);

    TActionBox* inspector = open({"objActionBoxInspector", ":/main/tax24.png", "Налоговый инспектор"});
    FlowLayout* inspectorLayout = createFlowLayout(inspector);
    connect(inspector->createItem(QStringLiteral("Отчёт о текущем состоянии расчетов"), inspectorLayout),
            &QAbstractButton::clicked, &objTargetCalculationReport,
            &TargetCalculationReport::slotPrintCalculationReport);
    joinPageItem(inspector->createItem(QStringLiteral("Распечатать документ из архива ФН"), inspectorLayout),
                 PrintShiftEKLZPage);
    joinPageItem(inspector->createItem(QStringLiteral("Считать документ из архива ФН"), inspectorLayout),
                 ReadArchiveDocumentPage);
    // Created by the reports box, standing (and living) in the inspector's box.
    joinPageItem(reports->createItem(QStringLiteral("Отчёт регистрации из буфера ФН"), inspectorLayout),
                 PrintArchiveRegistrationPage);

    TActionBox* program = open({"objActionBoxProgram", ":/main/gears24.png", "Программирование ККТ"});
    layout = createFlowLayout(program);
    for (const char* text : {"Дата, время", "Параметры", "Логотип", "Заводской номер", "КПП", "ОФД", "Email",
                             "Параметры обновления ПО ККТ"})
        pending(program->createItem(QString::fromUtf8(text), layout));
    program->addStretch();

    TActionBox* info = open({"objActionBoxInfo", ":/main/information24.png", "Информация"});
    layout = createFlowLayout(info);
    pending(info->createItem(QStringLiteral("О ККТ"), layout));
    pending(info->createItem(QStringLiteral("О ресурсах и статусе"), layout));
    pending(info->createItem(QStringLiteral("Счётчики"), layout));
    connect(info->createItem(QStringLiteral("Документация"), layout), &QAbstractButton::clicked, this,
            &MainStackedWidget::slotGetDocuments);

    TActionBox* test = open({"objActionBoxTest", ":/main/flash24.png", "Тестирование"});
    layout = createFlowLayout(test);
    connect(test->createItem(QStringLiteral("Однократный тест"), layout), &QAbstractButton::clicked,
            &objTargetTestCR, &TargetTestCR::slotTest);
    connect(test->createItem(QStringLiteral("Идентификатор ККТ"), layout), &QAbstractButton::clicked,
            &objTargetTestCR, &TargetTestCR::slotIdentificator);
    joinPageItem(test->createItem(QStringLiteral("Прогон / отрез чековой ленты"), layout), CutterPage);
    joinPageItem(test->createItem(QStringLiteral("Дисплей покупателя"), layout), CustomerDisplayPage);
    joinPageItem(test->createItem(QStringLiteral("Денежный ящик"), layout), CashDrawerPage);

    TActionBox* tools = open({"objActionBoxTools", ":/main/tools24.png", "Инструменты"});
    layout = createFlowLayout(tools);
    joinPageItem(tools->createItem(QStringLiteral("Резервное копирование настроек ККТ"), layout), BackupPage);
    TActionLabel* firmwareUpdate = tools->createItem(QStringLiteral("Обновление ПО ККТ"), layout);
    pending(firmwareUpdate);

    TActionBox* setup = open({"objActionBoxSetup", ":/main/preferences24.png", "Настройка программы"});
    FlowLayout* setupLayout = createFlowLayout(setup);
    TActionLabel* interfaceItem = setup->createItem(QStringLiteral("Интерфейс подключения"), setupLayout);
    connect(interfaceItem, &QAbstractButton::clicked, this, &MainStackedWidget::slotGoToSelectInterface);
    connect(setup->createItem(QStringLiteral("Настройки"), setupLayout), &QAbstractButton::clicked,
            getProgramSettingsPage(), &FormProgramSettings::slotProgramSettings);
    // Created by the tools box, standing (and living) in the set-up box.
    TActionLabel* aboutProgram = tools->createItem(QStringLiteral("О программе"), setupLayout);
    joinPageItem(aboutProgram, AboutProgrammPage);
    setup->addStretch();

    setTaskPanelItems(interfaceItem, initFN, firmwareUpdate, aboutProgram);
    if (quint8TypeInterface == 0)
        setInterfaceIcon(QStringLiteral(":/main/plug-disconnect.png"));

    applyInspectorMode(programSettings().value(QStringLiteral("InspectorMode"), 0).toInt());
}

void MainStackedWidget::applyInspectorMode(int intState)
{
    // The tax inspector sees only his own box and the program set-up.
    const bool visible = intState != 2;
    for (QWidget* widget :
         {static_cast<QWidget*>(actionBox("objActionBoxRegistration")),
          static_cast<QWidget*>(actionBox("objActionBoxReports")), static_cast<QWidget*>(pItemInitFN.data()),
          static_cast<QWidget*>(actionBox("objActionBoxFN")),
          static_cast<QWidget*>(actionBox("objActionBoxProgram")),
          static_cast<QWidget*>(actionBox("objActionBoxInfo")),
          static_cast<QWidget*>(actionBox("objActionBoxTest")),
          static_cast<QWidget*>(actionBox("objActionBoxTools"))})
        if (widget)
            widget->setVisible(visible);
}

void MainStackedWidget::slotInspectorMode(int intState)
{
    applyInspectorMode(intState);
}

// ---- interface switching

namespace
{
const char* const IconNoInterface = ":/main/plug-disconnect.png";
const int USBRetryLimit = 300;
} // namespace

TInterfaceThread* MainStackedWidget::link(quint8 quint8Type)
{
    switch (quint8Type)
    {
    case 1:
        return &objRS232Thread;
    case 2:
        return &objUSBThread;
    case 3:
        return &objEthernetThread;
    case 4:
        return &objWiFiThread;
    default:
        return nullptr;
    }
}

void MainStackedWidget::setInterfaceIcon(const QString& qstrName)
{
    qstrInterfaceIcon = qstrName;
    setItemIcon(pItemInterface, qstrName.isEmpty() ? QIcon() : QIcon(qstrName));
}

void MainStackedWidget::initInterface()
{
    setNoInterface();
    QSettings settings = programSettings();
    if (settings.contains(QStringLiteral("interface")) && settings.contains(QStringLiteral("ID")))
    {
        const QString id = settings.value(QStringLiteral("ID")).toString();
        const quint8 type = quint8(settings.value(QStringLiteral("interface")).toUInt());
        connectByType(type, id);
    }
    if (TInterfaceThread* joined = link(quint8TypeInterface))
        copyDeviceStrings(joined);
}

void MainStackedWidget::copyDeviceStrings(TInterfaceThread* joined)
{
    // The serial and USB links list the register they opened; the network links keep the list
    // of their last scan, if any, so the entry is looked up by the identifier connected to.
    const QString id = joined->getDeviceID();
    qstrPort.clear();
    qstrDevice.clear();
    qstrIdentifier = id;
    for (int i = 0; i + 2 < joined->getDeviceCount(); i += 3)
    {
        if (id.isEmpty() || joined->getDeviceInfo(i + 2) == id)
        {
            qstrPort = joined->getDeviceInfo(i);
            qstrDevice = joined->getDeviceInfo(i + 1);
            qstrIdentifier = joined->getDeviceInfo(i + 2);
            break;
        }
    }
}

void MainStackedWidget::setNoInterface()
{
    quint8TypeInterface = 0;
    if (!qconnNotConnected)
        qconnNotConnected = connect(&objProtocolLayer, &TCommonProtocolLayer::sendFullCommand, this,
                                    &MainStackedWidget::slotInterfaceNotConnected);
    setInterfaceIcon(QString::fromLatin1(IconNoInterface));
}

void MainStackedWidget::joinInterface(quint8 quint8Type)
{
    quint8TypeInterface = quint8Type;
    TCommonProtocolLayer* layer = &objProtocolLayer;
    auto common = [this, layer](auto* thread)
    {
        using Link = std::remove_pointer_t<decltype(thread)>;
        qvecLinkConnections
            << connect(layer, &TCommonProtocolLayer::sendFullCommand, thread, &Link::slotFullCommand)
            << connect(layer, &TCommonProtocolLayer::sendSetConfirmation, thread, &Link::slotSetConfirmation)
            << connect(thread, &Link::sendGetAnswer, layer, &TCommonProtocolLayer::slotGetAnswer)
            << connect(thread, &Link::sendFlooded, this, &MainStackedWidget::slotLinkFlooded);
    };
    switch (quint8Type)
    {
    case 2:
        common(&objUSBThread);
        qvecLinkConnections << connect(&objUSBThread, &USBThread::sendNoEvents, layer,
                                       &TCommonProtocolLayer::sendNoEvents)
                            << connect(&objUSBThread, &USBThread::sendCommandIsExecuted, layer,
                                       &TCommonProtocolLayer::slotCommandIsExecuted)
                            << connect(&objUSBThread, &USBThread::sendErrorExecuted, layer,
                                       &TCommonProtocolLayer::slotErrorExecuted)
                            << connect(&objUSBThread, &USBThread::sendCommandIsSend, layer,
                                       &TCommonProtocolLayer::slotCommandIsSend);
        setInterfaceIcon(QStringLiteral(":/main/usb_connection.png"));
        break;
    case 1:
    {
        common(&objRS232Thread);
        RS232Thread* thread = &objRS232Thread;
        qvecLinkConnections << connect(thread, &RS232Thread::sendCommandIsSend, layer,
                                       &TCommonProtocolLayer::slotCommandIsSend)
                            << connect(thread, &RS232Thread::sendStartCommunication, layer,
                                       &TCommonProtocolLayer::slotSendStartCommunication)
                            << connect(thread, &RS232Thread::sendWrittenToPort, layer,
                                       &TCommonProtocolLayer::slotSendWrittenToPort);
        setInterfaceIcon(QStringLiteral(":/main/rs232.png"));
        break;
    }
    case 3:
    {
        common(&objEthernetThread);
        EthernetThread* thread = &objEthernetThread;
        qvecLinkConnections << connect(thread, &EthernetThread::sendCommandIsSend, layer,
                                       &TCommonProtocolLayer::slotCommandIsSend)
                            << connect(thread, &EthernetThread::sendStartCommunication, layer,
                                       &TCommonProtocolLayer::slotSendStartCommunication)
                            << connect(thread, &EthernetThread::sendWrittenToPort, layer,
                                       &TCommonProtocolLayer::slotSendWrittenToPort);
        setInterfaceIcon(QStringLiteral(":/main/ethernet.png"));
        break;
    }
    case 4:
    {
        common(&objWiFiThread);
        WiFiThread* thread = &objWiFiThread;
        qvecLinkConnections << connect(thread, &WiFiThread::sendCommandIsSend, layer,
                                       &TCommonProtocolLayer::slotCommandIsSend)
                            << connect(thread, &WiFiThread::sendStartCommunication, layer,
                                       &TCommonProtocolLayer::slotSendStartCommunication)
                            << connect(thread, &WiFiThread::sendWrittenToPort, layer,
                                       &TCommonProtocolLayer::slotSendWrittenToPort);
        setInterfaceIcon(QStringLiteral(":/main/wifi.png"));
        break;
    }
    default:
        return;
    }
    objProtocolLayer.clearQueue();
    emit signalConnectFR();
}

void MainStackedWidget::slotTicketRefused(quint16 quint16Result, QByteArray& qbaAnswer)
{
    QString text = QString::fromUtf8("Квитанция ОФД не записана в ФН: ") + objError.text(quint16Result) +
                   objError.detailLines(quint16Result, qbaAnswer) + TError::codeLine(quint16Result);
    slotOSD(text);
}

void MainStackedWidget::slotLinkFlooded()
{
    // A peer that sends without end is no register that answers: the link is let go, once.
    if (quint8TypeInterface == 0)
        return;
    connectByType(0, QString());
    slotError(QString::fromUtf8(LinkFlooded));
}

void MainStackedWidget::disconnectInterface()
{
    if (quint8TypeInterface == 0)
    {
        disconnect(qconnNotConnected);
        qconnNotConnected = QMetaObject::Connection();
        return;
    }
    for (const QMetaObject::Connection& connection : qAsConst(qvecLinkConnections))
        disconnect(connection);
    qvecLinkConnections.clear();
    // The old link's loop ends and its port closes, so nothing it still reads reaches the layer.
    if (TInterfaceThread* parted = link(quint8TypeInterface))
        parted->stop();
    emit signalDisconnectFR();
    // What was queued for the old link would go to the next one unasked; the command with the
    // register gets no answer now, and its requester is told so.
    objProtocolLayer.linkParted();
}

bool MainStackedWidget::connectByType(quint8 quint8Type, const QString& qstrID)
{
    if (quint8Type == 0)
    {
        cancelUSBChain();
        disconnectInterface();
        setNoInterface();
        return false;
    }
    TInterfaceThread* target = link(quint8Type);
    if (!target)
        return false;
    // No USB try may run beside this connection.
    cancelUSBChain();
    disconnectInterface();
    setNoInterface();
    setInterfaceIcon(QString());
    if (quint8Type == 4)
        objWiFiThread.readSettings();
    if (target->connectToDevice(qstrID) != 0)
    {
        setInterfaceIcon(QString::fromLatin1(IconNoInterface));
        return false;
    }
    disconnectInterface();
    joinInterface(quint8Type);
    return true;
}

void MainStackedWidget::waitForIdleLayer()
{
    // The answer in flight arrives or times out within the layer's own time-out. A chain of
    // requests may send its next one a moment after an answer, so the layer must stay idle
    // for a little while before the link is let go.
    auto idle = [this]() { return !objProtocolLayer.isBusy() && objProtocolLayer.queuedFrames() == 0; };
    const int settleMs = 100;
    const int limit = objProtocolLayer.answerTimeout() + 1000;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer quiet;
    quiet.start();
    // Events are processed by hand: a nested event loop would not run once the application
    // has been told to quit.
    while (quiet.elapsed() < settleMs && clock.elapsed() <= limit)
    {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
        QThread::msleep(2);
        if (!idle())
            quiet.restart();
    }
}

void MainStackedWidget::slotPrepareScan()
{
    cancelUSBChain();
    if (quint8TypeInterface == 0)
        return;
    // A scan probes ports and resets the answer parser: the link in use is let go first, once
    // the layer has nothing more in its hands, so no answer is lost.
    emit signalDisconnectFR();
    waitForIdleLayer();
    if (!boolPartedForScan)
    {
        boolPartedForScan = true;
        quint8TypeBeforeScan = quint8TypeInterface;
        qstrIdentifierBeforeScan = qstrIdentifier;
    }
    disconnectInterface();
    setNoInterface();
}

void MainStackedWidget::slotGoToSelectInterface()
{
    cancelUSBChain();
    int preselect = 0;
    switch (quint8TypeInterface)
    {
    case 2:
        preselect = 1;
        break;
    case 3:
        preselect = 2;
        break;
    case 4:
        preselect = 3;
        break;
    default:
        break;
    }
    auto* wizard = new TCommunicationWizard(preselect, this);
    wizard->setUSBThread(&objUSBThread);
    wizard->setRS232Thread(&objRS232Thread);
    wizard->setEthernetThread(&objEthernetThread);
    wizard->setWiFiThread(&objWiFiThread);
    connect(wizard, &TCommunicationWizard::signalBeforeScan, this, &MainStackedWidget::slotPrepareScan,
            Qt::DirectConnection);
    boolPartedForScan = false;
    emit signalWizardCreated(wizard);

    if (wizard->exec() == QDialog::Accepted)
    {
        qstrPort = wizard->getPort();
        qstrDevice = wizard->getDevice();
        qstrIdentifier = wizard->getIdentifier();
        const quint8 type = wizard->getTypeInterface();
        QSettings settings = programSettings();
        if (wizard->getSaveSettings())
        {
            settings.setValue(QStringLiteral("interface"), uint(type));
            settings.setValue(QStringLiteral("ID"), qstrIdentifier);
        }
        else
        {
            settings.remove(QStringLiteral("interface"));
            settings.remove(QStringLiteral("ID"));
        }
        connectByType(type, qstrIdentifier);
    }
    else if (boolPartedForScan)
    {
        // Cancelled after a scan let go of the link: the register in use before is joined again.
        connectByType(quint8TypeBeforeScan, qstrIdentifierBeforeScan);
    }
    boolPartedForScan = false;
    delete wizard;
}

void MainStackedWidget::slotUSBDeviceNodesChanged()
{
    switch (quint8TypeInterface)
    {
    case 0:
    {
        QSettings settings = programSettings();
        if (settings.contains(QStringLiteral("interface")) && settings.contains(QStringLiteral("ID")) &&
            settings.contains(QStringLiteral("key")) &&
            settings.value(QStringLiteral("interface")).toUInt() == 2)
            startUSBChain();
        break;
    }
    case 2:
        // 1 present, negative: the bus could not be read; only a register surely gone is let go.
        if (objUSBThread.isDevicePresent() == 0)
        {
            disconnectInterface();
            setNoInterface();
        }
        break;
    default:
        break;
    }
}

void MainStackedWidget::startUSBChain()
{
    // Every change starts the count afresh; a chain already running goes on with it.
    intUSBRetryCount = 0;
    if (boolUSBChain)
        return;
    boolUSBChain = true;
    if (!qtimerUSBRetry.isActive() && !pUSBAttempt)
        qtimerUSBRetry.start();
}

void MainStackedWidget::slotReconnectUSB()
{
    if (pUSBAttempt)
        return;
    if (quint8TypeInterface != 0)
    {
        boolUSBChain = false;
        return;
    }
    boolUSBChain = true;
    const QString id = programSettings().value(QStringLiteral("ID")).toString();
    // The try scans and probes the bus, which may take seconds: it runs off the GUI thread while
    // nothing else uses the USB link (no interface is joined and the chain runs alone).
    atomicUSBResult.store(-1);
    pUSBAttempt = QThread::create([this, id]() { atomicUSBResult.store(objUSBThread.connectToDevice(id)); });
    connect(pUSBAttempt, &QThread::finished, this, &MainStackedWidget::finishUSBAttempt,
            Qt::QueuedConnection);
    pUSBAttempt->start();
}

void MainStackedWidget::finishUSBAttempt()
{
    if (!pUSBAttempt)
        return;
    pUSBAttempt->wait();
    delete pUSBAttempt;
    pUSBAttempt = nullptr;
    const bool joined = atomicUSBResult.load() == 0;
    if (joined)
    {
        if (quint8TypeInterface == 0 && boolUSBChain)
        {
            disconnectInterface();
            joinInterface(2);
            copyDeviceStrings(&objUSBThread);
        }
        else
        {
            // Given up meanwhile: the register found is let go again.
            objUSBThread.stop();
        }
        boolUSBChain = false;
        return;
    }
    if (boolUSBChain && intUSBRetryCount < USBRetryLimit)
    {
        ++intUSBRetryCount;
        qtimerUSBRetry.start();
    }
    else
    {
        boolUSBChain = false;
    }
}

bool MainStackedWidget::isUSBAttemptInProgress() const
{
    return pUSBAttempt && pUSBAttempt->isRunning();
}

void MainStackedWidget::cancelUSBChain()
{
    boolUSBChain = false;
    qtimerUSBRetry.stop();
    if (pUSBAttempt)
        finishUSBAttempt();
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
    emit signalCurrentIndexBaudRate(quint16Session, objRS232Thread.getBaudRateIndex());
}

void MainStackedWidget::slotSetNewBaudRate(int intIndex)
{
    objRS232Thread.setBaudRateByIndex(intIndex);
}
