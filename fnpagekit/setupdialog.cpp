/*
 * Loads the clock setting and the directory into the widgets, lets the user edit them, and writes
 * both back only in accept(). That method first refuses a blank row, then asks before replacing a
 * directory file that did not load, then saves the settings and the table, and closes the dialog
 * only if both saves succeed. The yes-or-no question goes through one replaceable function shared
 * by all instances.
 */
#include "setupdialog.h"
#include "ui_setupdialog.h"

#include "ofdport.h"
#include "settingskeys.h"
#include "tcelldelegate.h"
#include "terror.h"
#include "tsettingssaver.h"

#include <QItemSelectionModel>
#include <QMessageBox>

namespace
{
bool askWithBox(QWidget* parent, const QString& qstrTitle, const QString& qstrText)
{
    // No is the default button, and only an explicit Yes gives true.
    return QMessageBox::question(parent, qstrTitle, qstrText, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// The static inside the function is built on the first call, so it is ready whatever the order in
// which other static objects are set up.
SetupDialog::Question& question()
{
    static SetupDialog::Question current(askWithBox);
    return current;
}

} // namespace

SetupDialog::SetupDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), ui(new Ui::SetupDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    TDirectoryTable* table = ui->tableWidgetSelectOFD;
    table->showFixedHeaders();
    table->setItemDelegateForColumn(0, TCellDelegate::nameCell(table));
    table->setItemDelegateForColumn(1, TCellDelegate::innCell(table));
    table->setItemDelegateForColumn(2, TCellDelegate::nameCell(table));
    table->setItemDelegateForColumn(3,
                                    new TCellDelegate(
                                        table, [](QObject* editor) { return new OfdPort::Validator(editor); },
                                        TCellDelegate::DefaultMaxLength, OfdPort::opening));

    ui->checkBoxSynchonization->setChecked(SettingsKeys::nakopaValue(SettingsKeys::DateSync, true).toBool());
    fillTable();
    table->resizeColumnsToContents();
    updateDelete();

    // Connected after the table is filled, so filling it does not run these slots; the
    // updateDelete() call above sets the button's first state.
    connect(table, &QTableWidget::cellChanged, this, &SetupDialog::slotCellChangedt);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SetupDialog::updateDelete);
    connect(table, &TDirectoryTable::rowsEdited, this, &SetupDialog::updateDelete);
    connect(ui->toolButtonNew, &QToolButton::clicked, table, &TDirectoryTable::addRow);
    connect(ui->toolButtonDelete, &QToolButton::clicked, table, &TDirectoryTable::removeChosenRow);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &SetupDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

SetupDialog::~SetupDialog()
{
    delete ui;
}

void SetupDialog::setQuestion(Question newQuestion)
{
    // An empty function brings the message box back, so accept() never calls an empty
    // std::function, which would throw.
    question() = newQuestion ? std::move(newQuestion) : Question(askWithBox);
}

void SetupDialog::fillTable()
{
    // A file that could not be read, or was kept aside as damaged, is told once the dialog is up.
    if (objOfdList.load())
        ui->tableWidgetSelectOFD->fill(objOfdList.rows());
    ui->tableWidgetSelectOFD->setLoadError(objOfdList.loadError());
}

// "Удалить (Del)" removes the selected row, so it needs one.
void SetupDialog::updateDelete()
{
    ui->toolButtonDelete->setEnabled(ui->tableWidgetSelectOFD->hasChosenRow());
}

void SetupDialog::slotCellChangedt(int, int)
{
    updateDelete();
}

void SetupDialog::keyPressEvent(QKeyEvent* event)
{
    // The base handler is not called: it is QDialog's own that rejects on Escape and presses the
    // default button on Enter.
    ui->tableWidgetSelectOFD->takeKey(event);
}

bool SetupDialog::saveTable()
{
    // The list is rebuilt from the table at each attempt, so saving again after a failure does not
    // add the rows twice.
    objOfdList.clear();
    for (const QStringList& row : ui->tableWidgetSelectOFD->rowTexts())
    {
        TOfdEntry entry;
        entry.setName(row.value(0));
        entry.setId(row.value(1));
        entry.setAddress(row.value(2));
        // A port text that is not a number from 0 to 65535 is stored as 0.
        entry.setPort(OfdPort::fromText(row.value(3)));
        objOfdList.append(entry);
    }
    return objOfdList.save();
}

int SetupDialog::blankRow() const
{
    const QList<QStringList> rows = ui->tableWidgetSelectOFD->rowTexts();
    for (int row = 0; row < rows.size(); ++row)
    {
        bool blank = true;
        // Texts are trimmed, so a row of spaces counts as blank, while a row holding only the port
        // "0" does not.
        for (int column = 0; column < 4; ++column)
            blank = blank && rows.at(row).value(column).trimmed().isEmpty();
        if (blank)
            return row;
    }
    return -1;
}

void SetupDialog::accept()
{
    // A row left empty names no operator: saved, it would be offered as a choice of nothing.
    const int blank = blankRow();
    if (blank >= 0)
    {
        // Selected and focused before the box is shown, so the row is at hand once the box closes.
        // The message counts rows from 1: index 2 is told as row 3.
        ui->tableWidgetSelectOFD->selectRow(blank);
        ui->tableWidgetSelectOFD->setFocus();
        TError::Box box;
        box.icon = TError::BoxIcon::Critical;
        box.title = QStringLiteral("Ошибка");
        box.text = QStringLiteral("Строка %1 таблицы ОФД пуста. Заполните в ней название, ИНН, адрес и "
                                  "порт ОФД или удалите её (Del).")
                       .arg(blank + 1);
        box.owner = this;
        box.plainText = true;
        TError::present(box);
        return;
    }
    // Asked before anything is saved, so a No leaves the stored settings unchanged as well as the
    // file.
    if (objOfdList.fileIsUnloadable() &&
        !question()(this, QStringLiteral("Подтверждение"),
                    QStringLiteral("Файл справочника ОФД\n%1\nне удалось прочитать. Заменить его таблицей "
                                   "этого окна?")
                        .arg(TOfdList::fileName())))
        return;

    // Both are tried, and whatever could not be saved is told in one box; the dialog stays open
    // with what the user entered, and OK saves it again.
    QStringList problems;
    // Not left waiting when it fails: the dialog still shows the change and OK saves it again; a cancel
    // leaves the store as it was before the dialog opened.
    const QString settingsProblem = TSettingsSaver::save(
        SettingsKeys::NakopaOrganization, SettingsKeys::NakopaApplication,
        {qMakePair(QString(SettingsKeys::DateSync), QVariant(ui->checkBoxSynchonization->isChecked()))},
        TSettingsSaver::OnFailure::Forget);
    if (!settingsProblem.isEmpty())
        problems << settingsProblem;
    if (!saveTable())
        problems << objOfdList.saveError();
    if (!problems.isEmpty())
    {
        TError::Box box;
        box.icon = TError::BoxIcon::Critical;
        box.title = QStringLiteral("Ошибка");
        box.text = problems.join(QStringLiteral("\n\n"));
        box.owner = this;
        box.plainText = true;
        TError::present(box);
        return;
    }
    // Only the base accept() closes the dialog, so each early return above leaves it open.
    QDialog::accept();
}
