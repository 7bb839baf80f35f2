#include "setupdialog.h"
#include "ui_setupdialog.h"

#include "ntabledelegate0.h"
#include "ntabledelegate1.h"
#include "ntabledelegate3.h"
#include "ofdport.h"
#include "settingskeys.h"
#include "terror.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSettings>

namespace
{
constexpr int Columns = 4;

bool askWithBox(QWidget* parent, const QString& qstrTitle, const QString& qstrText)
{
    return QMessageBox::question(parent, qstrTitle, qstrText, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

SetupDialog::Question& question()
{
    static SetupDialog::Question current(askWithBox);
    return current;
}

QSettings store()
{
    return QSettings(SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication);
}
} // namespace

SetupDialog::SetupDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::SetupDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QTableWidget* table = ui->tableWidgetSelectOFD;
    table->horizontalHeader()->setVisible(true);
    table->horizontalHeader()->setSectionsClickable(false);
    table->verticalHeader()->setSectionsClickable(false);
    table->setItemDelegateForColumn(0, new NTableDelegate0(table));
    table->setItemDelegateForColumn(1, new NTableDelegate1(table));
    table->setItemDelegateForColumn(2, new NTableDelegate0(table));
    table->setItemDelegateForColumn(3, new NTableDelegate3(table));

    ui->checkBoxSynchonization->setChecked(store().value(SettingsKeys::DateSync, true).toBool());
    fillTable();
    table->resizeColumnsToContents();
    updateDelete();

    connect(table, &QTableWidget::cellChanged, this, &SetupDialog::slotCellChangedt);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SetupDialog::updateDelete);
    connect(ui->toolButtonNew, &QToolButton::clicked, this, &SetupDialog::slotNew);
    connect(ui->toolButtonDelete, &QToolButton::clicked, this, &SetupDialog::slotDelete);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SetupDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SetupDialog::~SetupDialog()
{
    delete ui;
}

void SetupDialog::setQuestion(Question newQuestion)
{
    question() = newQuestion ? std::move(newQuestion) : Question(askWithBox);
}

void SetupDialog::fillTable()
{
    if (!objOfdList.load())
        return;
    QTableWidget* table = ui->tableWidgetSelectOFD;
    table->setRowCount(objOfdList.size());
    for (int i = 0; i < objOfdList.size(); ++i)
    {
        const TOfdEntry& entry = objOfdList.at(i);
        table->setItem(i, 0, new QTableWidgetItem(entry.name()));
        table->setItem(i, 1, new QTableWidgetItem(entry.id()));
        table->setItem(i, 2, new QTableWidgetItem(entry.address()));
        table->setItem(i, 3, new QTableWidgetItem(QString::number(entry.port())));
    }
    table->resizeColumnsToContents();
    table->selectRow(0);
}

// "Удалить (Del)" removes the selected row, so it needs one.
void SetupDialog::updateDelete()
{
    ui->toolButtonDelete->setEnabled(ui->tableWidgetSelectOFD->rowCount() > 0 &&
                                     ui->tableWidgetSelectOFD->selectionModel()->hasSelection());
}

void SetupDialog::slotCellChangedt(int, int)
{
    updateDelete();
}

void SetupDialog::slotNew()
{
    QTableWidget* table = ui->tableWidgetSelectOFD;
    const int row = table->rowCount();
    table->setRowCount(row + 1);
    for (int column = 0; column < Columns; ++column)
        table->setItem(row, column, new QTableWidgetItem);
    table->selectRow(row);
    table->setFocus(Qt::OtherFocusReason);
}

void SetupDialog::slotDelete()
{
    QTableWidget* table = ui->tableWidgetSelectOFD;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        table->removeRow(rows.first().row());
    updateDelete();
}

void SetupDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_N && event->modifiers() == Qt::ControlModifier)
        slotNew();
    else if (event->key() == Qt::Key_Delete)
        slotDelete();
}

bool SetupDialog::saveTable()
{
    QTableWidget* table = ui->tableWidgetSelectOFD;
    auto text = [table](int row, int column)
    {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    };
    objOfdList.clear();
    for (int row = 0; row < table->rowCount(); ++row)
    {
        TOfdEntry entry;
        entry.setName(text(row, 0));
        entry.setId(text(row, 1));
        entry.setAddress(text(row, 2));
        entry.setPort(OfdPort::fromText(text(row, 3)));
        objOfdList.append(entry);
    }
    return objOfdList.save();
}

void SetupDialog::accept()
{
    if (objOfdList.fileIsUnloadable() &&
        !question()(this, QStringLiteral("Подтверждение"),
                    QStringLiteral("Файл справочника ОФД\n%1\nне удалось прочитать. Заменить его таблицей "
                                   "этого окна?")
                        .arg(TOfdList::fileName())))
        return;

    store().setValue(SettingsKeys::DateSync, ui->checkBoxSynchonization->isChecked());
    if (!saveTable())
    {
        TError::Box box;
        box.icon = TError::BoxIcon::Critical;
        box.title = QStringLiteral("Ошибка");
        box.text = QStringLiteral("Ошибка записи файла");
        box.owner = this;
        box.plainText = true;
        TError::present(box);
        return;
    }
    QDialog::accept();
}
