#include "mainstackedwidget.h"

#include "formsoftwareupdate.h"
#include "maintoolbar.h"
#include "mainwindow.h"
#include "osdpretty.h"
#include "receiptspages.h"
#include "reportspages.h"
#include "servicepages.h"
#include "settingskeys.h"
#include "tbasewidget.h"
#include "tdialogcommandisexecuted.h"
#include "tdialogerrorcr.h"
#include "tdialogproviders.h"
#include "tdocumentoutcome.h"
#include "tmailsender.h"
#include "tprocesslauncher.h"
#include "tprogramstart.h"
#include "tsettingssaver.h"
#include "tstackwiring.h"
#include "ttaskpanel.h"
#include "turlopener.h"
#include "tworkmonitor.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QIcon>
#include <QTimer>

const TPageRegistry& MainStackedWidget::pageRegistry()
{
    static const TPageRegistry registry = []()
    {
        TPageRegistry pages;
        // The main page is the task panel; its row in the wiring is the panel's own.
        pages.add({MainPage, "mainPage", createPage<TTaskPanel>, nullptr, 0});
        addReceiptsPages(pages);
        addReportsPages(pages);
        addServicePages(pages);
        addShellTasks(pages);
        return pages;
    }();
    return registry;
}

const MainStackedWidget::Names MainStackedWidget::PageNames;

const char* MainStackedWidget::Names::operator[](int index) const
{
    const TPageEntry* entry = pageRegistry().entry(index);
    return entry ? entry->name : "";
}

namespace
{
const char* const HandOverFailed = "Ошибка запуска сервисной программы";
} // namespace

