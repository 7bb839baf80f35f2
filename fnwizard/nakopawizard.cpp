#include "nakopawizard.h"

#include "closepage7_0.h"
#include "closepage7_1.h"
#include "communicationpage2.h"
#include "communicationpage3.h"
#include "errorcodes.h"
#include "errorcrwidget.h"
#include "linkjoin.h"
#include "nakopavariants.h"
#include "nakopaversion.h"
#include "operationpage4.h"
#include "readpage8_0.h"
#include "readpage8_1.h"
#include "readpage8_11.h"
#include "readpage8_2.h"
#include "registrationpage5_0.h"
#include "registrationpage5_01.h"
#include "registrationpage5_1.h"
#include "registrationpage5_11.h"
#include "registrationpage5_12.h"
#include "registrationpage5_2.h"
#include "registrationpage5_21.h"
#include "registrationpage5_3.h"
#include "registrationpage5_4.h"
#include "sendpage6_0.h"
#include "sendpage6_1.h"
#include "settingskeys.h"
#include "setupdialog.h"
#include "startpage1.h"
#include "tdocumentoutcome.h"
#include "tendsignals.h"
#include "tofdtcprelay.h"
#include "tsettingssaver.h"
#include "twindowmenu.h"
#include "tworkingpage.h"
#include "ui_nakopawizard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTableWidgetItem>

#include <iterator>

Q_LOGGING_CATEGORY(lcWizard, "nakopa.wizard", QtCriticalMsg)

namespace
{
const char* const ProgramRevision = "T77F";

// initializePage() is protected in QWizardPage; "Обновить" runs it again on the current page.
struct PageRestart : QWizardPage
{
    static void run(QWizardPage* page)
    {
        void (QWizardPage::*initialize)() = &PageRestart::initializePage;
        (page->*initialize)();
    }
};

bool isWorkingPage(int id)
{
    return id == nakopaWizard::OperationPage || id == nakopaWizard::RegistrationSendPage ||
           id == nakopaWizard::SendPage || id == nakopaWizard::ClosePage || id == nakopaWizard::ReadPage;
}

// The register's result for a command given up after a pause.
constexpr quint16 UserBreak = 0x000A;
constexpr quint8 InterfaceNone = 0;
constexpr quint8 InterfaceRS232 = 1;
constexpr quint8 InterfaceUSB = 2;
// The object name of the empty page that holds a page's place until it is built.
const char* const StandInName = "nakopaStandInPage";
} // namespace

// One case per page.
QWizardPage* nakopaWizard::makePage(int id)
{
    switch (id)
    {
    case StartPage:
        return new StartPage1;
    case CommunicationInterfacePage:
        return new CommunicationPage2;
    case CommunicationDevicePage:
        pDevicePage = new CommunicationPage3(this);
        // Searches run on the links' threads and report to the page, queued; only the search the
        // page asked for last fills it.
        for (TInterfaceThread* link :
             std::initializer_list<TInterfaceThread*>{&objRS232Thread, &objUSBThread})
            connect(link, &TInterfaceThread::signalFindDevices, pDevicePage,
                    [this, link, page = pDevicePage](int intCount)
                    {
                        if (link == pSearchLink)
                            page->slotFindDevices(intCount);
                    });
        return pDevicePage;
    case OperationPage:
        pOperationPage = new OperationPage4(this);
        pOperationPage->attach(objAbout, objGetSettings);
        connect(pOperationPage, &OperationPage4::signalError, this, &nakopaWizard::slotError);
        return pOperationPage;
    case 4:
        return new RegistrationPage5_0(this);
    case 5:
        return new RegistrationPage5_01;
    case 6:
        return new RegistrationPage5_1(this);
    case 7:
        return new RegistrationPage5_11(this);
    case 8:
        return new RegistrationPage5_12(this);
    case 9:
        return new RegistrationPage5_2(this);
    case 10:
        return new RegistrationPage5_21(this);
    case 11:
        return new RegistrationPage5_3(this);
    case CloseInputPage:
        return new ClosePage7_0(this);
    case ClosePage:
    {
        auto* page = new ClosePage7_1(this);
        page->attach(objSettings, objGetSettings, objCloseFN);
        joinOutcome(*page->outcome(), objCloseFN);
        connect(page, &ClosePage7_1::signalError, this, &nakopaWizard::slotError);
        connect(page, &ClosePage7_1::sendSetConfirmation, &objProtocolLayer,
                &TCommonProtocolLayer::sendSetConfirmation);
        return page;
    }
    case RegistrationSendPage:
        pRegistrationSendPage = new RegistrationPage5_4;
        attachRegistrationSendPage();
        return pRegistrationSendPage;
    case ReadModePage:
        return new ReadPage8_0;
    case ReadNumbersPage:
        return new ReadPage8_1(this);
    case ReadDatesPage:
        return new ReadPage8_11(this);
    case ReadPage:
    {
        auto* page = new ReadPage8_2;
        attachReadPage(page);
        return page;
    }
    case OperationPage4::PageTransmission:
        return new SendPage6_0(this);
    case SendPage:
    {
        auto* page = new SendPage6_1(this, new TOfdTcpRelay);
        page->attach(objReadMessageForOFD, objWriteTicketFromOFD, objGetSettings);
        connect(page, &SendPage6_1::signalError, this, &nakopaWizard::slotError);
        return page;
    }
    default:
        return nullptr;
    }
}

