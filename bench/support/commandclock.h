#ifndef COMMANDCLOCK_H
#define COMMANDCLOCK_H

// Stamps each command as it reaches the register simulator, from a thread of its own, so that the
// window's thread, the one measured, is not the one that watches.

#include "benchstats.h"

#include "registersimulator.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bench
{
class CommandClock
{
public:
    // `seen` runs on the watching thread for each command as it is stamped (to look at something
    // at that very moment, the settings file as the command arrives).
    explicit CommandClock(regsim::RegisterSimulator* sim, std::function<void(quint8)> seen = {})
        : sim(sim), onSeen(std::move(seen)), watcher([this] { run(); })
    {
    }
    ~CommandClock()
    {
        stop = true;
        watcher.join();
    }
    CommandClock(const CommandClock&) = delete;
    CommandClock& operator=(const CommandClock&) = delete;

    struct Arrival
    {
        quint8 command;
        double at;
    };
    std::vector<Arrival> arrivals()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen;
    }

private:
    void run()
    {
        while (!stop)
        {
            const auto log = sim->commandLog();
            const double now = nowSeconds();
            {
                std::lock_guard<std::mutex> lock(mutex);
                for (int i = int(seen.size()); i < log.size(); ++i)
                {
                    seen.push_back({log.at(i).command, now});
                    if (onSeen)
                        onSeen(log.at(i).command);
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    regsim::RegisterSimulator* sim;
    std::function<void(quint8)> onSeen;
    std::mutex mutex;
    std::vector<Arrival> seen;
    std::atomic<bool> stop{false};
    std::thread watcher;
};
} // namespace bench

#endif // COMMANDCLOCK_H
