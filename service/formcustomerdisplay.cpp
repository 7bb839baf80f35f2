/*
 * Sends the two edited lines to the customer display as one byte block, and passes on the
 * completion of its own session only, ignoring those of others.
 */
#include "formcustomerdisplay.h"
#include "displaytext.h"
#include "ui_formcustomerdisplay.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>

FormCustomerDisplay::FormCustomerDisplay(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormCustomerDisplay)
{
    ui->setupUi(this);
    // The lines imitate the display's two sizes in the application's own font.
    QFont font = QApplication::font();
    font.setPointSize(24);
    ui->lineEditUp->setFont(font);
    font.setPointSize(36);
    ui->lineEditDn->setFont(font);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormCustomerDisplay::slotDisplayText);
}

FormCustomerDisplay::~FormCustomerDisplay()
{
    delete ui;
}

void FormCustomerDisplay::slotDisplayText()
{
    // The signal takes a non-const reference, so the bytes need a named object; as a member they
    // also outlive the call.
    qbaDisplay = customerDisplayBytes(ui->lineEditUp->text(), ui->lineEditDn->text());
    emit signalDisplayText(Session, DataType, qbaDisplay);
}

void FormCustomerDisplay::slotSessionCompletedCompleted(quint16 quint16Session)
{
    if (quint16Session == Session)
        emit signalCompleted();
}
