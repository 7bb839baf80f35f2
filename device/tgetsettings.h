#ifndef TGETSETTINGS_H
#define TGETSETTINGS_H

// Reads device parameters (command 0x5C), one number per command, through a requester's
// queue of numbers; each value read comes out as the typed signal of its number, and the
// session ends with signalSessionCompleted. A parameter the register refuses is reported by
// signalReadRefused and skipped: the session goes on and still completes.
// The table is the union of what both programs read; each connects only to its own signals.

#include "lsrecords.h"
#include "readonlycommands.h"
#include "tprotocol.h"

#include <QQueue>
#include <QString>

#include <ctime>
#include <memory>

class TGetSettings : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = ReadOnlyCommands::GetSettings;

    enum class Encoding
    {
        None, // not a parameter this program decodes
        U16,
        U8,
        Time,
        Text,
        Amount,
        U32,
        Bytes,
        Record
    };
    static Encoding encodingOf(quint16 number);

    // Splits answer data [u16 number][u16 length][value]. False for data shorter than its
    // header or a length that runs past the data; bytes after the value are not looked at.
    static bool splitAnswer(const QByteArray& answer, quint16& number, QByteArray& value);

    explicit TGetSettings(QObject* parent = nullptr);
    ~TGetSettings() override;

    // For the links' device probes, which read parameter 10 outside the layer.
    static QByteArray buildRequest(quint16 number);
    // Takes the number and decodes the value as text; false (and an empty text) for data
    // that is not a whole parameter answer.
    bool parseTextAnswer(QByteArray answer);
    // The wizard's name for the same.
    bool decodeTextAnswer(QByteArray answer) { return parseTextAnswer(answer); }

    QString getText() const { return qstrText; }
    quint16 getNumber() const { return quint16LastNumber; }
    QByteArray getValue() const { return qbaValue; }
    void setNumber(quint16 number) { quint16LastNumber = number; }
    void setValue(const QByteArray& value) { qbaValue = value; }
    void setText(const QString& text) { qstrText = text; }

    void requestSetting(quint16 number);
    void requestWrite(quint16 number, QByteArray value);

