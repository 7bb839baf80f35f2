#ifndef OPERATIONPAGE4_H
#define OPERATIONPAGE4_H

// Page 3: connects to the chosen register, reads its identification and the state of its ФН,
// shows them, refuses firmware it cannot serve, and offers the operations the ФН's phase
// allows. What it read stays here for the other pages, through the wizard.

#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tworkingpage.h"

#include <QQueue>
#include <QStringList>
#include <QTimer>
#include <QWizardPage>

#include <ctime>

class TAbout;
class TGetSettings;
class TRegistrationParameters;
class TWizardAccessors;

namespace Ui
{
class OperationPage4;
}

class OperationPage4 : public QWizardPage, public TWorkingPage
{
    Q_OBJECT
public:
    static constexpr quint16 SessionAbout = SessionNumbers::FnOperationAbout;
    static constexpr quint16 SessionState = SessionNumbers::FnOperationState;
    static constexpr quint16 SessionRegistration = SessionNumbers::FnOperationRegistration;
    static constexpr quint16 SessionExchange = SessionNumbers::FnOperationExchange;
    static constexpr int NoAnswerMs = 7000;
    static constexpr int StatusReading = -1;
    static constexpr int StatusDone = 4;
    // Page ids of the branches.
    static constexpr int PageRegistration = 4;
    static constexpr int PageTransmission = 13;
    static constexpr int PageClose = 15;
    static constexpr int PageReadArchive = 17;

    explicit OperationPage4(TWizardAccessors* wizard, QWidget* parent = nullptr);
    ~OperationPage4() override;

    // How long the page waits for any sign of the register (tests shorten it); 0 restores it.
    static void setNoAnswerInterval(int ms);

    // The wizard's wiring of the identification and the parameter reads to this page.
    void attach(TAbout& about, TGetSettings& settings);

    void initializePage() override;
    void cleanupPage() override;
    int nextId() const override;
    bool isComplete() const override;

    // Forgets what the last read-out brought: every record and text.
    void resetInformation();
    void commandIsExecuted() override;
    void viewError(QString text) override;
    void pauseAborted(quint8 status, QString equipment) override;

    void showOperations();
    void importRegistrationParameters();

    // What the page read.
    QString serialNumber() const { return qstrNumber; }
    QString numberFN() const;
    quint8 phaseFN() const { return objStatus.quint8Phase; }
    time_t lastDocumentDateTime() const { return time_t(objStatus.quint32LastDocumentTime); }
    quint32 lastDocumentNumber() const { return objStatus.quint32LastDocumentNumber; }
    time_t firstDocumentDateTime() const { return ttFirstDocument; }
    quint8 workModes() const { return objFiscalization.quint8WorkModes; }
    quint8 registrationsMade() const { return objValidity.quint8RegistrationsMade; }
    quint16 unsentMessageCount() const { return objExchange.quint16Messages; }
    QString addressOFD() const { return qstrAddressOFD; }
    quint16 portOFD() const { return quint16PortOFD; }

    int status() const { return intStatus; }
    unsigned int firmwareVersion() const { return uintVersion; }
    unsigned int firmwareBuild() const { return uintBuild; }

    // The texts of the three blocks, from the records as they are.
    QString buildStatusText() const;
    QString buildExchangeText() const;
    // Splits a stored text into lines at each newline and, with a width, after every width
    // characters of a line.
    static QStringList splitLines(const QString& text, int width);
    // The firmware message for version and build; empty when the firmware is served.
    static QString firmwareRefusal(unsigned int version, unsigned int build);
    // What a read of the ФН's state is called in a message; empty for a parameter whose
    // refusal the read-out goes past (a registration text, the ОФД's address).
    static QString stateReadName(quint16 number);

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalViewInformation();
    void signalError(quint16 quint16Error);

public slots:
    void slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName, QString& qstrManufacturer,
                   QString& qstrVersion, QString& qstrBuild);
    void slotGetVersionFN(quint16 quint16Session, LS::TVersionFN& obj);
    void slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetIPOFD(quint16 quint16Session, QString& qstr);
    void slotGetPortOFD(quint16 quint16Session, quint16 quint16Value);
    void slotGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& obj);
    void slotGetValidityFN(quint16 quint16Session, LS::TValidityFN& obj);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotGetFirstDataFN(quint16 quint16Session, time_t ttValue);
    void slotUserFN(quint16 quint16Session, QString& qstr);
    void slotAddressFN(quint16 quint16Session, QString& qstr);
    void slotPlaceFN(quint16 quint16Session, QString& qstr);
    void slotOperatorFN(quint16 quint16Session, QString& qstr);
    void slotOperatorINN(quint16 quint16Session, QString& qstr);
    void slotSiteFNS(quint16 quint16Session, QString& qstr);
    void slotINNOFD(quint16 quint16Session, QString& qstr);
    void slotNameOFD(quint16 quint16Session, QString& qstr);
    void slotAddressEmail(quint16 quint16Session, QString& qstr);
    void slotAutomatNumber(quint16 quint16Session, QString& qstr);
    void slotGetStatusInformationExchangeFN(quint16 quint16Session, LS::TStatusInformationExchangeFN& obj);
    void slotSessionCompleted(quint16 quint16Session);
    void slotViewInformation();
    void slotNoAnswer();
    void slotReadRefused(quint16 quint16Session, quint16 quint16Number, quint16 quint16Result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void request(quint16 quint16Session, const QList<quint16>& numbers);
    // The wizard's buttons as this page wants them; Qt's own update runs first.
    void applyButtons();
    void choiceChanged();
    bool handedOver() const;

    Ui::OperationPage4* ui;
    TWizardAccessors* pWizard;
    int intStatus = StatusReading;
    bool boolFailed = false;
    // The register's pause that was aborted during this read-out, told with the failure.
    QString qstrPauseAborted;
    bool boolRequestSent = false;
    QString qstrNumber;
    QString qstrName;
    unsigned int uintVersion = 0;
    unsigned int uintBuild = 0;
    LS::TVersionFN objVersion;
    LS::TStatusFN objStatus;
    LS::TCurrentShiftParametersFN objShift;
    LS::TValidityFN objValidity;
    LS::TStatusInformationExchangeFN objExchange;
    LS::TFiscalizationResultFN objFiscalization;
    QStringList qslUser;
    QStringList qslAddress;
    QStringList qslPlace;
    QStringList qslOperator;
    QString qstrOperatorINN;
    QString qstrSiteFNS;
    QString qstrNameOFD;
    QString qstrINNOFD;
    QString qstrEmail;
    QString qstrAutomatNumber;
    time_t ttFirstDocument = 0;
    QString qstrAddressOFD;
    quint16 quint16PortOFD = 0;
    QTimer objNoAnswer;
};

#endif // OPERATIONPAGE4_H
