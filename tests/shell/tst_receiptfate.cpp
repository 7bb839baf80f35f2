#define KD_SHOTS_OF_BOXES

// Receipts and corrections whose answer is lost, through the real page stack joined over loopback
// TCP (the Wi-Fi link) to the register simulator, driven as a cashier drives them. The register
// makes the document but its answer never comes (lost, damaged, or the link cut right after the
// close), and the ФН cannot be read at first. Whatever the cashier does next (presses again,
// leaves the page and comes back, restarts the program), the page asks the ФН before anything
// goes and says what it holds; once the ФН answers, the document is known to be made, and the
// register never gets it twice: one receipt in the archive, each goods line carried once.
// And the ФН's question goes while the box about the lost answer is still open.

#include "answerends.h"
#include "connection/cashiertill.h"
#include "connection/connectionfixture.h"
#include "errorboxes.h"
#include "fulldisk.h"
#include "programstore.h"
#include "receipttags.h"
#include "screenshots.h"

#include "formextcorrection.h"
#include "formreceipt.h"
#include "mainstackedwidget.h"
#include "settingskeys.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "trequestlock.h"
#include "tsettingssaver.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

enum class Document
{
    Sale,
    Correction,
    // A sale whose lines go one by one as they are added; the closing alone is lost.
    Portions
};
Q_DECLARE_METATYPE(Document)

// How the close's answer is lost, and how the ФН's reads fail after it.
enum class Way
{
    LostThenSilentRead,
    LostThenDamagedRead,
    DamagedThenRefusedRead,
    // The link goes right after the close reached the register, and comes back.
    LinkCut
};
Q_DECLARE_METATYPE(Way)

enum class Next
{
    PressAgain,
    LeaveAndComeBack,
    Restart
};
Q_DECLARE_METATYPE(Next)

namespace
{
using namespace till;

const QString Milk = QStringLiteral("Молоко");

void fillMilk(TDialogProduct* dialog)
{
    field<QComboBox>(dialog, "comboBoxTaxGroup")->setCurrentIndex(1);
    typeInto(field<QLineEdit>(dialog, "lineEditName"), Milk);
    typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity"), 1.0);
    typeInto(field<QLineEdit>(dialog, "lineEditUnitQuantity"), "шт");
    typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice"), 99.50);
    field<QComboBox>(dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
    press(dialog, QDialogButtonBox::Ok);
}

// Answers the first modal dialog of its kind while it lives, and only then.
template <class T> class ModalAnswer
{
public:
    explicit ModalAnswer(std::function<void(T*)> answer) : action(std::move(answer))
    {
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll,
                         [this]()
                         {
                             if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget()))
                             {
                                 poll.stop();
                                 ++shown;
                                 action(dialog);
                             }
                         });
        poll.start();
    }
    int shown = 0;

private:
    std::function<void(T*)> action;
    QTimer poll;
};

// The register with an open shift and the page stack joined to it, with the page of the document.
struct FateTill : CashierTill
{
    Document document;

