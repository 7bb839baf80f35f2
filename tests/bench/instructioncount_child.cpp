// Counted by tst_instructioncount under callgrind: known work on the main thread and on a
// worker thread that lives across the passes, as a link's thread does in a bench.

#include "instructioncount.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
volatile unsigned long sink = 1;

void work(long steps)
{
    for (long i = 0; i < steps; ++i)
        sink = sink * 3 + 1;
}

// A thread that does what it is asked and waits between.
class Worker
{
public:
    Worker() : thread([this] { serve(); }) {}
    ~Worker()
    {
        ask(-1);
        thread.join();
    }
    // Has the worker do `steps` and waits until it did; -1 ends it.
    void ask(long steps)
    {
        std::unique_lock<std::mutex> lock(mutex);
        amount = steps;
        ++asked;
        changed.notify_all();
        if (steps >= 0)
            changed.wait(lock, [this] { return done == asked; });
    }

private:
    void serve()
    {
        for (;;)
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return asked > done; });
            const long steps = amount;
            if (steps < 0)
                return;
            lock.unlock();
            work(steps);
            lock.lock();
            ++done;
            changed.notify_all();
        }
    }
    std::mutex mutex;
    std::condition_variable changed;
    long amount = 0;
    int asked = 0, done = 0;
    std::thread thread;
};
} // namespace

int main(int argc, char** argv)
{
    const long steps = argc > 1 ? std::atol(argv[1]) : 2000000;
    Worker worker;
    // Half the work on each thread, then all of it on the main thread: the same count.
    bench::countInstructions("split",
                             [&]
                             {
                                 work(steps);
                                 worker.ask(steps);
                                 return 0.0;
                             });
    bench::countInstructions("main",
                             [&]
                             {
                                 work(2 * steps);
                                 return 0.0;
                             });
    bench::countInstructions("worker",
                             [&]
                             {
                                 worker.ask(2 * steps);
                                 return 0.0;
                             });
    return 0;
}
