#include "tdialogproviders.h"
#include "ui_tdialogproviders.h"

#include "tcelldelegate.h"
#include "terror.h"

TDialogProviders::TDialogProviders(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogProviders)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    TDirectoryTable* table = ui->tableWidgetSelectOFD;
    table->showFixedHeaders();
    table->setItemDelegateForColumn(0, TCellDelegate::nameCell(table));
    table->setItemDelegateForColumn(1, TCellDelegate::innCell(table));
    // Phones: digits and "+", up to 38 characters.
    table->setItemDelegateForColumn(
        2, new TCellDelegate(table, TCellDelegate::pattern(QStringLiteral("[0-9+]{0,38}")), 38));

    if (objProviders.load(true))
    {
        QList<QStringList> rows;
        for (const TProvider& provider : objProviders.list())
            rows << QStringList{provider.name(), provider.id(), provider.phone()};
        table->fill(rows);
    }
    // A file that could not be read, or was kept aside as damaged, is told once the dialog is up.
    table->setLoadError(objProviders.loadError());
    table->resizeColumnsToContents();
    slotCellChangedt(0, 0);

    connect(table, &QTableWidget::cellChanged, this, &TDialogProviders::slotCellChangedt);
    connect(table, &TDirectoryTable::rowsEdited, this, [this]() { slotCellChangedt(0, 0); });
    connect(ui->toolButtonNew, &QToolButton::clicked, this, &TDialogProviders::slotNew);
    connect(ui->toolButtonDelete, &QToolButton::clicked, this, &TDialogProviders::slotDelete);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogProviders::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TDialogProviders::~TDialogProviders()
{
    delete ui;
}

// "Удалить" needs a row, chosen or not.
void TDialogProviders::slotCellChangedt(int, int)
{
    ui->toolButtonDelete->setEnabled(ui->tableWidgetSelectOFD->rowCount() > 0);
}

void TDialogProviders::slotNew()
{
    ui->tableWidgetSelectOFD->addRow();
}

void TDialogProviders::slotDelete()
{
    ui->tableWidgetSelectOFD->removeChosenRow();
}

void TDialogProviders::keyPressEvent(QKeyEvent* event)
{
    ui->tableWidgetSelectOFD->takeKey(event);
}

void TDialogProviders::accept()
{
    QList<TProvider> list;
    for (const QStringList& row : ui->tableWidgetSelectOFD->rowTexts())
        list << TProvider(row.value(0), row.value(1), row.value(2));
    objProviders = list;
    // The cashier's edits stay on screen until they are on disk.
    if (!objProviders.save(true))
    {
        tell(TError::BoxIcon::Critical, QStringLiteral("Ошибка"), objProviders.saveError());
        return;
    }
    // A file that was no supplier list is not replaced without a word.
    const QString aside = objProviders.setAsideText();
    if (!aside.isEmpty())
        tell(TError::BoxIcon::Information, QStringLiteral("Поставщики"), aside);
    QDialog::accept();
}

// As written: a path is no markup.
void TDialogProviders::tell(TError::BoxIcon icon, const QString& title, const QString& text)
{
    TError::Box box;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.owner = this;
    box.plainText = true;
    TError::present(box);
}