bool nakopaWizard::isStandIn(int id) const
{
    const QWizardPage* page = QWizard::page(id);
    return page && page->objectName() == QLatin1String(StandInName);
}

void nakopaWizard::buildStep(int id)
{
    // The steps: start, interface, device, operation, registration, sending, closing, archive.
    static const int firsts[] = {
        StartPage, CommunicationInterfacePage,       CommunicationDevicePage, OperationPage,
        4,         OperationPage4::PageTransmission, CloseInputPage,          ReadModePage,
        PageCount};
    for (size_t i = 0; i + 1 < std::size(firsts); ++i)
    {
        if (id < firsts[i] || id >= firsts[i + 1])
            continue;
        // QWizard moves the start elsewhere when the start's page is removed.
        const int start = startId();
        for (int each = firsts[i]; each < firsts[i + 1]; ++each)
        {
            if (!isStandIn(each))
                continue;
            QWizardPage* standIn = QWizard::page(each);
            removePage(each);
            delete standIn;
            if (QWizardPage* built = makePage(each))
                setPage(each, built);
        }
        if (startId() != start)
            setStartId(start);
        return;
    }
}

QWizardPage* nakopaWizard::builtPage(int id) const
{
    if (isStandIn(id))
        const_cast<nakopaWizard*>(this)->buildStep(id);
    return QWizard::page(id);
}

void nakopaWizard::setVisible(bool visible)
{
    // Shown for the first time: QWizard goes to the start page.
    if (visible && currentId() == -1)
        buildStep(startId());
    QWizard::setVisible(visible);
}

bool nakopaWizard::validateCurrentPage()
{
    if (!QWizard::validateCurrentPage())
        return false;
    const int next = nextId();
    if (next >= 0)
        buildStep(next);
    return true;
}

