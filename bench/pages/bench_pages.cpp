// The longest stretch in which the window's thread takes no event:
// - while the e-mail page makes its first account test of the process over TLS (the first one
//   loads the TLS library and makes its context), against the tests' TLS SMTP server on
//   loopback, a program of its own; each repetition in a fresh process;
// - while a cashier adds a thousand lines to a receipt through the goods dialog, and while the
//   receipt is paid and sent to the register simulator over loopback TCP (the tests' till).
// Beside each, the longest stretch of the same watch over a bare event loop for as long.

#include "benchstats.h"
#include "cashiertill.h"
#include "formemail.h"
#include "formreceipt.h"
#include "smtpserver.h"
#include "stallwatch.h"
#include "tdialogoperator.h"
#include "tmailsender.h"

#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
const char* const Name =
    "e-mail page: longest window-thread stall, first TLS account test of the process (loopback TLS server)";
const char* const ReceiptAdd =
    "receipt page: longest window-thread stall, adding 1000 lines through the dialog";
const char* const ReceiptSend =
    "receipt page: longest window-thread stall, paying and sending 1000 lines (Wi-Fi TCP)";

// One repetition in this process, against the TLS server at `port`: prints "<stall ms> <bare ms>",
// or nothing on a failure. Nothing here touches TLS before the test: the process's first use of
// it (the library loaded, its context made, the handshake) is the test's own. The server's
// certificate is one this process does not trust, as a person's first try of a new server may
// meet; the test ends at its refusal, said on the page.
int firstTest(int argc, char** argv, quint16 port)
{
    QApplication app(argc, argv);
    FormEmail page;
    page.show();
    page.findChild<QLineEdit*>("lineEditSMTP")->setText(QStringLiteral("127.0.0.1"));
    page.findChild<QSpinBox*>("spinBoxPort")->setValue(port);
    page.findChild<QCheckBox*>("checkBoxSSL")->setChecked(true);
    page.findChild<QLineEdit*>("lineEditEmail")->setText(QStringLiteral("kassa@example.test"));
    page.findChild<QLineEdit*>("lineEditSubject")->setText(QStringLiteral("bench"));
    // The window shown and idle first.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();

    // The refusal is said in an error box, which without a window to show it in goes to the log.
    static QString told;
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { told += text; });
    bool sent = false;
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    bench::StallWatch watch;
    const double start = bench::nowSeconds();
    watch.start();
    QTimer::singleShot(0, &page,
                       [&]
                       {
                           page.findChild<QPushButton*>("pushButtonTest")->click();
                           auto* mail = page.findChild<TMailSender*>();
                           if (!mail)
                               return loop.quit();
                           QObject::connect(mail, &TMailSender::failed, &loop,
                                            [&]
                                            {
                                                // Only an answer that came through TLS counts.
                                                sent = told.contains(QStringLiteral("сертификат"));
                                                loop.quit();
                                            });
                       });
    loop.exec();
    qInstallMessageHandler(nullptr);
    if (!sent)
        std::fprintf(stderr, "the test said: %s\n", qPrintable(told));
    const double stall = watch.stop();
    const double took = bench::nowSeconds() - start;
    if (!sent)
        return 1;
    QEventLoop idle;
    QTimer::singleShot(int(took * 1e3) + 1, &idle, &QEventLoop::quit);
    watch.start();
    idle.exec();
    std::printf("%.3f %.3f\n", stall, watch.stop());
    return 0;
}
} // namespace

// The longest stretch of the watch over a bare event loop for `seconds`.
double bareLoop(double seconds)
{
    bench::StallWatch watch;
    QEventLoop idle;
    QTimer::singleShot(int(std::min(seconds, 10.0) * 1e3) + 1, &idle, &QEventLoop::quit);
    watch.start();
    idle.exec();
    return watch.stop();
}

void stallFigure(const char* name, double stall, double bare)
{
    char measured[64];
    std::snprintf(measured, sizeof measured, "%.0f ms", stall);
    char baseline[96];
    std::snprintf(baseline, sizeof baseline, "%.0f ms (bare loop, as long, 10 s at most)", bare);
    bench::figure(name, measured, baseline, bench::stallRatio(stall, bare), bench::StallGoal);
}

