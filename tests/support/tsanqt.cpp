// Linked into the thread-sanitizer test executables only. Debian's Qt is not built with the
// sanitizer, so the synchronisation inside it (its mutexes, which sleep on futexes, and its
// event queue) is invisible and every queued signal would look like a race. This file makes
// that synchronisation visible, so what is left is ours:
// - QMutex and the slow path of QBasicMutex, called from our code, acquire and release the
//   mutex's address as the sanitizer's own mutexes would;
// - a signal emitted, an event posted or a call queued by our code releases one token, and the
//   delivery of any event acquires it. That is coarser than the queue itself (a delivery counts
//   as after every earlier emission, from any thread), which can hide a race that only an event
//   in between separates; it never invents one.
// Each replacement calls Qt's own function, found past this executable in the lookup order.
// The test environment also sets ignore_noninstrumented_modules, so that what Qt allocates and
// copies inside itself (events, their arguments) is not taken for accesses of ours.

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <dlfcn.h>

extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);

namespace
{
char eventToken;

template <class F> F real(const char* mangled)
{
    void* symbol = dlsym(RTLD_NEXT, mangled);
    if (!symbol)
        __builtin_trap();
    return reinterpret_cast<F>(symbol);
}

bool acquireOnDelivery(void**)
{
    __tsan_acquire(&eventToken);
    return false;
}

struct Registration
{
    Registration() { QInternal::registerCallback(QInternal::EventNotifyCallback, acquireOnDelivery); }
} registration;
} // namespace

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    static auto f = real<void (*)(QMutex*)>("_ZN6QMutex4lockEv");
    f(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    static auto f = real<bool (*)(QMutex*, int)>("_ZN6QMutex7tryLockEi");
    const bool locked = f(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    static auto f = real<void (*)(QMutex*)>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    f(this);
}

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    static auto f = real<void (*)(QBasicMutex*)>("_ZN11QBasicMutex12lockInternalEv");
    f(this);
    __tsan_acquire(this);
}

void QBasicMutex::unlockInternal() noexcept
{
    static auto f = real<void (*)(QBasicMutex*)>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    f(this);
}

void QMetaObject::activate(QObject* sender, const QMetaObject* m, int local_signal_index, void** argv)
{
    static auto f = real<void (*)(QObject*, const QMetaObject*, int, void**)>(
        "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(&eventToken);
    f(sender, m, local_signal_index, argv);
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    static auto f =
        real<void (*)(QObject*, QEvent*, int)>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    __tsan_release(&eventToken);
    f(receiver, event, priority);
}

namespace
{
// A call that the caller waits for (blocking queued): what the slot did is released when it
// returns, and the caller acquires it once the wait is over.
struct TracedSlot : QtPrivate::QSlotObjectBase
{
    TracedSlot(QtPrivate::QSlotObjectBase* inner, void* token)
        : QtPrivate::QSlotObjectBase(&impl), inner(inner), token(token)
    {
    }
    static void impl(int which, QtPrivate::QSlotObjectBase* self, QObject* receiver, void** args, bool* ret)
    {
        auto* traced = static_cast<TracedSlot*>(self);
        switch (which)
        {
        case Destroy:
            traced->inner->destroyIfLastRef();
            delete traced;
            break;
        case Call:
            traced->inner->call(receiver, args);
            __tsan_release(traced->token);
            break;
        default:
            if (ret)
                *ret = false;
            break;
        }
    }
    QtPrivate::QSlotObjectBase* inner;
    void* token;
};
} // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    static auto f = real<bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*)>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    if (type != Qt::BlockingQueuedConnection)
    {
        __tsan_release(&eventToken);
        return f(object, slot, type, ret);
    }
    // Held here until the wait is over, so that whoever lets go of the call last does it after
    // the acquire.
    char token = 0;
    auto* traced = new TracedSlot(slot, &token);
    traced->ref();
    __tsan_release(&eventToken);
    const bool invoked = f(object, traced, type, ret);
    __tsan_acquire(&token);
    traced->destroyIfLastRef();
    return invoked;
}

bool QMetaObject::invokeMethod(QObject* obj, const char* member, Qt::ConnectionType type,
                               QGenericReturnArgument ret, QGenericArgument val0, QGenericArgument val1,
                               QGenericArgument val2, QGenericArgument val3, QGenericArgument val4,
                               QGenericArgument val5, QGenericArgument val6, QGenericArgument val7,
                               QGenericArgument val8, QGenericArgument val9)
{
    using Invoke =
        bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                 QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                 QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static auto f =
        real<Invoke>("_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArg"
                     "ument16QGenericArgumentS7_S7_S7_S7_S7_S7_S7_S7_S7_");
    __tsan_release(&eventToken);
    return f(obj, member, type, ret, val0, val1, val2, val3, val4, val5, val6, val7, val8, val9);
}

// Qt unlocks and locks the mutex again inside the wait, out of the sanitizer's sight.
bool QWaitCondition::wait(QMutex* lockedMutex, QDeadlineTimer deadline)
{
    static auto f = real<bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(lockedMutex);
    const bool woken = f(this, lockedMutex, deadline);
    __tsan_acquire(lockedMutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* lockedMutex, unsigned long time)
{
    static auto f =
        real<bool (*)(QWaitCondition*, QMutex*, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(lockedMutex);
    const bool woken = f(this, lockedMutex, time);
    __tsan_acquire(lockedMutex);
    return woken;
}

// A thread's last acts (its finished signal, emitted on the thread itself) come before the
// return of a wait for it. Receivers of finished connected after the start run after this
// release, so a test connects its own before it starts the thread.
void QThread::start(Priority priority)
{
    static auto f = real<void (*)(QThread*, Priority)>("_ZN7QThread5startENS_8PriorityE");
    QObject::connect(
        this, &QThread::finished, this, [this] { __tsan_release(this); },
        Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection));
    f(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static auto f = real<bool (*)(QThread*, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool finished = f(this, deadline);
    if (finished)
        __tsan_acquire(this);
    return finished;
}

bool QThread::wait(unsigned long time)
{
    static auto f = real<bool (*)(QThread*, unsigned long)>("_ZN7QThread4waitEm");
    const bool finished = f(this, time);
    if (finished)
        __tsan_acquire(this);
    return finished;
}
