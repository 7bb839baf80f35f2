// The regsim program as a person or another test runs it: its TCP port answers a raw
// client, and its JSON control channel sets state, arms faults and reads the log.

#include "controlchannel.h"
#include "rawclient.h"
#include "registersimulator.h"
#include "regsimcodec.h"
#include "regsimtags.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>

using namespace regsim;
using namespace rawclient;

namespace
{

// Lets the tests write frames as spaced hex text.
QByteArray hex(const char* text)
{
    return fromHex(QString::fromLatin1(text));
}

// Type 93 (5D 00) with 16 bytes of items: tag 1021 takes 4 + 6 bytes and tag 915 takes 4 + 2. The
// last value, 10 27, is 10000 low byte first, that is 100.00 in kopecks.
const char* kCashIn100 = "5D 00 10 00 FD 03 06 00 8A A0 E1 E1 A8 E0 93 03 02 00 10 27";

// A running regsim and its announced addresses.
struct Program
{
    QProcess process;
    QMap<QString, QString> announced;

    // Starts the program and collects its "regsim: name address" lines until one whose second word
    // is "ready,". Returns false when the process does not start within five seconds or the ready
    // line does not come within ten.
    bool start(const QStringList& arguments)
    {
        // The path of the program under test comes from the environment, so these tests need
        // REGSIM_PROGRAM to be set.
        process.setProgram(qEnvironmentVariable("REGSIM_PROGRAM"));
        process.setArguments(arguments);
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000)
        {
            // Only whole lines are taken; a line that has arrived in part stays in the process
            // buffer for a later round.
            while (process.canReadLine())
            {
                const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
                const QStringList words = line.split(QLatin1Char(' '));
                if (words.size() >= 3 && words[0] == QLatin1String("regsim:"))
                    announced.insert(words[1], words[2]);
                // value() yields an empty string for a missing word, so a one-word line needs no
                // length check here.
                if (words.value(1) == QLatin1String("ready,"))
                    return true;
            }
            // No event loop runs in this function, so this wait is what moves the program's output
            // into the buffer.
            process.waitForReadyRead(100);
        }
        return false;
    }
    quint16 port(const QString& transport) const
    {
        return quint16(announced.value(transport).section(QLatin1Char(':'), -1).toUInt());
    }
    // Runs on the early return of a failed check too, so a failing test does not leave its program
    // behind. The tests also rely on it to end one run before the next starts on the same state
    // file.
    ~Program()
    {
        if (process.state() != QProcess::NotRunning)
        {
            process.terminate();
            process.waitForFinished(5000);
        }
    }
};

// Sends one request as one line and waits up to five seconds for one line back. With no answer the
// parse gives an empty object, whose "ok" reads as false, so callers fail on their check rather
// than hang.
QJsonObject ask(QLocalSocket& socket, const QJsonObject& request)
{
    // Compact JSON contains no line breaks, which leaves the appended one as the only end of the
    // request.
    socket.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    socket.flush();
    QElapsedTimer timer;
    timer.start();
    while (!socket.canReadLine() && timer.elapsed() < 5000)
        socket.waitForReadyRead(100);
    return QJsonDocument::fromJson(socket.readLine()).object();
}

} // namespace

// Some tests run the real program, others call ControlChannel in this process; each sets up its
// own register and temporary directory, so they do not depend on each other's order.
class TestRegsimControl : public QObject
{
    Q_OBJECT

private slots:
    void handlesRequests();
    void handlesRequests_data();
    void programAnswersRawClient();
    void stateFileFollowsChanges();
    void refusesFilesNotItsOwn_data();
    void refusesFilesNotItsOwn();
    void readsOlderStateFiles();
    void saveRequestKeepsForeignFiles();
    void answersOverLongLine();
};