signals:
    void signalGetStatusFN(quint16 quint16Session, LS::TStatusFN& status);
    void signalGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& result);
    void signalGetValidityFN(quint16 quint16Session, LS::TValidityFN& validity);
    void signalGetVersionFN(quint16 quint16Session, LS::TVersionFN& version);
    void signalGetStatusInformationExchangeFN(quint16 quint16Session,
                                              LS::TStatusInformationExchangeFN& exchange);
    void signalGetQuantityUnacknowledgedDocumentsFN(quint16 quint16Session, quint16 quint16Value);
    void signalGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& shift);
    void signalLogo(quint16 quint16Session, LS::TLogo& logo);
    void signalModePrintCancelDocument(quint16 quint16Session, quint16 quint16Value);
    void signalPrintProductFlag(quint16 quint16Session, quint16 quint16Value);
    void signalDiagnosticOpenShift(quint16 quint16Session, quint16 quint16Value);
    void signalDiagnosticCloseShift(quint16 quint16Session, quint16 quint16Value);
    void signalDiagnosticReceipt(quint16 quint16Session, quint16 quint16Value);
    void signalGetCRNumber(quint16 quint16Session, QString& qstrValue);
    void signalIPReceiptOFD(quint16 quint16Session, QString& qstrValue);
    void signalIPOFD(quint16 quint16Session, QString& qstrValue);
    void signalPortOFD(quint16 quint16Session, quint16 quint16Value);
    void signalDateTime(quint16 quint16Session, time_t timeValue);
    void signalGetKPP(quint16 quint16Session, QString& qstrValue);
    void signalBaudRateCOM1(quint16 quint16Session, quint16 quint16Value);
    void signalBaudRateCOM2(quint16 quint16Session, quint16 quint16Value);
    void signalTimerFN(quint16 quint16Session, quint16 quint16Value);
    void signalTimerServer(quint16 quint16Session, quint16 quint16Value);
    void signalGetDelayPrinterReady(quint16 quint16Session, quint16 quint16Value);
    void signalGetDelayDisplayReady(quint16 quint16Session, quint16 quint16Value);
    void signalGetContrast(quint16 quint16Session, quint16 quint16Value);
    void signalGetDatePeriodCRFM(quint16 quint16Session, quint16 quint16Value);
    void signalGetReceiptWidth(quint16 quint16Session, quint16 quint16Value);
    void signalProtocol(quint16 quint16Session, quint16 quint16Value);
    void signalModeCutter(quint16 quint16Session, quint16 quint16Value);
    void signalModePrinter(quint16 quint16Session, quint16 quint16Value);
    void signalModelCutter(quint16 quint16Session, quint16 quint16Value);
    void signalGetAutocutDocument(quint16 quint16Session, quint16 quint16Value);
    void signalIPSMTP(quint16 quint16Session, QString& qstrValue);
    void signalPortSMTP(quint16 quint16Session, quint16 quint16Value);
    void signalSSLSMTP(quint16 quint16Session, quint16 quint16Value);
    void signalUserSMTP(quint16 quint16Session, QString& qstrValue);
    void signalPasswordSMTP(quint16 quint16Session, QString& qstrValue);
    void signalAddressEmail(quint16 quint16Session, QString& qstrValue);
    void signalSubjectEmail(quint16 quint16Session, QString& qstrValue);
    void signalShiftReportSettings(quint16 quint16Session, quint16 quint16Value);
    void signalSiteFNS(quint16 quint16Session, QString& qstrValue);
    void signalVersionFFDCR(quint16 quint16Session, quint8 quint8Value);
    void signalVersionFFDFN(quint16 quint16Session, quint8 quint8Value);
    void signalModePrintLogo(quint16 quint16Session, quint16 quint16Value);
    void signalSumCounter(quint16 quint16Session, quint16 quint16Number, double dValue);
    void signalOperationCounter(quint16 quint16Session, quint16 quint16Number, quint32 quint32Value);
    void signalStatusClearCash(quint16 quint16Session, quint16 quint16Value);
    void signalUpdateServer(quint16 quint16Session, QString& qstrValue);
    void signalUpdatePort(quint16 quint16Session, quint16 quint16Value);
    void signalUpdateMode(quint16 quint16Session, quint16 quint16Value);
    void signalUpdateFile(quint16 quint16Session, QString& qstrValue);
    void signalBootloaderVersion(quint16 quint16Session, quint16 quint16Value);
    void signalDocumentationServer(quint16 quint16Session, QString& qstrValue);
    void signalSettingsBackup(quint16 quint16Session, QByteArray& qbaValue);
    void signalTotalCountersFN(quint16 quint16Session, QByteArray& qbaValue);
    void signalUncommitedCountersFN(quint16 quint16Session, QByteArray& qbaValue);
    void signalShiftCountersFN(quint16 quint16Session, QByteArray& qbaValue);
    void signalRegistrationParameterFN(quint16 quint16Session, QByteArray& qbaValue);
    void signalAutomatNumber(quint16 quint16Session, QString& qstrValue);
    void signalAddressFN(quint16 quint16Session, QString& qstrValue);
    void signalPlaceFN(quint16 quint16Session, QString& qstrValue);
    // Read only by the fiscal-storage wizard.
    void signalUserFN(quint16 quint16Session, QString& qstrValue);
    void signalINNOFD(quint16 quint16Session, QString& qstrValue);
    void signalNameOFD(quint16 quint16Session, QString& qstrValue);
    void signalOperatorFN(quint16 quint16Session, QString& qstrValue);
    void signalGetFirstDataFN(quint16 quint16Session, time_t timeValue);
    void signalOperatorINN(quint16 quint16Session, QString& qstrValue);
    // The register refused the read of this number with this result (a pause answered with
    // abort included); no value signal comes for it.
    void signalReadRefused(quint16 quint16Session, quint16 quint16Number, quint16 quint16Result);

public slots:
    void slotGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void slotGetSettings(quint16 quint16Session, QQueue<quint16>& qqueNumber, QQueue<QByteArray>& qqueValue);
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;

protected:
    void dropChain() override;

private:
    void sendNext();
    void emitValue(quint16 number, const QByteArray& value);

    QQueue<quint16> qqueNumbers;
    // The number of the read under way.
    quint16 quint16Asked = 0;
    // The last answer's data, as long as it came: a settings block of several kilobytes
    // arrives whole.
    QByteArray qbaAnswer;
    quint16 quint16LastNumber = 0;
    QString qstrText;
    QByteArray qbaValue;
    QQueue<QByteArray> qqueValues;
    // The logo record is large; made on first use.
    std::unique_ptr<LS::TLogo> logo;
};

#endif // TGETSETTINGS_H
