// The archive page's read loop as the user runs it: 200 documents read by number through page
// 20, the wizard, the protocol layer and the link, against a bare client that sends the same
// type-87 frames, each after the last answer, to a simulated register of its own on a
// pseudo-terminal of its own (a line has one reader); the same over the stand-in libusb, the bare
// client making the library's own calls to the same register, which answers on a USB socket from
// a thread of its own. What a person feels decides: the
// share of one core that the program's own work needs to keep up with a 115,200-baud line, and a
// document's time above the line's own (the bare client's); the same reads on a paced line
// (pacedline.h) decide the share, and the page's processor time there against its floor's: the bare client
// behind the two thread hops that a link on its own thread makes, sleeping through a frame as the links do.
// Unpaced, the page against the floor is information only. The work of the window's
// thread and of the link's (or the floor's) is counted document by document beside the times, and the
// instructions under callgrind where the processor has no counters (see threadcounts.h and
// instructioncount.h). Then page 14 sending 7 messages to a fast ОФД server on loopback, against the same
// exchanges made by a bare client (0xA1, the server, 0xA2 for each) and against 5 s a message. The wizard's
// thread waits in its event loop, woken by the pages' own signals and, on page 20, by the paints of its
// document view: a run ends once the last text is on the screen.

#include "archivestate.h"
#include "archivetext.h"
#include "bareclients.h"
#include "benchstats.h"
#include "frameparser.h"
#include "instructioncount.h"
#include "nakopastartup.h"
#include "nakopavariants.h"
#include "nakopawizard.h"
#include "operationpage4.h"
#include "pacedline.h"
#include "ptytransport.h"
#include "readpage8_2.h"
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimtags.h"
#include "serverthread.h"
#include "stallwatch.h"
#include "tagdecoders.h"
#include "tarchivereadadapter.h"

#include "sendpage6_1.h"
#include "threadcounts.h"
#include "usbsocketserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSemaphore>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
const int Repetitions = bench::repetitions(11);
constexpr quint32 Documents = 200;
// Paced passes of 200 documents take some 4 s each; as many as the other rows', since two thirds
// of them left the verdict turning with the load beside the bench (a pass beside a busy loop now
// and then costs a third more).
const int PacedRepetitions = std::max(3, Repetitions);
constexpr int OfdMessages = 7;
// What page 14 cost a message before it read the server's answer by its length.
constexpr double OldSecondsPerMessage = 5;
const char* const Number = "00000042";
const char* const BareNumber = "00000043";

regsim::RegisterState archiveState()
{
    return bench::archiveState(Number, Documents);
}

QByteArray readFrame(quint32 number)
{
    FrameParser codec;
    return codec.buildCommandFrame(0x53, regsim::makeTagDocument(87, regsim::makeTagItemU32(1040, number)));
}

// Tells whether a text view has painted since its text last changed: a page that says it is
// done before the text is on the screen is measured until it is.
class ShownWatch : public QObject
{
public:
    explicit ShownWatch(QPlainTextEdit* view) : viewport(view->viewport())
    {
        viewport->installEventFilter(this);
        QObject::connect(view, &QPlainTextEdit::textChanged, this, [this] { shown = false; });
    }
    bool isShown() const { return shown; }
    // Called after each paint of the view while set.
    std::function<void()> wake;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The paint runs on return; the waiting loop quits only after the whole window's paint.
        if (watched == viewport && event->type() == QEvent::Paint)
        {
            shown = true;
            if (wake)
                wake();
        }
        return false;
    }

private:
    QWidget* viewport;
    bool shown = true;
};

// Sleeps in the event loop until `done`, looked at each time the page says its state changed
// (completeChanged) or the watched view paints, or until `ms` have passed.
bool waitFor(QWizardPage* page, const std::function<bool()>& done, int ms, ShownWatch* watch = nullptr)
{
    if (done())
        return true;
    QEventLoop loop;
    const auto look = [&]
    {
        if (done())
            loop.quit();
    };
    const auto connection = QObject::connect(page, &QWizardPage::completeChanged, &loop, look);
    if (watch)
        watch->wake = look;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    if (watch)
        watch->wake = nullptr;
    return done();
}

