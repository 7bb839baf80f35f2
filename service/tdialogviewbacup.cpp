#include "tdialogviewbacup.h"

#include "terror.h"
#include "ui_tdialogviewbacup.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>

#include "trussianui.h"
#include <QPushButton>
#include <QTableWidgetItem>

namespace
{
enum Column
{
    ColumnDate,
    ColumnName,
    ColumnNumber,
    ColumnVersion,
    ColumnNotes
};
} // namespace

TDialogViewBacup::TDialogViewBacup(QWidget* parent)
    : QDialog(parent), ui(new Ui::TDialogViewBacup), pError(new TError(this))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());
    ui->tableWidgetSelectBackup->horizontalHeader()->setSectionsClickable(false);
    ui->tableWidgetSelectBackup->verticalHeader()->setSectionsClickable(false);

    connect(ui->toolButtonDelete, &QToolButton::clicked, this, &TDialogViewBacup::slotDelete);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TDialogViewBacup::slotSave);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    loadResultAtOpen = objStore.load(true);
    const QString problem = objStore.loadProblem(loadResultAtOpen);
    if (!problem.isEmpty())
        pError->slotError(problem);
    fillTable();
}

TDialogViewBacup::~TDialogViewBacup() = default;

void TDialogViewBacup::fillTable()
{
    QTableWidget* table = ui->tableWidgetSelectBackup;
    table->setRowCount(0);
    if (loadResultAtOpen == TBackupStore::LoadResult::Loaded)
    {
        table->setRowCount(objStore.count());
        for (int row = 0; row < objStore.count(); ++row)
        {
            const TBackupEntry& entry = objStore.entry(row);
            const QString when = TRussianUi::locale().toString(
                QDateTime::fromSecsSinceEpoch(entry.getDate()).toLocalTime(), QLocale::LongFormat);
            const QString texts[] = {when, entry.getName(), entry.getNumber(),
                                     entry.getVersion() + QLatin1Char('.') + entry.getBuild(),
                                     entry.getNotes()};
            for (int column = ColumnDate; column <= ColumnNotes; ++column)
                table->setItem(row, column, new QTableWidgetItem(texts[column]));
        }
        table->resizeColumnsToContents();
        if (table->rowCount() > 0)
            table->selectRow(0);
    }
    table->resizeColumnsToContents();
    updateDeleteButton();
}

void TDialogViewBacup::updateDeleteButton()
{
    ui->toolButtonDelete->setEnabled(ui->tableWidgetSelectBackup->rowCount() > 0);
}

void TDialogViewBacup::slotDelete()
{
    QTableWidget* table = ui->tableWidgetSelectBackup;
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    if (!ranges.isEmpty())
    {
        // Rows and entries stay paired: the row's own entry goes with it.
        const int row = ranges.first().topRow();
        table->removeRow(row);
        objStore.removeAt(row);
    }
    updateDeleteButton();
}

void TDialogViewBacup::slotSave()
{
    // A list that was not read from the file (none, or a damaged one moved aside) has nothing
    // the file lacks; writing it would only replace what is there.
    if (loadResultAtOpen != TBackupStore::LoadResult::Loaded)
    {
        accept();
        return;
    }
    // The entries, in row order, whole: the cells show them but are not a copy to rebuild
    // them from (a version holding "." would not split back).
    if (!objStore.save(true))
    {
        pError->slotError(objStore.saveProblem());
        return;
    }
    accept();
}