    explicit FateTill(Document doc)
        : CashierTill(Wire::WiFiTcp,
                      doc == Document::Correction ? MainStackedWidget::ExtCorrectionPage
                                                  : MainStackedWidget::ReceiptPage,
                      doc == Document::Correction ? QStringLiteral("Коррекция") : QStringLiteral("Чек"), 0),
          document(doc)
    {
        sim->modifyState([](regsim::RegisterState& s) { s.drawerCash = 100000; });
        sim->setParameter(214, QByteArray(1, char(3)));
    }
    bool join()
    {
        if (!joinPage<FormReceipt, FormExtCorrection>())
            return false;
        stack->show();
        stack->protocolLayer()->setAnswerTimeout(400);
        return true;
    }
    // The page's item, the cashier dialog answered: true once the page is in front.
    bool open(int waitMs = 10000)
    {
        ModalAnswer<TDialogOperator> cashier(
            [](TDialogOperator* dialog)
            {
                typeInto(field<QLineEdit>(dialog, "lineEditOperator"), Cashier);
                typeInto(field<QLineEdit>(dialog, "lineEditOperatorINN"), CashierINN);
                field<QRadioButton>(dialog, "radioButtonSale")->click();
                field<QRadioButton>(dialog, "radioButton_02")->click();
                press(dialog, QDialogButtonBox::Ok);
            });
        return StackRegsim::open(itemText, pageIndex, waitMs);
    }
    void addLine(void (*fill)(TDialogProduct*))
    {
        ModalAnswer<TDialogProduct> goods(fill);
        field<QPushButton>(page, "pushButtonProduct")->click();
        QTRY_VERIFY(goods.shown == 1);
    }
    // Joined, the page open and the two lines of every case entered and settled: true when so.
    bool twoLines()
    {
        if (!join() || !open())
            return false;
        addLine(fillBread);
        if (!settled())
            return false;
        addLine(fillMilk);
        return settled();
    }
    void payAll()
    {
        ModalAnswer<TDialogPayment> payment(
            [](TDialogPayment* dialog)
            {
                typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxCash"), 300.00);
                press(dialog, QDialogButtonBox::Ok);
            });
        field<QPushButton>(page, "pushButtonPayment")->click();
        QTRY_VERIFY(payment.shown == 1);
    }
    // "Закрыть чек" once more: while the fate is unknown the page asks the ФН instead of taking
    // a payment; true when no payment was asked for.
    bool payAgainAsks()
    {
        ModalAnswer<TDialogPayment> payment([](TDialogPayment* dialog) { dialog->reject(); });
        field<QPushButton>(page, "pushButtonPayment")->click();
        QTest::qWait(100);
        return payment.shown == 0;
    }
    QTableWidget* table() const { return field<QTableWidget>(page, "tableWidgetGoods"); }
    // The receipts (or corrections) the ФН keeps.
    int kept() const
    {
        const int type = document == Document::Correction ? 31 : 3;
        int n = 0;
        for (const auto& document : sim->state().archive)
            if (document.ffdType == type)
                ++n;
        return n;
    }
    // The documents that reached the register, before a restart (whose join empties the log) too.
    QList<QByteArray> documents() const
    {
        QList<QByteArray> all = before;
        for (const auto& entry : sim->commandLog())
            if (entry.command == 0x53)
                all << entry.data;
        return all;
    }
    int documentsSent() const { return documents().size(); }
    // How often a line reached the register in any document that carried it.
    int carried(const QString& name) const
    {
        int n = 0;
        for (const QByteArray& data : documents())
            n += data.count(text(1030, name));
        return n;
    }
    bool restart()
    {
        before = documents();
        page = nullptr;
        lock = nullptr;
        stack.reset();
        return join();
    }

private:
    QList<QByteArray> before;
};

} // namespace

class TestReceiptFate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void sale_data() { rows(); }
    void sale() { lostAndAsked(Document::Sale); }
    void correction_data() { rows(); }
    void correction() { lostAndAsked(Document::Correction); }
    void portions_data() { rows(); }
    void portions() { lostAndAsked(Document::Portions); }

    void endedInFlight_data();
    void endedInFlight();
    void fnAskedUnderTheBox_data();
    void fnAskedUnderTheBox();
    void unknownFateOnAFullDisk_data();
    void unknownFateOnAFullDisk();

private:
    void rows();
    void lostAndAsked(Document document);

    QTemporaryDir tmp;
};

