/*
 * Fills the page through a chain of requests, each started by the answer to the one before:
 * identity, interface type, then the boot loader version. Each answer is matched by its session
 * number, and the page is shown when the last session ends.
 */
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
    // Hidden until a version arrives, so one from an earlier request is not shown as current.
    ui->labelBootloaderVersionTitle->hide();
    ui->labelBootloaderVersion->hide();
    emit signalAbout(SessionAbout);
}

void FormAbout::slotAbout(quint16 quint16Session, QString& qstrNumber, QString& qstrName,
                          QString& qstrManufacturer, QString& qstrVersion, QString& qstrBuild)
{
    if (quint16Session != SessionAbout)
        return;
    // A field the register left empty says so, rather than look like a page not filled in.
    const QString none = QStringLiteral("нет данных");
    ui->labelModel->setText(qstrName.isEmpty() ? none : qstrName);
    ui->labelNumber->setText(qstrNumber.isEmpty() ? none : qstrNumber);
    ui->labelBrand->setText(qstrManufacturer.isEmpty() ? none : qstrManufacturer);
    ui->labelVersion->setText(qstrVersion.isEmpty() ? none : qstrVersion);
    ui->labelBuild->setText(qstrBuild.isEmpty() ? none : qstrBuild);
    if (qstrName.isEmpty() && qstrNumber.isEmpty() && qstrManufacturer.isEmpty() && qstrVersion.isEmpty() &&
        qstrBuild.isEmpty())
    {
        QString qstrError = QStringLiteral(
            "ККТ не передала сведения о себе: модель, заводской номер, изготовитель, версия и сборка ПО "
            "пусты.<br>Проверьте, что к программе подключена ККТ, а не другое устройство, и повторите "
            "запрос.");
        emit signalError(qstrError);
    }
    // Sent even after the error above, since the page is opened only at the end of this chain.
    emit signalGetTypeInterface(SessionInterface);
}

// The type's value is ignored; its arrival is the cue for the next request.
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
    // Four hex digits, zero-padded: 26 is shown as 001A.
    ui->labelBootloaderVersion->setText(
        QStringLiteral("%1").arg(quint16BootloaderVersion, 4, 16, QLatin1Char('0')).toUpper());
    ui->labelBootloaderVersionTitle->show();
    ui->labelBootloaderVersion->show();
}

void FormAbout::slotReadSessionCompleted(quint16 quint16Session)
{
    // The page opens when the session ends, whether or not it brought a version.
    if (quint16Session == SessionBootloader)
        slotGoToPage();
}