MainStackedWidget::MainStackedWidget(QWidget* parent)
    : TPageStack(parent), objInterfaceSwitcher(&objProtocolLayer),
      objConnectionNotices(
          &objInterfaceSwitcher, &objError,
          [this](const QString& qstrText)
          {
              QString text = qstrText;
              slotOSD(text);
          },
          // The wizard opens after the box has gone, from the event loop.
          [this]() {
              QMetaObject::invokeMethod(this, &MainStackedWidget::slotGoToSelectInterface,
                                        Qt::QueuedConnection);
          })
{
    TStackCommands& c = commands();
    c.about = &objAbout;
    c.openShift = &objOpenShift;
    c.closeShift = &objCloseShift;
    c.documentReceipt = &objDocumentReceipt;
    c.documentAgent = &objDocumentAgent;
    c.documentMultiAgents = &objDocumentMultiAgents;
    c.documentCorrection = &objDocumentCorrection;
    c.documentAgentCorrection = &objDocumentAgentCorrection;
    c.documentMultiAgentsCorrection = &objDocumentMultiAgentsCorrection;
    c.shortCorrection = &objShortCorrection;
    c.getSettings = &objGetSettings;
    c.settings = &objSettings;
    c.testCR = &objTestCR;
    c.feedAndCutReceipt = &objFeedAndCutReceipt;
    c.cashDrawer = &objCashDrawer;
    c.printArchiveRegistration = &objPrintArchiveRegistration;
    c.writeTicketPrintFile = &objWriteTicketPrintFile;
    c.writeTicketDisplay = &objWriteTicketDisplay;
    c.inputCash = &objInputCash;
    c.outputCash = &objOutputCash;
    c.reportEGAIS = &objReportEGAIS;
    c.lastReportEGAIS = &objLastReportEGAIS;
    c.printArchiveDocumentFN = &objPrintArchiveDocumentFN;
    c.readArchiveDocumentFN = &objReadArchiveDocumentFN;
    c.printBufferDocumentFN = &objPrintBufferDocumentFN;
    c.printBarQRCode = &objPrintBarQRCode;
    c.error = &objError;

    createPages();

    objDocumentStack.setOwnerId(OwnerId::PageStack);
    objDocumentReceipt.setOwnerId(OwnerId::Receipt);
    objDocumentMultiAgents.setOwnerId(OwnerId::MultiAgentsReceipt);
    objDocumentCorrection.setOwnerId(OwnerId::Correction);
    objDocumentMultiAgentsCorrection.setOwnerId(OwnerId::MultiAgentsCorrection);
    objDocumentAgent.setOwnerId(OwnerId::AgentReceipt);
    objDocumentAgentCorrection.setOwnerId(OwnerId::AgentCorrection);
    objError.setParent(this);

    pDialogCommandIsExecuted = new TDialogCommandIsExecuted(this);
    // The wait shown is the wait kept: while the layer waits for an answer the dialog stays, and
    // the answer or the layer's own time-out closes it.
    pDialogCommandIsExecuted->setKeepOpen([this]() { return objProtocolLayer.isBusy(); });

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
    // A command clicked while another is with the register shows its wait at once; the dialog
    // stays while the layer is busy.
    connect(layer, &TCommonProtocolLayer::sendCommandWaits, this, &MainStackedWidget::slotCommandIsExecuted,
            Qt::DirectConnection);
    connect(layer, &TCommonProtocolLayer::sendErrorExecuted, this, &MainStackedWidget::slotErrorExecuted);
    connect(layer, &TCommonProtocolLayer::sendNoEvents, this, &MainStackedWidget::slotNoErrors);
    connect(this, &MainStackedWidget::sendSetConfirmation, layer, &TCommonProtocolLayer::sendSetConfirmation);
    connect(layer, &TCommonProtocolLayer::signalError, this,
            qOverload<quint16>(&MainStackedWidget::slotError));

    connectCoreCommands();

    objInterfaceSwitcher.setDialogParent(this);
    connect(&objInterfaceSwitcher, &TInterfaceSwitcher::signalNotConnected, this,
            &MainStackedWidget::slotInterfaceNotConnected);
    connect(&objInterfaceSwitcher, &TInterfaceSwitcher::signalConnectFR, this,
            [this]()
            {
                // A register joined while the stack is still being built: the background ОФД
                // exchange, whose row may not have run yet, hears of it once the stack is whole.
                if (pWiring)
                    boolJoinedWhileBuilding = true;
                else
                    emit signalConnectFR();
            });
    connect(&objInterfaceSwitcher, &TInterfaceSwitcher::signalDisconnectFR, this,
            [this]()
            {
                // Parted before the exchange heard of the join: it hears of neither.
                if (boolJoinedWhileBuilding)
                    boolJoinedWhileBuilding = false;
                else
                    emit signalDisconnectFR();
            });
    connect(&objInterfaceSwitcher, &TInterfaceSwitcher::signalLinkParted, this,
            &MainStackedWidget::closeLinkDialogs);
    connect(&objInterfaceSwitcher, &TInterfaceSwitcher::signalSettingsNotSaved, this,
            [this](const QString& qstrText) { slotError(qstrText); });
    connect(&objInterfaceSwitcher, &TInterfaceSwitcher::signalIconChanged, this,
            [this](const QString& qstrName)
            {
                if (pItemInterface)
                    pItemInterface->setIcon(qstrName.isEmpty() ? QIcon() : QIcon(qstrName));
            });

    pWiring = std::make_unique<TStackWiring>(*this);
    if (!boolPagesAfterExposure)
    {
        completeBuild();
        return;
    }
    // The main page is whole at once, its items joined: an item clicked before its page is
    // built builds it then. The other pages, whose building is most of the start-up, follow
    // once the window is on screen (buildInTurns), or when first asked for.
    pTaskPanel->build(this);
    setTaskPanelItems(pTaskPanel->interfaceItem(), pTaskPanel->initFNItem(), pTaskPanel->firmwareUpdateItem(),
                      pTaskPanel->aboutProgramItem());
}

bool MainStackedWidget::boolPagesAfterExposure = false;

void MainStackedWidget::setPagesAfterExposure(bool on)
{
    boolPagesAfterExposure = on;
}

void MainStackedWidget::createPopup()
{
    pOSDPretty = new OSDPretty(0, nullptr);
    pOSDPretty->SetPopupDuration(5000);
    pOSDPretty->boolFading = true;
}

