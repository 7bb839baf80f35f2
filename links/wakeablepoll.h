#ifndef WAKEABLEPOLL_H
#define WAKEABLEPOLL_H

// How a link's loop sleeps: one poll() on its port or socket and on a wake pipe, to which another
// thread writes a byte when it hands over a frame or asks the loop to stop. No event loop takes
// part, so a wake costs the loop that poll and the reads it then makes. Shared by the RS-232 port
// and the network links.

class WakeablePoll
{
public:
    WakeablePoll();
    ~WakeablePoll();
    WakeablePoll(const WakeablePoll&) = delete;
    WakeablePoll& operator=(const WakeablePoll&) = delete;

    // Any thread: the wait under way returns at once, or the next one does.
    void wake();
    // Forgets the wakes given so far (a port opened afresh has nothing to be woken for).
    void drain();

    struct Seen
    {
        short revents = 0;  // what the descriptor showed, its failures (POLLHUP, POLLERR, POLLNVAL) too
        bool woken = false; // wake() was called; the wake is taken with it
    };
    // One wait until `fd` shows one of `events` or fails, wake() is called, or `milliseconds`
    // pass (negative: no bound). A negative fd is not waited on: only a wake or the time ends the
    // wait. Neither field set: the time ran out.
    Seen wait(int fd, short events, int milliseconds);
    // Sleeps `microseconds` on the wake pipe alone; true when wake() ended it early (the wake is
    // taken with it).
    bool rest(long long microseconds);

private:
    int wakeRead = -1;
    int wakeWrite = -1;
};

#endif // WAKEABLEPOLL_H
