/*
 * Collects the choices that head a receipt and gives them back as numeric codes and texts. The
 * constructor shows the buttons that the two bit masks allow, preselects among them and loads the
 * suppliers. The getters for sign, taxation and agent look for the checked button and derive the
 * code from its position, so the order of the three button lists is part of the result. The
 * supplier is instead copied into members when its selection changes.
 */
#include "tdialogoperator.h"
#include "ui_tdialogoperator.h"

#include "refusalbox.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

TDialogOperator::TDialogOperator(quint8 quint8TaxationSystems, bool boolNoRefunds, quint8 quint8AgentSigns,
                                 QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogOperator)
{
    ui->setupUi(this);
    ui->lineEditOperatorINN->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]\\d{0,11}")), ui->lineEditOperatorINN));
    ui->lineEditOperatorINN->setMaxLength(12);
    if (boolNoRefunds)
    {
        ui->radioButtonReturnSale->setEnabled(false);
        ui->radioButtonReturnPurchasing->setEnabled(false);
    }
    ui->radioButtonSale->setChecked(true);

    // Each allowed choice is checked in turn, so the highest allowed one ends up checked.
    const QList<QRadioButton*> taxation = taxationButtons();
    // Bit n of the mask belongs to button n, and bits beyond the list are ignored. With 0x05 the
    // first and third buttons show, and the third is left checked.
    for (int bit = 0; bit < taxation.size(); ++bit)
    {
        const bool boolAllowed = quint8TaxationSystems & (1u << bit);
        taxation.at(bit)->setVisible(boolAllowed);
        if (boolAllowed)
            taxation.at(bit)->setChecked(true);
    }
    const QList<QRadioButton*> agents = agentButtons();
    // Without any of the seven agent bits the whole group is hidden and no agent button gets
    // checked here.
    const bool boolAgents = quint8AgentSigns & 0x7F;
    ui->groupBoxAgent->setVisible(boolAgents);
    for (int bit = 0; bit < agents.size(); ++bit)
    {
        const bool boolAllowed = quint8AgentSigns & (1u << bit);
        agents.at(bit)->setVisible(boolAllowed);
        if (boolAllowed)
            agents.at(bit)->setChecked(true);
    }

    objProviders.load(true);
    objProviders.tellLoadProblem(this);
    // Called by hand because the signal is connected only after the box is filled. The items are
    // added in the store's order, since the slot uses the row as store index.
    slotProviderChanged(0);
    for (int i = 0; i < objProviders.count(); ++i)
        ui->comboBoxProvider->addItem(objProviders.at(i).name());

    connect(ui->comboBoxProvider, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TDialogOperator::slotProviderChanged);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogOperator::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

TDialogOperator::~TDialogOperator()
{
    delete ui;
}

QList<QRadioButton*> TDialogOperator::signButtons() const
{
    return {ui->radioButtonSale, ui->radioButtonReturnSale, ui->radioButtonPurchasing,
            ui->radioButtonReturnPurchasing};
}

QList<QRadioButton*> TDialogOperator::taxationButtons() const
{
    return {ui->radioButton_01, ui->radioButton_02, ui->radioButton_04,
            ui->radioButton_08, ui->radioButton_10, ui->radioButton_20};
}

QList<QRadioButton*> TDialogOperator::agentButtons() const
{
    return {ui->radioButtonBankAgent,   ui->radioButtonBankSubagent, ui->radioButtonPayAgent,
            ui->radioButtonPaySubagent, ui->radioButtonProcurator,   ui->radioButtonCommission,
            ui->radioButtonAgent};
}

int TDialogOperator::checkedIndex(const QList<QRadioButton*>& buttons)
{
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i)->isChecked())
            return i;
    return -1;
}

QString TDialogOperator::getOperator() const
{
    return ui->lineEditOperator->text();
}

QString TDialogOperator::getOperatorINN() const
{
    return ui->lineEditOperatorINN->text();
}

int TDialogOperator::getCalculationSign() const
{
    const int i = checkedIndex(signButtons());
    // Positions 0 to 3 become 1 to 4, so the two returns are 2 and 4; with nothing checked the
    // sign is 1, a sale.
    return i < 0 ? 1 : i + 1;
}

QString TDialogOperator::getCalculationSignText() const
{
    const int i = checkedIndex(signButtons());
    return signButtons().at(i < 0 ? 0 : i)->text();
}

quint8 TDialogOperator::getTaxationSystem() const
{
    const int i = checkedIndex(taxationButtons());
    // Reverses the constructor's mask test: the fourth button gives 1 << 3 = 0x08. With none
    // checked it falls back to 0x01 and the text getter to the first button, so the two agree.
    return quint8(1u << (i < 0 ? 0 : i));
}

QString TDialogOperator::getTaxationSystemText() const
{
    const int i = checkedIndex(taxationButtons());
    return taxationButtons().at(i < 0 ? 0 : i)->text();
}

quint8 TDialogOperator::getAgentSign() const
{
    const int i = checkedIndex(agentButtons());
    // Having no agent is a valid answer, unlike having no taxation system, so none checked gives 0
    // and an empty text.
    return i < 0 ? 0 : quint8(1u << i);
}

QString TDialogOperator::getAgentText() const
{
    const int i = checkedIndex(agentButtons());
    return i < 0 ? QString() : agentButtons().at(i)->text();
}

// Overrides QDialog's slot, so the dialog closes only through the base call at the end; after a
// refusal it stays open with the input kept. The INN is not required.
void TDialogOperator::accept()
{
    if (ui->lineEditOperator->text().isEmpty())
    {
        showRefusal(this, QStringLiteral("Введите Ф.И.О. кассира"));
        return;
    }
    QDialog::accept();
}

void TDialogOperator::slotProviderChanged(int intIndex)
{
    const TProvider provider = objProviders.at(intIndex);
    qstrProviderName = provider.name();
    qstrProviderPhone = provider.phone();
    qstrProviderINN = provider.id();
}
