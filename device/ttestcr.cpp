/*
 * Runs a queue of device tests as a chain driven by answers. Either slot asks for a session and,
 * once it is granted, fills the member queues and sends the first test; each accepted answer then
 * sends the next through sendNext. When the test queue runs dry, sendNext finishes the session.
 * The two queues are the chain's whole state, and dropChain empties both.
 */
#include "ttestcr.h"

#include "lmathf.h"

namespace
{
// The register's own word for a field longer than the command allows.
constexpr quint16 kFieldTooLong = 0x0013;
} // namespace

TTestCR::TTestCR(QObject* parent) : TProtocol(parent)
{
    setCommand(Command);
}

TTestCR::~TTestCR() = default;

QByteArray TTestCR::buildRequest(quint16 test)
{
    QByteArray request;
    // Low byte first: test 0x0102 goes out as 02 01.
    request.append(char(test & 0xFF));
    request.append(char(test >> 8));
    return request;
}

QByteArray TTestCR::buildRequest(quint16 test, const QString& text, bool* fits)
{
    const QByteArray encoded = toIbm866(text);
    // The limit is checked on the encoded bytes, since those are what fill the fixed field.
    if (encoded.size() > TextSize)
    {
        if (fits)
            *fits = false;
        return QByteArray();
    }
    if (fits)
        *fits = true;
    QByteArray request = buildRequest(test);
    request.append(encoded.leftJustified(TextSize, '\0'));
    return request;
}

void TTestCR::slotTest(quint16 quint16Session, QQueue<quint16>& qque)
{
    // Copied so that the lambda does not depend on the requester's queue still existing when it
    // runs.
    const QQueue<quint16> tests = qque;
    requestSession(quint16Session,
                   [this, tests]
                   {
                       qqueTests = tests;
                       // A text left from an earlier chain would otherwise be taken by a test 2 of
                       // this one.
                       qqueTexts.clear();
                       sendNext(false);
                   });
}

void TTestCR::slotExTest(quint16 quint16Session, QQueue<quint16>& qque, QQueue<QString>& qqueValue)
{
    const QQueue<quint16> tests = qque;
    const QQueue<QString> texts = qqueValue;
    requestSession(quint16Session,
                   [this, tests, texts]
                   {
                       qqueTests = tests;
                       qqueTexts = texts;
                       sendNext(true);
                   });
}

void TTestCR::sendNext(bool first)
{
    while (!qqueTests.isEmpty())
    {
        const quint16 test = qqueTests.dequeue();
        // With tests 5, 2 and texts A, B started by slotExTest, 5 takes A as the first test and 2
        // takes B by its number.
        if (first || test == TestWithNumber)
        {
            // A test 2 without its text goes out with an empty one.
            const QString text = qqueTexts.isEmpty() ? QString() : qqueTexts.dequeue();
            bool fits = false;
            qbaRequest = buildRequest(test, text, &fits);
            if (!fits)
            {
                // The test is skipped, but its text is already dequeued, so later tests still meet
                // their own texts.
                emit signalError(kFieldTooLong);
                first = false;
                continue;
            }
        }
        else
        {
            qbaRequest = buildRequest(test);
        }
        // A sent request ends the loop until its answer arrives; one that was not sent gives way
        // to the next test at once.
        if (sendRequest())
            return;
        first = false;
    }
    finishSession();
}

void TTestCR::dropChain()
{
    qqueTests.clear();
    qqueTexts.clear();
}

void TTestCR::slotAnswer(quint8 quint8Command, quint16 quint16ECRStatus, quint16 quint16Result,
                         quint8 quint8PrinterStatus, QByteArray& qbaAnswer)
{
    if (!takeAnswer(quint8Command))
        return;
    if (quint16Result == 0)
    {
        processAnswer(quint16ECRStatus, quint8PrinterStatus, qbaAnswer);
        emit signalCompleted();
    }
    // Reached for a non-zero result too, so one failed test does not stop the chain.
    sendNext(false);
}
