/*
 * Pins down what other code may rely on in a task object: its two signals in a fixed order, their
 * use as the far end of a signal-to-signal relay, and its deletion by its parent. Each test makes
 * its own objects and shares nothing with the others.
 */
#include "tbasetarget.h"

#include <QMetaMethod>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Stands in for a device command object: the task relays its completion and errors.
class CommandProbe : public QObject
{
    Q_OBJECT
signals:
    void signalCompleted();
    void signalError(quint16 code);
};

} // namespace

class tst_TBaseTarget : public QObject
{
    Q_OBJECT

private slots:
    void methodOrder();
    void relaysCompletionAndError();
    void ownedByParent();
};

void tst_TBaseTarget::methodOrder()
{
    const QMetaObject& mo = TBaseTarget::staticMetaObject;
    // methodOffset() skips the methods inherited from QObject, so the difference counts the
    // class's own, and a third one added anywhere fails here.
    QCOMPARE(mo.methodCount() - mo.methodOffset(), 2);
    const QMetaMethod first = mo.method(mo.methodOffset());
    const QMetaMethod second = mo.method(mo.methodOffset() + 1);
    QCOMPARE(first.methodSignature(), QByteArray("signalCompleted()"));
    QCOMPARE(first.methodType(), QMetaMethod::Signal);
    QCOMPARE(second.methodSignature(), QByteArray("signalError(ushort)"));
    QCOMPARE(second.methodType(), QMetaMethod::Signal);
}

void tst_TBaseTarget::relaysCompletionAndError()
{
    TBaseTarget task;
    CommandProbe command;
    connect(&command, &CommandProbe::signalCompleted, &task, &TBaseTarget::signalCompleted);
    connect(&command, &CommandProbe::signalError, &task, &TBaseTarget::signalError);

    QSignalSpy completed(&task, &TBaseTarget::signalCompleted);
    QSignalSpy errors(&task, &TBaseTarget::signalError);

    emit command.signalError(quint16(0x1000));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<quint16>(), quint16(0x1000));
    // An error alone must not pass for a completion.
    QCOMPARE(completed.count(), 0);

    emit command.signalCompleted();
    QCOMPARE(completed.count(), 1);
    QCOMPARE(errors.count(), 1);
}

void tst_TBaseTarget::ownedByParent()
{
    QPointer<TBaseTarget> task;
    {
        // The block ends the owner's life. QPointer turns null when its object is destroyed, so
        // the check after it proves the deletion without touching a dead pointer.
        QObject owner;
        task = new TBaseTarget(&owner);
        QCOMPARE(task->parent(), &owner);
    }
    QVERIFY(task.isNull());
}

QTEST_GUILESS_MAIN(tst_TBaseTarget)
#include "tst_tbasetarget.moc"