void TestReceiptFate::initTestCase()
{
    Q_INIT_RESOURCE(kassadesk);
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestReceiptFate::init()
{
    QVERIFY(seedStore());
}

void TestReceiptFate::rows()
{
    QTest::addColumn<Way>("way");
    QTest::addColumn<Next>("next");
    const QPair<const char*, Way> ways[] = {{"lost answer, silent ФН read", Way::LostThenSilentRead},
                                            {"lost answer, damaged ФН read", Way::LostThenDamagedRead},
                                            {"damaged answer, refused ФН read", Way::DamagedThenRefusedRead},
                                            {"link cut after the close, and back", Way::LinkCut}};
    const QPair<const char*, Next> nexts[] = {{"press again", Next::PressAgain},
                                              {"leave the page and come back", Next::LeaveAndComeBack},
                                              {"restart", Next::Restart}};
    for (const auto& way : ways)
        for (const auto& next : nexts)
            QTest::addRow("%s, %s", way.first, next.first) << way.second << next.second;
}

void TestReceiptFate::lostAndAsked(Document document)
{
    QFETCH(Way, way);
    QFETCH(Next, next);
    if (document == Document::Portions)
        store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    FateTill till(document);
    QVERIFY(till.twoLines());
    QCOMPARE(till.table()->rowCount(), 2);
    const int before = till.kept();
    const int sent = till.documentsSent();

    // What the person was told last, once the register is idle and the page's buttons are back.
    auto told = [&](int boxesBefore, const QString& part)
    {
        return QTest::qWaitFor(
            [&]()
            {
                for (int i = boxesBefore; i < errors.count(); ++i)
                    if (errors.boxes.at(i).text.contains(part))
                        return till.idle() && (!till.lock || !till.lock->isLocked());
                return false;
            },
            20000);
    };
    // On a real display with KD_SHOTS_DIR set: the page and the last box as the person sees them.
    auto shoot = [&](const char* moment)
    {
        const QString name =
            QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
            QLatin1Char('-') + QLatin1String(moment);
        till.stack->resize(900, 700);
        saveShot(till.stack.get(), name + QStringLiteral(".png"));
        if (!errors.boxes.isEmpty())
            saveBoxShot(errors.boxes.last(), name + QStringLiteral("-box.png"));
    };
    const QString unknown = QStringLiteral("узнать, оформлен ли документ, не удалось");
    const QString notResent = QStringLiteral("повторно не отправлен");
    // Never twice: one document kept, each line carried once, no close after the first.
    auto once = [&]()
    {
        return till.kept() == before + 1 && till.carried(Bread) == 1 && till.carried(Milk) == 1 &&
               till.documentsSent() == sent + 1;
    };

    Ports ports;
    if (way == Way::LinkCut)
    {
        regsim::FaultSpec lost;
        lost.command = 0x53;
        lost.lostAnswer = true;
        till.sim->armFault(lost);
        ports = portsOf(till.reg);
    }
    else
    {
        // The ФН's state and shift record fail from the document on; the rest of the register
        // answers, so that it is joined again after a restart.
        armLoss(*till.sim,
                way == Way::LostThenSilentRead    ? Loss::LostThenSilentRead
                : way == Way::LostThenDamagedRead ? Loss::LostThenDamagedRead
                                                  : Loss::DamagedThenRefusedRead,
                {200, 206});
    }
    till.payAll();
    if (way == Way::LinkCut)
    {
        // Gone as soon as the register has made it.
        QTRY_VERIFY(till.kept() == before + 1);
        loseRegister(till.reg);
    }
    QVERIFY2(told(0, unknown), qPrintable(errors.texts()));
    QVERIFY2(errors.boxes.last().text.contains(notResent), qPrintable(errors.texts()));
    // The advice to check by hand names the document by its kind and sum besides its number: a
    // document made later (a report, say) may take that number when this one was never made.
    if (document != Document::Portions && way != Way::LinkCut)
        QVERIFY2(errors.boxes.last().text.contains(QStringLiteral(" в ФН — %1 на сумму 300.00 от ")
                                                       .arg(document == Document::Correction
                                                                ? QStringLiteral("чек коррекции")
                                                                : QStringLiteral("кассовый чек"))),
                 qPrintable(errors.texts()));
    QVERIFY2(once(), qPrintable(errors.texts()));
    // The lines stay, and the page says above them that the document's fate is not known.
    QCOMPARE(till.table()->rowCount(), 2);
    QVERIFY(!field<QLabel>(till.page, "labelUnknownFate")->isHidden());
    shoot("lost");

    if (way == Way::LinkCut)
    {
        QCOMPARE(bringBack(till.reg, ports), QString());
        QTRY_VERIFY_WITH_TIMEOUT(readsFactoryNumber(*till.stack, till.sim->factoryNumber()), 20000);
    }
    else
    {
        // The ФН still cannot be read: asked again, told again, nothing sent.
        const int boxes = errors.count();
        switch (next)
        {
        case Next::PressAgain:
            QVERIFY(till.payAgainAsks());
            break;
        case Next::LeaveAndComeBack:
        case Next::Restart:
            if (next == Next::Restart)
                QVERIFY(till.restart());
            else
                till.stack->slotGoToMainPage();
            // A page that opens anyway (a refused read does not stop it) is empty and says why;
            // the sale entered again is not sent while the first one's fate is unknown.
            if (till.open(3000))
            {
                QCOMPARE(till.table()->rowCount(), 0);
                QVERIFY(!field<QLabel>(till.page, "labelUnknownFate")->isHidden());
                QVERIFY2(told(boxes, unknown), qPrintable(errors.texts()));
                till.addLine(fillBread);
                QVERIFY(till.payAgainAsks());
                QVERIFY2(told(boxes + 1, unknown), qPrintable(errors.texts()));
            }
            break;
        }
        QVERIFY2(told(boxes, unknown), qPrintable(errors.texts()));
        QVERIFY2(once(), qPrintable(errors.texts()));
        shoot("still-unknown");
        till.sim->clearFaults();
    }

    // The ФН answers: the document is there, said with its number, and nothing goes again.
    const int boxes = errors.count();
    const quint32 number = till.sim->state().archive.last().number;
    switch (next)
    {
    case Next::PressAgain:
        QVERIFY(till.stack->currentIndex() == till.pageIndex || till.open());
        QVERIFY(till.payAgainAsks());
        QVERIFY2(
            told(boxes,
                 QStringLiteral("Документ принят ФН (ФД № %1). Повторно он не отправляется.").arg(number)),
            qPrintable(errors.texts()));
        // The page moves on as after the answer it never got.
        QTRY_COMPARE(till.table()->rowCount(), 0);
        break;
    case Next::LeaveAndComeBack:
    case Next::Restart:
        if (next == Next::Restart)
            QVERIFY(till.restart());
        else if (till.stack->currentIndex() != MainStackedWidget::MainPage)
            till.stack->slotGoToMainPage();
        QVERIFY(till.open());
        QVERIFY2(
            told(boxes,
                 QStringLiteral("документ принят ФН (ФД № %1). Повторно он не отправляется.").arg(number)),
            qPrintable(errors.texts()));
        // Named as the one sent before, with its sum.
        QVERIFY2(errors.boxes.last().text.contains(QStringLiteral(", отправленный ")) &&
                     errors.boxes.last().text.contains(QStringLiteral("на сумму 300.00")),
                 qPrintable(errors.texts()));
        QCOMPARE(till.table()->rowCount(), 0);
        break;
    }
    QVERIFY(field<QLabel>(till.page, "labelUnknownFate")->isHidden());
    QVERIFY2(once(), qPrintable(errors.texts()));
    QVERIFY(!store().contains(SettingsKeys::UnknownDocuments));
    shoot("known");
}

void TestReceiptFate::endedInFlight_data()
{
    QTest::addColumn<Document>("document");
    // Whether the ФН is silent when the page opens after the restart, and answers only later.
    QTest::addColumn<bool>("silentFirst");
    const QPair<const char*, Document> documents[] = {{"sale", Document::Sale},
                                                      {"correction", Document::Correction},
                                                      {"sale in portions", Document::Portions}};
    for (const auto& document : documents)
        for (bool silent : {false, true})
            QTest::addRow("%s, %s", document.first, silent ? "the ФН silent, then answers" : "the ФН answers")
                << document.second << silent;
}

void TestReceiptFate::endedInFlight()
{
    // The program ends (a crash, a kill, a power cut) after the close reached the register and
    // before its answer. Its record was on disk before the frame went: started again, the page
    // asks the ФН as it opens, says the receipt was made and that the program ended while it was
    // under way, and the sale entered again does not go: one receipt, each line carried once.
    QFETCH(Document, document);
    QFETCH(bool, silentFirst);
    if (document == Document::Portions)
        store().setValue("PortionPrintSales", 2);
    ErrorBoxes errors;
    FateTill till(document);
    QVERIFY(till.twoLines());
    const int before = till.kept();
    const int sent = till.documentsSent();
    regsim::FaultSpec held;
    held.command = 0x53;
    held.lostAnswer = true;
    till.sim->armFault(held);
    till.payAll();
    // The moment the register has the close, another process reads the settings file.
    QTRY_VERIFY_WITH_TIMEOUT(till.documentsSent() == sent + 1, 10000);
    QProcess cat;
    cat.start(QStringLiteral("cat"), {store().fileName()});
    QVERIFY(cat.waitForFinished(5000));
    const QByteArray onDisk = cat.readAllStandardOutput();
    QVERIFY2(onDisk.contains("unknownDocuments") && onDisk.contains("underWay"), onDisk.constData());
    QCOMPARE(errors.count(), 0);

    // Ended with the close under way, and started again on the same store.
    QVERIFY(till.restart());
    till.sim->clearFaults();
    const QString ended = QStringLiteral("программа завершилась до ответа ККТ на него");
    auto told = [&](int boxesBefore, const QString& part)
    {
        return QTest::qWaitFor(
            [&]()
            {
                for (int i = boxesBefore; i < errors.count(); ++i)
                    if (errors.boxes.at(i).text.contains(part))
                        return till.idle() && (!till.lock || !till.lock->isLocked());
                return false;
            },
            20000);
    };
    if (silentFirst)
    {
        armSilentReads(*till.sim, {200, 206});
        till.open(3000);
        QVERIFY2(told(0, QStringLiteral("узнать, оформлен ли документ, не удалось")),
                 qPrintable(errors.texts()));
        QVERIFY2(errors.boxes.last().text.contains(ended), qPrintable(errors.texts()));
        till.sim->clearFaults();
        till.stack->slotGoToMainPage();
    }
    const int boxes = errors.count();
    const quint32 number = till.sim->state().archive.last().number;
    QVERIFY(till.open());
    QVERIFY2(
        told(boxes, QStringLiteral("документ принят ФН (ФД № %1). Повторно он не отправляется.").arg(number)),
        qPrintable(errors.texts()));
    QVERIFY2(errors.boxes.last().text.contains(ended) &&
                 errors.boxes.last().text.contains(QStringLiteral("на сумму 300.00")),
             qPrintable(errors.texts()));
    QCOMPARE(till.table()->rowCount(), 0);
    // The sale entered again goes as a new one only if the person closes it: nothing went yet.
    QCOMPARE(till.documentsSent(), sent + 1);
    QCOMPARE(till.kept(), before + 1);
    QCOMPARE(till.carried(Bread), 1);
    QCOMPARE(till.carried(Milk), 1);
    QVERIFY(!store().contains(SettingsKeys::UnknownDocuments));
    // On a real display with KD_SHOTS_DIR set: the page and the box as the person sees them.
    if (!silentFirst && document == Document::Sale)
    {
        till.stack->resize(900, 700);
        saveShot(till.stack.get(), QStringLiteral("ended-in-flight.png"));
        saveBoxShot(errors.boxes.last(), QStringLiteral("ended-in-flight-box.png"));
    }
}

void TestReceiptFate::fnAskedUnderTheBox_data()
{
    QTest::addColumn<QString>("itemText");
    QTest::newRow("sales receipt") << QStringLiteral("Чек");
    QTest::newRow("report on settlements") << QStringLiteral("Отчёт о текущем состоянии расчетов");
}

void TestReceiptFate::fnAskedUnderTheBox()
{
    // The document's answer is damaged, and the person leaves the box about it open: the ФН is
    // asked at once all the same, and what it holds is told into that box.
    QFETCH(QString, itemText);
    const bool receipt = itemText == QStringLiteral("Чек");
    ErrorBoxes errors;
    FateTill till(Document::Sale);
    QVERIFY(till.join());
    if (receipt)
    {
        QVERIFY(till.open());
        till.addLine(fillBread);
        QVERIFY(till.settled());
    }
    till.sim->clearCommandLog();
    regsim::FaultSpec damaged;
    damaged.command = 0x53;
    damaged.badCrc = true;
    till.sim->armFault(damaged);
    // Each document's question is the ФН's state after the document went.
    auto asked = [&]()
    {
        bool afterDocument = false;
        for (const auto& entry : till.sim->commandLog())
        {
            if (entry.command == 0x53)
                afterDocument = true;
            else if (afterDocument && entry.command == 0x5C &&
                     entry.data.startsWith(QByteArray::fromHex("c800")))
                return true;
        }
        return false;
    };
    bool askedUnderTheBox = false;
    QElapsedTimer open;
    errors.holdOpen(
        [&]()
        {
            if (!open.isValid())
                open.start();
            if (asked())
                askedUnderTheBox = true;
            return askedUnderTheBox || open.elapsed() > 2000;
        });
    if (receipt)
        till.payAll();
    else
        QVERIFY(till.click(itemText));
    QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1 && !errors.isOpen(), 10000);
    QVERIFY2(askedUnderTheBox, qPrintable(errors.texts()));
    QVERIFY(errors.boxes.first().text.contains(TError::codeLine(0x101F)));
}