void MainStackedWidget::createPauseDialog()
{
    pDialogErrorCR = new TDialogErrorCR(this);
    connect(pDialogErrorCR, &TDialogErrorCR::sendAbort, this, &MainStackedWidget::slotAbort);
    connect(pDialogErrorCR, &TDialogErrorCR::sendRetry, this, &MainStackedWidget::slotRetry);
}

QWidget* MainStackedWidget::page(int index) const
{
    auto* self = const_cast<MainStackedWidget*>(this);
    if (pWiring && index > MainPage && index < count())
    {
        if (boolBuilding)
            // Asked for while another page is being built or joined: this one alone, joined in
            // its own row later.
            self->buildPage(index);
        else
            self->wireThrough(index);
    }
    return widget(index);
}

bool MainStackedWidget::isPageBuilt(int index) const
{
    return index >= 0 && index < count() && !qvecPlaceholders.value(index);
}

void MainStackedWidget::completeBuild() const
{
    const_cast<MainStackedWidget*>(this)->wireThrough(-1);
}

TDialogErrorCR* MainStackedWidget::pauseDialog() const
{
    if (!pDialogErrorCR)
        const_cast<MainStackedWidget*>(this)->createPauseDialog();
    return pDialogErrorCR;
}

OSDPretty* MainStackedWidget::popup() const
{
    if (!pOSDPretty)
        const_cast<MainStackedWidget*>(this)->createPopup();
    return pOSDPretty;
}

QWidget* MainStackedWidget::buildPage(int index)
{
    QWidget* placeholder = qvecPlaceholders.value(index);
    if (!placeholder)
        return widget(index);
    qvecPlaceholders[index] = nullptr;
    const TPageEntry* entry = pageRegistry().entry(index);
    // An index no library fills holds its place with an empty widget.
    QWidget* built = entry ? entry->create() : new QWidget;
    built->setObjectName(QString::fromLatin1(PageNames[index]));
    // The stack keeps the page in front where it is; the new page comes in hidden.
    removeWidget(placeholder);
    insertWidget(index, built);
    delete placeholder;
    return built;
}

void MainStackedWidget::wireThrough(int index)
{
    if (!pWiring || boolBuilding)
        return;
    boolBuilding = true;
    if (index < 0)
    {
        if (!pOSDPretty)
            createPopup();
        if (!pDialogErrorCR)
            createPauseDialog();
        pWiring->wire();
    }
    else
    {
        pWiring->wireThrough(index);
        // A page without a row of its own.
        buildPage(index);
    }
    boolBuilding = false;
    if (pWiring->isDone())
        finishBuild();
}

void MainStackedWidget::buildInTurns(std::function<void()> whenBuilt)
{
    fnWhenBuilt = std::move(whenBuilt);
    if (!pWiring)
    {
        finishBuild();
        return;
    }
    if (boolTurnsStarted)
        return;
    boolTurnsStarted = true;
    QTimer::singleShot(0, this, &MainStackedWidget::buildNextPiece);
}

void MainStackedWidget::buildNextPiece()
{
    if (!pWiring)
        return;
    // One piece a turn, the largest a page of its own: the person's clicks and the window's
    // paints are taken between them.
    boolBuilding = true;
    if (!pOSDPretty)
        createPopup();
    else if (!pDialogErrorCR)
        createPauseDialog();
    else
        pWiring->wireNext();
    boolBuilding = false;
    if (pWiring->isDone())
    {
        finishBuild();
        return;
    }
    QTimer::singleShot(0, this, &MainStackedWidget::buildNextPiece);
}

void MainStackedWidget::finishBuild()
{
    // Once, after the last row.
    if (pWiring)
    {
        pWiring.reset();
        if (!boolTurnsStarted)
            setCurrentIndex(MainPage);
        if ((SettingsKeys::updateMode() & 1) == 0)
            emit signalFindAppUpdate();
        if (boolJoinedWhileBuilding)
        {
            boolJoinedWhileBuilding = false;
            emit signalConnectFR();
        }
    }
    if (fnWhenBuilt)
    {
        const std::function<void()> whenBuilt = std::move(fnWhenBuilt);
        fnWhenBuilt = nullptr;
        whenBuilt();
    }
}

