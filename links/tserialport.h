#ifndef TSERIALPORT_H
#define TSERIALPORT_H

// A serial port for the RS-232 link: opened with fixed settings on the GUI thread, then read
// and written by polling from the link's thread. It holds no Qt notifiers, so it may be used
// from whichever thread owns the link at the moment. Writes go straight to the driver and
// never block; the waits are bounded and can be cut short by wake().

#include <QByteArray>
#include <QString>

#include "wakeablepoll.h"

struct TPortSettings
{
    enum Parity
    {
        ParityNone,
        ParityEven,
        ParityOdd
    };
    enum FlowControl
    {
        FlowNone,
        FlowHardware
    };
    int baudRate = 9600;
    int dataBits = 8;
    Parity parity = ParityNone;
    int stopBits = 1;
    FlowControl flowControl = FlowNone;
    int timeoutMs = 1;
};

class TSerialPort
{
public:
    TSerialPort();
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    void setPortName(const QString& name);
    QString portName() const;
    void setSettings(const TPortSettings& settings);
    TPortSettings settings() const;

    // Opens for reading and writing with the settings, for this program alone (locked and in
    // exclusive mode); false when the name does not open, another program holds the line
    // (isBusy), or the settings cannot be applied (an unsupported rate, say).
    bool open();
    // The last open failed because another program holds the line.
    bool isBusy() const { return boolBusy; }
    bool isOpen() const;
    void close();
    // Changes the rate of the open port in place: bytes already received stay readable.
    bool setBaudRate(int baudRate);

    qint64 bytesAvailable() const;
    // Everything available, or at most maxBytes of it.
    QByteArray readAll(int maxBytes = 0x7fffffff);
    // What one read of the driver gives, at most maxBytes: for a loop that has just been told
    // the port is readable and polls again before its next read, so it does not pay for a
    // read that finds the line empty.
    QByteArray readSome(int maxBytes);
    // Bytes the driver took: 0 when it takes none just now, -1 on an error of the port.
    qint64 write(const char* data, qint64 length);
    void flush();

    // Wait until bytes can be read (or written), the port fails, wake() is called, or the
    // time runs out (a negative time: never). True when the port is ready.
    bool waitForReadable(int milliseconds);
    bool waitForWritable(int milliseconds);
    void wake();
    // Sleeps on wake() alone, the port not looked at: true when wake() ended it early.
    bool restUnlessWoken(qint64 microseconds) { return wakeable.rest(microseconds); }
    // The open port reported a hang-up or failure (the adapter or the far end is gone); cleared
    // by the next open.
    bool hasHungUp() const { return boolHungUp; }

private:
    bool applySettings();
    bool waitFor(short events, int milliseconds);

    QString qstrName;
    TPortSettings portSettings;
    int fd = -1;
    WakeablePoll wakeable;
    bool boolHungUp = false;
    bool boolBusy = false;
};

#endif // TSERIALPORT_H
