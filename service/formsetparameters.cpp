/*
 * Shows the register's general parameters, reads them in one session and writes them back in two.
 * slotGetSettings() first asks for the interface type; that answer resets the page and starts the
 * reading, whose answers fill the controls and are passed on to objWriteBack. The end of the
 * reading opens the page. OK queues the values, and the completion of that write starts the
 * separate write of the rate. Session numbers tell the answers meant for this page from others,
 * and the parameter number ties a control, its answer and its queued value together.
 */
#include "formsetparameters.h"
#include "ui_formsetparameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QSlider>

namespace
{
using W = TParameterWriteBack;

// The parameters of the reading, in the register's order.
const quint16 ReadOrder[] = {1, 9, 5, 4, 3, 13, 7, 8, 2, 6, 12, 14, 19, 16, 18, 15, 20};
// The first write session, in its order; the rate (1) goes alone afterwards.
const quint16 WriteOrder[] = {9, 5, 4, 3, 13, 7, 8, 14, 19, 2, 6, 12, 16, 18, 15, 20};
constexpr quint8 InterfaceRS232 = 1;

// Boxes ticked for a stored 0.
QByteArray zeroWhenTicked(const QCheckBox* box)
{
    // Ticked gives 0 and unticked gives 1, the mirror of the slots that tick their box when the
    // stored value, or its lowest bit, is 0.
    return W::u16(box->isChecked() ? 0 : 1);
}
} // namespace

// Wires the controls and registers a reader for each number of ReadOrder and WriteOrder. A new
// parameter needs an entry in both tables, a registration here and an answer slot that ends in
// answered().
FormSetParameters::FormSetParameters(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormSetParameters)
{
    ui->setupUi(this);
    connect(ui->horizontalSliderDelayPrinterReady, &QSlider::valueChanged, this,
            &FormSetParameters::slotDisplayDelayPrinterReady);
    connect(ui->horizontalSliderContrast, &QSlider::valueChanged, this,
            &FormSetParameters::slotDisplayContrast);
    connect(ui->horizontalSliderDatePeriodCRFM, &QSlider::valueChanged, this,
            &FormSetParameters::slotDisplayDatePeriodCRFM);
    connect(ui->horizontalSliderDelayDisplayReady, &QSlider::valueChanged, this,
            &FormSetParameters::slotDisplayDelayDisplayReady);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormSetParameters::slotWriteSettings);
    // valueChanged is emitted on a change alone, so the labels get their starting numbers by hand.
    slotDisplayDelayPrinterReady(ui->horizontalSliderDelayPrinterReady->value());
    slotDisplayContrast(ui->horizontalSliderContrast->value());
    slotDisplayDatePeriodCRFM(ui->horizontalSliderDatePeriodCRFM->value());
    slotDisplayDelayDisplayReady(ui->horizontalSliderDelayDisplayReady->value());

    auto combo = [](QComboBox* box)
    {
        // The reset happens at once, during registration; the returned function runs later, when
        // the value is wanted. It holds the pointer by value, because the parameter itself is gone
        // by then.
        W::resetCombo(box);
        return [box]() { return W::u16(W::comboValue(box)); };
    };
    auto slider = [this](quint16 number, QSlider* bar)
    {
        W::resetSlider(bar);
        // A slider registers two functions where a combo box registers one: the plain position of
        // the bar, and the value that W::sliderValue() gives for it.
        objWriteBack.add(
            number, [bar]() { return W::u16(quint16(bar->value())); },
            [bar]() { return W::u16(W::sliderValue(bar)); });
    };
    objWriteBack.add(1, combo(ui->comboBoxBaudCommunicationPort));
    objWriteBack.add(9, combo(ui->comboBoxProtocolStatus));
    slider(5, ui->horizontalSliderDelayPrinterReady);
    slider(4, ui->horizontalSliderContrast);
    objWriteBack.add(3, combo(ui->comboBoxPaperWidth));
    objWriteBack.add(13, combo(ui->comboBoxCutterWidth));
    objWriteBack.add(7, combo(ui->comboBoxCutter));
    objWriteBack.add(8, [box = ui->checkBoxAutomaticSegment]() { return zeroWhenTicked(box); });
    objWriteBack.add(14, [box = ui->checkBoxAccumulationFN]() { return W::u16(box->isChecked() ? 1 : 0); });
    objWriteBack.add(19, [box = ui->checkBoxClearCash]() { return zeroWhenTicked(box); });
    objWriteBack.add(2, combo(ui->comboBoxBaudDisplayPort));
    slider(6, ui->horizontalSliderDelayDisplayReady);
    slider(12, ui->horizontalSliderDatePeriodCRFM);
    objWriteBack.add(16, [box = ui->checkBoxPrinter]() { return zeroWhenTicked(box); });
    objWriteBack.add(18, [box = ui->checkBoxLogo]() { return zeroWhenTicked(box); });
    objWriteBack.add(15, [box = ui->checkBoxPrintCancelDocument]() { return zeroWhenTicked(box); });
    objWriteBack.add(20, combo(ui->comboBoxPrintProductFlag));

    hideOptionalRows();
}

