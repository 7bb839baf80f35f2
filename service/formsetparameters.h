#ifndef FORMSETPARAMETERS_H
#define FORMSETPARAMETERS_H

#include "sessionnumbers.h"
#include "tbasewidget.h"
#include "tparameterwriteback.h"

#include <QByteArray>
#include <QQueue>

namespace Ui
{
class FormSetParameters;
}

// The register's general parameters: its port, printer, cutter, display port, the ФН date
// check, the shift report and the documents. Read in one session; OK writes them back, then the
// port rate alone, after which the program's own RS-232 port follows the new rate.
class FormSetParameters : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionInterface = SessionNumbers::SetParametersInterface;
    static constexpr quint16 SessionRead = SessionNumbers::SetParametersRead;
    static constexpr quint16 SessionWrite = SessionNumbers::SetParametersWrite;
    static constexpr quint16 SessionWriteRate = SessionNumbers::SetParametersWriteRate;

    explicit FormSetParameters(QWidget* parent = nullptr);
    ~FormSetParameters() override;

signals:
    void signalGetTypeInterface(quint16 quint16Session);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);
    // The register's coding of the rate: 0 9600, 1 19200, 2 57600, 3 115200.
    void signalSetNewBaudRate(int intIndex);

public slots:
    void slotGetSettings();
    void slotGetTypeInterface(quint16 quint16Session, quint8 quint8TypeInterface);
    void slotBaudRateCOM1(quint16 quint16Session, quint16 quint16Value);
    void slotProtocol(quint16 quint16Session, quint16 quint16Value);
    void slotGetDelayPrinterReady(quint16 quint16Session, quint16 quint16Value);
    void slotGetContrast(quint16 quint16Session, quint16 quint16Value);
    void slotPaperWidth(quint16 quint16Session, quint16 quint16Value);
    void slotGetCutterModel(quint16 quint16Session, quint16 quint16Value);
    void slotGetCutterMode(quint16 quint16Session, quint16 quint16Value);
    void slotGetAutomaticSegment(quint16 quint16Session, quint16 quint16Value);
    void slotGetBaudDisplayPort(quint16 quint16Session, quint16 quint16Value);
    void slotGetDelayDisplayReady(quint16 quint16Session, quint16 quint16Value);
    void slotGetDatePeriodCRFM(quint16 quint16Session, quint16 quint16Value);
    void slotGetShiftReportSettings(quint16 quint16Session, quint16 quint16Value);
    void slotStatusClearCash(quint16 quint16Session, quint16 quint16Value);
    void slotGetModePrinter(quint16 quint16Session, quint16 quint16Value);
    void slotGetLogoSettings(quint16 quint16Session, quint16 quint16Value);
    void slotGetPrintCancelDocumentSettings(quint16 quint16Session, quint16 quint16Value);
    void slotGetPrintProductFlagSettings(quint16 quint16Session, quint16 quint16Value);
    void slotReadSessionCompleted(quint16 quint16Session);
    void slotWriteSettings();
    void slotWriteSessionCompleted(quint16 quint16Session);
    // A write the register accepted (any page's); counts only while the rate is being written.
    void slotWriteAccepted();
    void slotDisplayDelayPrinterReady(int intValue);
    void slotDisplayContrast(int intValue);
    void slotDisplayDatePeriodCRFM(int intValue);
    void slotDisplayDelayDisplayReady(int intValue);

private:
    void hideOptionalRows();
    void answered(quint16 quint16Number, quint16 quint16Value);

    Ui::FormSetParameters* ui;
    TParameterWriteBack objWriteBack;
    // The interface of this opening (1 RS-232): only a serial port follows the register's rate.
    quint8 quint8Interface = 0;
    // The rate write is out, and whether the register took it: a refused rate leaves the port.
    bool boolRatePending = false;
    bool boolRateAccepted = false;
};

#endif // FORMSETPARAMETERS_H
