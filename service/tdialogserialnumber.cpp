#include "tdialogserialnumber.h"
#include "ui_tdialogserialnumber.h"

#include "settingskeys.h"
#include "tsettingssaver.h"

#include <QDialogButtonBox>
#include <QSpinBox>

namespace
{
const char* const KeySerialNumber = "SNumber";

} // namespace

TDialogSerialNumber::TDialogSerialNumber(QWidget* parent) : QDialog(parent), ui(new Ui::TDialogSerialNumber)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    // The spin box clamps a stored value outside its range; nothing is stored back unless the
    // person accepts a number.
    ui->spinBoxSerialNumber->setValue(SettingsKeys::value(QString::fromLatin1(KeySerialNumber), 1).toInt());
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TDialogSerialNumber::~TDialogSerialNumber()
{
    delete ui;
}

QSpinBox* TDialogSerialNumber::spinBox() const
{
    return ui->spinBoxSerialNumber;
}

QString TDialogSerialNumber::getSerialNumber() const
{
    return QStringLiteral("%1").arg(ui->spinBoxSerialNumber->value(), 8, 10, QLatin1Char('0'));
}

void TDialogSerialNumber::accept()
{
    // The number goes to the register whether or not it can be kept for the next time; a failure
    // is told and the number waits for the next save of the settings.
    TSettingsSaver::saveOrTell(QString::fromLatin1(KeySerialNumber), ui->spinBoxSerialNumber->value(), this);
    QDialog::accept();
}
