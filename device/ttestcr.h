#ifndef TTESTCR_H
#define TTESTCR_H

// Device tests (command 0x65), run one after another from a requester's queue of test
// numbers. A failed test is not reported; the chain goes on and the session completes.

#include "tprotocol.h"

#include <QQueue>
#include <QString>

class TTestCR : public TProtocol
{
    Q_OBJECT
public:
    static constexpr quint8 Command = 0x65;
    // The one test that carries a text: identification with the factory number.
    static constexpr quint16 TestWithNumber = 2;
    static constexpr int TextSize = 8;

    explicit TTestCR(QObject* parent = nullptr);
    ~TTestCR() override;

    // [u16 test], or [u16 test][8 bytes IBM-866, zero-padded]. Empty with a text that does
    // not fit its 8 bytes: the register would read a cut factory number.
    static QByteArray buildRequest(quint16 test);
    static QByteArray buildRequest(quint16 test, const QString& text, bool* fits);

public slots:
    void slotTest(quint16 quint16Session, QQueue<quint16>& qque);
    void slotExTest(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QString>& qqueValue);
    void slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                    quint8 quint8PrinterStatus, QByteArray& qbaAnswer) override;

protected:
    void dropChain() override;

private:
    // Sends the next test; with first set, the first test takes a text whatever its number.
    void sendNext(bool first);

    QQueue<quint16> qqueTests;
    QQueue<QString> qqueTexts;
};

#endif // TTESTCR_H