FormSetParameters::~FormSetParameters()
{
    // The struct is no child of the page, so Qt does not delete it; the widgets it points to
    // belong to the page.
    delete ui;
}

// Hides the rows that appear only when the register answers for them. Visibility is state here and
// not just looks: the answer slots show a row again, and the write slots leave a parameter out
// while its control is hidden.
void FormSetParameters::hideOptionalRows()
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             ui->labelBaudCommunicationPort, ui->comboBoxBaudCommunicationPort, ui->labelTitleDisplay,
             ui->labelTitleDisplay1, ui->labelBaudDisplayPort, ui->comboBoxBaudDisplayPort,
             ui->labelTitleDelayDisplayReady, ui->horizontalSliderDelayDisplayReady,
             ui->labelDelayDisplayReady, ui->labelClearCash, ui->checkBoxClearCash, ui->labelCutterWidth,
             ui->comboBoxCutterWidth})
        widget->hide();
}

void FormSetParameters::slotGetSettings()
{
    emit signalGetTypeInterface(SessionInterface);
}

void FormSetParameters::slotGetTypeInterface(quint16 quint16Session, quint8 quint8TypeInterface)
{
    if (quint16Session != SessionInterface)
        return;
    quint8Interface = quint8TypeInterface;
    // The page is cleaned before the request goes out, so even an answer delivered inside the emit
    // lands on a reset control and is not wiped afterwards.
    hideOptionalRows();
    // Out-of-range values of the last reading go; each field starts from its own range.
    for (QComboBox* box : findChildren<QComboBox*>())
        W::resetCombo(box);
    // The search goes by parentage at any depth, so the sliders of rows hidden just above are
    // reset as well.
    for (QSlider* bar : findChildren<QSlider*>())
        W::resetSlider(bar);
    objWriteBack.startReading();
    // The signal takes the queue by non-const reference. A fresh copy of the table lets a receiver
    // empty it without spoiling the next reading.
    QQueue<quint16> numbers;
    for (quint16 number : ReadOrder)
        numbers.enqueue(number);
    emit signalGetSettings(SessionRead, numbers);
}

// Common end of the answer slots. It passes on the value as the register sent it, not as the
// control shows it: a box that displays only the lowest bit, for example, cannot tell 3 from 1.
void FormSetParameters::answered(quint16 quint16Number, quint16 quint16Value)
{
    objWriteBack.answered(quint16Number, W::u16(quint16Value));
}

void FormSetParameters::slotBaudRateCOM1(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    // An answer proves that the register has this parameter, so its row appears.
    // slotWriteSessionCompleted() sends no rate while the combo box is hidden.
    ui->labelBaudCommunicationPort->show();
    ui->comboBoxBaudCommunicationPort->show();
    W::setComboValue(ui->comboBoxBaudCommunicationPort, quint16Value);
    answered(1, quint16Value);
}