void TestReceiptFate::unknownFateOnAFullDisk_data()
{
    QTest::addColumn<bool>("receipt");
    QTest::newRow("cash in") << false;
    QTest::newRow("sales receipt") << true;
}

void TestReceiptFate::unknownFateOnAFullDisk()
{
    // The settings cannot be written when a document's fate becomes unknown: the person is told
    // at once that a restart would forget it and how to check; the program writes it once there
    // is room, before it closes; started again, it asks the ФН first and nothing goes twice.
    QFETCH(bool, receipt);
    FullDisk disk;
    MOUNT_FULL_DISK_OR_SKIP(disk, tmp.filePath(QStringLiteral("Quorvane")));
    QVERIFY(seedStore());
    ErrorBoxes errors;
    FateTill till(Document::Sale);
    till.sim->modifyState([](regsim::RegisterState& s) { s.depositCount = 2; });
    QVERIFY(till.join());
    // Cash in as the person types it on its page.
    auto cashIn = [&]()
    {
        QVERIFY(till.click(QStringLiteral("Внесение наличных")));
        QWidget* page = till.stack->currentWidget();
        field<QLineEdit>(page, "lineEditOperatorName")->setText(Cashier);
        field<QDoubleSpinBox>(page, "doubleSpinBoxCash")->setValue(100.00);
        field<QDialogButtonBox>(page, "buttonBox")->button(QDialogButtonBox::Ok)->click();
    };
    if (receipt)
    {
        QVERIFY(till.open());
        till.addLine(fillBread);
        QVERIFY(till.settled());
    }
    const QString file = store().fileName();
    auto onDisk = [&file]()
    {
        QFile settings(file);
        return settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray();
    };
    QVERIFY(disk.fill());
    armLoss(*till.sim, Loss::LostThenSilentRead, {200, 206, 301});
    if (receipt)
        till.payAll();
    else
        cashIn();
    // The lost answer's box, and the fate joining it, once the ФН's reads have ended.
    QTRY_VERIFY_WITH_TIMEOUT(
        till.idle() && !errors.boxes.isEmpty() &&
            errors.boxes.last().text.contains(QStringLiteral("узнать, оформлен ли документ, не удалось")),
        15000);
    // Before that, as the document went, at most once (once a run until a write goes through):
    // a program ending before its answer would not know of it after a restart.
    int toldAhead = 0;
    for (const TError::Box& box : errors.boxes)
        toldAhead +=
            box.text.contains(QStringLiteral("Документы отправляются, но сведения о них не сохраняются"));
    QVERIFY2(toldAhead <= 1, qPrintable(errors.texts()));
    if (!receipt)
        QCOMPARE(toldAhead, 1);
    const QString told = errors.boxes.last().text;
    for (const QString& part : {QStringLiteral("узнать, оформлен ли документ, не удалось"),
                                QStringLiteral("Недостаточно места на диске"),
                                QStringLiteral("после перезапуска программа не будет знать о нём"),
                                receipt ? QStringLiteral("проверьте, есть ли в ФН документ № ")
                                        : QStringLiteral("проверьте счётчик ККТ")})
        QVERIFY2(told.contains(part), qPrintable(part + QStringLiteral(" | ") + told));
    QVERIFY(!onDisk().contains("unknownDocuments"));

    // Room again: written before the program closes, and nothing is left to tell.
    disk.free();
    const int boxes = errors.count();
    QVERIFY(TSettingsSaver::settleBeforeLeaving(TSettingsSaver::Leaving::Close, till.stack.get()));
    QCOMPARE(errors.count(), boxes);
    QVERIFY(onDisk().contains("unknownDocuments"));

    // Started again, with the ФН answering: asked first, told, not sent again.
    const regsim::RegisterState before = till.sim->state();
    QVERIFY(till.restart());
    till.sim->clearFaults();
    if (receipt)
    {
        QVERIFY(till.open());
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() > boxes && errors.boxes.last().text.contains(
                                                               QStringLiteral("документ принят ФН (ФД № ")),
                                 15000);
    }
    else
    {
        cashIn();
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() > boxes && errors.boxes.last().text.contains(QStringLiteral(
                                                               "Внесение наличных № 3 принято ККТ: 100.00. "
                                                               "Повторно не отправляется.")),
                                 15000);
    }
    QVERIFY(till.waitIdle());
    const regsim::RegisterState after = till.sim->state();
    QCOMPARE(after.archive.size(), before.archive.size());
    QCOMPARE(after.depositCount, before.depositCount);
    QCOMPARE(till.kept(), receipt ? 1 : 0);
    QVERIFY(!onDisk().contains("unknownDocuments"));
}

QTEST_MAIN(TestReceiptFate)
#include "tst_receiptfate.moc"