// ---- the wizard at page 20

class WizardCase
{
public:
    explicit WizardCase(quint32 count = Documents) : documents(count) {}

    // Empty when the wizard stands on page 20 with its first read done.
    QString open(const QString& port, int interfaceType)
    {
        QSettings store(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
        store.setValue("interface", interfaceType);
        store.setValue("dateSync", false);
        wizard.reset(new nakopaWizard);
        wizard->rs232Thread()->setProbeWaits(20, 300);
        wizard->usbThread()->setProbeWaits(20, 600);
        wizard->startWithDevice(port, QStringLiteral("Тальвир-77Ф"), QString::fromLatin1(Number));
        wizard->show();
        auto* operation = qobject_cast<OperationPage4*>(wizard->builtPage(nakopaWizard::OperationPage));
        if (!waitFor(
                operation, [operation] { return operation->status() == OperationPage4::StatusDone; }, 15000))
            return QStringLiteral("the operation page did not read the register");
        operation->findChild<QRadioButton*>("radioButtonReadDataFromArchiveFN")->setChecked(true);
        wizard->next();
        wizard->builtPage(nakopaWizard::ReadModePage)
            ->findChild<QRadioButton*>("radioButtonByNumber")
            ->setChecked(true);
        wizard->next();
        wizard->setField("spinBoxStart", 1);
        wizard->setField("spinBoxStop", int(documents));
        wizard->next();
        page = qobject_cast<ReadPage8_2*>(wizard->currentPage());
        auto* view = page ? page->findChild<QPlainTextEdit*>(QStringLiteral("labelDocuments")) : nullptr;
        if (!view)
            return QStringLiteral("page 20 has no document view");
        watch = std::make_unique<ShownWatch>(view);
        // Each document's request ends the last one's exchange, for the counting pass.
        QObject::connect(page, &ReadPage8_2::signalReadArchiveDocumentFN, [] { bench::exchangeEnded(); });
        if (!waitDone())
            return QStringLiteral("the first read did not end");
        return QString();
    }

    // Seconds per document of one run started by "Обновить"; negative on a failure.
    double run()
    {
        const double start = bench::nowSeconds();
        wizard->button(QWizard::CustomButton1)->click();
        if (!waitDone())
            return -1;
        return (bench::nowSeconds() - start) / documents;
    }

    std::unique_ptr<nakopaWizard> wizard;

private:
    // Done once the page is idle with every document and its text has been painted.
    bool waitDone()
    {
        return waitFor(
                   page,
                   [this] {
                       return page->state() == ReadPage8_2::StateIdle && page->textShown() &&
                              watch->isShown();
                   },
                   60000 + int(documents) * 5, watch.get()) &&
               page->documents().size() == int(documents);
    }
    quint32 documents;
    ReadPage8_2* page = nullptr;
    std::unique_ptr<ShownWatch> watch;
};

// The bare client's run: seconds per document, negative on a failure.
template <class Client> double bareRun(Client& client)
{
    const double start = bench::nowSeconds();
    for (quint32 n = 1; n <= Documents; ++n)
    {
        if (client.exchange(readFrame(n)) != 1)
            return -1;
        bench::exchangeEnded();
    }
    return (bench::nowSeconds() - start) / Documents;
}

// What page 20 must do with each document, done by the floor on the window's thread: the answer
// decoded and the document's text formatted by the page's own code; once the last has come, the
// read's text built aside and put into a plain text view, shown, in one change, as the page shows
// it. (A change to the shown view for each document cost the floor more than twice the page.)
class FloorDocuments
{
public:
    FloorDocuments()
    {
        view.setReadOnly(true);
        view.setLineWrapMode(QPlainTextEdit::NoWrap);
        view.resize(600, 400);
        view.show();
        const auto sale = [this](const QString& title, bool correction)
        {
            return [this, title, correction](time_t at, quint32 number, quint32 sign, quint8 kind, double sum)
            { text = ArchiveText::receipt(title, correction, at, number, sign, kind, sum); };
        };
        QObject::connect(&adapter, &TArchiveReadAdapter::signalReceipt,
                         sale(QStringLiteral("КАССОВЫЙ ЧЕК"), false));
        QObject::connect(&adapter, &TArchiveReadAdapter::signalBSO, sale(QStringLiteral("БСО"), false));
        QObject::connect(&adapter, &TArchiveReadAdapter::signalCorrectionReceipt,
                         sale(QStringLiteral("ЧЕК КОРРЕКЦИИ"), true));
        QObject::connect(&adapter, &TArchiveReadAdapter::signalCorrectionBSO,
                         sale(QStringLiteral("БСО КОРРЕКЦИИ"), true));
        QObject::connect(&adapter, &TArchiveReadAdapter::signalRegisrationReport,
                         [this](time_t at, quint32 number, quint32 sign, QString& inn, QString& rn,
                                quint8 tax, quint8 mode)
                         { text = ArchiveText::registration(at, number, sign, inn, rn, tax, mode); });
        QObject::connect(&adapter, &TArchiveReadAdapter::signalReRegisrationReport,
                         [this](time_t at, quint32 number, quint32 sign, QString& inn, QString& rn,
                                quint8 tax, quint8 mode, quint8 reason) {
                             text = ArchiveText::reRegistration(at, number, sign, inn, rn, tax, mode, reason);
                         });
    }

