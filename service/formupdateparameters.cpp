/*
 * Reads the register's parameters 80, 81 and 82 into three fields and writes them back on request,
 * each direction under its own session number. A read clears the fields and restarts objWriteBack;
 * an accepted answer then fills its field and goes to objWriteBack as bytes. A save lets
 * objWriteBack, which holds the getters registered in the constructor, fill the two queues.
 */
#include "formupdateparameters.h"
#include "ui_formupdateparameters.h"

#include "lmathf.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QSpinBox>

namespace
{
using W = TParameterWriteBack;
} // namespace

FormUpdateParameters::FormUpdateParameters(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormUpdateParameters)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormUpdateParameters::slotSave);
    W::resetLine(ui->lineEditUpdateServer);
    W::resetSpin(ui->spinBoxUpdatePort);
    W::resetCombo(ui->comboBoxUpdateMode);
    // The getters capture the widgets and not ui: the widgets are children of the page, and
    // objWriteBack is destroyed before QWidget deletes its children.
    objWriteBack.add(80, [edit = ui->lineEditUpdateServer]() { return toIbm866(edit->text()); });
    objWriteBack.add(
        81, [spin = ui->spinBoxUpdatePort]() { return W::u16(quint16(spin->value())); },
        [spin = ui->spinBoxUpdatePort]() { return W::u16(W::spinValue(spin)); });
    objWriteBack.add(82, [combo = ui->comboBoxUpdateMode]() { return W::u16(W::comboValue(combo)); });
}

FormUpdateParameters::~FormUpdateParameters()
{
    delete ui;
}

void FormUpdateParameters::slotGetSettings()
{
    W::resetLine(ui->lineEditUpdateServer);
    W::resetSpin(ui->spinBoxUpdatePort);
    W::resetCombo(ui->comboBoxUpdateMode);
    objWriteBack.startReading();
    QQueue<quint16> numbers;
    for (quint16 number : {80, 81, 82})
        numbers.enqueue(number);
    emit signalGetSettings(SessionRead, numbers);
}

void FormUpdateParameters::slotUpdateServer(quint16 quint16Session, QString& qstrValue)
{
    // The reader's signal also reaches the software update page, so an answer to another session
    // must not overwrite this field.
    if (quint16Session != SessionRead)
        return;
    W::setLineText(ui->lineEditUpdateServer, qstrValue);
    objWriteBack.answered(80, toIbm866(qstrValue));
}

void FormUpdateParameters::slotUpdatePort(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setSpinValue(ui->spinBoxUpdatePort, quint16Value);
    objWriteBack.answered(81, W::u16(quint16Value));
}

void FormUpdateParameters::slotUpdateMode(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setComboValue(ui->comboBoxUpdateMode, quint16Value);
    objWriteBack.answered(82, W::u16(quint16Value));
    // 82 is asked last, so when the answers come in the order asked, the other two fields are
    // already set here.
    slotGoToPage();
}

void FormUpdateParameters::slotSave()
{
    QQueue<quint16> numbers;
    QQueue<QByteArray> values;
    for (quint16 number : {80, 81, 82})
        objWriteBack.enqueue(number, numbers, values);
    emit signalSettings(SessionWrite, numbers, values);
}