void FormSetParameters::slotProtocol(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setComboValue(ui->comboBoxProtocolStatus, quint16Value);
    answered(9, quint16Value);
}

void FormSetParameters::slotGetDelayPrinterReady(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setSliderValue(ui->horizontalSliderDelayPrinterReady, quint16Value);
    answered(5, quint16Value);
}

void FormSetParameters::slotGetContrast(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setSliderValue(ui->horizontalSliderContrast, quint16Value);
    answered(4, quint16Value);
}

void FormSetParameters::slotPaperWidth(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setComboValue(ui->comboBoxPaperWidth, quint16Value);
    answered(3, quint16Value);
}

void FormSetParameters::slotGetCutterModel(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setComboValue(ui->comboBoxCutterWidth, quint16Value);
    ui->labelCutterWidth->show();
    ui->comboBoxCutterWidth->show();
    answered(13, quint16Value);
}

void FormSetParameters::slotGetCutterMode(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setComboValue(ui->comboBoxCutter, quint16Value);
    answered(7, quint16Value);
}

void FormSetParameters::slotGetAutomaticSegment(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    // The whole value counts here: 0 ticks the box, while 1 or 2 leaves it clear.
    ui->checkBoxAutomaticSegment->setChecked(quint16Value == 0);
    answered(8, quint16Value);
}

void FormSetParameters::slotGetBaudDisplayPort(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    // Both titles are shared with the display delay row, so whichever of the two answers comes
    // shows them.
    ui->labelTitleDisplay->show();
    ui->labelTitleDisplay1->show();
    ui->labelBaudDisplayPort->show();
    ui->comboBoxBaudDisplayPort->show();
    W::setComboValue(ui->comboBoxBaudDisplayPort, quint16Value);
    answered(2, quint16Value);
}

void FormSetParameters::slotGetDelayDisplayReady(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    ui->labelTitleDisplay->show();
    ui->labelTitleDisplay1->show();
    ui->labelTitleDelayDisplayReady->show();
    ui->horizontalSliderDelayDisplayReady->show();
    ui->labelDelayDisplayReady->show();
    W::setSliderValue(ui->horizontalSliderDelayDisplayReady, quint16Value);
    answered(6, quint16Value);
}

void FormSetParameters::slotGetDatePeriodCRFM(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setSliderValue(ui->horizontalSliderDatePeriodCRFM, quint16Value);
    answered(12, quint16Value);
}

void FormSetParameters::slotGetShiftReportSettings(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    // Only the lowest bit counts, and not inverted: 1 and 3 tick the box, 0 and 2 clear it.
    ui->checkBoxAccumulationFN->setChecked((quint16Value & 1) == 1);
    answered(14, quint16Value);
}

void FormSetParameters::slotStatusClearCash(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    ui->labelClearCash->show();
    ui->checkBoxClearCash->show();
    // The lowest bit, inverted: 0 and 2 tick the box, 1 and 3 clear it.
    ui->checkBoxClearCash->setChecked((quint16Value & 1) == 0);
    answered(19, quint16Value);
}

void FormSetParameters::slotGetModePrinter(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    ui->checkBoxPrinter->setChecked(quint16Value == 0);
    answered(16, quint16Value);
}

void FormSetParameters::slotGetLogoSettings(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    ui->checkBoxLogo->setChecked((quint16Value & 1) == 0);
    answered(18, quint16Value);
}

void FormSetParameters::slotGetPrintCancelDocumentSettings(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    ui->checkBoxPrintCancelDocument->setChecked((quint16Value & 1) == 0);
    answered(15, quint16Value);
}

void FormSetParameters::slotGetPrintProductFlagSettings(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setComboValue(ui->comboBoxPrintProductFlag, quint16Value);
    answered(20, quint16Value);
}