// The rows go to handleLine() directly, without a socket. They cover broken JSON, unknown names,
// values of the wrong type and writes that are refused, with two good requests among them.
void TestRegsimControl::handlesRequests_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("ok");
    QTest::newRow("ping") << QByteArray(R"({"op":"ping"})") << true;
    QTest::newRow("not json") << QByteArray("{op:") << false;
    QTest::newRow("unknown op") << QByteArray(R"({"op":"explode"})") << false;
    QTest::newRow("fault with text delay")
        << QByteArray(R"({"op":"armFault","fault":{"delayMs":"x"}})") << false;
    QTest::newRow("unknown parameter") << QByteArray(R"({"op":"getParameter","number":999})") << false;
    QTest::newRow("text into u16") << QByteArray(R"({"op":"setParameter","number":62,"value":"abc"})")
                                   << false;
    QTest::newRow("port") << QByteArray(R"({"op":"setParameter","number":62,"value":7000})") << true;
    QTest::newRow("read-only record")
        << QByteArray(R"({"op":"setParameter","number":200,"value":{"hex":"00"}})") << false;
    QTest::newRow("bad state") << QByteArray(R"({"op":"setState","state":{"phase":"x"}})") << false;
    QTest::newRow("no such document") << QByteArray(R"({"op":"archiveDocument","number":77})") << false;
}

void TestRegsimControl::handlesRequests()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, ok);
    RegisterSimulator simulator;
    const QJsonObject answer = QJsonDocument::fromJson(ControlChannel::handleLine(simulator, line)).object();
    QCOMPARE(answer.value("ok").toBool(), ok);
    // An answer carries "error" exactly when "ok" is false; a success with an error text fails as
    // well.
    QCOMPARE(answer.contains("error"), !ok);
}

void TestRegsimControl::programAnswersRawClient()
{
    QTemporaryDir dir;
    const QString control = dir.filePath(QStringLiteral("regsim.sock"));
    Program program;
    // Port 0 lets the system choose a free one, so parallel runs do not collide; the program
    // announces which it got.
    QVERIFY(program.start({"--tcp", "127.0.0.1:0", "--control", control, "--factory-number", "00314159"}));
    QVERIFY(program.port("tcp") != 0);

    const int fd = connectTcp(program.port("tcp"));
    QVERIFY(fd >= 0);
    QVERIFY(writeAll(fd, hex("02 03 00 45 AD 8D")));
    AnswerFrame frame = parseAnswerFrame(readAnswer(fd, 3000));
    QVERIFY(frame.crcOk);
    QCOMPARE(fromIbm866(frame.data.left(20)), QStringLiteral("00314159"));

    QLocalSocket socket;
    socket.connectToServer(control);
    QVERIFY(socket.waitForConnected(3000));
    // A state with a single key changes that key. Opening the shift this way, not with a document,
    // keeps the document log empty for the count further down.
    QVERIFY(
        ask(socket, {{"op", "setState"}, {"state", QJsonObject{{"shiftOpen", true}}}}).value("ok").toBool());
    QVERIFY(ask(socket, {{"op", "setStatus"}, {"ecrStatus", 0x0203}, {"printerStatus", 0x10}})
                .value("ok")
                .toBool());
    // The fault is limited to reads of parameter 62, so it cannot strike the 0x53 command that
    // follows.
    QVERIFY(ask(socket, {{"op", "armFault"},
                         {"fault", QJsonObject{{"command", 0x5C}, {"parameter", 62}, {"result", 4}}}})
                .value("ok")
                .toBool());

    // 3E 00 is 62, the parameter the fault waits for.
    QVERIFY(writeAll(fd, buildCommandFrame(0x5C, hex("3E 00"))));
    frame = parseAnswerFrame(readAnswer(fd, 3000));
    QCOMPARE(frame.result, quint16(4));
    // A forced result leaves the status fields alone: they still come from the setStatus request.
    QCOMPARE(frame.ecrStatus, quint16(0x0203));
    QCOMPARE(frame.printerStatus, quint8(0x10));

    QVERIFY(writeAll(fd, buildCommandFrame(0x53, hex(kCashIn100))));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(0));
    const QJsonArray log = ask(socket, {{"op", "documentLog"}}).value("log").toArray();
    // Identification and the parameter read are not documents, which leaves the cash-in as the one
    // entry.
    QCOMPARE(log.size(), 1);
    QCOMPARE(fromHex(log[0].toObject().value("hex").toString()), hex(kCashIn100));
    QCOMPARE(log[0].toObject().value("type").toInt(), 93);
    QCOMPARE(ask(socket, {{"op", "state"}}).value("state").toObject().value("drawerCash").toInt(), 10000);
    closeFd(fd);

    program.process.terminate();
    // On Unix terminate() sends SIGTERM; the program has to turn that into an ordinary exit with
    // code 0.
    QVERIFY(program.process.waitForFinished(5000));
    QCOMPARE(program.process.exitCode(), 0);
}