    // False when the answer is no document.
    bool show(const QByteArray& answer)
    {
        FrameParser frame;
        if (frame.parse(answer) != 1)
            return false;
        QByteArray data = frame.answerData();
        data.chop(2);
        const TagDecoders::ArchiveDocument document = TagDecoders::decodeArchiveDocument(data, record);
        const LS::TReadArchiveDocumentData& d = record;
        text.clear();
        switch (document.quint16Type)
        {
        case 1:
            adapter.slotRegisrationReport(record);
            break;
        case 11:
            adapter.slotReRegisrationReport(record);
            break;
        case 3:
            adapter.slotReceipt(record);
            break;
        case 4:
            adapter.slotBSO(record);
            break;
        case 31:
            adapter.slotCorrectionReceipt(record);
            break;
        case 41:
            adapter.slotCorrectionBSO(record);
            break;
        case 2:
        case 5:
            text = ArchiveText::shiftReport(document.quint16Type == 2 ? QStringLiteral("ОТЧЁТ ОБ ОТКР. СМ.")
                                                                      : QStringLiteral("ОТЧ. О ЗАКР. СМ."),
                                            d.ttDocumentDateTime, d.quint32NFD, d.quint32FP,
                                            d.quint32NumberShift);
            break;
        case 6:
            text = ArchiveText::closeFNReport(d.ttDocumentDateTime, d.quint32NFD, d.quint32FP, d.qstrINN,
                                              d.qstrRN);
            break;
        case 21:
            text =
                ArchiveText::calculationReport(d.ttDocumentDateTime, d.quint32NFD, d.quint32FP,
                                               d.quint32QuantityNotTransmitted, d.ttDateTimeNotTransmitted);
            break;
        default:
            return false;
        }
        if (document.boolConfirmation)
            text += ArchiveText::confirmation(d.ttDocumentDateTimeOFD, d.qstrFPO, d.quint32NFDOFD);
        read += text;
        if (++shown == int(Documents))
            showRead();
        return true;
    }
    void clear()
    {
        read.clear();
        shown = 0;
    }

private:
    void showRead()
    {
        auto* aside = new QTextDocument(&view);
        aside->setDocumentLayout(new QPlainTextDocumentLayout(aside));
        aside->setUndoRedoEnabled(false);
        QTextCursor(aside).insertText(read);
        // The view deletes the document it made itself as it takes another: ours go here.
        const QPointer<QTextDocument> before = view.document();
        view.setDocument(aside);
        if (before && before->parent() == &view)
            delete before;
    }

