#ifndef TARGETTESTCR_H
#define TARGETTESTCR_H

// Task-panel items "Однократный тест" and "Идентификатор ККТ". Identification reads the ФН
// status first: a ФН in fiscal mode or later identifies by itself (test 1), an earlier one needs
// the register's factory number, which the user enters (test 2).

#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tbasetarget.h"
#include "trequestlock.h"

#include <QQueue>
#include <QString>

#include <functional>

class TargetTestCR : public TBaseTarget
{
    Q_OBJECT
public:
    enum Session : quint16
    {
        SessionStatusFN = SessionNumbers::TestCRStatusFN,
        SessionTest = SessionNumbers::TestCRTest,
        SessionIdentification = SessionNumbers::TestCRIdentification
    };

    // Asks the user for the factory number: true and the eight-digit text when accepted. The
    // program sets the factory-number dialog here once; without one, the chain ends unasked.
    using SerialNumberAsker = std::function<bool(QString* qstrNumber)>;
    static void setSerialNumberAsker(SerialNumberAsker asker);

    explicit TargetTestCR(QObject* parent = nullptr);

    quint8 phaseFN() const { return quint8PhaseFN; }
    TRequestLock* requestLock() { return &objLock; }

signals:
    void signalGetSettings(quint16 quint16Session, QQueue<quint16>& qque);
    void signalTest(quint16 quint16Session, QQueue<quint16>& qque);
    void signalExTest(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QString>& qqueValue);

public slots:
    void slotTest();
    void slotIdentificator();
    void slotGetStatusFN(quint16 quint16Session, LS::TStatusFN& obj);
    void slotSessionCompleted(quint16 quint16Session);

private:
    quint8 quint8PhaseFN = 0;
    TRequestLock objLock;
};

#endif // TARGETTESTCR_H