void TestRegsimControl::stateFileFollowsChanges()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("state.json"));
    quint16 port = 0;
    {
        Program program;
        QVERIFY(program.start({"--tcp", "127.0.0.1:0", "--state", state}));
        // The file is there as soon as the program is ready, before any command has changed the
        // state.
        QVERIFY(QFile::exists(state));
        port = program.port("tcp");
        const int fd = connectTcp(port);
        QByteArray write;
        appendU16(write, 61);
        appendU16(write, 9);
        write += "10.0.0.99";
        QVERIFY(writeAll(fd, buildCommandFrame(0x57, write)));
        QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).result, quint16(0));
        closeFd(fd);
        // The program is still running when its file is read, so the change has to be saved by the
        // time the answer goes out, not at exit.
        QFile file(state);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(saved.value("parameters").toObject().value("61").toString(), QStringLiteral("10.0.0.99"));
        // Started afresh, the register is an agent of all seven kinds.
        QCOMPARE(saved.value("agentKinds").toInt(), 0x7F);
    }
    // A second run starts from the saved state.
    Program again;
    // The block above has destroyed the first Program, so its process has ended before this one
    // opens the file.
    QVERIFY(again.start({"--tcp", "127.0.0.1:0", "--state", state}));
    const int fd = connectTcp(again.port("tcp"));
    QVERIFY(writeAll(fd, buildCommandFrame(0x5C, hex("3D 00"))));
    // The answer's data starts with the number and the length, two bytes each; mid(4) leaves the
    // value.
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).data.mid(4), QByteArray("10.0.0.99"));
    closeFd(fd);
}

// A path given to --control or --state that holds something else is refused and left as it was.
void TestRegsimControl::refusesFilesNotItsOwn_data()
{
    // An empty file is foreign too: it must not be mistaken for a leftover that may be replaced.
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("control over a text file") << "--control" << QByteArray("notes\n");
    QTest::newRow("control over an empty file") << "--control" << QByteArray();
    QTest::newRow("state over another program's JSON") << "--state" << QByteArray(R"({"theme":"dark"})");
    QTest::newRow("state over a text file") << "--state" << QByteArray("not json at all");
}

void TestRegsimControl::refusesFilesNotItsOwn()
{
    QFETCH(QString, option);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("precious"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QProcess process;
    process.setProgram(qEnvironmentVariable("REGSIM_PROGRAM"));
    process.setArguments({"--tcp", "127.0.0.1:0", option, path});
    process.start();
    // The program has to exit by itself. One that accepted the file would go on serving and fail
    // here after ten seconds.
    QVERIFY(process.waitForFinished(10000));
    QVERIFY(process.exitCode() != 0);
    QVERIFY2(QString::fromLocal8Bit(process.readAllStandardError()).contains(path),
             "the refusal names the path");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so even a rewrite with equivalent JSON would fail.
    QCOMPARE(file.readAll(), content);
}

// State files saved before the marker key was written are still read and kept up.
void TestRegsimControl::readsOlderStateFiles()
{
    QTemporaryDir dir;
    const QString state = dir.filePath(QStringLiteral("old.json"));
    {
        RegisterSimulator simulator;
        // 39 1B is 0x1B39, port 6969 low byte first; a value of its own shows that the file was
        // really loaded.
        simulator.setParameter(62, QByteArray::fromHex("391B"));
        QJsonObject old = simulator.stateJson();
        // stateJson() leaves the marker out, so writing its result by hand gives a file of the
        // older form.
        QVERIFY(!old.contains(QLatin1String(RegisterSimulator::StateMarker)));
        QFile file(state);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(old).toJson());
    }
    Program program;
    QVERIFY(program.start({"--tcp", "127.0.0.1:0", "--state", state}));
    const int fd = connectTcp(program.port("tcp"));
    QVERIFY(writeAll(fd, buildCommandFrame(0x5C, hex("3E 00"))));
    QCOMPARE(parseAnswerFrame(readAnswer(fd, 3000)).data.mid(4), QByteArray::fromHex("391B"));
    closeFd(fd);
    QFile file(state);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
    // The test sends nothing but a read, so the marker reached the file without any change of a
    // parameter.
    QCOMPARE(saved.value(RegisterSimulator::StateMarker).toInt(), 1);
    // A kept state keeps its own registration.
    QCOMPARE(saved.value("agentKinds").toInt(), 0);
}

