#ifndef REGISTERSIMULATOR_H
#define REGISTERSIMULATOR_H

#include "faultspec.h"
#include "papertape.h"
#include "registerstate.h"
#include "regsimtags.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace regsim
{

// Result codes the register gives.
namespace Result
{
constexpr quint16 Ok = 0;
constexpr quint16 StateForbids = 6;
constexpr quint16 UserBreak = 10;
constexpr quint16 NotRegistered = 11;
constexpr quint16 BadCrc = 14;
constexpr quint16 NoSuchCommand = 15;
constexpr quint16 BadFormat = 16;
constexpr quint16 BadFieldFormat = 17;
constexpr quint16 OutOfRange = 20;
constexpr quint16 RegistrationData = 25;
constexpr quint16 FiscalModeClosed = 29;
constexpr quint16 ShiftOpen = 30;
constexpr quint16 ShiftNotOpen = 31;
constexpr quint16 NotEnoughCash = 85;
constexpr quint16 PaidLessThanTotal = 113;
constexpr quint16 FnWrongState = 258;
constexpr quint16 FnResourceExhausted = 276;
constexpr quint16 FnNoData = 264;
constexpr quint16 FnMissingData = 269;
constexpr quint16 FnTlvTooLarge = 272;
constexpr quint16 FnTicketRefused = 288;
} // namespace Result

// One register: its state, its answers to commands, the faults armed on it and the log
// of what it received. Thread-safe: the transports call it from their threads, a test
// or the control channel from another.
class RegisterSimulator
{
public:
    struct Reply
    {
        quint8 command = 0;
        quint16 result = 0;
        QByteArray data;
        // The serial rate the register's line takes once this answer is out (0: unchanged).
        int lineRate = 0;
        // Test 3: the register restarts into its USB boot loader once this answer is out.
        bool bootLoader = false;
    };
    struct DocumentLogEntry
    {
        quint16 documentType = 0;
        QByteArray data;    // the whole tag list of command 0x53, header included
        quint16 result = 0; // what the register answered
    };
    struct CommandLogEntry
    {
        quint8 command = 0;
        QByteArray data;
        // The frame came while another command was still with the register (working,
        // paused, its answer not yet all sent, or other frames waiting before it).
        bool overlapped = false;
    };

    RegisterSimulator();
    explicit RegisterSimulator(const RegisterState& state);

    // State. The clock value of a returned state is the running clock at that moment.
    RegisterState state() const;
    void setState(const RegisterState& state);
    void modifyState(const std::function<void(RegisterState&)>& change);
    // What test 3 does over USB once its answer has been read whole: a test swaps the register
    // for its boot loader here (and brings it back when the boot loader has manifested). Called
    // on the thread that read the answer; without a hook the register stays as it is.
    void setBootLoaderHook(std::function<void()> hook);
    void enterBootLoader();
    QJsonObject stateJson() const;
    bool mergeStateJson(const QJsonObject& object, QString* error = nullptr);
    bool loadStateFile(const QString& path, QString* error = nullptr);
    bool saveStateFile(const QString& path, QString* error = nullptr) const;
    // Whether a save may go to path: nothing there yet, or a state file of the simulator's
    // own. Anything else is left alone.
    static bool mayWriteStateFile(const QString& path, QString* error = nullptr);
    // A state file carries this key; files saved before it was written are told by their
    // keys (see isStateJson).
    static const char* const StateMarker;
    static bool isStateJson(const QJsonObject& object);
    // Saves the state to this file after every change (empty: off).
    void setAutoSaveFile(const QString& path);
    // Appends what the register prints to this text file (empty: off).
    void setTapeFile(const QString& path);
    QString tapeFile() const;

    void setEcrStatus(quint16 status);
    quint16 ecrStatus() const;
    void setPrinterStatus(quint8 status);
    quint8 printerStatus() const;
    void setFactoryNumber(const QString& number);
    QString factoryNumber() const;

    // A parameter's value bytes as command 0x5C answers them; empty for an unknown number.
    QByteArray parameter(quint16 number) const;
    // Writes as command 0x57 would; returns its result code.
    quint16 setParameter(quint16 number, const QByteArray& value);
    qint64 registerTime() const;
    void setRegisterTime(qint64 seconds, bool running = true);

    // Faults.
    void armFault(const FaultSpec& fault);
    void clearFaults();
    QList<FaultSpec> faults() const;
    // The first armed fault that matches, counted down; false when none.
    bool takeFault(quint8 command, const QByteArray& data, FaultSpec* fault);

    // Timing of the byte stream.
    void setKeepAliveIntervalMs(int ms);
    int keepAliveIntervalMs() const;
    // A paced line (0: off, every answer handed over whole at once): the bytes each way take
    // their time on a 115,200-baud line (10 bits a byte), and the answer's come in pieces of
    // this many bytes, each once the line has carried it, as a serial driver hands them over.
    void setLinePieceBytes(int bytes) { m_linePieceBytes.store(qMax(0, bytes)); }
    int linePieceBytes() const { return m_linePieceBytes.load(); }
    // How long a command "works" (sending 0x06) before its answer; -1 as key: every command.
    void setWorkTimeMs(int command, int ms);
    int workTimeMs(quint8 command) const;
    // As above for this command's data: closing the ФН (0x53, type 16) works ClosingWorkMs
    // unless a time was set for its command or for all.
    int workTimeMs(quint8 command, const QByteArray& data) const;
    static constexpr int ClosingWorkMs = 1500;
    void setFrameGapMs(int ms);
    int frameGapMs() const;

    // The next count ОФД tickets (0xA2, type 0) are answered as written but leave their message
    // queued and its document unconfirmed, as a ФН that took nothing from them; -1: every ticket
    // until set to 0.
    void setTicketsKeepMessages(int count);
    int ticketsKeepMessages() const;

    // Carries out one command and gives its answer; overlapped goes into the command log.
    Reply execute(quint8 command, const QByteArray& data, bool overlapped = false);
    // A receipt or correction (0x53) whose lines reach the open document before the register
    // breaks it off with this result; other documents are refused with it unchanged.
    Reply breakAfterLines(const QByteArray& data, quint16 result);
    // The answer to a frame that arrived damaged.
    Reply damagedFrame(quint8 command);

    QList<DocumentLogEntry> documentLog() const;
    void clearDocumentLog();
    QList<CommandLogEntry> commandLog() const;
    void clearCommandLog();
    // The single bytes that came over a serial or network line between frames (0x04 / 0x01
    // answers to a pause, a lone 0x05, noise), in order; cleared with the command log.
    QByteArray singleBytes() const;
    void noteSingleByte(quint8 byte);

    // The bytes that command 0x53 type 87 gives for a document; empty when none.
    QByteArray archiveDocumentBytes(quint32 number) const;

private:
    Reply executeLocked(quint8 command, const QByteArray& data, bool* changed);
    Reply document(const QByteArray& data, bool* changed);
    // Registration (1) and re-registration (18) reports: the result; the state only when 0.
    quint16 registrationLocked(quint16 type, const QList<TagItem>& items, const QByteArray& raw);
    QByteArray parameterLocked(quint16 number) const;
    quint16 setParameterLocked(quint16 number, const QByteArray& value);
    // Parameter 85: every [number][length][value] entry checked before any is applied.
    quint16 setSettingsBlockLocked(const QByteArray& block);
    // Test 4: the stored settings back to their defaults; identity, ФН and archive stay.
    void technicalResetLocked();
    qint64 nowLocked() const;
    quint16 fiscalRefusal() const;
    quint32 fiscalSign(quint32 number) const;
    ArchiveDocument& addDocument(quint16 ffdType, quint16 sourceType, const QByteArray& tags);
    // By number through m_archiveIndex, built again after the archive was replaced wholesale.
    const ArchiveDocument* findDocument(quint32 number) const;
    void archiveReplacedLocked();
    QByteArray documentBytesLocked(const ArchiveDocument& document) const;
    void changedLocked();
    // Printing: one block on the paper tape.
    void printLocked(const QString& title, const QStringList& lines, quint32 number = 0, quint32 sign = 0);
    void printArchivedLocked(const ArchiveDocument& document, bool copy);
    QStringList shiftTotalsLocked() const;
    void printCommandLocked(quint8 command, const QByteArray& data);

    mutable std::recursive_mutex m_mutex;
    RegisterState m_state;
    // Each archive document's place by its number (the first of equal numbers), so that a read
    // costs the same in an archive of 100,000 documents as in one of ten.
    mutable QHash<quint32, int> m_archiveIndex;
    mutable bool m_archiveIndexed = false;
    qint64 m_clockSetAtMs = 0;
    QList<FaultSpec> m_faults;
    QList<DocumentLogEntry> m_documentLog;
    QList<CommandLogEntry> m_commandLog;
    QByteArray m_singleBytes;
    QMap<int, int> m_workTimes;
    int m_keepAliveMs = 1000;
    // Read by the transports' threads on every answer.
    std::atomic<int> m_linePieceBytes{0};
    int m_frameGapMs = 1000;
    int m_ticketsKeeping = 0;
    QString m_autoSaveFile;
    PaperTape m_tape;
    std::function<void()> m_bootLoaderHook;
};

qint64 monotonicMs();

} // namespace regsim

#endif
