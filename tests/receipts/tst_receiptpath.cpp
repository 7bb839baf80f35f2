/*
 * Runs one sale from the cashier's dialogs to the bytes the register stores. The registration is
 * read first because its tax systems go to the operator dialog; the goods and their total must be
 * in the check before the payment dialog receives it. Each dialog's results land in one
 * LS::TCheck, which TDocument then sends through the same protocol layer that served the
 * registration request. The outcome is compared byte for byte with a tag list framed by hand, so
 * the expectation does not depend on the program's own encoder.
 */
#include "dialogdriver.h"
#include "errorboxes.h"
#include "programstore.h"
#include "regsimrig.h"
#include "tdialogitemcode.h"
#include "tdialogoperator.h"
#include "tdialogpayment.h"
#include "tdialogproduct.h"
#include "tdocument.h"
#include "tdocumentrequisites.h"
#include "tgetsettings.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace
{
// One item of a tag list, framed here by hand: tag and length little-endian, then the value.
QByteArray item(quint16 tag, const QByteArray& value)
{
    // The length counts the value alone, without these four bytes. Tag 1055 (0x041F) with the
    // value 02 becomes 1F 04 01 00 02. Because a value may itself be a run of items, a goods line
    // nests inside tag 1059.
    QByteArray bytes;
    bytes.append(char(tag & 0xFF)).append(char(tag >> 8));
    bytes.append(char(value.size() & 0xFF)).append(char(value.size() >> 8));
    return bytes + value;
}

// IBM 866 takes one byte per character, so the length in the item equals the number of characters.
QByteArray text(quint16 tag, const QString& value)
{
    return item(tag, QTextCodec::codecForName("IBM 866")->fromUnicode(value));
}

// The digits are the bytes in the order they are sent, so numbers are written low byte first:
// "1E23" is 0x231E, or 8990.
QByteArray hex(quint16 tag, const char* value)
{
    return item(tag, QByteArray::fromHex(value));
}

// Ends the program when the name or the class does not match, so the dialog handlers need no null
// checks.
template <class T> T* field(QWidget* dialog, const char* name)
{
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}
} // namespace

// A sale as a cashier makes it, through the dialogs' own widgets, assembled as the sales page
// assembles it and sent by the document object over a pseudo-terminal to the simulated register.
class TestReceiptPath : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void saleThroughTheDialogs();

private:
    QTemporaryDir tmp;
};

void TestReceiptPath::initTestCase()
{
    QVERIFY(tmp.isValid());
    useTemporaryProgramStore(tmp.path());
}

void TestReceiptPath::cleanupTestCase()
{
    // The requisites are set for the whole program, not for one document object, so the test's
    // texts are taken out again at the end.
    setDocumentRequisites(TDocumentRequisites());
}

