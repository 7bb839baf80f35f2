#include "tdialogproviders.h"
#include "ui_tdialogproviders.h"

#include "ntabledelegate0.h"
#include "ntabledelegate1.h"
#include "ntabledelegate2.h"
#include "refusalbox.h"

#include <QKeyEvent>

TDialogProviders::TDialogProviders(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::TDialogProviders)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QTableWidget* table = ui->tableWidgetSelectOFD;
    table->horizontalHeader()->setVisible(true);
    table->horizontalHeader()->setSectionsClickable(false);
    table->verticalHeader()->setSectionsClickable(false);
    table->setItemDelegateForColumn(0, new NTableDelegate0(table));
    table->setItemDelegateForColumn(1, new NTableDelegate1(table));
    table->setItemDelegateForColumn(2, new NTableDelegate2(table));

    if (objProviders.load(true))
    {
        table->setRowCount(objProviders.count());
        for (int i = 0; i < objProviders.count(); ++i)
        {
            const TProvider provider = objProviders.at(i);
            table->setItem(i, 0, new QTableWidgetItem(provider.name()));
            table->setItem(i, 1, new QTableWidgetItem(provider.id()));
            table->setItem(i, 2, new QTableWidgetItem(provider.phone()));
        }
        if (table->rowCount() > 0)
        {
            table->resizeColumnsToContents();
            table->selectRow(0);
        }
    }
    table->resizeColumnsToContents();
    ui->toolButtonDelete->setEnabled(table->rowCount() > 0);

    connect(table, &QTableWidget::cellChanged, this, &TDialogProviders::slotCellChangedt);
    connect(ui->toolButtonNew, &QToolButton::clicked, this, &TDialogProviders::slotNew);
    connect(ui->toolButtonDelete, &QToolButton::clicked, this, &TDialogProviders::slotDelete);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogProviders::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TDialogProviders::~TDialogProviders()
{
    delete ui;
}

void TDialogProviders::slotCellChangedt(int, int)
{
    ui->toolButtonDelete->setEnabled(ui->tableWidgetSelectOFD->rowCount() > 0);
}

void TDialogProviders::slotNew()
{
    QTableWidget* table = ui->tableWidgetSelectOFD;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    for (int column = 0; column < 3; ++column)
        table->setItem(row, column, new QTableWidgetItem);
    table->selectRow(row);
    table->setFocus(Qt::OtherFocusReason);
}

void TDialogProviders::slotDelete()
{
    QTableWidget* table = ui->tableWidgetSelectOFD;
    if (table->rowCount() > 0)
    {
        const QList<QTableWidgetItem*> selected = table->selectedItems();
        if (!selected.isEmpty())
            table->removeRow(selected.first()->row());
    }
    if (table->rowCount() == 0)
        ui->toolButtonDelete->setEnabled(false);
}

void TDialogProviders::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_N && event->modifiers() == Qt::ControlModifier)
        slotNew();
    else if (event->key() == Qt::Key_Delete)
        slotDelete();
}

void TDialogProviders::accept()
{
    QTableWidget* table = ui->tableWidgetSelectOFD;
    auto text = [table](int row, int column)
    {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    };
    QList<TProvider> list;
    for (int row = 0; row < table->rowCount(); ++row)
        list << TProvider(text(row, 0), text(row, 1), text(row, 2));
    objProviders = list;
    // The cashier's edits stay on screen until they are on disk.
    if (!objProviders.save(true))
    {
        showRefusal(this, QStringLiteral("Ошибка записи файла"));
        return;
    }
    QDialog::accept();
}
