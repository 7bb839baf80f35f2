/*
 * Shows five connection parameters in edit fields and writes them back through the tracker
 * objWriteBack. The constructor gives the tracker, for each parameter number, functions that read
 * the matching field as bytes. A reading resets the fields, starts a new round in the tracker and
 * requests the numbers; each answer then fills its field and is reported under the same number.
 * Writing checks the two addresses first, then lets the tracker fill the queues that go out with
 * the signal.
 */
#include "formsetaddressofd.h"
#include "ui_formsetaddressofd.h"

#include "ip4validator.h"
#include "lmathf.h"
#include "tdialogurl.h"
#include "terror.h"
#include "thostresolver.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

namespace
{
using W = TParameterWriteBack;

// The message is escaped before it is put between the heading tags, so a "<" or "&" in a
// resolver's error text shows as typed instead of being parsed as markup.
void showError(QWidget* owner, const QString& qstrMessage)
{
    TError::Box box;
    box.icon = TError::BoxIcon::Critical;
    box.title = QStringLiteral("Ошибка");
    box.text = QStringLiteral("<h3>") + qstrMessage.toHtmlEscaped() + QStringLiteral("</h3>");
    box.owner = owner;
    TError::present(box);
}
} // namespace

FormSetAddressOFD::FormSetAddressOFD(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormSetAddressOFD)
{
    ui->setupUi(this);
    ui->lineEditIP->setValidator(new IP4Validator(this));
    ui->lineEditIPReceipt->setValidator(new IP4Validator(this));
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormSetAddressOFD::slotSetOFD);
    connect(ui->toolButtonOFDURL, &QToolButton::clicked, this, &FormSetAddressOFD::slotSetOFDURL);
    connect(ui->toolButtonReceiptURL, &QToolButton::clicked, this, &FormSetAddressOFD::slotSetReceiptURL);

    // The returned function reads the edit when it is called, not now, so the tracker gets the
    // text of that moment. It captures the pointer by value because it outlives this lambda's own
    // parameter.
    auto text = [](QLineEdit* edit)
    {
        W::resetLine(edit);
        return [edit]() { return toIbm866(edit->text()); };
    };
    // Registers two functions for a box, one giving its plain value and one giving W::spinValue;
    // both pass through W::u16, so the results have the same byte form.
    auto spin = [this](quint16 number, QSpinBox* box)
    {
        W::resetSpin(box);
        objWriteBack.add(
            number, [box]() { return W::u16(quint16(box->value())); },
            [box]() { return W::u16(W::spinValue(box)); });
    };
    spin(63, ui->spinBoxTimerFN);
    spin(64, ui->spinBoxTimerServer);
    objWriteBack.add(60, text(ui->lineEditIPReceipt));
    objWriteBack.add(61, text(ui->lineEditIP));
    spin(62, ui->spinBoxPort);
}

FormSetAddressOFD::~FormSetAddressOFD()
{
    delete ui;
}

void FormSetAddressOFD::slotGetOFD()
{
    W::resetLine(ui->lineEditIP);
    W::resetLine(ui->lineEditIPReceipt);
    for (QSpinBox* box : {ui->spinBoxPort, ui->spinBoxTimerFN, ui->spinBoxTimerServer})
        W::resetSpin(box);
    objWriteBack.startReading();
    QQueue<quint16> numbers;
    // The port, 62, is requested last because slotPortOFD is the handler that opens the page. With
    // answers in the order of the request, the other four fields are filled by then.
    for (quint16 number : {60, 61, 63, 64, 62})
        numbers.enqueue(number);
    emit signalGetSettings(SessionRead, numbers);
}

void FormSetAddressOFD::slotIPReceiptOFD(quint16 quint16Session, QString& qstrIPReceipt)
{
    if (quint16Session != SessionRead)
        return;
    W::setLineText(ui->lineEditIPReceipt, qstrIPReceipt);
    // The answer is encoded just as the function registered for 60 encodes the field, so the
    // tracker holds like bytes for both.
    objWriteBack.answered(60, toIbm866(qstrIPReceipt));
}