void TestRegsimControl::saveRequestKeepsForeignFiles()
{
    QTemporaryDir dir;
    const QString foreign = dir.filePath(QStringLiteral("foreign.json"));
    {
        QFile file(foreign);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"theme":"dark"})");
    }
    RegisterSimulator simulator;
    // Goes through handleLine() as a request from the channel would, and returns the answer's
    // "ok".
    const auto save = [&](const QString& path)
    {
        const QByteArray line =
            QJsonDocument(QJsonObject{{"op", "save"}, {"path", path}}).toJson(QJsonDocument::Compact);
        return QJsonDocument::fromJson(ControlChannel::handleLine(simulator, line))
            .object()
            .value("ok")
            .toBool();
    };
    QVERIFY(!save(foreign));
    QFile file(foreign);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray(R"({"theme":"dark"})"));
    // A new file, then the same file again.
    const QString own = dir.filePath(QStringLiteral("own.json"));
    QVERIFY(save(own));
    // The second save meets an existing file and must recognise it as one the simulator wrote.
    QVERIFY(save(own));
}

// A request line over the limit (a setState with thousands of archive documents) is answered
// with an error that names the limit before the connection closes; the channel serves on.
void TestRegsimControl::answersOverLongLine()
{
    QTemporaryDir dir;
    RegisterSimulator simulator;
    // Declared after the simulator and so destroyed before it: the channel holds a pointer to it.
    // The loop below runs no Qt event loop, so the channel has to serve from a thread of its own.
    ControlChannel channel(&simulator);
    const QString path = dir.filePath(QStringLiteral("control.sock"));
    QString error;
    QVERIFY2(channel.start(path, &error), qPrintable(error));

    // Non-blocking, so that neither recv() nor send() can hold up the loop while the other
    // direction has something to do.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy() ends the text with a zero even when it has to cut it to the size of sun_path.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Two MiB of one unfinished line, written while the channel reads, until it answers.
    const QByteArray request = R"({"op":"setState","state":{"note":")" + QByteArray(2 << 20, 'x');
    // The request has no line end and is about twice the limit of 1048576 bytes, so the channel
    // must give up on length alone.
    qsizetype sent = 0;
    QByteArray answer;
    bool ended = false;
    QElapsedTimer timer;
    timer.start();
    while (!ended && timer.elapsed() < 10000)
    {
        // Writing is polled for only while bytes remain; an idle socket is nearly always writable,
        // and poll() would then return at once each time.
        pollfd one{fd, short(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
        if (::poll(&one, 1, 1000) <= 0)
            continue;
        // Reading comes before writing, so the answer is collected as soon as it is there even
        // though most of the request may be unsent.
        if (one.revents & (POLLIN | POLLHUP | POLLERR))
        {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0)
                answer.append(buffer, int(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                ended = true;
        }
        else if (one.revents & POLLOUT)
        {
            // MSG_NOSIGNAL turns a write to a closed connection into an error code; SIGPIPE would
            // end the whole test program.
            const ssize_t n =
                ::send(fd, request.constData() + sent, size_t(request.size() - sent), MSG_NOSIGNAL);
            // A failed send is not treated as the end. The next poll() reports the hang-up, and
            // the reading branch still picks up an answer that is waiting.
            if (n > 0)
                sent += n;
        }
    }
    ::close(fd);
    QVERIFY2(ended, "the channel did not close the connection");
    QVERIFY(answer.endsWith('\n'));
    const QJsonObject object = QJsonDocument::fromJson(answer.trimmed()).object();
    // The default of true makes an answer without "ok" fail the check.
    QCOMPARE(object.value("ok").toBool(true), false);
    QVERIFY2(object.value("error").toString().contains(QStringLiteral("1048576")),
             qPrintable(object.value("error").toString()));
    // The channel answered without taking in the whole request, so an endless line cannot make it
    // store without bound.
    QVERIFY(sent < request.size());

    QLocalSocket again;
    again.connectToServer(path);
    QVERIFY(again.waitForConnected(3000));
    // A fresh connection gets a normal answer, which shows that closing the first one did not stop
    // the channel.
    QVERIFY(ask(again, {{"op", "ping"}}).value("ok").toBool());
}

// A main function with a QCoreApplication, enough for QProcess and the local sockets and without
// need of a display. The moc file is included because the Q_OBJECT class is defined in this source
// file.
QTEST_GUILESS_MAIN(TestRegsimControl)
#include "tst_regsimcontrol.moc"
