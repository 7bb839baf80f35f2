/*
 * Fills one wizard page from the registration record, hides the inputs that the chosen operation
 * and work modes leave out, and holds Next until the others pass their checks. An edit takes one
 * path: textChanged raises completeChanged, on which the wizard asks isComplete() and showReason()
 * refreshes the label, both answered by reasonHeld(). Nothing here writes to the record; later
 * pages read the inputs through the wizard fields registered under their object names. The choices
 * read with field() are not registered here, so other pages must have registered them first.
 */
#include "registrationpage5_21.h"

#include "ofddialogregistration.h"
#include "registrationchecks.h"
#include "tdialogrngen.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"
#include "ui_registrationpage5_21.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWizard>

namespace
{
// Limits typing to between 1 and count digits: for 16 the pattern becomes one digit and up to 15
// more. It bounds the length only; whether the digits make a valid number is left to reasonHeld().
void setDigits(QLineEdit* edit, int count)
{
    // setValidator() takes no ownership, so the edit is made the validator's parent and deletes
    // it.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]\\d{0,%1}").arg(count - 1)), edit));
}

// Accepts ASCII digits only, where QChar::isDigit() would also take digits of other scripts. An
// empty text passes.
bool onlyDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

RegistrationPage5_21::RegistrationPage5_21(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::RegistrationPage5_21), pWizard(wizard)
{
    ui->setupUi(this);
    setDigits(ui->lineEditRN, 16);
    setDigits(ui->lineEditINN, 12);
    setDigits(ui->lineEditNumberCR, 8);
    setDigits(ui->lineEditINNOFD, 12);
    setDigits(ui->lineEditOperatorINN, 12);
    for (QLineEdit* edit : lineEdits())
    {
        // The object name from the form becomes the field name, so renaming an input there breaks
        // the pages that read it by that name. No asterisk is added, so the wizard itself does not
        // demand a value; reasonHeld() does.
        registerField(edit->objectName(), edit);
        connect(edit, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
    }
    connect(this, &QWizardPage::completeChanged, this, &RegistrationPage5_21::showReason);
    connect(ui->pushButtonGen, &QPushButton::clicked, this, &RegistrationPage5_21::slotRNGen);
    connect(ui->pushButtonOFD, &QPushButton::clicked, this, &RegistrationPage5_21::slotOFD);
}

RegistrationPage5_21::~RegistrationPage5_21()
{
    // Frees only the struct of pointers; the widgets are children of the page and go with it.
    delete ui;
}

QList<QLineEdit*> RegistrationPage5_21::operatorLines() const
{
    return {ui->lineEditOperator1, ui->lineEditOperator2, ui->lineEditOperator3, ui->lineEditOperator4};
}

// One left out of this list would have no wizard field, and editing it would refresh neither Next
// nor the reason.
QList<QLineEdit*> RegistrationPage5_21::lineEdits() const
{
    return QList<QLineEdit*>{ui->lineEditRN,      ui->lineEditINN,     ui->lineEditNumberCR,
                             ui->lineEditSiteFNS, ui->lineEditNameOFD, ui->lineEditINNOFD,
                             ui->lineEditEmail} +
           operatorLines() + QList<QLineEdit*>{ui->lineEditOperatorINN};
}

bool RegistrationPage5_21::checkRN() const
{
    // The :: is needed: inside the class the bare name finds this member, which takes no
    // arguments, and not the free function.
    return ::checkRN(ui->lineEditRN->text(), ui->lineEditINN->text(), ui->lineEditNumberCR->text());
}

// Stops at the first broken rule, so the user sees one reason at a time. Groups that
// initializePage() hides are skipped, since the user could not correct them there. The register
// number is never hidden and is required for every operation.
QString RegistrationPage5_21::reasonHeld() const
{
    const bool keepsFN = field(QStringLiteral("radioButtonChangeParametrsWithoutReplacementFN")).toBool();
    if (!keepsFN && !checkINN(ui->lineEditINN->text()))
        return QStringLiteral("ИНН: нужны 10 или 12 цифр с верными контрольными разрядами.");
    // The registration number is checked against the register number: that one comes first.
    if (ui->lineEditNumberCR->text().isEmpty())
        return QStringLiteral("Номер ККТ не заполнен.");
    if (!keepsFN && !checkRN())
        return QStringLiteral("РН ККТ: нужны 16 цифр, из которых последние шесть сходятся с ИНН и номером "
                              "ККТ («Рассчёт РН ККТ» их вычислит).");
    if (!field(QStringLiteral("checkBoxOfflineMode")).toBool())
    {
        if (ui->lineEditSiteFNS->text().isEmpty())
            return QStringLiteral("Адрес сайта ФНС не заполнен.");
        if (ui->lineEditNameOFD->text().isEmpty())
            return QStringLiteral("Наименование ОФД не заполнено.");
        if (!checkINN(ui->lineEditINNOFD->text()))
            return QStringLiteral("ИНН ОФД: нужны 10 или 12 цифр с верными контрольными разрядами.");
        if (!checkEmail(ui->lineEditEmail->text()))
            return QStringLiteral("E-mail отправителя чека: нужен адрес вида имя@домен.");
    }
    if (!field(QStringLiteral("checkBoxAutomatMode")).toBool())
    {
        bool named = false;
        // One filled line of the four is enough, whichever it is.
        for (const QLineEdit* line : operatorLines())
            named = named || !line->text().isEmpty();
        if (!named)
            return QStringLiteral("Ф.И.О уполномоченного лица не заполнено.");
        // The authorised person's INN may be left out, but not given wrong.
        const QString inn = ui->lineEditOperatorINN->text();
        if (!inn.isEmpty() && !checkINN(inn))
            return QStringLiteral("ИНН уполномоченного лица: пусто либо 10 или 12 цифр с верными "
                                  "контрольными разрядами.");
    }
    return QString();
}

bool RegistrationPage5_21::isComplete() const
{
    return reasonHeld().isEmpty();
}

void RegistrationPage5_21::showReason()
{
    const QString reason = reasonHeld();
    ui->labelReason->setText(reason.isEmpty() ? QString() : QStringLiteral("«Далее» недоступна. ") + reason);
}

void RegistrationPage5_21::initializePage()
{
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);

    // The program's texts pass no validator; setText() only cuts them to the fields' lengths.
    const TRegistrationParameters& record = pWizard->registrationParameters();
    ui->lineEditRN->setText(record.rn());
    ui->lineEditINN->setText(record.inn());
    const QString serial = record.serialNumber();
    // setText() would let in a serial such as 12A4, which could not be typed here. It is dropped
    // instead, and reasonHeld() then asks for the number.
    ui->lineEditNumberCR->setText(onlyDigits(serial) ? serial : QString());

    const bool keepsFN = field(QStringLiteral("radioButtonChangeParametrsWithoutReplacementFN")).toBool();
    // The casts give the braced list a single element type; labels, edits and buttons side by side
    // would not compile.
    for (QWidget* widget : {static_cast<QWidget*>(ui->labelRN), static_cast<QWidget*>(ui->lineEditRN),
                            static_cast<QWidget*>(ui->pushButtonGen), static_cast<QWidget*>(ui->labelINN),
                            static_cast<QWidget*>(ui->lineEditINN)})
        widget->setVisible(!keepsFN);

    const bool autonomous = field(QStringLiteral("checkBoxOfflineMode")).toBool();
    // In autonomous mode these inputs keep what they held: they are hidden and unchecked, and page
    // 5_3 stores empty texts in the record in their place.
    if (!autonomous)
    {
        ui->lineEditSiteFNS->setText(record.siteFNS());
        ui->lineEditINNOFD->setText(record.innOFD());
        ui->lineEditNameOFD->setText(record.nameOFD());
        ui->lineEditEmail->setText(record.email());
    }
    for (QWidget* widget :
         {static_cast<QWidget*>(ui->labelSiteFNS), static_cast<QWidget*>(ui->lineEditSiteFNS),
          static_cast<QWidget*>(ui->labelINNOFD), static_cast<QWidget*>(ui->lineEditINNOFD),
          static_cast<QWidget*>(ui->labelNameOFD), static_cast<QWidget*>(ui->lineEditNameOFD),
          static_cast<QWidget*>(ui->pushButtonOFD), static_cast<QWidget*>(ui->labelEmail),
          static_cast<QWidget*>(ui->lineEditEmail), static_cast<QWidget*>(ui->label_1)})
        widget->setVisible(!autonomous);

    ui->lineEditOperator1->setText(record.operator1());
    ui->lineEditOperator2->setText(record.operator2());
    ui->lineEditOperator3->setText(record.operator3());
    ui->lineEditOperator4->setText(record.operator4());
    ui->lineEditOperatorINN->setText(record.operatorINN());
    const bool automatic = field(QStringLiteral("checkBoxAutomatMode")).toBool();
    ui->labelOperator->setVisible(!automatic);
    for (QLineEdit* line : operatorLines())
        line->setVisible(!automatic);
    ui->labelOperatorINN->setVisible(!automatic);
    ui->lineEditOperatorINN->setVisible(!automatic);
    // setText() signals only a text that changed, so coming back with the same texts but other
    // modes would otherwise leave the old reason standing.
    showReason();
}

// Cancelling changes nothing. The INN arrives through setText(), past the validator, but
// reasonHeld() checks it like a typed one.
void RegistrationPage5_21::slotOFD()
{
    OFDDialogRegistration dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ui->lineEditNameOFD->setText(dialog.name());
    ui->lineEditINNOFD->setText(dialog.inn());
}

void RegistrationPage5_21::slotRNGen()
{
    TDialogRNGen dialog(ui->lineEditRN->text(), ui->lineEditINN->text(), ui->lineEditNumberCR->text(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Inserted as if typed, through the fields' validators and lengths.
    ui->lineEditRN->clear();
    // insert() adds at the cursor, so clear() has to come first. A text the validator refuses
    // leaves the input empty.
    ui->lineEditRN->insert(dialog.rn());
    ui->lineEditINN->clear();
    ui->lineEditINN->insert(dialog.inn());
    ui->lineEditNumberCR->clear();
    ui->lineEditNumberCR->insert(dialog.numberCR());
}
