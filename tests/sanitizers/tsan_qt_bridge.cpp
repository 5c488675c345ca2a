// Linked into the test programs of the ThreadSanitizer build only (tests/CMakeLists.txt).
//
// Qt 5 as Debian ships it is not built with ThreadSanitizer, so the hand-off of
// a queued call from one thread to another (QMetaObject::invokeMethod with
// Qt::QueuedConnection, a queued signal, QCoreApplication::postEvent) goes through
// synchronisation ThreadSanitizer cannot see: the posted-event list's QMutex is a
// futex inside libQt5Core. Everything a worker thread wrote before posting and the
// receiving thread reads in the queued call then looks like a data race.
//
// This file tells ThreadSanitizer about that hand-off and nothing else: posting
// (the Qt entry points our code calls) is a release, and delivering any event
// (Qt's per-event notify callback, which runs in the receiving thread before the
// event is handled) is an acquire, on one sync object. That is a little stronger
// than Qt's real ordering (one queue instead of one per thread), never weaker.

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();

namespace {

char postedEvents; // the sync object: its address is all ThreadSanitizer needs

template <typename Fn>
Fn real(const char *mangledName)
{
    void *symbol = dlsym(RTLD_NEXT, mangledName);
    if (!symbol) {
        std::fprintf(stderr, "tsan_qt_bridge: %s not found in Qt\n", mangledName);
        std::abort();
    }
    return reinterpret_cast<Fn>(symbol);
}

bool acquireBeforeEvent(void **)
{
    __tsan_acquire(&postedEvents);
    return false; // go on delivering the event as usual
}

struct RegisterCallback {
    RegisterCallback() { QInternal::registerCallback(QInternal::EventNotifyCallback, acquireBeforeEvent); }
} registerCallback;

} // namespace

// The definitions below take the place of Qt's for calls from the test program
// (including the Sonoquill code linked into it); each releases, then calls Qt's.

#define SONOQUILL_MANGLED_INVOKE "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv"
#define SONOQUILL_MANGLED_ACTIVATE "_ZN11QMetaObject8activateEP7QObjectPKS_iPPv"
#define SONOQUILL_MANGLED_ACTIVATE_OFFSET "_ZN11QMetaObject8activateEP7QObjectiiPPv"
#define SONOQUILL_MANGLED_POST "_ZN16QCoreApplication9postEventEP7QObjectP6QEventi"
#define SONOQUILL_MANGLED_SINGLE_SHOT "_ZN6QTimer14singleShotImplEiN2Qt9TimerTypeEPK7QObjectPN9QtPrivate15QSlotObjectBaseE"

extern "C" {

bool sonoquill_tsan_invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                     void *ret) __asm__(SONOQUILL_MANGLED_INVOKE);
bool sonoquill_tsan_invokeMethodImpl(QObject *object, QtPrivate::QSlotObjectBase *slot, Qt::ConnectionType type,
                                     void *ret)
{
    using Fn = bool (*)(QObject *, QtPrivate::QSlotObjectBase *, Qt::ConnectionType, void *);
    static const Fn qt = real<Fn>(SONOQUILL_MANGLED_INVOKE);
    __tsan_release(&postedEvents);
    const bool queued = type == Qt::QueuedConnection || type == Qt::BlockingQueuedConnection ||
                        (type == Qt::AutoConnection && object && object->thread() != QThread::currentThread());
    if (!queued)
        return qt(object, slot, type, ret); // the call runs here, in this thread: keep checking it
    // Queued: this thread only posts. The queued function object is reference counted inside
    // libQt5Core, so when this thread drops the last reference after the receiver ran it, the
    // delete looks like a race with the receiver's reads. Nothing of ours runs here but that.
    __tsan_ignore_thread_begin();
    const bool posted = qt(object, slot, type, ret);
    __tsan_ignore_thread_end();
    return posted;
}

void sonoquill_tsan_activate(QObject *sender, const QMetaObject *meta, int localSignalIndex,
                             void **argv) __asm__(SONOQUILL_MANGLED_ACTIVATE);
void sonoquill_tsan_activate(QObject *sender, const QMetaObject *meta, int localSignalIndex, void **argv)
{
    using Fn = void (*)(QObject *, const QMetaObject *, int, void **);
    static const Fn qt = real<Fn>(SONOQUILL_MANGLED_ACTIVATE);
    __tsan_release(&postedEvents);
    qt(sender, meta, localSignalIndex, argv);
}

void sonoquill_tsan_activate_offset(QObject *sender, int signalOffset, int localSignalIndex,
                                    void **argv) __asm__(SONOQUILL_MANGLED_ACTIVATE_OFFSET);
void sonoquill_tsan_activate_offset(QObject *sender, int signalOffset, int localSignalIndex, void **argv)
{
    using Fn = void (*)(QObject *, int, int, void **);
    static const Fn qt = real<Fn>(SONOQUILL_MANGLED_ACTIVATE_OFFSET);
    __tsan_release(&postedEvents);
    qt(sender, signalOffset, localSignalIndex, argv);
}

void sonoquill_tsan_postEvent(QObject *receiver, QEvent *event, int priority) __asm__(SONOQUILL_MANGLED_POST);
void sonoquill_tsan_postEvent(QObject *receiver, QEvent *event, int priority)
{
    using Fn = void (*)(QObject *, QEvent *, int);
    static const Fn qt = real<Fn>(SONOQUILL_MANGLED_POST);
    __tsan_release(&postedEvents);
    qt(receiver, event, priority);
}

void sonoquill_tsan_singleShotImpl(int msec, Qt::TimerType timerType, const QObject *receiver,
                                   QtPrivate::QSlotObjectBase *slot) __asm__(SONOQUILL_MANGLED_SINGLE_SHOT);
void sonoquill_tsan_singleShotImpl(int msec, Qt::TimerType timerType, const QObject *receiver,
                                   QtPrivate::QSlotObjectBase *slot)
{
    using Fn = void (*)(int, Qt::TimerType, const QObject *, QtPrivate::QSlotObjectBase *);
    static const Fn qt = real<Fn>(SONOQUILL_MANGLED_SINGLE_SHOT);
    __tsan_release(&postedEvents);
    qt(msec, timerType, receiver, slot);
}

} // extern "C"
