#ifndef NAKOPAWIZARD_H
#define NAKOPAWIZARD_H

// nakopa's one window: a wizard of 21 pages that owns every device object of the program,
// binds the protocol layer to the link that connected, and passes the register's progress,
// errors and pauses to the page that is current.

#include "errorcodes.h"
#include "rs232thread.h"
#include "sessionnumbers.h"
#include "tabout.h"
#include "tarchivereadadapter.h"
#include "tclosefn.h"
#include "tcommonprotocollayer.h"
#include "terror.h"
#include "tfindbydate.h"
#include "tgetsettings.h"
#include "tprintarchivedocumentfn.h"
#include "treadarchivedocumentfn.h"
#include "treadmessageforofd.h"
#include "tregistrationfnreport.h"
#include "tregistrationparameters.h"
#include "tsettings.h"
#include "twizardaccessors.h"
#include "twriteticketfromofd.h"
#include "usbthread.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWizard>

class CommunicationPage3;
class OperationPage4;
class ReadPage8_2;
class RegistrationPage5_4;
class TDocumentOutcome;
class TProtocol;
class TWindowMenu;
class TWorkingPage;

namespace Ui
{
class nakopaWizard;
}

class nakopaWizard : public QWizard, public TWizardAccessors
{
    Q_OBJECT
public:
    enum PageId
    {
        StartPage = 0,
        CommunicationInterfacePage = 1,
        CommunicationDevicePage = 2,
        OperationPage = 3,
        RegistrationSendPage = 12,
        SendPage = 14,
        CloseInputPage = 15,
        ClosePage = 16,
        ReadModePage = 17,
        ReadNumbersPage = 18,
        ReadDatesPage = 19,
        ReadPage = 20,
        PageCount = 21
    };
    // The ids of the two items added to the window's menu.
    enum MenuCommand
    {
        CommandAbout = 0x10,
        CommandSettings = 0x20
    };
    // Session of the operation page's read-out, which starts with the identification.
    static constexpr quint16 SessionAbout = SessionNumbers::FnOperationAbout;

    explicit nakopaWizard(QWidget* parent = nullptr);
    ~nakopaWizard() override;

    // The page of `id`, built now if it has not been shown yet (each step's pages are built when
    // the wizard first reaches the step, so that the window opens as quickly as a bare one).
    // A name of its own: QWizard::page, which is not virtual, answers the light stand-in until
    // then, whatever the pointer's type.
    QWizardPage* builtPage(int id) const;

    // The hand-over from kassadesk: this device is the one selected, and the wizard opens at the
    // operation page, which connects to it.
    void startWithDevice(QString port, QString equipment, QString identifier);
    void showAbout();
    // Adds the separator and the two items to the window's menu; the window must exist.
    void addWindowMenuItems();
    // One handler for the window menu's commands, wherever they come from.
    void systemCommand(int id);
    TWindowMenu* windowMenu() const { return pWindowMenu; }

    RS232Thread* rs232Thread() { return &objRS232Thread; }
    USBThread* usbThread() { return &objUSBThread; }

    // TWizardAccessors
    bool startDeviceSearch() override;
    QString foundDeviceInfo(int index) const override;
    quint8 interfaceType() const override;
    void takeSelectedDevice() override;
    void connectSelectedDevice() override;
    void unbindInterface() override;
    quint8 phaseFN() const override;
    QString serialNumber() const override;
    QString numberFN() const override;
    quint8 registrationsMade() const override;
    quint8 workModes() const override;
    time_t firstDocumentDateTime() const override;
    time_t lastDocumentDateTime() const override;
    quint32 lastDocumentNumber() const override;
    QString addressOFD() const override;
    quint16 portOFD() const override;
    quint16 unsentMessageCount() const override;
    TRegistrationParameters& registrationParameters() override { return objRegistrationParameters; }
    // The operation page fills the registration record from what it read.
    void importFromFN() override;

    // What the operation page's device list holds selected: port, equipment, identifier.
    QStringList selectedDevice() const;
    QString equipment() const { return qstrEquipment; }
    quint8 boundInterface() const { return quint8Interface; }
    QString lastError() const { return qstrLastError; }
    // What the operation page says when the link finds no register with the identifier.
    static QString notFoundText(const QString& identifier, quint8 quint8Type);
    TCommonProtocolLayer* protocolLayer() { return &objProtocolLayer; }
    TError* errorTable() { return &objError; }
    const QList<TProtocol*>& commandObjects() const { return qlistCommands; }

signals:
    void signalConnectFR();
    void signalAbout(quint16 quint16Session);

public slots:
    void slotRejected();
    void slotConnectToDeviceRS232(int intResult);
    void slotConnectToDeviceUSB(int intResult);
    void slotStartReadInformation();
    void slotError(quint16 quint16Error);
    void slotErrorExecuted(quint8 quint8Status);
    void slotCommandIsExecuted();
    void slotcustomButtonClicked(int intWhich);
    void slotInterfaceNotConnected(QByteArray&);
    // The command objects' and the layer's reports: a refusal, a damaged answer or an
    // over-long request is shown; a time-out is not (the working page's own wait reports a
    // silent register).
    void slotLayerError(quint16 quint16Error);

