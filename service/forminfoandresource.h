#ifndef FORMINFOANDRESOURCE_H
#define FORMINFOANDRESOURCE_H

#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <QSet>
#include <QString>

class QLabel;

namespace Ui
{
class FormInfoAndResource;
}

// The state of the register and of its ФН on one form: the status bits of every answer and
// the ФН records 200 to 206, read in a chain that goes as far as the ФН's phase and work modes
// allow. The page changes nothing on the register.
class FormInfoAndResource : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionAbout = SessionNumbers::InfoAndResourceAbout;
    static constexpr quint16 SessionStatus = SessionNumbers::InfoAndResourceStatus;
    static constexpr quint16 SessionFiscalization = SessionNumbers::InfoAndResourceFiscalization;
    static constexpr quint16 SessionExchange = SessionNumbers::InfoAndResourceExchange;

    explicit FormInfoAndResource(QWidget* parent = nullptr);
    ~FormInfoAndResource() override;

    // A register time (its own clock reading as seconds since 1970) as that reading.
    static QString registerDateTime(quint32 quint32Time);
    static QString registerDate(quint32 quint32Time);

signals:
    void signalAbout(quint16 quint16Session);
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    // Wired with the reader's writing form; the page never writes.
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QByteArray>& qqueValue);

public slots:
    void slotGetResource();
    void slotGetVersionFN(quint16 quint16Session, LS::TVersionFN& obj);
    void slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotGetCurrentShiftParametersFN(quint16 quint16Session, LS::TCurrentShiftParametersFN& obj);
    void slotGetValidityFN(quint16 quint16Session, LS::TValidityFN& obj);
    void slotGetFiscalizationResultFN(quint16 quint16Session, LS::TFiscalizationResultFN& obj);
    void slotGetStatusInformationExchangeFN(quint16 quint16Session, LS::TStatusInformationExchangeFN& obj);
    void slotGetQuantityUnacknowledgedDocumentsFN(quint16 quint16Session, quint16 quint16Value);
    void slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName, QString& qstrManufacturer,
                   QString& qstrVersion, QString& qstrBuild);
    void slotSessionCompleted(quint16 quint16Session);
    void slotECRStatus(quint16 quint16Status);
    void slotPrinterStatus(quint8 quint8Status);

private:
    void showRow(QLabel* caption, QLabel* value, bool visible);
    void showFiscalizationSection(bool visible);
    void showExchangeSection(bool visible);
    // What a ФН before its fiscal phase has not: the shift and last-document rows, the
    // registration and the exchange sections.
    void hideFiscalParts();
    void readSettings(quint16 session, std::initializer_list<quint16> numbers);
    // Called where the chain stops: names the reads the register did not answer, marks what
    // they would have filled, and brings the page forward if no answer did.
    void finishRun();

    Ui::FormInfoAndResource* ui;
    quint8 quint8Phase = 0;
    quint8 quint8WorkModes = 0;
    // Whether this run's 200 and 201 were answered: the chain decides only on values read.
    bool boolStatusRead = false;
    bool boolFiscalizationRead = false;
    // This run's numbers asked for and answered, and whether the page came forward already.
    QList<quint16> qlistAsked;
    QSet<quint16> qsetAnswered;
    bool boolShownThisRun = false;
    QString qstrModelName;
};

#endif // FORMINFOANDRESOURCE_H
