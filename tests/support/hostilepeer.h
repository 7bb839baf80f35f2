#ifndef HOSTILEPEER_H
#define HOSTILEPEER_H

// A register gone bad, on loopback TCP or on a pseudo-terminal: it relays the program's bytes to
// a good register (a simulator's TCP port or serial line) and its answers back, so that the
// program can connect and be answered, and on demand floods the program's side with damaged
// answer frames at a given rate, with pause bytes (0x05 and a status) or with garbage, as fast
// as the program's side takes them. Runs on a thread of its own.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class HostilePeer
{
public:
    enum class Flood
    {
        None,
        DamagedFrames,
        Pauses,
        Garbage
    };

    // Listens on 127.0.0.1 (port()); each connection is relayed to the register's TCP port.
    static std::unique_ptr<HostilePeer> overTcp(quint16 registerPort);
    // A pseudo-terminal (slavePath()) relayed to the register's serial line.
    static std::unique_ptr<HostilePeer> overPty(const QString& registerLine);
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    quint16 port() const { return quint16Port; }
    QString slavePath() const { return qstrSlave; }

    // framesPerSecond counts damaged frames; the byte floods ignore it and go as fast as the
    // program's side takes them. A duration above 0 ends the flood by itself.
    void startFlood(Flood kind, int framesPerSecond = 200, int durationMs = 0);
    void stopFlood();
    // Flood bytes the program's side has taken.
    qint64 floodBytesSent() const { return atomicFloodSent.load(); }
    // The flood is over and the program has read all it left: nothing waits in the peer for the
    // program, nor, on a pseudo-terminal, in the line.
    bool floodDrained() const { return atomicDrained.load(); }

    // One damaged answer frame (its CRC does not match).
    static QByteArray damagedFrame();

private:
    HostilePeer() = default;
    void run();
    int openUpstream();
    void closeProgramSide();

    quint16 quint16Port = 0;
    quint16 quint16Upstream = 0;
    QString qstrUpstreamLine;
    QString qstrSlave;
    int intListen = -1;
    int intMaster = -1;
    int intSlaveKeep = -1;
    int intProgram = -1;  // the program's side: an accepted socket or the pty master
    int intRegister = -1; // the good register's side
    int intWake[2] = {-1, -1};
    QByteArray qbaToProgram; // loop thread only
    QByteArray qbaToRegister;

    std::mutex mutexFlood;
    Flood floodKind = Flood::None; // guarded by mutexFlood
    int intRate = 200;             // guarded by mutexFlood
    qint64 intFloodStartMs = 0;    // guarded by mutexFlood
    int intDurationMs = 0;         // guarded by mutexFlood
    qint64 intFramesQueued = 0;    // loop thread only
    std::atomic<qint64> atomicFloodSent{0};
    std::atomic<bool> atomicDrained{true};
    std::atomic<bool> atomicStop{false};
    std::thread thread;
};

#endif // HOSTILEPEER_H