MainStackedWidget::~MainStackedWidget()
{
    // The links stop before the layer and the command objects go; their loops post nothing more.
    objInterfaceSwitcher.shutdown();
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

    pTaskPanel = static_cast<TTaskPanel*>(pageRegistry().entry(MainPage)->create());
    addWidget(pTaskPanel);
    // The suppliers button is enabled only with its dialog known before the page is built.
    FormProgramSettings::setProvidersDialogFactory([](QWidget* parent)
                                                   { return new TDialogProviders(parent); });
    addPages();
}

void MainStackedWidget::addPages()
{
    // Every page keeps its index from the start; a page built later takes its place.
    qvecPlaceholders.fill(nullptr, pageCount());
    for (int index = 1; index < pageCount(); ++index)
    {
        qvecPlaceholders[index] = new QWidget;
        addWidget(qvecPlaceholders[index]);
        if (!boolPagesAfterExposure)
            buildPage(index);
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
    // Errors told as text: a file that cannot be opened, a copy that is not there.
    connect(page, qOverload<QString>(&TBaseWidget::signalError), this,
            qOverload<QString>(&MainStackedWidget::slotError));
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
    // A running firmware installation asks the user first, and may keep the page.
    if (current == SoftwareUpdatePage)
        if (auto* update = qobject_cast<FormSoftwareUpdate*>(widget(current));
            update && update->confirmAbortUpdate())
            return;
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
    pauseDialog();
    pDialogCommandIsExecuted->closeDialog();
    // A pause read before its link was parted has no command left to continue or abort.
    if (pDialogErrorCR->isVisible() || objInterfaceSwitcher.interfaceType() == InterfaceType::None)
        return;
    pDialogErrorCR->setStatus(quint8Status);
    pDialogErrorCR->open();
}

void MainStackedWidget::slotNoErrors()
{
    if (pDialogErrorCR && pDialogErrorCR->isVisible())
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
    if (!objConnectionNotices.tellError(quint16Error))
        objError.slotError(quint16Error);
}

void MainStackedWidget::closeLinkDialogs()
{
    // Nothing the parted link carried will answer: neither the wait for a command nor the
    // register's pause prompt stays open (the prompt closes without an answer to send).
    if (pDialogCommandIsExecuted)
        pDialogCommandIsExecuted->closeDialog();
    if (pDialogErrorCR && pDialogErrorCR->isVisible())
        pDialogErrorCR->dismiss();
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

void MainStackedWidget::slotTicketRefused(quint16 quint16Result, QByteArray& qbaAnswer)
{
    QString text = QString::fromUtf8("Квитанция ОФД не записана в ФН: ") + objError.text(quint16Result) +
                   objError.detailLines(quint16Result, qbaAnswer) + TError::codeLine(quint16Result);
    slotOSD(text);
}

void MainStackedWidget::slotInformation(QString& qstr)
{
    pDialogCommandIsExecuted->closeDialog();
    emit signalInformation(qstr);
}

void MainStackedWidget::slotInterfaceNotConnected(QByteArray&)
{
    pDialogCommandIsExecuted->closeDialog();
    // The layer writes the command off: its object reports it to its requester and to this
    // stack, and its next session goes on.
    objProtocolLayer.clearQueue(objConnectionNotices.unconnectedCode());
}

// ---- notifications

void MainStackedWidget::slotOSD(QString& qstrText)
{
    popup();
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
    const QString icon = objInterfaceSwitcher.interfaceIconName();
    setItemIcon(pItemInterface, icon.isEmpty() ? QIcon() : QIcon(icon));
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

void MainStackedWidget::slotEmail(QString& qstrEmail, QString& qstrMessage)
{
    const QStringList recipients = qstrEmail.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    auto* mail = new TMailSender(objEmail, recipients, TMailSender::htmlBody(qstrMessage), this);
    const QString first = recipients.first();
    connect(mail, &TMailSender::sent, this,
            [this, first]()
            {
                QString text = QStringLiteral("Почтовое сообщение успешно отправлено на адрес ") + first;
                slotOSD(text);
            });
    mail->start();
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
    // The address in the box, to be copied into a browser by hand.
    case TUrlOpener::NotWebAddress:
        slotError(QStringLiteral("Адрес документации должен быть адресом http или https с именем сервера."
                                 "<br>Адрес, полученный от ККТ: %1")
                      .arg(qstrValue.toHtmlEscaped()));
        break;
    case TUrlOpener::OpenFailed:
        slotError(QStringLiteral("Не удалось открыть адрес документации.<br>Откройте его в браузере "
                                 "вручную: %1")
                      .arg(qstrValue.toHtmlEscaped()));
        break;
    }
}

// ---- hand-over to nakopa

void MainStackedWidget::slotServiceFN()
{
    // A hand-over already waits for nakopa to come up.
    if (findChild<TProgramStart*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    const InterfaceType type = objInterfaceSwitcher.interfaceType();
    QStringList arguments{TProcessLauncher::executableName(QStringLiteral("kassadesk"))};
    if (type != InterfaceType::None)
        TSettingsSaver::save(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication,
                             {qMakePair(QString(SettingsKeys::Interface), QVariant(int(type)))},
                             TSettingsSaver::OnFailure::Wait);
    if (auto* mainWindow = qobject_cast<MainWindow*>(window()))
        mainWindow->saveGeometrySettings();
    // Whatever of either program's settings still cannot be saved is told while nothing has been
    // let go: the person may stay, connected, make room and hand over again.
    if (!TSettingsSaver::settleBeforeLeaving(TSettingsSaver::Leaving::HandOver, this))
        return;
    if (type == InterfaceType::RS232 || type == InterfaceType::USB)
        arguments << connectedPort() << connectedDevice() << connectedIdentifier();

    // nakopa opens the same port: part the link (which closes its port) first, once the command
    // with the register, if any, has had its answer; the window runs meanwhile.
    const QString identifier = connectedIdentifier();
    objInterfaceSwitcher.releaseLink(
        [this, type, identifier, arguments]()
        {
            // What a chain still had on its way to the register is dropped, not sent into the void.
            abandonCommands();
            objInterfaceSwitcher.setNoInterface();

            // kassadesk goes only once nakopa is up; until then the window stays.
            auto* start = new TProgramStart(QStringLiteral("nakopa"), this);
            connect(start, &TProgramStart::signalUp, this, []() { QCoreApplication::exit(0); });
            connect(start, &TProgramStart::signalFailed, this,
                    [this, start, type, identifier](const QString& reason)
                    {
                        start->deleteLater();
                        // nakopa did not come up: take the register back (its link's thread
                        // connects) and say so, with the reason.
                        if (type != InterfaceType::None)
                            objInterfaceSwitcher.connectByType(type, identifier);
                        endOfWork();
                        objError.showError(QString::fromUtf8(HandOverFailed), reason);
                    });
            start->start(TProcessLauncher::programPath(QStringLiteral("nakopa")), arguments);
        });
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
    if (qlistCommands.contains(object))
        return;
    // Requests to the layer, every answer back, and the layer's reports of a lost answer.
    object->attachTo(&objProtocolLayer);
    connect(object, qOverload<quint16>(&TProtocol::signalError), this,
            qOverload<quint16>(&MainStackedWidget::slotError));
    // Some refusals carry their details in the answer (the marking-code check); every document
    // object reports them, whichever page it serves.
    if (qobject_cast<TDocumentFN*>(object))
        connect(object, qOverload<quint16, QByteArray&>(&TProtocol::signalError), this,
                qOverload<quint16, QByteArray&>(&MainStackedWidget::slotError));
    qlistCommands.append(object);
}

void MainStackedWidget::routeErrors(TDocumentOutcome* outcome, TProtocol* document)
{
    disconnect(document, qOverload<quint16>(&TProtocol::signalError), this,
               qOverload<quint16>(&MainStackedWidget::slotError));
    connect(outcome, &TDocumentOutcome::signalError, this, qOverload<quint16>(&MainStackedWidget::slotError));
    // The wait says what it waits for while the ФН is asked after a lost answer.
    connect(outcome, &TDocumentOutcome::signalChecking, this,
            [this]()
            {
                pDialogCommandIsExecuted->setNote(TOutcomeWords::checking());
                slotCommandIsExecuted();
            });
}

void MainStackedWidget::abandonCommands()
{
    // Each object that still had a command in the layer hears of its write-off.
    objProtocolLayer.clearQueue();
}

void MainStackedWidget::connectCoreCommands()
{
    joinCommand(&objGetSettings);
    // The ОФД task asks through the same object in the background: when the register is not
    // there, its questions end quietly (the link's notice says it once) and the task waits for
    // the link instead of raising a modal box at every poll.
    disconnect(&objGetSettings, qOverload<quint16>(&TProtocol::signalError), this,
               qOverload<quint16>(&MainStackedWidget::slotError));
    connect(&objGetSettings, qOverload<quint16>(&TProtocol::signalError), this,
            [this](quint16 quint16Error)
            {
                const quint16 session = objGetSettings.writtenOffSession();
                if (session == TargetReadMessageForOFD::SessionParameters ||
                    session == TargetReadMessageForOFD::SessionFiscalization)
                    slotNoEvents();
                // A fiscal document's outcome asking the ФН says in its own words why it could not.
                else if (!outcomeTellsReadFailure(session))
                    slotError(quint16Error);
            });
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

    joinCommand(&objDocumentStack);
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
}

// ---- task panel and interface switching: their own classes; the specified members forward

void MainStackedWidget::buildTaskPanel()
{
    pTaskPanel->build(this);
    setTaskPanelItems(pTaskPanel->interfaceItem(), pTaskPanel->initFNItem(), pTaskPanel->firmwareUpdateItem(),
                      pTaskPanel->aboutProgramItem());
}

void MainStackedWidget::slotInspectorMode(int intState)
{
    pTaskPanel->applyInspectorMode(intState);
}

void MainStackedWidget::slotHoldUSBReconnection(bool boolHold)
{
    objInterfaceSwitcher.holdUSBReconnection(boolHold);
}

void MainStackedWidget::startSavedConnection()
{
    objInterfaceSwitcher.startSavedConnection();
}

void MainStackedWidget::connectByType(quint8 quint8Type, const QString& qstrID)
{
    if (quint8Type > quint8(InterfaceType::WiFi))
        return;
    objInterfaceSwitcher.connectByType(InterfaceType(quint8Type), qstrID);
}

void MainStackedWidget::slotGoToSelectInterface()
{
    objInterfaceSwitcher.runWizard();
}

void MainStackedWidget::slotUSBDeviceNodesChanged()
{
    objInterfaceSwitcher.usbDeviceNodesChanged();
}

void MainStackedWidget::slotReconnectUSB()
{
    objInterfaceSwitcher.usbReconnection()->slotReconnectUSB();
}

void MainStackedWidget::slotGetTypeInterface(quint16 quint16Session)
{
    emit signalGetTypeInterface(quint16Session, getTypeInterface());
}

void MainStackedWidget::slotGetNameInterface(quint16 quint16Session)
{
    emit signalGetNameInterface(quint16Session,
                                TInterfaceSwitcher::interfaceName(objInterfaceSwitcher.interfaceType()));
}

void MainStackedWidget::slotGetCurrentIndexBaudRate(quint16 quint16Session)
{
    emit signalCurrentIndexBaudRate(quint16Session, objInterfaceSwitcher.rs232Thread()->getBaudRateIndex());
}

void MainStackedWidget::slotSetNewBaudRate(int intIndex)
{
    // The index is the register's coding of its port rate (the parameters page's list), which
    // runs the other way from the link's own list: map it by the rate.
    static const int rates[] = {9600, 19200, 57600, 115200};
    if (intIndex < 0 || intIndex > 3)
        return;
    objInterfaceSwitcher.rs232Thread()->setBaudRate(rates[intIndex]);
}
