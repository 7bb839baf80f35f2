#include "formabout.h"
#include "ui_formabout.h"

#include <QLabel>

FormAbout::FormAbout(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormAbout)
{
    ui->setupUi(this);
}

FormAbout::~FormAbout()
{
    delete ui;
}

void FormAbout::slotAbout()
{
    ui->labelBootloaderVersionTitle->hide();
    ui->labelBootloaderVersion->hide();
    emit signalAbout(SessionAbout);
}

void FormAbout::slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName,
                          QString& qstrManufacturer, QString& qstrVersion, QString& qstrBuild)
{
    if (quint16Session != SessionAbout)
        return;
    ui->labelModel->setText(qstrName);
    ui->labelNumber->setText(qstrNumber);
    ui->labelBrand->setText(qstrManufacturer);
    ui->labelVersion->setText(qstrVersion);
    ui->labelBuild->setText(qstrBuild);
    emit signalGetTypeInterface(SessionInterface);
}

void FormAbout::slotGetTypeInterface(quint16 quint16Session, quint8)
{
    if (quint16Session != SessionInterface)
        return;
    QQueue<quint16> numbers;
    numbers.enqueue(84);
    emit signalGetSettings(SessionBootloader, numbers);
}

void FormAbout::slotBootloaderVersion(quint16 quint16Session, quint16 quint16BootloaderVersion)
{
    if (quint16Session != SessionBootloader)
        return;
    ui->labelBootloaderVersion->setText(
        QStringLiteral("%1").arg(quint16BootloaderVersion, 4, 16, QLatin1Char('0')).toUpper());
    ui->labelBootloaderVersionTitle->show();
    ui->labelBootloaderVersion->show();
}

void FormAbout::slotReadSessionCompleted(quint16 quint16Session)
{
    if (quint16Session == SessionBootloader)
        slotGoToPage();
}