    QPlainTextEdit view;
    TArchiveReadAdapter adapter;
    LS::TReadArchiveDocumentData record;
    QString text;
    QString read;
    int shown = 0;
};

// The floor's pass: the same reads across the hops, in one run of the window's loop, each document
// decoded and formatted, and the read shown, as the page must.
double bareRun(bench::HopClient& floor, FloorDocuments& documents)
{
    documents.clear();
    floor.onAnswer = [&documents](const QByteArray& answer) { return documents.show(answer); };
    return floor.pass(int(Documents), [](int i) { return readFrame(quint32(i) + 1); });
}

// Seconds per document as documents a second.
std::vector<double> rates(const std::vector<double>& seconds)
{
    std::vector<double> perSecond;
    for (double each : seconds)
        perSecond.push_back(1 / each);
    return perSecond;
}

// What a person feels: how much longer than the line a document takes on the page, and how much
// of a core the program needs to keep up with a 115,200-baud line. Then, to find waste, the
// floor against bare and the page against the floor: documents a second, the counts per
// document beside them.
void report(const char* name, const std::vector<std::vector<double>>& f,
            const std::vector<bench::CountTally>& counts, double documentBytes)
{
    const auto rate = [](const std::vector<double>& docs)
    { return bench::withSpread(rates(docs), 1, "docs/s", "%.0f"); };
    const double b = bench::median(f[1]), h = bench::median(f[2]);
    const std::string what(name);
    bench::aboveLineFigure((what + ": time above the line's own, a document").c_str(), f[0], f[1],
                           bench::AboveLineInformation);
    bench::shareFigure((what + ": share of one core to keep up with 115,200 baud").c_str(), counts[0],
                       documentBytes, bench::ShareInformation);
    bench::countedFigure((what + ", floor against bare").c_str(), rate(f[2]), rate(f[1]), b / h, {},
                         "- (information: the bare client behind the two thread hops)", bench::Sense::Rate,
                         counts[2], counts[1]);
    // Rates set pair by pair: the floor's seconds a document over the page's.
    bench::countedFigure((what + ", page against the floor").c_str(), rate(f[0]), rate(f[2]),
                         bench::pairedRatio(f[2], f[0]), {},
                         "- (information: what the page adds above the hops, to find waste; the floor "
                         "decodes, formats and shows the documents as the page must)",
                         bench::Sense::Rate, counts[0], counts[2]);
}

// Runs the page, the bare client and the floor in turn; then a counting pass of the three, each
// one's work counted document by document on the window's thread and on the thread that serves it
// (the wizard's link named `linkThread`, none, the floor's worker). False on a failure.
// In the child under callgrind, the three cases are counted instead (see instructioncount.h), and
// nothing is reported.
bool archiveCases(const char* name, WizardCase& measured, bench::BareClient& bare,
                  bench::HopClient::Wake wake, const std::string& linkThread,
                  const bench::InstructionCounts& instructions, std::vector<std::vector<double>>& f,
                  std::vector<bench::CountTally>& counts, double& documentBytes)
{
    bench::HopClient floor(wake, &bare);
    FloorDocuments documents;
    const std::vector<std::function<double()>> cases{[&] { return measured.run(); },
                                                     [&] { return bareRun(bare); },
                                                     [&] { return bareRun(floor, documents); }};
    if (bench::underCallgrind())
    {
        bench::countRowInstructions(name, cases);
        return false;
    }
    QVector<QByteArray> frames;
    for (quint32 n = 1; n <= Documents; ++n)
        frames.append(readFrame(n));
    documentBytes = bench::bytesOnLine(bare, frames);
    if (documentBytes < 0 || !bench::rotate(Repetitions, cases, f))
        return false;
    counts = bench::countPass(std::max(3, Repetitions), {linkThread, {}, "HopClient"}, cases);
    // The simulator runs inside this program: its work is taken out with the bare client's.
    bench::setInstructionsAboveBare(counts, instructions, name, int(Documents));
    return true;
}

// The same reads on a paced line (pacedline.h): both registers carry their lines at 115,200
// baud and hand the answers over in small pieces, as a serial driver does; the program's own
// processor time (the window's thread and the link's) against the bare client's on the same line.
void pacedCase(const char* name, WizardCase& measured, bench::BareClient& bare, bench::HopClient::Wake wake,
               const std::string& linkThread, regsim::RegisterSimulator& sim,
               regsim::RegisterSimulator& bareSim)
{
    sim.setLinePieceBytes(bench::LinePieceBytes);
    bareSim.setLinePieceBytes(bench::LinePieceBytes);
    bench::HopClient floor(wake, &bare);
    FloorDocuments documents;
    bench::pacedRow(
        name, {linkThread}, [&] { return measured.run(); }, [&] { return bareRun(bare); },
        [&] { return bareRun(floor, documents); }, PacedRepetitions, int(Documents));
    sim.setLinePieceBytes(0);
    bareSim.setLinePieceBytes(0);
}

// ---- page 14 against a fast ОФД server

QByteArray u16(quint16 value)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(value & 0xFF);
    bytes[1] = char(value >> 8);
    return bytes;
}

