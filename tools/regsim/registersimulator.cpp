/*
 * Keeps the state of the simulated register and carries out its commands against it. execute()
 * logs a command and dispatches it; document() handles the tagged fiscal documents, and
 * addDocument() numbers, signs, archives, queues and prints those that are stored. A recursive
 * mutex guards the state, so a method that holds it can call public ones; methods ending in
 * Locked, and helpers such as document() and findDocument(), expect it held. State changes end in
 * changedLocked(), which rewrites the autosave file if one is set. The clock is a stored value
 * plus the time elapsed since m_clockSetAtMs, so the two must be set together.
 */
#include "registersimulator.h"

#include "regsimcodec.h"
#include "regsimcounters.h"
#include "regsimparams.h"
#include "regsimtags.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <chrono>

namespace regsim
{

// Based on steady_clock, so a change of the computer's wall clock moves neither the sessions'
// deadlines nor the register's running time.
qint64 monotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace
{
// The printer draws a bar code only from what its symbology holds: EAN-13 12 or 13 digits
// (the check digit its own or given), EAN-8 7 or 8, UPC-A 11 or 12, Code 39 its 43 characters.
bool printerCanDraw(quint16 type, const QByteArray& text)
{
    // Both bounds are inclusive, and every character must be an ASCII digit. The check digit is
    // not verified.
    auto digits = [&text](int shortest, int longest)
    {
        if (text.size() < shortest || text.size() > longest)
            return false;
        for (char c : text)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    switch (type)
    {
    case 0:
        return digits(12, 13);
    case 1:
        return digits(7, 8);
    case 2:
        return digits(11, 12);
    case 3:
        // Code 39 takes digits, capital letters and the listed signs, the space among them; an
        // empty text or a lower-case letter is refused.
        if (text.isEmpty())
            return false;
        for (char c : text)
            if (!(c >= '0' && c <= '9') && !(c >= 'A' && c <= 'Z') && !QByteArray(" -.$/+%").contains(c))
                return false;
        return true;
    // Type 4 has no limit on its text here; the 0xA0 command turns away numbers above 5 before it
    // asks.
    default:
        return true;
    }
}

using Lock = std::lock_guard<std::recursive_mutex>;

// The register keeps local wall-clock time counted as if it were UTC.
qint64 localWallClock()
{
    // At 12:00 local time in a zone three hours ahead of UTC, the epoch seconds stand for 09:00;
    // adding 10800 gives 12:00 read as UTC.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toSecsSinceEpoch() + now.offsetFromUtc();
}

// A register left running for days must not grow its logs for ever.
constexpr int kMaxLogEntries = 20000;

template <typename T> void appendCapped(QList<T>& log, const T& entry)
{
    // The oldest entry makes room, so a full log keeps the latest ones.
    if (log.size() >= kMaxLogEntries)
        log.removeFirst();
    log.append(entry);
}

// Room for the register's own items next to the program's in one answer frame.
constexpr int kMaxDocumentItems = 60000;

bool isReceiptType(quint16 type)
{
    return type == 4 || type == 84 || type == 85 || type == 89;
}

// Type 20, the short correction, is left out on purpose of the portion rules: document() adds it
// where it counts as a correction, and breakAfterLines() keeps no lines for it.
bool isCorrectionType(quint16 type)
{
    return type == 95 || type == 96 || type == 97 || type == 98;
}

// Line total in kopecks: price (kopecks) times quantity (thousandths), rounded.
quint64 lineTotal(const QList<TagItem>& goods)
{
    const TagItem* price = findTag(goods, 1079);
    const TagItem* quantity = findTag(goods, 1023);
    // A line without price or quantity adds nothing to the total; it is not an error here.
    if (!price || !quantity)
        return 0;
    quint64 thousandths = 0;
    if (!decodeFvln(quantity->value, 3, &thousandths))
        return 0;
    const quint64 kopecks = decodeVln(price->value);
    // 1999 kopecks times 1500 thousandths is 2,998,500; adding 500 and dividing by 1000 gives
    // 2999, so half a kopeck rounds up.
    return (kopecks * thousandths + 500) / 1000;
}

// An absent tag counts as 0, so payment kinds can be added up without checking which were sent.
quint64 amountOf(const QList<TagItem>& items, quint16 tag)
{
    const TagItem* item = findTag(items, tag);
    return item ? decodeVln(item->value) : 0;
}

} // namespace

RegisterSimulator::RegisterSimulator() : RegisterSimulator(RegisterState::fiscalDefaults()) {}

RegisterSimulator::RegisterSimulator(const RegisterState& state)
    : m_state(state), m_clockSetAtMs(monotonicMs())
{
    // A clock of 0 in the given state means "not set" here and starts the register at local time.
    if (m_state.clock == 0)
        m_state.clock = localWallClock();
}

RegisterState RegisterSimulator::state() const
{
    Lock lock(m_mutex);
    RegisterState copy = m_state;
    // Store the current time in the copy. The raw value is the time at the last setting and would
    // put a saved register back by however long it had been running.
    copy.clock = nowLocked();
    return copy;
}

void RegisterSimulator::setState(const RegisterState& state)
{
    Lock lock(m_mutex);
    m_state = state;
    // The lookup index holds positions in the archive that was just replaced, so it must be marked
    // stale before the next search.
    archiveReplacedLocked();
    m_clockSetAtMs = monotonicMs();
    changedLocked();
}

void RegisterSimulator::setBootLoaderHook(std::function<void()> hook)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_bootLoaderHook = std::move(hook);
}

void RegisterSimulator::enterBootLoader()
{
    std::function<void()> hook;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Work on a copy, so that another thread can replace the hook while this one runs.
        hook = m_bootLoaderHook;
    }
    // Outside the lock: the hook unplugs this register and may ask it things.
    if (hook)
        hook();
}

void RegisterSimulator::modifyState(const std::function<void(RegisterState&)>& change)
{
    Lock lock(m_mutex);
    // Bring the clock up to date first: the callback then sees the present time, and if it leaves
    // the clock alone no elapsed time is lost.
    m_state.clock = nowLocked();
    m_clockSetAtMs = monotonicMs();
    change(m_state);
    archiveReplacedLocked();
    // Count from here again, so a time set by the callback starts when the callback ends. The
    // callback runs with the mutex held, and other threads wait for it.
    m_clockSetAtMs = monotonicMs();
    changedLocked();
}

QJsonObject RegisterSimulator::stateJson() const
{
    return state().toJson();
}

bool RegisterSimulator::mergeStateJson(const QJsonObject& object, QString* error)
{
    Lock lock(m_mutex);
    // Merge into a copy: if the JSON is refused halfway, the register keeps its state, index and
    // clock. The copy gets the current time, which stays in force unless the JSON brings its own.
    RegisterState next = m_state;
    next.clock = nowLocked();
    QString message;
    if (!next.mergeJson(object, &message))
    {
        if (error)
            *error = message;
        return false;
    }
    m_state = next;
    archiveReplacedLocked();
    m_clockSetAtMs = monotonicMs();
    changedLocked();
    return true;
}

const char* const RegisterSimulator::StateMarker = "regsimState";

