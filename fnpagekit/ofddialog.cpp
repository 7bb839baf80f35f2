/*
 * Fills a read-only table from the directory when the dialog is built and keeps OK in step with
 * the selection. After the dialog is accepted, the getters read the selected row by fixed column:
 * 0 name, 1 INN, 2 address, 3 port. Hidden columns keep their numbers, so a derived dialog can
 * hide some without upsetting the getters.
 */
#include "ofddialog.h"
#include "ui_ofddialog.h"

#include "ofdport.h"

#include <QItemSelectionModel>
#include <QPushButton>

OFDDialog::OFDDialog(QWidget* parent) : QDialog(parent), ui(new Ui::OFDDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    TDirectoryTable* table = ui->tableWidgetSelectOFD;
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false);
    table->showFixedHeaders();
    table->resizeColumnsToContents();
    fillTable();

    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &OFDDialog::updateOk);
    connect(table, &QTableWidget::cellDoubleClicked, this, &OFDDialog::acceptRow);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Sets the first state of OK, since the connection above reports only later changes of the
    // selection.
    updateOk();
}

OFDDialog::~OFDDialog()
{
    delete ui;
}

void OFDDialog::fillTable()
{
    // A file that could not be read, or was kept aside as damaged, is told once the dialog is up.
    if (objOfdList.load())
        ui->tableWidgetSelectOFD->fill(objOfdList.rows());
    ui->tableWidgetSelectOFD->setLoadError(objOfdList.loadError());
}

void OFDDialog::hideColumn(int intColumn)
{
    ui->tableWidgetSelectOFD->hideColumn(intColumn);
    ui->tableWidgetSelectOFD->resizeColumnsToContents();
}

void OFDDialog::updateOk()
{
    ui->buttonBox->button(QDialogButtonBox::Ok)
        ->setEnabled(ui->tableWidgetSelectOFD->selectionModel()->hasSelection());
}

void OFDDialog::acceptRow(int intRow)
{
    // The row is selected before accepting because the getters read the selection, not the clicked
    // cell.
    ui->tableWidgetSelectOFD->selectRow(intRow);
    accept();
}

QString OFDDialog::selectedCell(int intColumn) const
{
    const QModelIndexList rows = ui->tableWidgetSelectOFD->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return QString();
    // item() is null for a cell that was never given an item; it reads as empty text, from which
    // port() makes 0.
    const QTableWidgetItem* item = ui->tableWidgetSelectOFD->item(rows.first().row(), intColumn);
    return item ? item->text() : QString();
}

QString OFDDialog::name() const
{
    return selectedCell(0);
}

QString OFDDialog::inn() const
{
    return selectedCell(1);
}

QString OFDDialog::address() const
{
    return selectedCell(2);
}

quint16 OFDDialog::port() const
{
    return OfdPort::fromText(selectedCell(3));
}
