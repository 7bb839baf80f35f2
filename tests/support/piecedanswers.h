#ifndef PIECEDANSWERS_H
#define PIECEDANSWERS_H

// A register's answers handed over in pieces of a few bytes, as its line brings them: the link
// wakes the window's thread once a frame, not once a piece, and every answer still comes whole
// and in order. The same check for every link.

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "answerlog.h"
#include "tcommonprotocollayer.h"
#include "threadwakes.h"
#include "tinterfacethread.h"

// `layer` is joined to `link` and `answers` attached to it. The identification (some 100 bytes,
// ten pieces of 11) is read once whole, then `inPieces` has the register hand its answers over in
// pieces and it is read five times more. A failed check fails the running test.
// With `linkThread` named, that thread is woken no more than `wakesAFrame` times an exchange
// (LinkWakesAFrame: the frame handed over, the answer's first piece, its rest, and one for a last
// piece a serial line brought a little late): it sleeps until the rest of a frame it has begun is
// (probably) in, not a wake a piece.
constexpr int LinkWakesAFrame = 4;
inline void checkAnswersInPieces(TCommonProtocolLayer& layer, const AnswerLog& answers,
                                 TInterfaceThread& link, const std::function<void()>& inPieces,
                                 const QByteArray& linkThread = QByteArray(),
                                 int wakesAFrame = LinkWakesAFrame)
{
    const int first = answers.results.size();
    QByteArray none;
    layer.slotCommand(0x45, none, 0);
    QTRY_COMPARE_WITH_TIMEOUT(answers.results.size(), first + 1, 5000);
    QCOMPARE(answers.results.at(first), quint16(0));
    // As it comes whole at once: what each answer in pieces must be.
    const QByteArray identification = answers.data.at(first);
    QVERIFY(identification.size() > 80);

    inPieces();
    QSignalSpy handed(&link, &TInterfaceThread::sendGetAnswer);
    const qint64 wakesBefore = linkThread.isEmpty() ? 0 : threadWakes(linkThread);
    constexpr int Reads = 5;
    for (int i = 0; i < Reads; ++i)
        layer.slotCommand(0x45, none, 0);
    // Waited for in an event loop, as the window waits: every post wakes it at once.
    QEventLoop window;
    QObject::connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &window,
                     [&]
                     {
                         if (answers.results.size() >= first + 1 + Reads)
                             window.quit();
                     });
    QTimer::singleShot(5000, &window, &QEventLoop::quit);
    window.exec();
    QCOMPARE(answers.results.size(), first + 1 + Reads);
    if (!linkThread.isEmpty())
    {
        const qint64 wakes = threadWakes(linkThread) - wakesBefore;
        QVERIFY2(wakesBefore >= 0 && wakes <= qint64(wakesAFrame) * Reads,
                 qPrintable(QStringLiteral("%1 wake-ups of the link's thread for %2 answers of %3 bytes")
                                .arg(wakes)
                                .arg(Reads)
                                .arg(identification.size())));
    }
    for (int i = first + 1; i <= first + Reads; ++i)
    {
        QCOMPARE(answers.results.at(i), quint16(0));
        QCOMPARE(answers.data.at(i), identification);
    }
    QVERIFY2(handed.size() <= Reads, qPrintable(QStringLiteral("%1 deliveries").arg(handed.size())));
}

#endif // PIECEDANSWERS_H
