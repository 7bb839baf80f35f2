#include "tdialogserialnumber.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
const char* const KeySerialNumber = "SNumber";

} // namespace

TDialogSerialNumber::TDialogSerialNumber(QWidget* parent) : QDialog(parent), qspinNumber(new QSpinBox(this))
{
    setWindowTitle(QStringLiteral("Введите заводской номер ККТ"));
    qspinNumber->setRange(1, MaxNumber);
    qspinNumber->setMinimumWidth(qspinNumber->fontMetrics().horizontalAdvance(QStringLiteral("999999999")) +
                                 40);
    {
        QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        qspinNumber->setValue(settings.value(KeySerialNumber, 1).toInt());
    }
    connect(qspinNumber, qOverload<int>(&QSpinBox::valueChanged), this,
            &TDialogSerialNumber::slotNumberChanged);

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Заводской номер ККТ"), this), qspinNumber);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

QString TDialogSerialNumber::getSerialNumber() const
{
    return QStringLiteral("%1").arg(qspinNumber->value(), 8, 10, QLatin1Char('0'));
}

void TDialogSerialNumber::slotNumberChanged(int intValue)
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.setValue(KeySerialNumber, intValue);
}