nakopaWizard::nakopaWizard(QWidget* parent)
    : QWizard(parent), ui(new Ui::nakopaWizard), objError(nakopaErrorVariant())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);

    quint8Interface = InterfaceNone;
    routeToNotConnected();

    // Every id has a page from the start, so that the pages' own nextId() and the wizard's
    // buttons see the steps as they are; only the start page is built now, the others when the
    // wizard first reaches their step.
    for (int id = StartPage; id < PageCount; ++id)
    {
        auto* standIn = new QWizardPage;
        standIn->setObjectName(QLatin1String(StandInName));
        setPage(id, standIn);
    }
    buildStep(StartPage);
    // Connects run on the links' threads and report here, queued.
    connect(&objRS232Thread, &TInterfaceThread::signalConnectToDevice, this,
            &nakopaWizard::slotConnectToDeviceRS232);
    connect(&objUSBThread, &TInterfaceThread::signalConnectToDevice, this,
            &nakopaWizard::slotConnectToDeviceUSB);
    // A USB register pulled out and put back, or a cable that came loose for a moment: the link
    // looks for the same register again by itself, so that the ФН can be asked what became of a
    // document cut off with it.
    objUSBThread.setRejoinAfterLoss(true);
    connect(&objUSBThread, &TInterfaceThread::sendConnectionLost, this, [this]() { linkLost(InterfaceUSB); });
    connect(&objUSBThread, &TInterfaceThread::sendConnectionRestored, this,
            [this]() { linkRestored(InterfaceUSB); });
    // The same for a serial line that went away (a USB adapter pulled out) and came back.
    objRS232Thread.setRejoinAfterLoss(true);
    connect(&objRS232Thread, &TInterfaceThread::sendConnectionLost, this,
            [this]() { linkLost(InterfaceRS232); });
    connect(&objRS232Thread, &TInterfaceThread::sendConnectionRestored, this,
            [this]() { linkRestored(InterfaceRS232); });

    setOption(QWizard::NoBackButtonOnStartPage, true);
    setOption(QWizard::NoBackButtonOnLastPage, true);
    setOption(QWizard::NoCancelButton, true);
    setOption(QWizard::HaveCustomButton1, false);
    setOption(QWizard::HaveCustomButton2, false);
    setButtonText(QWizard::CustomButton1, QStringLiteral("Обновить"));
    setButtonText(QWizard::CustomButton2, QStringLiteral("В начало"));
    setStartId(StartPage);

    connect(this, &QWizard::customButtonClicked, this, &nakopaWizard::slotcustomButtonClicked);
    // The steps as the user sees them, once the wizard has set the page's buttons.
    connect(this, &QWizard::currentIdChanged, this,
            [this](int id)
            {
                QMetaObject::invokeMethod(
                    this,
                    [this, id]()
                    {
                        if (currentId() == id)
                            qCInfo(lcWizard).noquote()
                                << "page" << id
                                << (button(QWizard::BackButton)->isVisible() ? "with Back" : "without Back");
                    },
                    Qt::QueuedConnection);
            });
    connect(this, &QDialog::rejected, this, &nakopaWizard::slotRejected);
    connect(this, &nakopaWizard::signalConnectFR, this, &nakopaWizard::slotStartReadInformation);

    for (TProtocol* object : std::initializer_list<TProtocol*>{
             &objAbout, &objGetSettings, &objSettings, &objRegistrationFNReport, &objReadMessageForOFD,
             &objWriteTicketFromOFD, &objCloseFN, &objPrintArchiveDocumentFN})
        joinCommand(object);
    connect(this, &nakopaWizard::signalAbout, &objAbout, qOverload<quint16>(&TAbout::slotRequest));
    joinCommand(&objReadArchiveDocumentFN);
    joinCommand(&objFindByDate);
    objArchiveReadAdapter.attach(objReadArchiveDocumentFN);

    connect(&objProtocolLayer, &TCommonProtocolLayer::sendCommandIsExecuted, this,
            &nakopaWizard::slotCommandIsExecuted);
    connect(&objProtocolLayer, &TCommonProtocolLayer::sendErrorExecuted, this,
            &nakopaWizard::slotErrorExecuted);
    connect(&objProtocolLayer, &TCommonProtocolLayer::signalError, this, &nakopaWizard::slotLayerError);
}

nakopaWizard::~nakopaWizard()
{
    // A link's loop must have ended before its thread object goes.
    objRS232Thread.stop();
    objUSBThread.stop();
    delete ui;
}

void nakopaWizard::joinCommand(TProtocol* object)
{
    object->attachTo(&objProtocolLayer);
    // A command written off for want of an answer is told by the page's own wait.
    connect(object, qOverload<quint16>(&TProtocol::signalError), this, &nakopaWizard::slotLayerError);
    qlistCommands.append(object);
}

void nakopaWizard::joinOutcome(TDocumentOutcome& outcome, TProtocol& document, quint16 quint16DocumentSession)
{
    // The one join of every page that sends a fiscal document: the document, the reads, and
    // the silent read the page stopped waiting for let go.
    outcome.attach(document, objGetSettings, quint16DocumentSession);
    connect(&outcome, &TDocumentOutcome::signalGaveUp, &objProtocolLayer,
            &TCommonProtocolLayer::abandonLateCommand);
}