// An ОФД session message: its 30-byte header tells the body's length.
constexpr int SessionHeader = 30;
QByteArray sessionMessage(const QByteArray& body)
{
    QByteArray header = QByteArray::fromHex("2A08410A81A20100") + QByteArray("9999078900001234");
    header.append(u16(quint16(body.size()))).append(QByteArray(4, '\0'));
    return header + body;
}

int sessionLength(const QByteArray& bytes)
{
    if (bytes.size() < SessionHeader)
        return -1;
    return SessionHeader + (quint8(bytes[24]) | (quint8(bytes[25]) << 8));
}

QList<regsim::OfdMessage> ofdQueue()
{
    QList<regsim::OfdMessage> queue;
    for (quint32 n = 2; n < quint32(2 + OfdMessages); ++n)
        queue.append(regsim::OfdMessage{
            n, 1774751400u + n,
            sessionMessage(QByteArray("document ") + QByteArray::number(n) + QByteArray(400, 'd'))});
    return queue;
}

QByteArray ticketFor(const QByteArray& message)
{
    return sessionMessage(QByteArray("ticket:") + message.mid(SessionHeader, 16));
}

// The ОФД server: each whole session message answered at once with a session ticket.
void serveOfd(QTcpSocket* socket)
{
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket,
                     [socket, buffer]
                     {
                         *buffer += socket->readAll();
                         for (int whole = sessionLength(*buffer); whole > 0 && buffer->size() >= whole;
                              whole = sessionLength(*buffer))
                         {
                             socket->write(ticketFor(buffer->left(whole)));
                             buffer->remove(0, whole);
                         }
                     });
}

regsim::RegisterState ofdState(const char* number, quint16 serverPort)
{
    regsim::RegisterState state = archiveState();
    state.factoryNumber = QString::fromLatin1(number);
    state.ofdQueue = ofdQueue();
    regsim::RegisterSimulator parameters(state);
    parameters.setParameter(61, QByteArray("127.0.0.1"));
    parameters.setParameter(62, u16(serverPort));
    return parameters.state();
}

// The wizard from its operation page to page 14, which sends on arrival.
class SendCase
{
public:
    SendCase(regsim::RegisterSimulator& sim, quint16 serverPort) : sim(sim), serverPort(serverPort) {}

    QString open(const QString& port)
    {
        QSettings store(QStringLiteral("Quorvane"), QStringLiteral("nakopa"));
        store.setValue("interface", 1);
        store.setValue("dateSync", false);
        wizard.reset(new nakopaWizard);
        wizard->rs232Thread()->setProbeWaits(20, 300);
        wizard->startWithDevice(port, QStringLiteral("Тальвир-77Ф"), QString::fromLatin1(Number));
        wizard->show();
        operation = qobject_cast<OperationPage4*>(wizard->builtPage(nakopaWizard::OperationPage));
        send = qobject_cast<SendPage6_1*>(wizard->builtPage(nakopaWizard::SendPage));
        if (!operation || !send)
            return QStringLiteral("the wizard has no send page");
        return QString();
    }

    // Seconds from the arrival on page 14 to all messages sent and the register's queue empty;
    // negative on a failure.
    double run()
    {
        sim.setState(ofdState(Number, serverPort));
        for (int i = 0; i < 4 && wizard->currentId() != nakopaWizard::OperationPage; ++i)
            wizard->back();
        if (wizard->currentId() != nakopaWizard::OperationPage)
            return -1;
        wizard->button(QWizard::CustomButton1)->click();
        if (!waitFor(
                operation, [this] { return operation->status() == OperationPage4::StatusDone; }, 15000))
            return -1;
        operation->findChild<QRadioButton*>("radioButtonTransmissionFD")->setChecked(true);
        wizard->next();
        const double start = bench::nowSeconds();
        wizard->next();
        const auto ended = [this]
        { return send->state() == SendPage6_1::State::Done || send->state() == SendPage6_1::State::Failed; };
        if (wizard->currentId() != nakopaWizard::SendPage || !waitFor(send, ended, 60000) ||
            send->state() != SendPage6_1::State::Done || !sim.state().ofdQueue.isEmpty())
            return -1;
        return bench::nowSeconds() - start;
    }

