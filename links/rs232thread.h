#ifndef RS232THREAD_H
#define RS232THREAD_H

// The RS-232 link: finds registers on the serial ports by probing each port at the four rates,
// connects to one by its factory number (the port and rate it was last joined on first), and
// while connected runs the link loop on its own thread.

#include "framehold.h"
#include "tinterfacethread.h"
#include "tserialport.h"

#include <QVector>

#include <functional>

class RS232Thread : public TInterfaceThread
{
    Q_OBJECT
public:
    using PortListProvider = std::function<QStringList()>;

    explicit RS232Thread(QObject* parent = nullptr);
    ~RS232Thread() override;

    int findDevices() override;
    int connectToDevice(QString qstrID) override;
    bool isOpen() override;
    int writeCommand() override;

    void getPortList(QVector<QString>& qvecPorts);
    // The ports that the last port list found held by another program.
    QStringList busyPorts() const;
    void setPort(QString qstrName);
    QString portName() const;
    int getBaudRateIndex();
    void setBaudRateByIndex(int index);
    // The same by the rate itself; a rate outside the list changes nothing.
    void setBaudRate(int baudRate);

    // The names the port list tries; set once by the program (or a test) before scanning.
    // The default lists the system's serial ports and those named in KD_EXTRA_SERIAL_PORTS.
    static void setPortListProvider(PortListProvider provider);
    static QStringList systemPortNames();

    // Probe waits: after the lone 0x05 and after the identification request.
    void setProbeWaits(int drainMs, int answerMs);
    // How long a byte the port refuses is offered again before the write gives up.
    void setWriteGiveUp(int milliseconds);

protected:
    void closeLink() override;
    void run() override;
    void wakeLoop() override;
    int searchCore() override;
    int connectCore(const QString& qstrID) override;

private:
    // Opens the port at the rate, sends 0x05, drops what comes back, then asks `frame`: true
    // for a whole good answer in the parser, the port left open. Closed otherwise.
    bool probe(const QString& qstrPortName, int baudRate, FrameParser& parser, const QByteArray& frame);
    // Writes the frame on the open port and takes what comes within the answer wait.
    bool ask(FrameParser& parser, const QByteArray& frame);
    bool writeAll(const QByteArray& bytes, int giveUpMs);
    // Loop thread, a frame held: sleeps through the line time of its rest when that is two pieces
    // or more (the last read's size), the port not looked at; false when it did not.
    bool restThroughFrame();

    QVector<int> qvecBaudRates;
    TPortSettings portSettings;
    // A rate asked for on the GUI thread while the loop was ending (0: none); taken once it has.
    std::atomic<int> intRatePending{0};
    TSerialPort serialPort;

    // Written by the port list (on whichever thread scans), read by the owner after the report.
    mutable QMutex mutexBusy;
    QStringList qslBusy; // guarded by mutexBusy

    int intDrainMs = 200;
    int intAnswerMs = 300;
    int intWriteGiveUpMs = 1000;
    // Loop thread: the last write told its start before it went (a long frame).
    bool boolStartTold = false;
    // Loop thread: the frame under way, held until it ends.
    FrameHold heldFrame;
    // Where the last connect found its register; written and read only by a connect, which runs
    // on one thread at a time (the caller's, or a reconnection try's).
    QString qstrJoinedPort;
    int intJoinedRate = 0;
};

#endif // RS232THREAD_H