void nakopaWizard::attachRegistrationSendPage()
{
    RegistrationPage5_4* page = pRegistrationSendPage;
    connect(page, &RegistrationPage5_4::signalSettings, &objSettings, &TSettings::slotSettings);
    connect(&objSettings, &TProtocol::signalSessionCompleted, page,
            &RegistrationPage5_4::slotSessionCompleted);
    connect(page, &RegistrationPage5_4::signalRegistrationFN, &objRegistrationFNReport,
            &TRegistrationFNReport::slotRegistrationFN);
    connect(&objRegistrationFNReport, &TProtocol::signalSessionCompleted, page,
            &RegistrationPage5_4::slotSessionCompleted);
    connect(page, &RegistrationPage5_4::signalGetSettings, &objGetSettings,
            qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    connect(&objGetSettings, &TGetSettings::signalGetStatusFN, page, &RegistrationPage5_4::slotGetStatusFN);
    connect(&objGetSettings, &TGetSettings::signalGetValidityFN, page,
            &RegistrationPage5_4::slotGetValidityFN);
    connect(&objGetSettings, &TProtocol::signalSessionCompleted, page,
            &RegistrationPage5_4::slotSessionCompleted);
    connect(&objGetSettings, &TGetSettings::signalReadRefused, page, &RegistrationPage5_4::slotReadRefused);
    joinOutcome(*page->outcome(), objRegistrationFNReport, RegistrationPage5_4::SessionReport);
    connect(page, &RegistrationPage5_4::signalError, this, &nakopaWizard::slotError);
    connect(page, &RegistrationPage5_4::sendSetConfirmation, &objProtocolLayer,
            &TCommonProtocolLayer::sendSetConfirmation);
}

void nakopaWizard::attachReadPage(ReadPage8_2* read)
{
    read->attach(objSettings, objReadArchiveDocumentFN, objArchiveReadAdapter, objPrintArchiveDocumentFN,
                 objFindByDate);
    connect(read, &ReadPage8_2::signalError, this, &nakopaWizard::slotError);
    connect(read, &ReadPage8_2::sendSetConfirmation, &objProtocolLayer,
            &TCommonProtocolLayer::sendSetConfirmation);
}

// ---- start-up and the window menu

void nakopaWizard::startWithDevice(QString port, QString equipment, QString identifier)
{
    buildStep(CommunicationDevicePage);
    buildStep(OperationPage);
    pDevicePage->setDevice(port, equipment, identifier);
    setStartId(OperationPage);
}

void nakopaWizard::addWindowMenuItems()
{
    if (!pWindowMenu)
        pWindowMenu = new TWindowMenu(this);
    pWindowMenu->appendSeparator();
    pWindowMenu->appendItem(CommandSettings, QStringLiteral("Настройки..."));
    pWindowMenu->appendItem(CommandAbout, QStringLiteral("О программе..."));
    connect(pWindowMenu, &TWindowMenu::commandTriggered, this, &nakopaWizard::systemCommand);
}

void nakopaWizard::systemCommand(int id)
{
    if (id == CommandAbout)
    {
        showAbout();
    }
    else if (id == CommandSettings)
    {
        // Made anew each time, so that it shows the store and the directory as they are now.
        SetupDialog dialog(this);
        dialog.exec();
    }
}

void nakopaWizard::showAbout()
{
    const QString text = windowTitle() + QStringLiteral("\n\nВерсия: ") + QStringLiteral(KD_NAKOPA_VERSION) +
                         QStringLiteral("\nРевизия: ") + QString::fromLatin1(ProgramRevision);
    QMessageBox::about(this, QStringLiteral("О программе"), text);
}

bool nakopaWizard::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const int id = TWindowMenu::commandOf(eventType, message);
    if (id == CommandAbout || (id == CommandSettings && pWindowMenu && pWindowMenu->isItemEnabled(id)))
    {
        *result = 0;
        systemCommand(id);
        return true;
    }
    return QWizard::nativeEvent(eventType, message, result);
}

void nakopaWizard::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the wizard and end the program in the middle of a step.
    if (event->key() == Qt::Key_Escape)
    {
        event->ignore();
        return;
    }
    QWizard::keyPressEvent(event);
}

// ---- the device and the link