void TestReceiptPath::saleThroughTheDialogs()
{
    // The test sends no command to open a shift, so the register starts with one open. The tax
    // systems 0x06 have two bits set, and the operator dialog below receives this value from the
    // register's answer.
    regsim::RegisterState state = regsim::RegisterState::fiscalDefaults();
    state.factoryNumber = QStringLiteral("00007777");
    state.shiftOpen = true;
    state.shiftNumber = 1;
    state.taxSystems = 0x06;
    RegsimRig rig;
    const QString failure = rig.start(state,
                                      [](regsim::RegisterSimulator& sim)
                                      {
                                          sim.setKeepAliveIntervalMs(50);
                                          sim.setFrameGapMs(200);
                                      });
    // An empty string means the rig has started. The layer pointer is used only after this check.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    TCommonProtocolLayer& layer = *rig.layer;

    // The settlement requisites of the program settings, taken when the ФН has none.
    TDocumentRequisites requisites;
    // These two texts must come back in the expected bytes, as tags 1009 and 1187.
    requisites.getAddressBlock = [] { return QStringLiteral("г. Тверь, ул. Советская, д. 5"); };
    requisites.getPlaceText = [] { return QStringLiteral("Магазин №1"); };
    setDocumentRequisites(requisites);

    // Created before the first dialog, so that an error box from any of them is counted; the count
    // is checked once the payment dialog has closed.
    ErrorBoxes boxes;
    QWidget page;
    LS::TCheck check;

    // The page reads the registration, then asks for the cashier.
    TGetSettings settings;
    // Joined both ways: commands go down to the layer and its answers come back. The lambda below
    // writes into the check by reference, which holds because settings is declared after it and so
    // destroyed first.
    connect(&settings, &TProtocol::signalCommand, &layer, &TCommonProtocolLayer::slotCommand);
    connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &settings, &TProtocol::slotAnswer);
    connect(&settings, &TGetSettings::signalGetFiscalizationResultFN, this,
            [&check](quint16, LS::TFiscalizationResultFN& result) { check.fiscalizationResult = result; });
    // The spy has to exist before the request, or the end of the session could be missed.
    QSignalSpy read(&settings, &TGetSettings::signalSessionCompleted);
    QQueue<quint16> numbers{{201}};
    settings.slotGetSettings(30, numbers);
    QVERIFY(read.wait(10000));
    QCOMPARE(check.fiscalizationResult.quint8TaxSystems, quint8(0x06));

    // The handler is registered before exec, which runs its own event loop and does not return
    // until the dialog has closed.
    whenModal<TDialogOperator>(
        [](TDialogOperator* dialog)
        {
            typeInto(field<QLineEdit>(dialog, "lineEditOperator"), "Петрова А.В.");
            typeInto(field<QLineEdit>(dialog, "lineEditOperatorINN"), "500100732259");
            field<QRadioButton>(dialog, "radioButton_02")->click();
            press(dialog, QDialogButtonBox::Ok);
        });
    auto* cashier = new TDialogOperator(check.fiscalizationResult.quint8TaxSystems, false, 0, &page);
    QCOMPARE(cashier->exec(), int(QDialog::Accepted));
    // The results are read after exec and before the delete. The calculation sign was not touched
    // in the dialog, so this is its opening value.
    check.qstrCashier = cashier->getOperator();
    check.qstrCashierINN = cashier->getOperatorINN();
    check.iCalculationSign = cashier->getCalculationSign();
    check.quint8TaxSystem = cashier->getTaxationSystem();
    QCOMPARE(cashier->getTaxationSystemText(), QString("Упрощенная Доход"));
    delete cashier;

    // Milk by the piece, then cheese with its GS1 Data Matrix code and the price it carries.
    whenModal<TDialogProduct>(
        [](TDialogProduct* dialog)
        {
            // The rate list is moved here and left alone for the cheese, which is why tag 901 is
            // 01 in one expected line and 00 in the other.
            field<QComboBox>(dialog, "comboBoxTaxGroup")->setCurrentIndex(1);
            typeInto(field<QLineEdit>(dialog, "lineEditName"), "Молоко 3,2%");
            typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxQuantity"), 2.0);
            typeInto(field<QLineEdit>(dialog, "lineEditUnitQuantity"), "шт");
            typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxPrice"), 89.90);
            field<QComboBox>(dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
            press(dialog, QDialogButtonBox::Ok);
        });
    auto* milk = new TDialogProduct(&page);
    QCOMPARE(milk->exec(), int(QDialog::Accepted));
    // The same record is filled again for the cheese, so getGoods has to overwrite what the milk
    // left in it; a stale rate or price would show in the expected bytes.
    LS::TGoods goods;
    milk->getGoods(goods);
    check.qvecGoods.append(goods);
    delete milk;

    whenModal<TDialogProduct>(
        [](TDialogProduct* dialog)
        {
            typeInto(field<QLineEdit>(dialog, "lineEditName"), "Сыр Российский");
            typeInto(field<QLineEdit>(dialog, "lineEditUnitQuantity"), "шт");
            field<QComboBox>(dialog, "comboBoxFlagPayment")->setCurrentIndex(3);
            // The inner handler must be waiting before the tool button is clicked, since that
            // click opens a second modal dialog on top of the first. Ok on the product dialog is
            // pressed only after the code dialog has closed.
            whenModal<TDialogItemCode>(
                [](TDialogItemCode* code)
                {
                    field<QComboBox>(code, "comboBox")->setCurrentIndex(TDialogItemCode::GS1DataMatrix);
                    typeInto(field<QLineEdit>(code, "lineEditGTIN"), "04601234567893");
                    typeInto(field<QLineEdit>(code, "lineEditSerialNumber"), "5Fv3Kp9Qz");
                    // No price is typed in the product dialog. This one has to pass into the line
                    // and also end the item code as the digits 35640.
                    typeAmount(field<QDoubleSpinBox>(code, "doubleSpinBoxPrice"), 356.40);
                    press(code, QDialogButtonBox::Ok);
                });
            QTest::mouseClick(field<QToolButton>(dialog, "toolButtonItemCode"), Qt::LeftButton);
            press(dialog, QDialogButtonBox::Ok);
        });
    auto* cheese = new TDialogProduct(&page);
    QCOMPARE(cheese->exec(), int(QDialog::Accepted));
    cheese->getGoods(goods);
    check.qvecGoods.append(goods);
    delete cheese;
    // 2 × 89.90 = 179.80 for the milk plus 356.40 for the cheese gives 536.20.
    check.dTotal = 0;
    for (const LS::TGoods& line : qAsConst(check.qvecGoods))
        check.dTotal += line.dTotal;
    QCOMPARE(check.dTotal, 536.20);

    // Cash, and the receipt by e-mail.
    whenModal<TDialogPayment>(
        [](TDialogPayment* dialog)
        {
            // More than the 536.20 due. The whole 600.00 goes to the register, not the sum less
            // change: tag 1031 expects 60 EA, which is 0xEA60, or 60000 kopecks.
            typeAmount(field<QDoubleSpinBox>(dialog, "doubleSpinBoxCash"), 600.00);
            typeInto(field<QLineEdit>(dialog, "lineEditEmailOrPhone"), "buyer@shop.ru");
            press(dialog, QDialogButtonBox::Ok);
        });
    auto* payment = new TDialogPayment(check, &page);
    QCOMPARE(payment->exec(), int(QDialog::Accepted));
    check.payment() = payment->getPayment();
    delete payment;
    check.iSendMode = 0;
    QCOMPARE(boxes.count(), 0);

    TDocument document;
    document.setOwnerId(OwnerId::Receipt);
    connect(&document, &TProtocol::signalCommand, &layer, &TCommonProtocolLayer::slotCommand);
    connect(&layer, &TCommonProtocolLayer::sendResponseToCommand, &document, &TProtocol::slotAnswer);
    QStringList mailed;
    // The signal passes references, so the strings are copied: the address at index 0, the message
    // at index 1.
    connect(&document, &TDocument::signalSendMessage, this,
            [&mailed](QString& email, QString& message) { mailed << email << message; });
    QSignalSpy completed(&document, &TDocument::signalCompletedReceipt);
    // The signal is overloaded, so the variant carrying a quint16 has to be named.
    QSignalSpy refused(&document, qOverload<quint16>(&TProtocol::signalError));
    setActiveOwnerId(OwnerId::Receipt);
    document.slotReceipt(check);
    QVERIFY(completed.wait(10000));
    QCOMPARE(refused.count(), 0);

    // Price 1E 23 is 8990 kopecks. In the quantity, 03 is the number of decimals and D0 07 is
    // 2000, so 2.000. Tag 1214 is 04 for list index 3, one more than the index.
    const QByteArray milkLine = text(1030, "Молоко 3,2%") + hex(1079, "1E23") + hex(1023, "03D007") +
                                hex(901, "01") + hex(1212, "01") + text(1197, "шт") + hex(1214, "04");
    // 44 4D, the GTIN as six bytes, the serial number, the price in kopecks as digits.
    const QByteArray cheeseCode = QByteArray::fromHex("444D042F4EF3B2D5") + "5Fv3Kp9Qz" + "35640";
    // Price 38 8B is 35640 kopecks, and the untouched quantity is 1.000. The code is raw bytes, so
    // it goes through item and not text. Its GTIN stands high byte first, unlike the tags:
    // 0x042F4EF3B2D5 is 4601234567893.
    const QByteArray cheeseLine = text(1030, "Сыр Российский") + hex(1079, "388B") + hex(1023, "03E803") +
                                  hex(901, "00") + hex(1212, "01") + item(1162, cheeseCode) +
                                  text(1197, "шт") + hex(1214, "04");
    // The order counts, because the comparison is over bytes: the place, the goods lines as they
    // were appended, then the cashier, the payment and the buyer's address.
    const QByteArray items = text(1009, "г. Тверь, ул. Советская, д. 5") + text(1187, "Магазин №1") +
                             item(1059, milkLine) + item(1059, cheeseLine) + text(1021, "Петрова А.В.") +
                             text(1203, "500100732259") + hex(1055, "02") + hex(1054, "01") +
                             hex(1031, "60EA") + text(1008, "buyer@shop.ru");
    // The two size bytes, low one first, count the items alone and not the four bytes in front of
    // them.
    const QByteArray expected =
        QByteArray::fromHex("0400") + char(items.size() & 0xFF) + char(items.size() >> 8) + items;

    // Exactly one entry: the receipt reached the register once. Spaced hex makes a mismatch
    // readable in the test log.
    const QList<regsim::RegisterSimulator::DocumentLogEntry> log = rig.sim->documentLog();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().result, quint16(0));
    QCOMPARE(log.first().data.toHex(' '), expected.toHex(' '));
    // value returns an empty string when the signal did not come, so the test fails here instead
    // of reading past the end of the list.
    QCOMPARE(mailed.value(0), QString("buyer@shop.ru"));
    QVERIFY(!mailed.value(1).isEmpty());
}

QTEST_MAIN(TestReceiptPath)
#include "tst_receiptpath.moc"