// Accepts the marker with value 1, or all four older keys together; one missing key is enough to
// refuse an unmarked object.
bool RegisterSimulator::isStateJson(const QJsonObject& object)
{
    if (object.value(QLatin1String(StateMarker)).toInt() == 1)
        return true;
    // Saved before the marker: every such file holds these four.
    for (const char* key : {"parameters", "archive", "ofdQueue", "clockSavedAt"})
        if (!object.contains(QLatin1String(key)))
            return false;
    return true;
}

bool RegisterSimulator::mayWriteStateFile(const QString& path, QString* error)
{
    const QFileInfo info(path);
    // A dangling symbolic link reports that it does not exist, yet the path is taken; it falls
    // through to the refusal. A link to a regular state file passes, since the file is read
    // through it.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly))
    {
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
        if (doc.isObject() && isStateJson(doc.object()))
            return true;
    }
    if (error)
        *error = QStringLiteral("exists and is not a regsim state file; not overwritten");
    return false;
}

bool RegisterSimulator::loadStateFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
    {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    // Checked before merging, so that some other program's JSON object does not get mixed into the
    // register's state.
    if (!isStateJson(doc.object()))
    {
        if (error)
            *error = QStringLiteral("not a regsim state file");
        return false;
    }
    return mergeStateJson(doc.object(), error);
}