bool nakopaWizard::startDeviceSearch()
{
    if (interfaceType() == InterfaceRS232)
        pSearchLink = &objRS232Thread;
    else
        pSearchLink = &objUSBThread;
    pSearchLink->startSearch();
    return true;
}

QString nakopaWizard::foundDeviceInfo(int index) const
{
    return pSearchLink ? pSearchLink->getDeviceInfo(index) : QString();
}

quint8 nakopaWizard::interfaceType() const
{
    // The interface page's choice, taken as that page takes it from the settings store: 1 is
    // RS-232, any other value USB, none at all RS-232.
    const QVariant stored = SettingsKeys::nakopaValue(SettingsKeys::Interface);
    if (!stored.isValid())
        return InterfaceRS232;
    return stored.toInt() == InterfaceRS232 ? InterfaceRS232 : InterfaceUSB;
}

QStringList nakopaWizard::selectedDevice() const
{
    QStringList cells;
    if (!pDevicePage)
        return cells;
    for (const QTableWidgetItem* item : pDevicePage->selectedItems())
        cells << item->text();
    return cells;
}

void nakopaWizard::takeSelectedDevice()
{
    const QStringList qslSelectedDevice = selectedDevice();
    if (qslSelectedDevice.size() < 3)
        return;
    qstrPort = qslSelectedDevice.at(0);
    qstrEquipment = qslSelectedDevice.at(1);
    qstrIdentifier = qslSelectedDevice.at(2);
}

void nakopaWizard::routeToNotConnected(quint16 quint16Error)
{
    if (quint16Error == ErrorCode::InterfaceNotConnected)
    {
        qvecBinding << connect(&objProtocolLayer, &TCommonProtocolLayer::sendFullCommand, this,
                               &nakopaWizard::slotInterfaceNotConnected);
        return;
    }
    qvecBinding << connect(&objProtocolLayer, &TCommonProtocolLayer::sendFullCommand, this,
                           [this, quint16Error](QByteArray&) { objProtocolLayer.clearQueue(quint16Error); });
}

void nakopaWizard::connectSelectedDevice()
{
    // No register chosen: nothing to look for on every port; the page's own wait tells the user.
    if (qstrIdentifier.isEmpty())
        return;
    // The connect asked for now takes the place of a rejoin under way.
    boolRestoring = false;
    const quint8 type = interfaceType();
    if (type == InterfaceRS232)
    {
        unbindInterface();
        quint8Interface = InterfaceNone;
        routeToNotConnected();
        // On the link's thread; signalConnectToDevice reports it.
        objRS232Thread.startConnect(qstrIdentifier);
    }
    else if (type == InterfaceUSB)
    {
        connectUSB(qstrIdentifier);
    }
}

void nakopaWizard::connectUSB(const QString& identifier)
{
    boolRestoring = false;
    unbindInterface();
    quint8Interface = InterfaceNone;
    routeToNotConnected();
    objUSBThread.startConnect(identifier);
}

void nakopaWizard::slotConnectToDeviceRS232(int intResult)
{
    if (intResult != 0)
    {
        connectFailed(InterfaceRS232);
        return;
    }
    unbindInterface();
    bindInterface(InterfaceRS232);
}

void nakopaWizard::slotConnectToDeviceUSB(int intResult)
{
    if (intResult != 0)
    {
        connectFailed(InterfaceUSB);
        return;
    }
    unbindInterface();
    bindInterface(InterfaceUSB);
}

QString nakopaWizard::notFoundText(const QString& identifier, quint8 quint8Type)
{
    return QStringLiteral("ККТ с идентификатором %1 не найдена на интерфейсе %2.\n"
                          "Проверьте подключение ККТ и нажмите «Обновить».")
        .arg(identifier, quint8Type == InterfaceRS232 ? QStringLiteral("RS-232") : QStringLiteral("USB"));
}

void nakopaWizard::connectFailed(quint8 quint8Type)
{
    // The link looked for the register and found none: said now, not after the page's wait
    // for an answer that cannot come.
    qCInfo(lcWizard) << "connect to" << qstrIdentifier << "failed on interface" << quint8Type;
    if (currentId() != OperationPage || !pOperationPage)
        return;
    qstrLastError = notFoundText(qstrIdentifier, quint8Type);
    pOperationPage->viewError(qstrLastError);
}