// The page opens only now, when the answers are in, so nobody edits a half-filled form.
void FormSetParameters::slotReadSessionCompleted(quint16 quint16Session)
{
    if (quint16Session == SessionRead)
        slotGoToPage();
}

// Builds two parallel queues, numbers and values, in the order of WriteOrder. The rate is not in
// that table and waits for slotWriteSessionCompleted().
void FormSetParameters::slotWriteSettings()
{
    QQueue<quint16> numbers;
    QQueue<QByteArray> values;
    for (quint16 number : WriteOrder)
    {
        // Rows the register did not report stay hidden and are not the page's to write.
        const bool hiddenRow = (number == 13 && ui->comboBoxCutterWidth->isHidden()) ||
                               (number == 19 && ui->checkBoxClearCash->isHidden()) ||
                               (number == 2 && ui->comboBoxBaudDisplayPort->isHidden()) ||
                               (number == 6 && ui->horizontalSliderDelayDisplayReady->isHidden());
        // The test above uses isHidden(), which tells whether the row itself was hidden.
        // isVisible() would also be false whenever a parent is not on screen, and answered rows
        // would be dropped.
        if (!hiddenRow)
            objWriteBack.enqueue(number, numbers, values);
    }
    // Goes out whatever the queues hold, because the rate write and the return to the page hang on
    // the completion of this session.
    emit signalSettings(SessionWrite, numbers, values);
}

void FormSetParameters::slotWriteSessionCompleted(quint16 quint16Session)
{
    if (quint16Session == SessionWrite)
    {
        // The rate goes last and alone, and only a rate the register knows (0 to 3).
        QQueue<quint16> numbers;
        QQueue<QByteArray> values;
        // The order of the tests matters: head() may be read only after enqueue() has reported
        // success, since an empty queue has no head. A value of 3 is sent, while 4 skips the rate
        // session and goes straight to the page.
        if (!ui->comboBoxBaudCommunicationPort->isHidden() && objWriteBack.enqueue(1, numbers, values) &&
            W::fromU16(values.head()) <= 3)
        {
            // Both flags are set before the emit, because an acceptance may arrive while the
            // signal is still being delivered. Clearing the second drops the result of an earlier
            // write.
            boolRatePending = true;
            boolRateAccepted = false;
            emit signalSettings(SessionWriteRate, numbers, values);
            return;
        }
        slotGoToPage();
        return;
    }
    if (quint16Session == SessionWriteRate)
    {
        // Only the serial port that reaches this register follows its new rate, and only when
        // the register took it: otherwise the port would leave the register behind.
        const bool accepted = boolRatePending && boolRateAccepted;
        // Cleared whatever the outcome, so acceptances of later writes no longer touch
        // boolRateAccepted.
        boolRatePending = false;
        if (accepted && quint8Interface == InterfaceRS232)
            emit signalSetNewBaudRate(W::fromU16(objWriteBack.written(1)));
        slotGoToPage();
    }
}

void FormSetParameters::slotWriteAccepted()
{
    // The signal carries no session number; the pending flag is what ties an acceptance to the
    // rate write.
    if (boolRatePending)
        boolRateAccepted = true;
}

// This slot and the three below keep the number beside a slider in step with it, whether a person
// or an answer moved the bar.
void FormSetParameters::slotDisplayDelayPrinterReady(int intValue)
{
    ui->labelDelayPrinterReady->setNum(intValue);
}

void FormSetParameters::slotDisplayContrast(int intValue)
{
    ui->labelContrast->setNum(intValue);
}

void FormSetParameters::slotDisplayDatePeriodCRFM(int intValue)
{
    ui->labelDatePeriodCRFM->setNum(intValue);
}

void FormSetParameters::slotDisplayDelayDisplayReady(int intValue)
{
    ui->labelDelayDisplayReady->setNum(intValue);
}