    std::unique_ptr<nakopaWizard> wizard;

private:
    regsim::RegisterSimulator& sim;
    quint16 serverPort;
    OperationPage4* operation = nullptr;
    SendPage6_1* send = nullptr;
};

// The same exchanges without the program: for each message 0xA1 to the register, the message to
// the server over one connection, its whole answer, 0xA2 with it; then 0xA1 once more, which
// finds none left. Seconds, negative on a failure.
double bareSend(bench::BareClient& line, regsim::RegisterSimulator& sim, quint16 serverPort)
{
    sim.setState(ofdState(BareNumber, serverPort));
    const QList<regsim::OfdMessage> queue = ofdQueue();
    FrameParser codec;
    const QByteArray readMessage = codec.buildCommandFrame(0xA1, QByteArray());
    const double start = bench::nowSeconds();
    std::unique_ptr<bench::BareClient> server = bench::bareSocket(SOCK_STREAM, serverPort, 0);
    if (!server)
        return -1;
    auto* socket = static_cast<bench::BareFd*>(server.get());
    for (const regsim::OfdMessage& message : queue)
    {
        if (line.exchange(readMessage) != 1)
            return -1;
        if (::write(socket->fd, message.message.constData(), size_t(message.message.size())) !=
            message.message.size())
            return -1;
        QByteArray ticket;
        while (sessionLength(ticket) < 0 || ticket.size() < sessionLength(ticket))
        {
            char buffer[4096];
            pollfd p{socket->fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return -1;
            const ssize_t n = ::read(socket->fd, buffer, sizeof buffer);
            if (n <= 0)
                return -1;
            ticket.append(buffer, int(n));
        }
        const QByteArray write = u16(0) + u16(quint16(ticket.size())) + ticket;
        if (line.exchange(codec.buildCommandFrame(0xA2, write)) != 1)
            return -1;
    }
    if (line.exchange(readMessage) != 1 || !sim.state().ofdQueue.isEmpty())
        return -1;
    return bench::nowSeconds() - start;
}
// ---- the window's longest stall on page 20

// The longest stall of a read of `count` documents started by «Обновить» over the one before
// (whose text it replaces), beside the longest of the same watch over a bare event loop for as
// long: what the machine's own jitter gives.
void stallRow(quint32 count, int repetitions)
{
    char name[128];
    std::snprintf(name, sizeof name,
                  "page 20: longest window-thread stall, read of %u documents, RS-232 (pty)", count);
    regsim::RegisterSimulator sim(bench::archiveState(Number, count));
    regsim::PtyTransport pty(&sim);
    QString error;
    if (!pty.start(115200, &error))
    {
        bench::failed(name, "no pseudo-terminal");
        return;
    }
    const QString port = pty.slavePath();
    RS232Thread::setPortListProvider([port] { return QStringList{port}; });
    WizardCase measured(count);
    const QString why = measured.open(port, 1);
    if (!why.isEmpty())
    {
        bench::failed(name, why.toUtf8().constData());
        return;
    }
    std::vector<double> m, b;
    bench::StallWatch watch;
    for (int i = 0; i < repetitions; ++i)
    {
        watch.start();
        const double perDocument = measured.run();
        const double stall = watch.stop();
        if (perDocument < 0)
        {
            bench::failed(name, "a read failed");
            return;
        }
        m.push_back(stall / 1e3);
        watch.start();
        QEventLoop idle;
        QTimer::singleShot(int(std::min(perDocument * count, 10.0) * 1e3), &idle, &QEventLoop::quit);
        idle.exec();
        b.push_back(watch.stop() / 1e3);
    }
    measured.wizard.reset();
    const double worst = *std::max_element(m.begin(), m.end());
    const double bare = *std::max_element(b.begin(), b.end());
    char measuredText[96];
    std::snprintf(measuredText, sizeof measuredText, "%.0f ms (worst of %d reads)", worst * 1e3, repetitions);
    char baselineText[96];
    std::snprintf(baselineText, sizeof baselineText, "%.0f ms (bare loop, as long, 10 s at most)",
                  bare * 1e3);
    bench::figure(name, measuredText, baselineText, bench::stallRatio(worst * 1e3, bare * 1e3),
                  bench::StallGoal);
}

void stallRows()
{
    stallRow(10000, bench::repetitions(3));
    stallRow(100000, 1);
}

// KD_BENCH_STALL_ONLY: only the stall rows (to profile them); a number of documents picks the
// row of that many. -1 when unset, 0 for both rows.
qint64 stallOnly()
{
    const char* text = std::getenv("KD_BENCH_STALL_ONLY");
    return text ? qint64(std::strtoul(text, nullptr, 10)) : -1;
}

// KD_BENCH_LINKS: the links whose rows run ("rs232", "usb"), separated by commas; all when unset.
bool linkWanted(const char* name)
{
    const QStringList wanted =
        qEnvironmentVariable("KD_BENCH_LINKS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    return wanted.isEmpty() || wanted.contains(QLatin1String(name));
}
} // namespace

int main(int argc, char** argv)
{
    // The USB link loads "libusb-0.1.so.4" from the library path: put the stand-in first and
    // start again; the settings and every file stay in a folder of the run's own.
    if (!std::getenv("KD_BENCH_FNWIZARD_STUB"))
    {
        QByteArray path = KD_REGSIM_USBSTUB_DIR;
        if (const char* old = std::getenv("LD_LIBRARY_PATH"))
            path += QByteArray(":") + old;
        setenv("LD_LIBRARY_PATH", path.constData(), 1);
        setenv("KD_BENCH_FNWIZARD_STUB", "1", 1);
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    // As nakopa's main does.
    mapLargeBlocks();
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    // Nothing the bench runs may reach the real home: data and cache go there too.
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CACHE_HOME", home.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(nakopa);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    installNakopaVariants();
    bench::countsNote();
    if (const qint64 only = stallOnly(); only >= 0)
    {
        if (only > 0)
            stallRow(quint32(only), bench::repetitions(1));
        else
            stallRows();
        return 0;
    }

    // Instructions where the processor's counters are missing: page 20's cases once more, in a
    // child under callgrind (KD_BENCH_INSTRUCTIONS=0 leaves it out).
    const bench::InstructionCounts instructions = bench::childInstructions({});
    const char* const PtyName = "200 archive documents through page 20, RS-232 (pty)";
    if (linkWanted("rs232"))
    {
        regsim::RegisterSimulator sim(archiveState());
        regsim::RegisterSimulator bareSim(archiveState());
        regsim::PtyTransport pty(&sim);
        regsim::PtyTransport barePty(&bareSim);
        QString error;
        std::unique_ptr<bench::BareClient> bare;
        if (pty.start(115200, &error) && barePty.start(115200, &error))
            bare = bench::barePty(barePty.slavePath());
        if (!bare)
        {
            bench::failed(PtyName, "no pseudo-terminal");
        }
        else
        {
            const QString port = pty.slavePath();
            RS232Thread::setPortListProvider([port] { return QStringList{port}; });
            WizardCase measured;
            const QString why = measured.open(port, 1);
            std::vector<std::vector<double>> f;
            std::vector<bench::CountTally> counts;
            double bytes = -1;
            if (!why.isEmpty())
                bench::failed(PtyName, why.toUtf8().constData());
            else if (archiveCases(PtyName, measured, *bare, bench::HopClient::Wake::Pipe,
                                  RS232Thread::staticMetaObject.className(), instructions, f, counts, bytes))
            {
                report(PtyName, f, counts, bytes);
                pacedCase(PtyName, measured, *bare, bench::HopClient::Wake::Pipe,
                          RS232Thread::staticMetaObject.className(), sim, bareSim);
            }
            else if (!bench::underCallgrind())
                bench::failed(PtyName, "a read failed");
            measured.wizard.reset();
        }
    }

    const char* const UsbName = "200 archive documents through page 20, USB (stand-in)";
    if (linkWanted("usb"))
    {
        // The register answers on a USB socket from a thread of its own: the stand-in libusb carries
        // each call there and a bulk read sleeps until its bytes come, as the kernel's does, so the
        // register's work is in neither the link's thread nor the bare client's. The page and the
        // bare client share it, as two handles of one device do.
        regsim::RegisterSimulator sim(archiveState());
        regsim::UsbSocketServer server(&sim);
        QTemporaryDir socketDir;
        QString error;
        if (!socketDir.isValid() || !server.start(socketDir.filePath(QStringLiteral("usb")), &error))
        {
            bench::failed(UsbName, qPrintable("the register's USB socket did not start: " + error));
            return 1;
        }
        qputenv("REGSIM_USB_SOCKET", QFile::encodeName(server.socketPath()));
        auto bare = std::make_unique<bench::BareUsb>();
        if (!bare->open(Number))
        {
            bench::failed(UsbName, "the stand-in libusb took no device");
        }
        else
        {
            WizardCase measured;
            const QString why = measured.open(QStringLiteral("001"), 2);
            std::vector<std::vector<double>> f;
            std::vector<bench::CountTally> counts;
            double bytes = -1;
            if (!why.isEmpty())
                bench::failed(UsbName, why.toUtf8().constData());
            else if (archiveCases(UsbName, measured, *bare, bench::HopClient::Wake::Condition,
                                  USBThread::staticMetaObject.className(), instructions, f, counts, bytes))
            {
                report(UsbName, f, counts, bytes);
                pacedCase(UsbName, measured, *bare, bench::HopClient::Wake::Condition,
                          USBThread::staticMetaObject.className(), sim, sim);
            }
            else if (!bench::underCallgrind())
                bench::failed(UsbName, "a read failed");
            measured.wizard.reset();
        }
        bare.reset();
        qunsetenv("REGSIM_USB_SOCKET");
    }
    // The counting child is done with the page's reads.
    if (bench::underCallgrind())
        return 0;
    const char* const OfdName = "page 14: 7 messages to a fast ОФД server on loopback, RS-232 (pty)";
    if (linkWanted("rs232"))
    {
        bench::ServerThread server(serveOfd);
        regsim::RegisterSimulator sim(ofdState(Number, server.port()));
        regsim::RegisterSimulator bareSim(ofdState(BareNumber, server.port()));
        regsim::PtyTransport pty(&sim);
        regsim::PtyTransport barePty(&bareSim);
        QString error;
        std::unique_ptr<bench::BareClient> bare;
        if (server.port() != 0 && pty.start(115200, &error) && barePty.start(115200, &error))
            bare = bench::barePty(barePty.slavePath());
        if (!bare)
        {
            bench::failed(OfdName, "no pseudo-terminal or no server");
        }
        else
        {
            const QString port = pty.slavePath();
            RS232Thread::setPortListProvider([port] { return QStringList{port}; });
            SendCase measured(sim, server.port());
            const QString why = measured.open(port);
            std::vector<double> m, b;
            if (!why.isEmpty())
            {
                bench::failed(OfdName, why.toUtf8().constData());
            }
            else if (bench::alternate(
                         Repetitions, [&] { return measured.run(); },
                         [&] { return bareSend(*bare, bareSim, server.port()); }, m, b))
            {
                bench::timeFigure(OfdName, m, b, "- (against bare; the old floor is the next row)", 1e3,
                                  "ms");
                char old[64];
                std::snprintf(old, sizeof old, "%.0f ms (5 s a message)",
                              OfdMessages * OldSecondsPerMessage * 1e3);
                bench::figure((std::string(OfdName) + ", against the old fixed wait").c_str(),
                              bench::withSpread(m, 1e3, "ms", "%.0f").c_str(), old,
                              bench::median(m) / (OfdMessages * OldSecondsPerMessage), "<= 0.1");
            }
            else
            {
                bench::failed(OfdName, "a send failed");
            }
            measured.wizard.reset();
        }
    }
    if (linkWanted("rs232"))
        stallRows();
    return 0;
}