void nakopaWizard::linkLost(quint8 quint8Type)
{
    if (quint8Interface != quint8Type || quint8Type == InterfaceNone)
        return;
    qCInfo(lcWizard) << "register" << qstrIdentifier << "lost on interface" << quint8Type
                     << "; looked for again";
    unbindInterface();
    quint8Interface = InterfaceNone;
    boolRestoring = true;
    // Routed before the write-off: a requester that asks again at once (a document's outcome
    // asking the ФН) is told that the connection is being restored, not that none was set up.
    routeToNotConnected(ErrorCode::ConnectionRestoring);
    // A command whose frame went and that may have changed the register has an unknown end;
    // the others never reached it or changed nothing.
    objProtocolLayer.linkParted(ErrorCode::ConnectionRestoring, ErrorCode::LostAfterSending);
}

void nakopaWizard::linkRestored(quint8 quint8Type)
{
    // A connect asked for since, or another interface chosen, has the link already.
    if (!boolRestoring || quint8Interface != InterfaceNone || quint8Type != interfaceType())
        return;
    boolRestoring = false;
    qCInfo(lcWizard) << "register" << qstrIdentifier << "found again on interface" << quint8Type;
    unbindInterface();
    bindInterface(quint8Type, false);
}

void nakopaWizard::bindInterface(quint8 quint8Type, bool boolReadOut)
{
    quint8Interface = quint8Type;
    if (quint8Type == InterfaceRS232)
        joinLink(objProtocolLayer, objRS232Thread);
    else
        joinLink(objProtocolLayer, objUSBThread);
    // Nothing meant for the connection before goes out on this one, and nobody waits for it:
    // its requesters are told, but the page starting afresh is not shown their reports.
    boolDroppingOldCommands = true;
    objProtocolLayer.clearQueue();
    boolDroppingOldCommands = false;
    qCInfo(lcWizard) << "layer bound to interface" << quint8Type;
    if (boolReadOut)
        emit signalConnectFR();
}

void nakopaWizard::unbindInterface()
{
    for (const QMetaObject::Connection& connection : qAsConst(qvecBinding))
        disconnect(connection);
    qvecBinding.clear();
    partLink(objProtocolLayer, objRS232Thread);
    partLink(objProtocolLayer, objUSBThread);
}

void nakopaWizard::slotStartReadInformation()
{
    if (pOperationPage)
        pOperationPage->resetInformation();
    emit signalAbout(SessionAbout);
}

void nakopaWizard::done(int result)
{
    if (!TSettingsSaver::settleBeforeLeaving(
            boolEndingFromOutside ? TSettingsSaver::Leaving::Signal : TSettingsSaver::Leaving::Close, this))
        return;
    QWizard::done(result);
}

void nakopaWizard::endFromOutside()
{
    boolEndingFromOutside = true;
    TEndSignals::closeBoxes();
    reject();
}

void nakopaWizard::slotRejected()
{
    const quint8 type = interfaceType();
    if (type == InterfaceRS232)
        objRS232Thread.stop();
    else if (type == InterfaceUSB)
        objUSBThread.stop();
}

// ---- reports to the current page

TWorkingPage* nakopaWizard::currentWorkingPage() const
{
    if (!isWorkingPage(currentId()))
        return nullptr;
    return dynamic_cast<TWorkingPage*>(currentPage());
}

void nakopaWizard::slotCommandIsExecuted()
{
    if (TWorkingPage* page = currentWorkingPage())
        page->commandIsExecuted();
}

void nakopaWizard::slotError(quint16 quint16Error)
{
    // A page that stops waiting for the register gives up what the layer still keeps for a
    // late answer, so that its next request is not held behind it. The sending page decides
    // for itself: the late answer of a report still counts there.
    if (quint16Error == ErrorCode::NoAnswer && currentId() != RegistrationSendPage)
        objProtocolLayer.abandonLateCommand();
    const bool abortedHere = boolPauseAbortedHere && quint16Error == UserBreak;
    boolPauseAbortedHere = false;
    if (TWorkingPage* page = currentWorkingPage())
    {
        qstrLastError = abortedHere ? ErrorCRWidget::programAbortText(quint8AbortedStatus, qstrEquipment)
                                    : objError.errorText(quint16Error);
        page->viewFailure(quint16Error, qstrLastError);
        return;
    }
    objError.slotError(quint16Error);
}