bool RegisterSimulator::saveStateFile(const QString& path, QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so an interrupted
    // save leaves the earlier file whole. A failed write is remembered and makes commit() fail,
    // which is why the check stands there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
    {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonObject saved = stateJson();
    // The marker is added here and not in stateJson(); JSON taken from stateJson() and written
    // elsewhere is recognised by the four older keys, if it has them.
    saved.insert(QLatin1String(StateMarker), 1);
    file.write(QJsonDocument(saved).toJson());
    if (!file.commit())
    {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Sets the path without writing; the file first appears with the next change of state.
void RegisterSimulator::setAutoSaveFile(const QString& path)
{
    Lock lock(m_mutex);
    m_autoSaveFile = path;
}

// Called with the mutex held, while saveStateFile() takes it again through state(); this needs the
// recursive mutex. The whole state is written each time, archive included.
void RegisterSimulator::changedLocked()
{
    if (!m_autoSaveFile.isEmpty())
        saveStateFile(m_autoSaveFile);
}

void RegisterSimulator::setEcrStatus(quint16 status)
{
    modifyState([status](RegisterState& s) { s.ecrStatus = status; });
}

quint16 RegisterSimulator::ecrStatus() const
{
    Lock lock(m_mutex);
    return m_state.ecrStatus;
}

void RegisterSimulator::setPrinterStatus(quint8 status)
{
    modifyState([status](RegisterState& s) { s.printerStatus = status; });
}

quint8 RegisterSimulator::printerStatus() const
{
    Lock lock(m_mutex);
    return m_state.printerStatus;
}

void RegisterSimulator::setFactoryNumber(const QString& number)
{
    modifyState([number](RegisterState& s) { s.factoryNumber = number; });
}

QString RegisterSimulator::factoryNumber() const
{
    Lock lock(m_mutex);
    return m_state.factoryNumber;
}

QByteArray RegisterSimulator::parameter(quint16 number) const
{
    Lock lock(m_mutex);
    return parameterLocked(number);
}

quint16 RegisterSimulator::setParameter(quint16 number, const QByteArray& value)
{
    Lock lock(m_mutex);
    const quint16 result = setParameterLocked(number, value);
    // A refused value changes nothing, so there is nothing to save.
    if (result == Result::Ok)
        changedLocked();
    return result;
}

qint64 RegisterSimulator::registerTime() const
{
    Lock lock(m_mutex);
    return nowLocked();
}

void RegisterSimulator::setRegisterTime(qint64 seconds, bool running)
{
    Lock lock(m_mutex);
    m_state.clock = seconds;
    m_state.clockRunning = running;
    m_clockSetAtMs = monotonicMs();
    changedLocked();
}

// Whole seconds, fraction cut off: a clock set to 1000 reads 1002 after 2500 ms. A stopped clock
// stays at its stored value, however long ago it was set.
qint64 RegisterSimulator::nowLocked() const
{
    if (!m_state.clockRunning)
        return m_state.clock;
    return m_state.clock + (monotonicMs() - m_clockSetAtMs) / 1000;
}

void RegisterSimulator::armFault(const FaultSpec& fault)
{
    Lock lock(m_mutex);
    m_faults.append(fault);
}

void RegisterSimulator::clearFaults()
{
    Lock lock(m_mutex);
    m_faults.clear();
}

QList<FaultSpec> RegisterSimulator::faults() const
{
    Lock lock(m_mutex);
    return m_faults;
}

// Searches the faults in the order they were armed and copies out the first that matches. With
// skip 1 and times 2 the first matching command passes, the second and third are hit, and then the
// fault is removed; with times 0 it stays armed until clearFaults().
bool RegisterSimulator::takeFault(quint8 command, const QByteArray& data, FaultSpec* fault)
{
    Lock lock(m_mutex);
    bool taken = false;
    for (int i = 0; i < m_faults.size(); ++i)
    {
        if (m_faults[i].afterCommand >= 0 || !m_faults[i].matches(command, data))
            continue;
        if (m_faults[i].skip > 0)
        {
            // The search ends here, so a skipped command is not offered to faults armed later
            // either.
            --m_faults[i].skip;
            break;
        }
        *fault = m_faults[i];
        if (m_faults[i].times > 0 && --m_faults[i].times == 0)
            m_faults.removeAt(i);
        taken = true;
        break;
    }
    // Faults waiting for this command hit from the next one on.
    for (FaultSpec& waiting : m_faults)
        if (waiting.afterCommand == command)
            waiting.afterCommand = -1;
    return taken;
}

void RegisterSimulator::setKeepAliveIntervalMs(int ms)
{
    Lock lock(m_mutex);
    // At least 1: a session adds this interval in a loop until it passes the present time, and
    // with 0 that loop would not end.
    m_keepAliveMs = qMax(1, ms);
}

int RegisterSimulator::keepAliveIntervalMs() const
{
    Lock lock(m_mutex);
    return m_keepAliveMs;
}

void RegisterSimulator::setWorkTimeMs(int command, int ms)
{
    Lock lock(m_mutex);
    // Command -1 sets the default for commands without a time of their own.
    m_workTimes.insert(command, qMax(0, ms));
}

int RegisterSimulator::workTimeMs(quint8 command) const
{
    Lock lock(m_mutex);
    return m_workTimes.value(command, m_workTimes.value(-1, 0));
}

int RegisterSimulator::workTimeMs(quint8 command, const QByteArray& data) const
{
    Lock lock(m_mutex);
    // Any configured time, even 0, takes the place of the built-in one. Setting -1 to 0 therefore
    // makes closing the ФН (document type 16) immediate too.
    if (m_workTimes.contains(command) || m_workTimes.contains(-1))
        return workTimeMs(command);
    if (command == 0x53 && data.size() >= 2 && readU16(data, 0) == 16)
        return ClosingWorkMs;
    return 0;
}

void RegisterSimulator::setFrameGapMs(int ms)
{
    Lock lock(m_mutex);
    m_frameGapMs = qMax(1, ms);
}

int RegisterSimulator::frameGapMs() const
{
    Lock lock(m_mutex);
    return m_frameGapMs;
}

void RegisterSimulator::setTicketsKeepMessages(int count)
{
    Lock lock(m_mutex);
    // -1 keeps the message on each accepted ticket, a positive count does so for that many
    // tickets, and 0 lets the next ticket remove it. Lower values are taken as -1.
    m_ticketsKeeping = qMax(-1, count);
}

int RegisterSimulator::ticketsKeepMessages() const
{
    Lock lock(m_mutex);
    return m_ticketsKeeping;
}

QList<RegisterSimulator::DocumentLogEntry> RegisterSimulator::documentLog() const
{
    Lock lock(m_mutex);
    return m_documentLog;
}

void RegisterSimulator::clearDocumentLog()
{
    Lock lock(m_mutex);
    m_documentLog.clear();
}

QList<RegisterSimulator::CommandLogEntry> RegisterSimulator::commandLog() const
{
    Lock lock(m_mutex);
    return m_commandLog;
}

void RegisterSimulator::clearCommandLog()
{
    Lock lock(m_mutex);
    m_commandLog.clear();
    // The single bytes go together with the command log, so both cover the same stretch of the
    // conversation.
    m_singleBytes.clear();
}

QByteArray RegisterSimulator::singleBytes() const
{
    Lock lock(m_mutex);
    return m_singleBytes;
}

void RegisterSimulator::noteSingleByte(quint8 byte)
{
    Lock lock(m_mutex);
    // Bounded as the other logs: a noisy line must not grow it without end.
    if (m_singleBytes.size() >= 65536)
        m_singleBytes.remove(0, 1);
    m_singleBytes.append(char(byte));
}

// Answers without touching the state or the logs, and so without the lock: a frame with a bad
// checksum leaves no trace among the commands.
RegisterSimulator::Reply RegisterSimulator::damagedFrame(quint8 command)
{
    Reply reply;
    reply.command = command;
    reply.result = Result::BadCrc;
    return reply;
}

// Plays a receipt whose printing broke off after its lines. Both logs get an entry as for an
// executed command, and the given result is answered in every case; the lines are kept only if
// document() would have accepted them as a portion.
RegisterSimulator::Reply RegisterSimulator::breakAfterLines(const QByteArray& data, quint16 result)
{
    Lock lock(m_mutex);
    CommandLogEntry command;
    command.command = 0x53;
    command.data = data;
    appendCapped(m_commandLog, command);
    DocumentLogEntry entry;
    entry.data = data;
    entry.documentType = readU16(data, 0);
    entry.result = result;
    appendCapped(m_documentLog, entry);

    Reply reply;
    reply.command = 0x53;
    reply.result = result;
    TagDocument doc;
    RegisterState& s = m_state;
    // The same conditions as for a portion in document(): a receipt or correction of a known type,
    // an open shift, phase 3, and no document of another type under way. Otherwise the state stays
    // untouched.
    if (!parseTagDocument(data, &doc) || !(isReceiptType(doc.type) || isCorrectionType(doc.type)) ||
        !s.shiftOpen || s.phase != 3 || (s.pendingType != 0 && s.pendingType != doc.type))
        return reply;
    // What a portion would carry: the lines and the settlement requisites, not the closing part.
    QByteArray kept;
    for (const TagItem& item : doc.items)
        if (item.tag == 1059 || item.tag == 1009 || item.tag == 1187 || item.tag == 1036)
            kept += makeTagItem(item.tag, item.value);
    // The receipt is now open. If the program sends it again without cancelling (type 0), the new
    // lines are added to those kept here.
    s.pendingType = doc.type;
    s.pendingItems += kept;
    s.openDocument = isCorrectionType(doc.type) ? 20 : 4;
    changedLocked();
    return reply;
}

RegisterSimulator::Reply RegisterSimulator::execute(quint8 command, const QByteArray& data, bool overlapped)
{
    Lock lock(m_mutex);
    CommandLogEntry entry;
    entry.command = command;
    entry.data = data;
    entry.overlapped = overlapped;
    // Logged before execution, so refused and unknown commands are in the log as well.
    appendCapped(m_commandLog, entry);
    bool changed = false;
    Reply reply = executeLocked(command, data, &changed);
    // Set afterwards, because document() returns a reply of its own that replaces the one being
    // filled.
    reply.command = command;
    if (changed)
        changedLocked();
    return reply;
}

// Phase 3 is the working one. 0 and 1 come before registration, 7 is set by document type 16, and
// any other phase is answered as a wrong state.
quint16 RegisterSimulator::fiscalRefusal() const
{
    switch (m_state.phase)
    {
    case 3:
        return Result::Ok;
    case 0:
    case 1:
        return Result::NotRegistered;
    case 7:
        return Result::FiscalModeClosed;
    default:
        return Result::FnWrongState;
    }
}

quint32 RegisterSimulator::fiscalSign(quint32 number) const
{
    // The sign follows from the seed and the number alone, so it can be repeated. The multiplier
    // is odd, so under one seed different 32-bit numbers give different signs.
    return m_state.fiscalSignSeed ^ quint32(quint64(number) * 2654435761u);
}

// Carries out one command with the mutex held. Lengths are checked before a field is read, and
// *changed is set when the state must be saved. Replies start as Ok with no data, so a case that
// merely breaks has accepted the command.
RegisterSimulator::Reply RegisterSimulator::executeLocked(quint8 command, const QByteArray& data,
                                                          bool* changed)
{
    Reply reply;
    switch (command)
    {
    case 0x45:
    {
        reply.data = fixedIbm866(m_state.factoryNumber, 20) + fixedIbm866(m_state.model, 30) +
                     fixedIbm866(m_state.maker, 30);
        appendU16(reply.data, m_state.version);
        appendU16(reply.data, m_state.build);
        break;
    }
    case 0x5C:
    {
        if (data.size() < 2)
        {
            reply.result = Result::BadFormat;
            break;
        }
        const quint16 number = readU16(data, 0);
        if (!parameterInfo(number))
        {
            reply.result = Result::OutOfRange;
            break;
        }
        const QByteArray value = parameterLocked(number);
        appendU16(reply.data, number);
        appendU16(reply.data, quint16(value.size()));
        reply.data.append(value);
        break;
    }
    case 0x57:
    {
        // The layout is number, length, value, two bytes each for the first two. The size test
        // comes first because the length itself needs four bytes; bytes beyond the declared length
        // are ignored.
        if (data.size() < 4 || readU16(data, 2) > data.size() - 4)
        {
            reply.result = Result::BadFormat;
            break;
        }
        const quint16 number = readU16(data, 0);
        const QByteArray value = data.mid(4, readU16(data, 2));
        reply.result = setParameterLocked(number, value);
        *changed = reply.result == Result::Ok;
        // Parameter 1 is the rate of the register's own port: 0 9600, 1 19200, 2 57600, 3 115200.
        static const int rates[] = {9600, 19200, 57600, 115200};
        // The new rate is just noted in the reply, and the session passes it on after the answer
        // is out. A change made through setParameter() leaves the line at its speed.
        if (reply.result == Result::Ok && number == 1 && value.size() == 2 && readU16(value, 0) < 4)
            reply.lineRate = rates[readU16(value, 0)];
        break;
    }
    case 0x30:
        break;
    case 0x38:
        if (data.size() != 4)
            reply.result = Result::BadFormat;
        break;
    case 0x52:
        if (data.size() != 2)
            reply.result = Result::BadFormat;
        break;
    case 0x60:
        // Moves phase 0 to 1. Repeating the command in phase 1 is accepted without effect, and
        // later phases refuse it.
        if (m_state.phase == 0)
        {
            m_state.phase = 1;
            *changed = true;
        }
        else if (m_state.phase != 1)
        {
            reply.result = Result::FnWrongState;
        }
        break;
    case 0x65:
    {
        // Either the test number alone, or the number followed by eight characters.
        if (data.size() != 2 && data.size() != 10)
        {
            reply.result = Result::BadFormat;
            break;
        }
        const quint16 test = readU16(data, 0);
        // Tests 4 and 3 must be tried before the range check. With ten bytes they miss both
        // branches and end as OutOfRange. Test 2 without the eight characters, or from phase 3 on,
        // is accepted but changes nothing.
        if (test == 4 && data.size() == 2)
        {
            technicalResetLocked();
            *changed = true;
        }
        else if (test == 3 && data.size() == 2)
        {
            // The register restarts into its USB boot loader once the answer is out.
            reply.bootLoader = true;
        }
        else if (test > 2)
        {
            reply.result = Result::OutOfRange;
        }
        else if (test == 2 && data.size() == 10 && m_state.phase < 3)
        {
            // Before fiscalisation the number typed in by the engineer becomes the register's.
            m_state.factoryNumber = fromIbm866(data.mid(2, 8));
            *changed = true;
        }
        break;
    }
    case 0xA0:
    {
        // The stored logo (type 5) is asked for by its type alone.
        if (data.size() == 2 && readU16(data, 0) == 5)
            break;
        // The order decides the result: a broken length is BadFormat, an unknown symbology
        // OutOfRange, and a text the symbology cannot hold BadFieldFormat.
        if (data.size() < 4 || readU16(data, 2) > data.size() - 4)
            reply.result = Result::BadFormat;
        else if (readU16(data, 0) > 5)
            reply.result = Result::OutOfRange;
        else if (!printerCanDraw(readU16(data, 0), data.mid(4, readU16(data, 2))))
            reply.result = Result::BadFieldFormat;
        break;
    }
    case 0xA1:
    {
        if (m_state.ofdQueue.isEmpty())
        {
            // Ten zero bytes stand for an empty queue: as long as the number, time and count that
            // precede a message.
            reply.data = QByteArray(10, '\0');
            break;
        }
        // Reading does not remove the message. It stays first in the queue until a ticket is
        // accepted, so asking twice gives the same one.
        const OfdMessage& message = m_state.ofdQueue.first();
        appendU32(reply.data, message.number);
        appendU32(reply.data, message.time);
        appendU16(reply.data, 1);
        reply.data.append(message.message);
        break;
    }
    case 0xA2:
    {
        if (data.size() < 4 || readU16(data, 2) > data.size() - 4)
        {
            reply.result = Result::BadFormat;
            break;
        }
        const quint16 type = readU16(data, 0);
        const QByteArray ticket = data.mid(4, readU16(data, 2));
        if (type > 2)
        {
            reply.result = Result::OutOfRange;
        }
        else if (type == 0)
        {
            if (m_state.ofdQueue.isEmpty())
            {
                reply.result = Result::FnNoData;
            }
            else if (ticket.isEmpty())
            {
                // An empty ticket is refused with three bytes of detail, and the message stays
                // queued.
                reply.result = Result::FnTicketRefused;
                appendU16(reply.data, 0);
                appendU8(reply.data, 1);
            }
            else if (m_ticketsKeeping != 0)
            {
                // The ticket is accepted but the message remains, so the next 0xA1 returns it
                // again. A negative count is not used up.
                if (m_ticketsKeeping > 0)
                    --m_ticketsKeeping;
            }
            else
            {
                // A ticket confirms the oldest message, whatever its contents. The message is
                // copied out, since its number is still needed after it has left the queue.
                const OfdMessage message = m_state.ofdQueue.takeFirst();
                for (ArchiveDocument& d : m_state.archive)
                {
                    if (d.number != message.number)
                        continue;
                    d.confirmed = true;
                    d.confirmationTime = quint32(nowLocked());
                    // The sign is made exactly 16 bytes: a 20-byte ticket is cut, a 10-byte one
                    // gets six zero bytes.
                    QByteArray sign = ticket.left(16);
                    sign.append(QByteArray(16 - sign.size(), '\0'));
                    d.confirmationSign = sign;
                }
                *changed = true;
            }
        }
        break;
    }
    case 0x53:
        reply = document(data, changed);
        break;
    default:
        reply.result = Result::NoSuchCommand;
        break;
    }
    // Print after success alone; printCommandLocked() relies on the lengths checked above.
    // Documents (0x53) do their own printing.
    if (reply.result == Result::Ok && command != 0x53)
        printCommandLocked(command, data);
    return reply;
}

void RegisterSimulator::setTapeFile(const QString& path)
{
    Lock lock(m_mutex);
    m_tape.setFile(path);
}

QString RegisterSimulator::tapeFile() const
{
    Lock lock(m_mutex);
    return m_tape.file();
}

// Builds the slip around the given lines. A number of 0 marks a slip that is no fiscal document
// and leaves out the line with ФД and ФП.
void RegisterSimulator::printLocked(const QString& title, const QStringList& lines, quint32 number,
                                    quint32 sign)
{
    if (m_tape.file().isEmpty())
        return;
    const QStringList header = {m_state.model, QStringLiteral("ЗН ККТ %1").arg(m_state.factoryNumber), title};
    QStringList footer;
    if (number != 0)
        footer << PaperTape::amountLine(QStringLiteral("ФД %1").arg(number),
                                        QStringLiteral("ФП %1").arg(sign));
    footer << PaperTape::amountLine(PaperTape::clockText(quint32(nowLocked())),
                                    QStringLiteral("ФН %1").arg(m_state.fnNumber));
    m_tape.print(header, lines, footer);
}

// Amounts are raised to at least 0 before the cast, since a negative sum turned unsigned would
// print as an enormous one. The values are those of this moment, not of an archived document.
QStringList RegisterSimulator::shiftTotalsLocked() const
{
    const RegisterState& s = m_state;
    return {PaperTape::amountLine(QStringLiteral("Смена"), QString::number(s.shiftNumber)),
            PaperTape::amountLine(QStringLiteral("Чеков за смену"), QString::number(s.receiptNumber)),
            PaperTape::amountLine(QStringLiteral("Внесений %1").arg(s.depositCount),
                                  PaperTape::money(quint64(qMax<qint64>(0, s.depositSum)))),
            PaperTape::amountLine(QStringLiteral("Выплат %1").arg(s.withdrawalCount),
                                  PaperTape::money(quint64(qMax<qint64>(0, s.withdrawalSum)))),
            PaperTape::amountLine(QStringLiteral("Наличных в кассе"),
                                  PaperTape::money(quint64(qMax<qint64>(0, s.drawerCash)))),
            PaperTape::amountLine(QStringLiteral("Непереданных ФД"), QString::number(s.ofdQueue.size()))};
}

void RegisterSimulator::printArchivedLocked(const ArchiveDocument& d, bool copy)
{
    QString title;
    switch (d.ffdType)
    {
    case 1:
        title = QStringLiteral("ОТЧЁТ О РЕГИСТРАЦИИ");
        break;
    case 11:
        title = QStringLiteral("ОТЧЁТ ОБ ИЗМЕНЕНИИ ПАРАМЕТРОВ РЕГИСТРАЦИИ");
        break;
    case 2:
        title = QStringLiteral("ОТЧЁТ ОБ ОТКРЫТИИ СМЕНЫ");
        break;
    case 3:
        title = QStringLiteral("КАССОВЫЙ ЧЕК");
        break;
    case 4:
        title = QStringLiteral("БЛАНК СТРОГОЙ ОТЧЁТНОСТИ");
        break;
    case 5:
        title = QStringLiteral("ОТЧЁТ О ЗАКРЫТИИ СМЕНЫ");
        break;
    case 6:
        title = QStringLiteral("ОТЧЁТ О ЗАКРЫТИИ ФН");
        break;
    case 21:
        title = QStringLiteral("ОТЧЁТ О ТЕКУЩЕМ СОСТОЯНИИ РАСЧЁТОВ");
        break;
    case 31:
        title = QStringLiteral("КАССОВЫЙ ЧЕК КОРРЕКЦИИ");
        break;
    case 41:
        title = QStringLiteral("БСО КОРРЕКЦИИ");
        break;
    default:
        title = QStringLiteral("ДОКУМЕНТ ТИПА %1").arg(d.ffdType);
        break;
    }
    if (copy)
        title = QStringLiteral("КОПИЯ: ") + title;
    QList<TagItem> items;
    parseTagItems(d.tags, &items);
    QStringList lines = PaperTape::documentLines(items);
    // The receipt number is found in the stored tags, where document() put it as tag 1042;
    // documents without it get no receipt line.
    if (const TagItem* receipt = findTag(items, 1042))
        lines.prepend(PaperTape::amountLine(QStringLiteral("Смена %1").arg(d.shift),
                                            QStringLiteral("Чек %1").arg(readU32(receipt->value, 0))));
    else if (d.ffdType == 2)
        lines.prepend(PaperTape::amountLine(QStringLiteral("Смена"), QString::number(d.shift)));
    // A copy leaves the totals out: they are the register's present ones and would be wrong for an
    // older report.
    if (!copy && (d.ffdType == 5 || d.ffdType == 21))
        lines << shiftTotalsLocked();
    printLocked(title, lines, d.number, d.fiscalSign);
}

// Prints what an accepted command puts on paper. The offsets used here were checked in
// executeLocked(), so it must not be called for a refused command.
void RegisterSimulator::printCommandLocked(quint8 command, const QByteArray& data)
{
    switch (command)
    {
    case 0x65:
        if (readU16(data, 0) == 0)
            printLocked(
                QStringLiteral("ТЕСТ ККТ"),
                {PaperTape::amountLine(QStringLiteral("Версия ПО"),
                                       QStringLiteral("%1.%2").arg(m_state.version).arg(m_state.build)),
                 PaperTape::amountLine(QStringLiteral("ФН"), m_state.fnNumber),
                 PaperTape::amountLine(QStringLiteral("Фаза ФН"), QString::number(m_state.phase)),
                 PaperTape::centred(QStringLiteral("ККТ исправна"))});
        break;
    case 0xA0:
    {
        static const char* const symbologies[] = {"EAN-13", "EAN-8", "UPC-A", "CODE 39", "QR-КОД"};
        // Type 5 prints the logo held in parameter 17. Lower types index the table, whose five
        // names match types 0 to 4; the bars are a fixed drawing and the text below them is the
        // real one.
        const quint16 type = readU16(data, 0);
        if (type == 5)
            printLocked(QStringLiteral("ЛОГОТИП"), PaperTape::logoLines(parameterLocked(17)));
        else if (type < 5)
            printLocked(QString::fromUtf8(symbologies[type]),
                        {PaperTape::centred(QStringLiteral("||| |||| | || ||| | ||||")),
                         PaperTape::centred(fromIbm866(data.mid(4, readU16(data, 2))))});
        break;
    }
    case 0xA2:
        // Type 1 is a text to print; tickets and the customer display print nothing.
        if (readU16(data, 0) == 1)
            printLocked(QStringLiteral("ТЕКСТ"),
                        fromIbm866(data.mid(4, readU16(data, 2))).split(QLatin1Char('\n')));
        break;
    default:
        break;
    }
}

// Returns a parameter as the bytes the register would send. Plain ones come from the stored map,
// or their default if not stored yet; derived ones are put together from the state at each call.
// An unknown number gives an empty value.
QByteArray RegisterSimulator::parameterLocked(quint16 number) const
{
    const ParameterInfo* info = parameterInfo(number);
    if (!info)
        return QByteArray();
    if (!info->derived)
        return m_state.parameters.value(number, defaultParameterValue(number));

    const RegisterState& s = m_state;
    QByteArray out;
    switch (number)
    {
    case 10:
        // A stored number, when there is one, hides the factory number; writing parameter 10
        // clears it.
        out = toIbm866(s.storedNumber.isEmpty() ? s.factoryNumber : s.storedNumber);
        break;
    case 11:
        appendU32(out, quint32(nowLocked()));
        appendU32(out, 0);
        break;
    case 85:
        // Each setting is written as number, length and value, the layout that
        // setSettingsBlockLocked() reads, so a block that was read can be sent back.
        for (quint16 n : knownParameters())
        {
            if (!isSettingsParameter(n))
                continue;
            const QByteArray value = s.parameters.value(n, defaultParameterValue(n));
            appendU16(out, n);
            appendU16(out, quint16(value.size()));
            out.append(value);
        }
        break;
    case 200:
    {
        appendU8(out, s.phase);
        appendU8(out, s.openDocument);
        appendU8(out, s.pendingItems.isEmpty() ? 0 : 1);
        appendU8(out, s.shiftOpen ? 1 : 0);
        appendU8(out, s.warnings);
        // Time of the latest archived document, 0 while the archive is empty.
        appendU32(out, s.archive.isEmpty() ? 0 : s.archive.last().time);
        out.append(fixedIbm866(s.fnNumber, 16));
        appendU32(out, s.documentCounter);
        break;
    }
    case 201:
        appendU32(out, s.registrationTime);
        out.append(fixedIbm866(s.inn, 12));
        out.append(fixedIbm866(s.rn, 20));
        appendU8(out, s.taxSystems);
        appendU8(out, s.workModes);
        appendU8(out, s.agentKinds);
        appendU8(out, s.extendedModes);
        appendU32(out, s.registrationDocument);
        break;
    case 202:
        appendU32(out, s.validityEnd);
        appendU8(out, s.reregistrationsLeft);
        appendU8(out, s.registrationsMade);
        break;
    case 203:
        out = fixedIbm866(s.fnVersion, 16);
        appendU8(out, s.fnFirmwareType);
        break;
    case 204:
        appendU8(out, s.exchangeState);
        appendU8(out, s.messageReadState);
        appendU16(out, quint16(s.ofdQueue.size()));
        // Number and time of the oldest unsent message, the one 0xA1 would return; both are 0 for
        // an empty queue.
        appendU32(out, s.ofdQueue.isEmpty() ? 0 : s.ofdQueue.first().number);
        appendU32(out, s.ofdQueue.isEmpty() ? 0 : s.ofdQueue.first().time);
        break;
    case 205:
        appendU16(out, quint16(s.ofdQueue.size()));
        break;
    case 206:
        appendU8(out, s.shiftOpen ? 1 : 0);
        appendU16(out, s.shiftNumber);
        appendU16(out, s.receiptNumber);
        appendU32(out, s.shiftTime);
        appendU32(out, s.shiftDocument);
        break;
    case 213:
        appendU32(out, s.registrationTime);
        break;
    case 300:
        // A negative sum is sent as 0, because the encoding takes unsigned numbers.
        out = encodeVln(quint64(qMax<qint64>(0, s.depositSum)));
        break;
    case 301:
        appendU32(out, s.depositCount);
        break;
    case 302:
        out = encodeVln(quint64(qMax<qint64>(0, s.withdrawalSum)));
        break;
    case 303:
        appendU32(out, s.withdrawalCount);
        break;
    case 304:
        out = encodeVln(quint64(qMax<qint64>(0, s.shiftStartCash)));
        break;
    case 305:
        out = encodeVln(quint64(qMax<qint64>(0, s.drawerCash)));
        break;
    case 1157:
        out = totalCountersValue(s);
        break;
    case 1158:
        out = unsentCountersValue(s);
        break;
    case 1194:
        out = shiftCountersValue(s);
        break;
    default:
        break;
    }
    return out;
}

// An unknown or read-only number is OutOfRange, and a value that does not suit its parameter
// BadFieldFormat; both are decided before anything is stored. Saving is left to the caller.
quint16 RegisterSimulator::setParameterLocked(quint16 number, const QByteArray& value)
{
    const ParameterInfo* info = parameterInfo(number);
    if (!info || info->readOnly)
        return Result::OutOfRange;
    if (!isValidParameterValue(number, value))
        return Result::BadFieldFormat;
    if (number == 85)
        return setSettingsBlockLocked(value);
    if (number == 10)
    {
        m_state.factoryNumber = fromIbm866(value);
        // Without this, reading parameter 10 would go on returning the older stored number.
        m_state.storedNumber.clear();
    }
    else if (number == 11)
    {
        // The first four bytes are the new time, counted from now. Whether the clock runs is not
        // changed, so a stopped one stands at the new time.
        m_state.clock = readU32(value, 0);
        m_clockSetAtMs = monotonicMs();
    }
    else
    {
        m_state.parameters.insert(number, value);
    }
    return Result::Ok;
}

quint16 RegisterSimulator::setSettingsBlockLocked(const QByteArray& block)
{
    // Entries are collected first and stored after the whole block has passed, so a fault in the
    // last entry leaves the earlier ones unapplied.
    QList<QPair<quint16, QByteArray>> entries;
    int offset = 0;
    while (offset < block.size())
    {
        // An entry needs four bytes for number and length. One with a 2-byte value takes six in
        // all, and the next starts right behind it.
        if (block.size() - offset < 4)
            return Result::BadFieldFormat;
        const quint16 number = readU16(block, offset);
        const int length = readU16(block, offset + 2);
        if (block.size() - offset - 4 < length)
            return Result::BadFieldFormat;
        const QByteArray value = block.mid(offset + 4, length);
        if (!isSettingsParameter(number))
            return Result::OutOfRange;
        if (!isValidParameterValue(number, value))
            return Result::BadFieldFormat;
        entries.append(qMakePair(number, value));
        offset += 4 + length;
    }
    // Stored in block order: if a number occurs twice, the later value stays.
    for (const auto& entry : entries)
        m_state.parameters.insert(entry.first, entry.second);
    return Result::Ok;
}

// Puts the settings back to their defaults; registration, archive, counters and parameters outside
// the settings stay.
void RegisterSimulator::technicalResetLocked()
{
    for (quint16 number : knownParameters())
        if (isSettingsParameter(number))
            m_state.parameters.insert(number, defaultParameterValue(number));
}

// Looks a number up in an index built on first use. The pointer leads into the archive and holds
// until the archive changes. The index is rebuilt even from const callers, so the mutex must be
// held here too.
const ArchiveDocument* RegisterSimulator::findDocument(quint32 number) const
{
    if (!m_archiveIndexed)
    {
        m_archiveIndex.clear();
        m_archiveIndex.reserve(m_state.archive.size());
        for (int i = 0; i < m_state.archive.size(); ++i)
            if (!m_archiveIndex.contains(m_state.archive[i].number))
                m_archiveIndex.insert(m_state.archive[i].number, i);
        m_archiveIndexed = true;
    }
    const auto found = m_archiveIndex.constFind(number);
    return found == m_archiveIndex.constEnd() ? nullptr : &m_state.archive[found.value()];
}

// Must follow each replacement of the archive as a whole. It just marks the index stale; the next
// findDocument() pays for the rebuild.
void RegisterSimulator::archiveReplacedLocked()
{
    m_archiveIndexed = false;
}

// Gives the document the next number, the present time, its sign and the current shift, then
// archives, queues and prints it. The returned reference leads into the archive and must not be
// used after another document is added. Shift changes that belong in the document have to be made
// before the call.
ArchiveDocument& RegisterSimulator::addDocument(quint16 ffdType, quint16 sourceType, const QByteArray& tags)
{
    ArchiveDocument d;
    d.ffdType = ffdType;
    d.sourceType = sourceType;
    d.number = ++m_state.documentCounter;
    d.time = quint32(nowLocked());
    d.fiscalSign = fiscalSign(d.number);
    d.shift = m_state.shiftNumber;
    d.tags = tags;
    m_state.archive.append(d);
    // A built index is kept up to date here, so adding documents does not force a rebuild. The new
    // document is the last, at size - 1.
    if (m_archiveIndexed && !m_archiveIndex.contains(d.number))
        m_archiveIndex.insert(d.number, m_state.archive.size() - 1);
    // In autonomous mode nothing waits for the ОФД.
    if (!(m_state.workModes & 0x02))
    {
        OfdMessage message;
        message.number = d.number;
        message.time = d.time;
        // The message is fixed now, before any ticket, so it holds no confirmation.
        message.message = documentBytesLocked(d);
        m_state.ofdQueue.append(message);
    }
    printArchivedLocked(m_state.archive.last(), false);
    return m_state.archive.last();
}

QByteArray RegisterSimulator::archiveDocumentBytes(quint32 number) const
{
    Lock lock(m_mutex);
    const ArchiveDocument* d = findDocument(number);
    // An unknown number gives an empty array.
    return d ? documentBytesLocked(*d) : QByteArray();
}

QByteArray RegisterSimulator::documentBytesLocked(const ArchiveDocument& d) const
{
    QByteArray items;
    items += makeTagItemU32(1012, d.time);
    items += makeTagItemU32(1040, d.number);
    items += makeTagItemU32(1077, d.fiscalSign);
    // The registration reports (1 and 11) and the closing of the ФН (6) carry no shift number.
    if (d.ffdType != 1 && d.ffdType != 11 && d.ffdType != 6)
        items += makeTagItemU32(1038, d.shift);
    items += d.tags;
    if (d.confirmed)
    {
        // The confirmation goes in as one nested item, so a document read after its ticket is
        // longer than the message that was sent.
        const QByteArray confirmation = makeTagItemU32(1012, d.confirmationTime) +
                                        makeTagItemU32(1040, d.number) +
                                        makeTagItem(1078, d.confirmationSign);
        items += makeTagItem(7, confirmation);
    }
    return makeTagDocument(d.ffdType, items);
}

// Checks and carries out one tagged document. The order of the stages matters: cancelling and
// registration come first, then the archive requests that work in any phase, then closing the ФН,
// and behind fiscalRefusal() all that needs phase 3. Refusals return before the state is touched.
RegisterSimulator::Reply RegisterSimulator::document(const QByteArray& data, bool* changed)
{
    Reply reply;
    DocumentLogEntry entry;
    entry.data = data;
    entry.documentType = readU16(data, 0);
    // Every way out passes through here, so each document is logged with its result. The reply is
    // returned by value, so its data must be filled in before the call.
    auto finish = [&](quint16 result)
    {
        reply.result = result;
        entry.result = result;
        appendCapped(m_documentLog, entry);
        return reply;
    };

    TagDocument doc;
    if (!parseTagDocument(data, &doc))
        return finish(Result::BadFormat);
    const quint16 type = doc.type;
    const QByteArray items = data.mid(4, doc.declaredLength);
    RegisterState& s = m_state;

    if (type == 0)
    {
        // Cancelling with nothing open is harmless.
        s.pendingType = 0;
        s.pendingItems.clear();
        s.openDocument = 0;
        *changed = true;
        return finish(Result::Ok);
    }

    // Registration is handled ahead of the phase check below, which would refuse a register that
    // has not been registered yet.
    if (type == 1 || type == 18)
    {
        const quint16 result = registrationLocked(type, doc.items, items);
        *changed = *changed || result == Result::Ok;
        return finish(result);
    }

    // 84 and 85 lie inside the range 80 to 88 but are receipts, covered by isReceiptType(). An
    // unknown type is OutOfRange in any phase.
    const bool known = type == 2 || type == 8 || type == 16 || type == 20 || type == 23 ||
                       isReceiptType(type) || isCorrectionType(type) ||
                       (type >= 80 && type <= 88 && type != 84 && type != 85) || type == 92 || type == 93 ||
                       type == 94;
    if (!known)
        return finish(Result::OutOfRange);

    // Reading and printing the archive works in every phase that has one.
    if (type == 82 || type == 86 || type == 87)
    {
        const TagItem* number = findTag(doc.items, 1040);
        if (!number || number->value.size() != 4)
            return finish(Result::BadFormat);
        const ArchiveDocument* d = findDocument(readU32(number->value, 0));
        if (!d)
            return finish(Result::FnNoData);
        // Type 87 returns the document's bytes; 82 and 86 print a copy and return no data.
        if (type == 87)
            reply.data = documentBytesLocked(*d);
        else
            printArchivedLocked(*d, true);
        return finish(Result::Ok);
    }
    if (type == 88)
    {
        // The first and the last document whose time lies in the interval.
        const TagItem* start = findTag(doc.items, 909);
        const TagItem* stop = findTag(doc.items, 910);
        if (!start || !stop || start->value.size() != 4 || stop->value.size() != 4)
            return finish(Result::BadFormat);
        const quint32 from = readU32(start->value, 0);
        const quint32 to = readU32(stop->value, 0);
        quint32 first = 0;
        quint32 last = 0;
        for (const ArchiveDocument& d : s.archive)
        {
            // Both ends of the interval count.
            if (d.time < from || d.time > to)
                continue;
            // 0 means "none yet", which works because addDocument() raises the counter before
            // using it. Smallest and largest number are kept, so the archive need not be in order
            // of time.
            first = first == 0 ? d.number : qMin(first, d.number);
            last = qMax(last, d.number);
        }
        if (first == 0)
            return finish(Result::FnNoData);
        reply.data = makeTagDocument(911, makeTagItemU32(912, first) + makeTagItemU32(913, last));
        return finish(Result::Ok);
    }
    if (type == 83)
    {
        const TagItem* number = findTag(doc.items, 907);
        if (!number || number->value.size() != 1)
            return finish(Result::BadFormat);
        // Registrations are counted from 1 over both kinds, 1 and 11. The first pass lets a number
        // beyond the last be refused, the second prints the one asked for.
        int registrations = 0;
        for (const ArchiveDocument& d : s.archive)
            registrations += (d.ffdType == 1 || d.ffdType == 11) ? 1 : 0;
        const int wanted = quint8(number->value[0]);
        if (wanted == 0 || wanted > registrations)
            return finish(Result::FnNoData);
        int seen = 0;
        for (const ArchiveDocument& d : s.archive)
            if ((d.ffdType == 1 || d.ffdType == 11) && ++seen == wanted)
                printArchivedLocked(d, true);
        return finish(Result::Ok);
    }

    // Closing the ФН ends its fiscal mode for good: its report holds the user's INN and the
    // registration number before what the program sent.
    if (type == 16)
    {
        // Closing needs the working phase, a closed shift and no receipt under way, since phase 7
        // would leave no way to finish either.
        if (s.phase != 3)
            return finish(Result::FnWrongState);
        if (s.shiftOpen)
            return finish(Result::ShiftOpen);
        if (s.pendingType != 0)
            return finish(Result::StateForbids);
        addDocument(6, type, makeTagItem(1018, toIbm866(s.inn)) + makeTagItem(1037, toIbm866(s.rn)) + items);
        s.phase = 7;
        *changed = true;
        return finish(Result::Ok);
    }

    const quint16 refusal = fiscalRefusal();
    if (refusal != Result::Ok)
        return finish(refusal);

    switch (type)
    {
    case 2:
    {
        if (s.shiftOpen)
            return finish(Result::ShiftOpen);
        if (s.pendingType != 0)
            return finish(Result::StateForbids);
        // Open the shift and raise its number before addDocument(): the report takes its shift
        // number from the state.
        s.shiftOpen = true;
        ++s.shiftNumber;
        s.receiptNumber = 0;
        // Remember the cash carried over, which parameter 304 reports for the whole shift.
        s.shiftStartCash = s.drawerCash;
        const ArchiveDocument& d = addDocument(2, type, items);
        s.shiftTime = d.time;
        s.shiftDocument = d.number;
        *changed = true;
        return finish(Result::Ok);
    }
    case 8:
    {
        if (!s.shiftOpen)
            return finish(Result::ShiftNotOpen);
        if (s.pendingType != 0)
            return finish(Result::StateForbids);
        // The report is printed inside this call, so the cash is still in the drawer and its
        // amount appears on paper; clearing it comes afterwards.
        const ArchiveDocument& d = addDocument(5, type, items);
        s.shiftOpen = false;
        s.shiftTime = d.time;
        s.shiftDocument = d.number;
        // A non-zero parameter 19 empties the drawer when the shift closes.
        if (readU16(parameterLocked(19), 0) != 0)
            s.drawerCash = 0;
        *changed = true;
        return finish(Result::Ok);
    }
    case 23:
    {
        // Counted before addDocument(), which may queue this very report; it does not count
        // itself.
        QByteArray report = makeTagItemU32(1097, quint32(s.ofdQueue.size()));
        report += makeTagItemU32(1098, s.ofdQueue.isEmpty() ? 0 : s.ofdQueue.first().time);
        addDocument(21, type, report);
        *changed = true;
        return finish(Result::Ok);
    }
    case 80:
    case 81:
        printLocked(QStringLiteral("ОТЧЁТ ЕГАИС"),
                    {PaperTape::amountLine(QStringLiteral("Смена"), QString::number(s.shiftNumber))});
        return finish(Result::Ok);
    case 92:
        printLocked(QStringLiteral("СМЕННЫЙ ОТЧЁТ"), shiftTotalsLocked());
        return finish(Result::Ok);
    case 93:
    case 94:
    {
        if (!s.shiftOpen)
            return finish(Result::ShiftNotOpen);
        const TagItem* sum = findTag(doc.items, 915);
        // At most seven bytes, so the amount stays below 2 to the power 56 and fits the signed
        // type.
        if (!sum || sum->value.isEmpty() || sum->value.size() > 7)
            return finish(Result::BadFormat);
        const qint64 kopecks = qint64(decodeVln(sum->value));
        if (type == 93)
        {
            s.drawerCash += kopecks;
            s.depositSum += kopecks;
            ++s.depositCount;
        }
        else
        {
            // Checked before any total changes, so a refused withdrawal leaves the drawer and the
            // counters as they were.
            if (kopecks > s.drawerCash)
                return finish(Result::NotEnoughCash);
            s.drawerCash -= kopecks;
            s.withdrawalSum += kopecks;
            ++s.withdrawalCount;
        }
        printLocked(
            type == 93 ? QStringLiteral("ВНЕСЕНИЕ") : QStringLiteral("ВЫПЛАТА"),
            PaperTape::documentLines(doc.items) +
                QStringList{PaperTape::amountLine(QStringLiteral("Наличных в кассе"),
                                                  PaperTape::money(quint64(qMax<qint64>(0, s.drawerCash))))});
        *changed = true;
        return finish(Result::Ok);
    }
    default:
        break;
    }

    // Receipts and corrections, whole or in portions; the short correction is always whole.
    if (!s.shiftOpen)
        return finish(Result::ShiftNotOpen);
    if (s.pendingType != 0 && s.pendingType != type)
        return finish(Result::StateForbids);
    const bool correction = isCorrectionType(type) || type == 20;
    // Tag 1054 marks the closing part. Without it the items are a portion, kept until a part with
    // the tag arrives.
    const bool whole = type == 20 || findTag(doc.items, 1054) != nullptr;
    // The stored document and its read-back must stay within one frame.
    if (s.pendingItems.size() + items.size() > kMaxDocumentItems)
        return finish(Result::FnTlvTooLarge);
    if (!whole)
    {
        // Portions are joined as raw bytes, which parse as one list later. The type is kept so
        // that a document of another type is refused until this one is closed or cancelled.
        s.pendingType = type;
        s.pendingItems += items;
        s.openDocument = correction ? 20 : 4;
        *changed = true;
        return finish(Result::Ok);
    }

    QList<TagItem> all;
    parseTagItems(s.pendingItems + items, &all);
    // A paying or bank agent's receipt or correction names the agent's phones; without them
    // the ФН cannot account for it. The receipt stays open for a closing part that has them.
    const bool payingAgent = type == 84 || type == 85 || type == 97 || type == 98;
    if (payingAgent && !findTag(all, 1073))
        return finish(Result::FnMissingData);
    QByteArray stored;
    quint64 total = 0;
    for (const TagItem& item : all)
    {
        if (item.tag != 1059)
        {
            stored += makeTagItem(item.tag, item.value);
            continue;
        }
        QList<TagItem> goods;
        parseTagItems(item.value, &goods);
        const quint64 line = lineTotal(goods);
        total += line;
        // Each goods item is stored with its computed total added as tag 1043; other items go in
        // unchanged and in the order they came.
        stored += makeTagItem(1059, item.value + makeTagItem(1043, encodeVln(line)));
    }
    const quint64 cash = amountOf(all, 1031);
    const quint64 paid =
        cash + amountOf(all, 1081) + amountOf(all, 1215) + amountOf(all, 1216) + amountOf(all, 1217);
    // Checked again, because the added line totals make the document longer than what was sent.
    if (stored.size() > kMaxDocumentItems)
        return finish(Result::FnTlvTooLarge);
    if (type != 20 && paid < total)
        return finish(Result::PaidLessThanTotal);
    // A short correction has no goods lines to add up, so its total is the amount paid.
    if (type == 20)
        total = paid;
    const TagItem* sign = findTag(all, 1054);
    // A missing or empty 1054 counts as 1; it can be missing in a short correction.
    const quint8 calculationSign = sign && !sign->value.isEmpty() ? quint8(sign->value[0]) : 1;
    // Change goes back out of the drawer: only what covers the total stays.
    const quint64 nonCash = paid - cash;
    // For a total of 1000 with 600 in cash and 500 by other means, 500 is left for cash to cover:
    // 500 stays in the drawer and 100 is change. If the other means cover everything, no cash
    // stays.
    const qint64 cashKept = qint64(total > nonCash ? qMin(cash, total - nonCash) : 0);
    // Signs 2 and 3 pay cash out, so the drawer must hold the amount.
    const bool cashOut = calculationSign == 2 || calculationSign == 3;
    if (cashOut && cashKept > s.drawerCash)
        return finish(Result::NotEnoughCash);
    // The checks that can refuse the receipt lie above this line; from here on drawer, receipt
    // number and archive change together.
    s.drawerCash += cashOut ? -cashKept : cashKept;

    stored += makeTagItem(1020, encodeVln(total));
    stored += makeTagItemU32(1042, ++s.receiptNumber);
    const bool bso = s.workModes & 0x10;
    // Bit 0x10 of the work modes selects the strict-reporting forms: 4 instead of 3, and 41
    // instead of 31 for corrections.
    const quint16 ffdType = correction ? (bso ? 41 : 31) : (bso ? 4 : 3);
    const ArchiveDocument& d = addDocument(ffdType, type, stored);
    // Cleared after the document is stored. A refused closing part returns earlier, so the
    // collected portions remain for another try.
    s.pendingType = 0;
    s.pendingItems.clear();
    s.openDocument = 0;
    *changed = true;

    const TagItem* contact = findTag(all, 1008);
    // A contact that begins with "+" gets no message text in the answer.
    if (contact && !contact->value.isEmpty() && contact->value[0] != '+')
    {
        // Kopecks are padded to two digits: a total of 123405 reads 1234.05.
        const QString text = QStringLiteral("Кассовый чек №%1\nИТОГ: %2.%3\nФД: %4 ФП: %5")
                                 .arg(s.receiptNumber)
                                 .arg(total / 100)
                                 .arg(total % 100, 2, 10, QLatin1Char('0'))
                                 .arg(d.number)
                                 .arg(d.fiscalSign);
        reply.data = makeTagItem(903, makeTagItem(1008, contact->value) + makeTagItem(904, toIbm866(text)));
    }
    return finish(Result::Ok);
}

} // namespace regsim