void FormSetAddressOFD::slotIPOFD(quint16 quint16Session, QString& qstrIP)
{
    if (quint16Session != SessionRead)
        return;
    W::setLineText(ui->lineEditIP, qstrIP);
    objWriteBack.answered(61, toIbm866(qstrIP));
}

void FormSetAddressOFD::slotTimerFN(quint16 quint16Session, quint16 quint16Timer)
{
    if (quint16Session != SessionRead)
        return;
    W::setSpinValue(ui->spinBoxTimerFN, quint16Timer);
    objWriteBack.answered(63, W::u16(quint16Timer));
}

void FormSetAddressOFD::slotTimerServer(quint16 quint16Session, quint16 quint16Timer)
{
    if (quint16Session != SessionRead)
        return;
    W::setSpinValue(ui->spinBoxTimerServer, quint16Timer);
    objWriteBack.answered(64, W::u16(quint16Timer));
}

void FormSetAddressOFD::slotPortOFD(quint16 quint16Session, quint16 quint16Port)
{
    if (quint16Session != SessionRead)
        return;
    W::setSpinValue(ui->spinBoxPort, quint16Port);
    objWriteBack.answered(62, W::u16(quint16Port));
    // Only this handler opens the page; the other four just fill their fields. Moving 62 forward
    // in the request would open the page before the rest has arrived.
    slotGoToPage();
}

void FormSetAddressOFD::slotSessionCompleted(quint16 quint16Session)
{
    if (quint16Session == SessionWrite)
        emit signalUpdateSettingsOFD();
}

// An address the user has not edited passes whatever it holds, so an odd value that came from the
// register does not block a change of the port or a timer.
bool FormSetAddressOFD::addressWhole(quint16 quint16Number, QLineEdit* edit) const
{
    if (!objWriteBack.isEdited(quint16Number) || edit->text().isEmpty())
        return true;
    // validate() takes its text and position by non-const reference, so it needs local variables.
    // Unfinished input is reported as Intermediate, which a line edit lets the user type but which
    // is refused here.
    QString text = edit->text();
    int position = 0;
    return IP4Validator().validate(text, position) == QValidator::Acceptable;
}

void FormSetAddressOFD::slotSetOFD()
{
    // Both addresses are checked before anything is queued, so one unfinished address holds back
    // all five parameters and no partial write goes out.
    if (!addressWhole(61, ui->lineEditIP) || !addressWhole(60, ui->lineEditIPReceipt))
    {
        showError(this, QStringLiteral(
                            "Введите IP адрес полностью: четыре числа от 0 до 255, разделённые точками"));
        return;
    }
    QQueue<quint16> numbers;
    QQueue<QByteArray> values;
    for (quint16 number : {63, 64, 60, 61, 62})
        objWriteBack.enqueue(number, numbers, values);
    emit signalSettings(SessionWrite, numbers, values);
}

void FormSetAddressOFD::slotSetOFDURL()
{
    enterHost(ui->lineEditIP);
}

void FormSetAddressOFD::slotSetReceiptURL()
{
    enterHost(ui->lineEditIPReceipt);
}

void FormSetAddressOFD::enterHost(QLineEdit* edit)
{
    // exec() blocks until the dialog closes, and the dialog lives until the delete below. The host
    // name is read from it before that, and the callback uses only the form and the edit, since
    // the answer can come after the dialog is gone.
    auto* dialog = new TDialogURL(edit->text(), this);
    if (dialog->exec() == QDialog::Accepted)
    {
        // The field is filled when the answer comes; the window stays live meanwhile.
        THostResolver::firstIPv4(dialog->getURL(), edit,
                                 [this, edit](const QString& qstrAddress, const QString& qstrError)
                                 {
                                     // A failed lookup leaves the field's text as it was and only
                                     // shows the error.
                                     if (!qstrAddress.isEmpty())
                                         edit->setText(qstrAddress);
                                     else
                                         showError(this, qstrError);
                                 });
    }
    delete dialog;
}