int receipt(int argc, char** argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(kassadesk);
    constexpr int Lines = 1000;
    useTemporaryProgramStore(qEnvironmentVariable("HOME"));
    struct Till : CashierTill
    {
        Till() : CashierTill(Wire::WiFiTcp, MainStackedWidget::ReceiptPage, QStringLiteral("Чек"), 0) {}
    } till;
    if (!till.joinPage<FormReceipt>())
    {
        bench::failed(ReceiptAdd, "the stack did not join the register");
        return 0;
    }
    whenModal<TDialogOperator>(
        [](TDialogOperator* dialog)
        {
            typeInto(field<QLineEdit>(dialog, "lineEditOperator"), till::Cashier);
            typeInto(field<QLineEdit>(dialog, "lineEditOperatorINN"), till::CashierINN);
            field<QRadioButton>(dialog, "radioButton_02")->click();
            press(dialog, QDialogButtonBox::Ok);
        });
    till.item(till.itemText)->click();
    if (!QTest::qWaitFor([&till] { return till.stack->currentIndex() == MainStackedWidget::ReceiptPage; },
                         10000))
    {
        bench::failed(ReceiptAdd, "the receipt page did not open");
        return 0;
    }
    auto* table = field<QTableWidget>(till.page, "tableWidgetGoods");
    bench::StallWatch watch;
    double start = bench::nowSeconds();
    watch.start();
    for (int i = 0; i < Lines; ++i)
        till.addBread();
    const double added = watch.stop();
    double took = bench::nowSeconds() - start;
    if (table->rowCount() != Lines)
    {
        bench::failed(ReceiptAdd, "a line did not come");
        return 0;
    }
    stallFigure(ReceiptAdd, added, bareLoop(took));

    start = bench::nowSeconds();
    watch.start();
    till.pay(200500.00);
    const bool sent = till.settled() && QTest::qWaitFor([table] { return table->rowCount() == 0; }, 30000) &&
                      till.sim->documentLog().size() > 0;
    const double sending = watch.stop();
    took = bench::nowSeconds() - start;
    if (!sent)
    {
        bench::failed(ReceiptSend, "the receipt was not taken");
        return 0;
    }
    stallFigure(ReceiptSend, sending, bareLoop(took));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--first-test") == 0)
        return firstTest(argc, argv, quint16(std::atoi(argv[2])));
    if (argc > 1 && std::strcmp(argv[1], "--receipt") == 0)
        return receipt(argc, argv);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toLocal8Bit().constData(), 1);
    // Nothing the bench runs may reach the real home: data and cache go there too.
    setenv("XDG_DATA_HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CACHE_HOME", home.path().toLocal8Bit().constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The shell that popen starts is /proc/self/exe to itself.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    // The TLS server, a program of its own, for every repetition.
    SmtpTestServer::Options tls;
    tls.security = SmtpTestServer::Security::Tls;
    SmtpTestServer smtp(tls);
    if (!smtp.start())
    {
        bench::failed(Name, "no TLS SMTP server (python3-aiosmtpd and openssl)");
        return 1;
    }
    const std::string receiptCommand = std::string("'") + self + "' --receipt";
    const std::string command = std::string("'") + self + "' --first-test " + std::to_string(smtp.port());
    const int repetitions = bench::repetitions(7);
    std::vector<double> m, b;
    for (int i = 0; i < repetitions; ++i)
    {
        FILE* child = popen(command.c_str(), "r");
        double stall = -1, bare = -1;
        if (!child || std::fscanf(child, "%lf %lf", &stall, &bare) != 2 || pclose(child) != 0 || stall < 0)
        {
            bench::failed(Name, "a test did not send");
            return 0;
        }
        m.push_back(stall / 1e3);
        b.push_back(bare / 1e3);
    }
    const double worst = *std::max_element(m.begin(), m.end());
    const double bare = *std::max_element(b.begin(), b.end());
    char measured[128];
    std::snprintf(measured, sizeof measured, "%.0f ms (worst of %d; median %.0f ms)", worst * 1e3,
                  repetitions, bench::median(m) * 1e3);
    char baseline[96];
    std::snprintf(baseline, sizeof baseline, "%.0f ms (bare loop, as long)", bare * 1e3);
    bench::figure(Name, measured, baseline, bench::stallRatio(worst * 1e3, bare * 1e3), bench::StallGoal);
    std::fflush(stdout);
    // The receipt in a process of its own too: its settings stay in the run's folder.
    return std::system(receiptCommand.c_str()) == 0 ? 0 : 1;
}