    void setVisible(bool visible) override;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    // Builds the page that next() moves to before QWizard shows it.
    bool validateCurrentPage() override;
    void keyPressEvent(QKeyEvent* event) override;
    // Finishing or closing ends the program: what of the settings still cannot be saved is told
    // first, and the person may stay.
    void done(int result) override;

public:
    // Ended from outside (a signal): closed as when the person closes it, but no box waits for
    // an answer (what cannot be saved is logged): every box open is closed first.
    void endFromOutside();
    bool endedFromOutside() const { return boolEndingFromOutside; }

private:
    QWizardPage* makePage(int id);
    // Builds the pages of the step that `id` belongs to in place of their stand-ins, with what
    // joins them to the wizard. The pages of one step read each other's fields, so they are
    // built together; a page a test put in place of a stand-in is left as it is.
    void buildStep(int id);
    bool isStandIn(int id) const;
    // The archive page's commands.
    void attachReadPage(ReadPage8_2* read);
    void joinCommand(TProtocol* object);
    // Until a link is bound, commands are written off with this code.
    void routeToNotConnected(quint16 quint16Error = ErrorCode::InterfaceNotConnected);
    // Without boolReadOut the operation page's read-out does not start again (a rejoin after a
    // loss: the page in hand goes on).
    void bindInterface(quint8 quint8Type, bool boolReadOut = true);
    // The bound link lost its register: the command with it ends (its fate unknown when its
    // frame went and it may change the register) and the link looks for the register again.
    void linkLost(quint8 quint8Type);
    // The link lost found its register again: bound once more, without a new read-out.
    void linkRestored(quint8 quint8Type);
    void connectUSB(const QString& identifier);
    void connectFailed(quint8 quint8Type);
    // The current page when it is one of the working pages, else none.
    TWorkingPage* currentWorkingPage() const;
    // The sending page's requests to the command objects and their answers back.
    void attachRegistrationSendPage();
    void joinOutcome(TDocumentOutcome& outcome, TProtocol& document, quint16 quint16DocumentSession = 0);

    TRegistrationParameters objRegistrationParameters;
    Ui::nakopaWizard* ui;
    // Links first: they outlive every object that talks to them.
    USBThread objUSBThread;
    RS232Thread objRS232Thread;
    TCommonProtocolLayer objProtocolLayer;
    quint8 quint8Interface = 0;
    QString qstrIdentifier;
    QString qstrEquipment;
    QString qstrPort;
    TAbout objAbout;
    TGetSettings objGetSettings;
    TSettings objSettings;
    TRegistrationFNReport objRegistrationFNReport;
    TReadMessageForOFD objReadMessageForOFD;
    TWriteTicketFromOFD objWriteTicketFromOFD;
    TCloseFN objCloseFN;
    TPrintArchiveDocumentFN objPrintArchiveDocumentFN;
    TReadArchiveDocumentFN objReadArchiveDocumentFN;
    TFindByDate objFindByDate;
    TArchiveReadAdapter objArchiveReadAdapter;
    QString qstrLastError;
    // The wizard answered the register's last pause with abort itself, with this status: the
    // register's "user break" that follows is no user's.
    bool boolPauseAbortedHere = false;
    bool boolEndingFromOutside = false;
    quint8 quint8AbortedStatus = 0;
    // While the layer drops the commands of an earlier connection.
    bool boolDroppingOldCommands = false;
    // The bound link lost its register and looks for it again (linkLost).
    bool boolRestoring = false;
    TError objError;

    CommunicationPage3* pDevicePage = nullptr;
    // The link of the device search last started; only its answer reaches the device page.
    // Window's thread only.
    TInterfaceThread* pSearchLink = nullptr;
    QList<TProtocol*> qlistCommands;
    QVector<QMetaObject::Connection> qvecBinding;
    TWindowMenu* pWindowMenu = nullptr;
    // Null once a test has put another page in its place.
    QPointer<OperationPage4> pOperationPage;
    QPointer<RegistrationPage5_4> pRegistrationSendPage;
};

#endif // NAKOPAWIZARD_H
