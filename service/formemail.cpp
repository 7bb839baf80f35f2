#include "formemail.h"
#include "ui_formemail.h"

#include "ip4validator.h"
#include "lmathf.h"
#include "tdialogurl.h"
#include "tmailsender.h"
#include "ttlsloader.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace
{
using W = TParameterWriteBack;

const char* const TestText =
    "Это сообщение отправлено приложением Кассадеск при проверке параметров учетной записи.";
} // namespace

FormEmail::FormEmail(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormEmail)
{
    ui->setupUi(this);
    connect(ui->toolButtonURL, &QToolButton::clicked, this, &FormEmail::slotURL);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormEmail::slotSave);
    connect(ui->pushButtonTest, &QPushButton::clicked, this, &FormEmail::slotTest);

    auto text = [](QLineEdit* edit)
    {
        W::resetLine(edit);
        return [edit]() { return toIbm866(edit->text()); };
    };
    objWriteBack.add(70, text(ui->lineEditSMTP));
    W::resetSpin(ui->spinBoxPort);
    QSpinBox* port = ui->spinBoxPort;
    objWriteBack.add(
        71, [port]() { return W::u16(quint16(port->value())); },
        [port]() { return W::u16(W::spinValue(port)); });
    QCheckBox* ssl = ui->checkBoxSSL;
    objWriteBack.add(72, [ssl]() { return W::u16(ssl->isChecked() ? 1 : 0); });
    objWriteBack.add(73, text(ui->lineEditUser));
    objWriteBack.add(74, text(ui->lineEditPassword));
    objWriteBack.add(75, text(ui->lineEditEmail));
    objWriteBack.add(76, text(ui->lineEditSubject));
}

FormEmail::~FormEmail()
{
    delete ui;
}

void FormEmail::slotGetSettings()
{
    // Ready by the time the person tests the account.
    TTlsLoader::start();
    for (QLineEdit* edit :
         {ui->lineEditSMTP, ui->lineEditUser, ui->lineEditPassword, ui->lineEditEmail, ui->lineEditSubject})
        W::resetLine(edit);
    W::resetSpin(ui->spinBoxPort);
    objWriteBack.startReading();
    QQueue<quint16> numbers;
    for (quint16 number = 70; number <= 76; ++number)
        numbers.enqueue(number);
    emit signalGetSettings(SessionRead, numbers);
}

void FormEmail::slotIPSMTP(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session != SessionRead)
        return;
    // A name longer than the field is shown whole and written back as read unless edited.
    W::setLineText(ui->lineEditSMTP, qstrValue);
    objWriteBack.answered(70, toIbm866(qstrValue));
}

void FormEmail::slotPortSMTP(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    W::setSpinValue(ui->spinBoxPort, quint16Value);
    objWriteBack.answered(71, W::u16(quint16Value));
}

void FormEmail::slotSSLSMTP(quint16 quint16Session, quint16 quint16Value)
{
    if (quint16Session != SessionRead)
        return;
    ui->checkBoxSSL->setChecked(quint16Value != 0);
    // Any value but 0 means encrypted; it goes back as 1.
    objWriteBack.answered(72, W::u16(quint16Value != 0 ? 1 : 0));
}

void FormEmail::slotUserSMTP(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session != SessionRead)
        return;
    W::setLineText(ui->lineEditUser, qstrValue);
    objWriteBack.answered(73, toIbm866(qstrValue));
}

void FormEmail::slotPasswordSMTP(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session != SessionRead)
        return;
    W::setLineText(ui->lineEditPassword, qstrValue);
    objWriteBack.answered(74, toIbm866(qstrValue));
}

void FormEmail::slotAddressEmail(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session != SessionRead)
        return;
    W::setLineText(ui->lineEditEmail, qstrValue);
    objWriteBack.answered(75, toIbm866(qstrValue));
}

void FormEmail::slotSubjectEmail(quint16 quint16Session, QString& qstrValue)
{
    if (quint16Session != SessionRead)
        return;
    W::setLineText(ui->lineEditSubject, qstrValue);
    objWriteBack.answered(76, toIbm866(qstrValue));
    slotGoToPage();
}

void FormEmail::slotSessionCompleted(quint16 quint16Session)
{
    if (quint16Session == SessionWrite)
        emit signalUpdateSettingsEmail();
}

namespace
{
// A host name (labels of letters, digits and hyphens, in any script) or a whole IPv4 address;
// all digits and dots is taken for an address, and must then be one.
bool isServer(const QString& qstrText)
{
    QString text = qstrText;
    int position = 0;
    if (IP4Validator().validate(text, position) == QValidator::Acceptable)
        return true;
    bool numeric = true;
    for (const QChar c : qstrText)
        numeric = numeric && (c.isDigit() || c == QLatin1Char('.'));
    if (numeric || qstrText.size() > 253)
        return false;
    const QStringList labels = qstrText.split(QLatin1Char('.'));
    for (int i = 0; i < labels.size(); ++i)
    {
        const QString& label = labels.at(i);
        // One dot at the end names the root, as a fully qualified name may.
        if (label.isEmpty() && i == labels.size() - 1 && i > 0)
            continue;
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-')) ||
            label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label)
            if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
                return false;
    }
    return true;
}
} // namespace

void FormEmail::slotSave()
{
    // A server the user changed must be a whole name or address (or empty) before it is written.
    if (objWriteBack.isEdited(70) && !ui->lineEditSMTP->text().isEmpty() &&
        !isServer(ui->lineEditSMTP->text()))
    {
        TMailSender::showError(this, QStringLiteral("Введите имя сервера или его IP адрес полностью: четыре "
                                                    "числа от 0 до 255, разделённые точками"));
        return;
    }
    QQueue<quint16> numbers;
    QQueue<QByteArray> values;
    for (quint16 number = 70; number <= 76; ++number)
        objWriteBack.enqueue(number, numbers, values);
    emit signalSettings(SessionWrite, numbers, values);
}

void FormEmail::slotTest()
{
    TMailSender::Account account;
    account.host = ui->lineEditSMTP->text();
    account.port = quint16(ui->spinBoxPort->value());
    account.ssl = ui->checkBoxSSL->isChecked();
    account.user = ui->lineEditUser->text();
    account.password = ui->lineEditPassword->text();
    account.sender = ui->lineEditEmail->text();
    account.subject = ui->lineEditSubject->text();
    // The test goes to the sender's own address or addresses.
    const QStringList recipients = account.sender.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    auto* mail =
        new TMailSender(account, recipients, TMailSender::htmlBody(QString::fromUtf8(TestText)), this);
    // One test at a time: the button is back once this one has ended either way.
    ui->pushButtonTest->setEnabled(false);
    QPushButton* button = ui->pushButtonTest;
    connect(mail, &QObject::destroyed, button, [button]() { button->setEnabled(true); });
    connect(mail, &TMailSender::sent, this,
            [this]()
            {
                QString text = QStringLiteral("Почтовое сообщение успешно отправлено");
                emit signalOSD(text);
            });
    mail->start();
}

void FormEmail::slotURL()
{
    // A helper for typing the server: the field takes the name as picked, and the certificate
    // is checked against that name when mail goes out.
    auto* dialog = new TDialogURL(ui->lineEditSMTP->text(), this);
    if (dialog->exec() == QDialog::Accepted && !dialog->getURL().isEmpty())
        ui->lineEditSMTP->setText(dialog->getURL());
    delete dialog;
}
