#ifndef INBOXPOSTS_H
#define INBOXPOSTS_H

// The calls a link queues to the window's thread for what its loop told (received bytes and
// notices), counted as each is delivered to the link's object: each one wakes the window's thread.
// A signal the link emits from such a call sees the number of the call that carries it.

#include <QEvent>
#include <QObject>

class InboxPosts : public QObject
{
public:
    // Lives on the link object's thread (the window's).
    explicit InboxPosts(QObject& link) { link.installEventFilter(this); }
    int count() const { return intCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++intCount;
        return QObject::eventFilter(watched, event);
    }

private:
    int intCount = 0;
};

#endif // INBOXPOSTS_H