void nakopaWizard::slotErrorExecuted(quint8 quint8Status)
{
    TWorkingPage* page = currentWorkingPage();
    if (page && page->answersPauses())
    {
        // The person answers this one.
        boolPauseAbortedHere = false;
        page->viewErrorExecuted(quint8Status, qstrEquipment);
        return;
    }
    boolPauseAbortedHere = true;
    quint8AbortedStatus = quint8Status;
    if (page)
        page->pauseAborted(quint8Status, qstrEquipment);
    // No one here can let the register go on: it would stay paused. Aborted, it answers the
    // command with its own result, which the page then shows.
    qCInfo(lcWizard) << "pause answered with abort on page" << currentId();
    emit objProtocolLayer.sendSetConfirmation(1, 2);
}

void nakopaWizard::slotInterfaceNotConnected(QByteArray&)
{
    // The layer writes the command off with 0x1000; its object reports it.
    objProtocolLayer.clearQueue();
}

void nakopaWizard::slotLayerError(quint16 quint16Error)
{
    if (quint16Error == ErrorCode::NoAnswer || boolDroppingOldCommands)
        return;
    // The end of a request the person stopped on the archive page is no one's error, whichever
    // page is shown when it comes.
    if (auto* read = qobject_cast<ReadPage8_2*>(QWizard::page(ReadPage)); read && read->letsGo(sender()))
        return;
    slotError(quint16Error);
}

void nakopaWizard::slotcustomButtonClicked(int intWhich)
{
    if (intWhich == QWizard::CustomButton1)
    {
        if (QWizardPage* page = currentPage())
            PageRestart::run(page);
    }
    else if (intWhich == QWizard::CustomButton2)
    {
        restart();
        // After the hand-over the start page is the operation page, which has just begun its
        // read-out again: moving on would leave it half-way.
        if (startId() == StartPage)
            next();
    }
}

// ---- what the operation page read

quint8 nakopaWizard::phaseFN() const
{
    return pOperationPage ? pOperationPage->phaseFN() : decltype(pOperationPage->phaseFN())();
}

QString nakopaWizard::serialNumber() const
{
    return pOperationPage ? pOperationPage->serialNumber() : decltype(pOperationPage->serialNumber())();
}

QString nakopaWizard::numberFN() const
{
    return pOperationPage ? pOperationPage->numberFN() : decltype(pOperationPage->numberFN())();
}

quint8 nakopaWizard::registrationsMade() const
{
    return pOperationPage ? pOperationPage->registrationsMade()
                          : decltype(pOperationPage->registrationsMade())();
}

quint8 nakopaWizard::workModes() const
{
    return pOperationPage ? pOperationPage->workModes() : decltype(pOperationPage->workModes())();
}

time_t nakopaWizard::firstDocumentDateTime() const
{
    return pOperationPage ? pOperationPage->firstDocumentDateTime()
                          : decltype(pOperationPage->firstDocumentDateTime())();
}

time_t nakopaWizard::lastDocumentDateTime() const
{
    return pOperationPage ? pOperationPage->lastDocumentDateTime()
                          : decltype(pOperationPage->lastDocumentDateTime())();
}

quint32 nakopaWizard::lastDocumentNumber() const
{
    return pOperationPage ? pOperationPage->lastDocumentNumber()
                          : decltype(pOperationPage->lastDocumentNumber())();
}

QString nakopaWizard::addressOFD() const
{
    return pOperationPage ? pOperationPage->addressOFD() : decltype(pOperationPage->addressOFD())();
}

quint16 nakopaWizard::portOFD() const
{
    return pOperationPage ? pOperationPage->portOFD() : decltype(pOperationPage->portOFD())();
}

quint16 nakopaWizard::unsentMessageCount() const
{
    return pOperationPage ? pOperationPage->unsentMessageCount()
                          : decltype(pOperationPage->unsentMessageCount())();
}

void nakopaWizard::importFromFN()
{
    if (pOperationPage)
        pOperationPage->importRegistrationParameters();
}
