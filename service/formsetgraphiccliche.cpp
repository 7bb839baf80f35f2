/*
 * Keeps a list of logo records and a table that shows them, and exchanges them with the register.
 * A reading empties both, then adds a record and a row for each answer, and selects the first row
 * once the session completes. Opening a bitmap replaces the current record or appends one, without
 * sending anything. Writing sends only the current row, with its on/off state taken from the check
 * box in that row.
 */
#include "formsetgraphiccliche.h"
#include "tuserfile.h"
#include "ui_formsetgraphiccliche.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

namespace
{
// One chooser shared by all instances. It starts empty, which makes chooseFile use the platform
// dialog.
FormSetGraphicCliche::FileChooser& fileChooser()
{
    static FormSetGraphicCliche::FileChooser chooser;
    return chooser;
}

QString chooseFile(QWidget* parent, const QString& title, const QString& filter)
{
    if (fileChooser())
        return fileChooser()(parent, title, filter);
    QString selected = QStringLiteral("*.bmp");
    return QFileDialog::getOpenFileName(parent, title, QString(), filter, &selected, QFileDialog::ReadOnly);
}

// The flags leave out editing and checking, so these cells can be selected but not changed.
QTableWidgetItem* plainItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}
} // namespace

FormSetGraphicCliche::FormSetGraphicCliche(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormSetGraphicCliche)
{
    ui->setupUi(this);
    // This stops text editing only; the check box that showRow puts in column 4 can still be
    // toggled.
    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget->setTabKeyNavigation(false);
    ui->tableWidget->horizontalHeader()->setVisible(true);
    ui->tableWidget->horizontalHeader()->setSectionsClickable(false);
    connect(ui->pushButtonOpenFile, &QPushButton::clicked, this, &FormSetGraphicCliche::slotOpenFile);
    connect(ui->pushButtonWrite, &QPushButton::clicked, this, &FormSetGraphicCliche::slotSetLogo);
}

FormSetGraphicCliche::~FormSetGraphicCliche()
{
    delete ui;
}

void FormSetGraphicCliche::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void FormSetGraphicCliche::slotSessionCompletedSetLogo(quint16 quint16Session)
{
    if (quint16Session == SessionSet)
        slotGoToPage();
}

void FormSetGraphicCliche::slotGetLogo()
{
    // The table and the list are emptied together because a row number is used as an index into
    // the list.
    ui->tableWidget->clearContents();
    ui->tableWidget->setRowCount(0);
    qlistLogo.clear();
    QQueue<quint16> numbers;
    numbers << Parameter;
    emit signalGetLogo(SessionGet, numbers);
}

void FormSetGraphicCliche::slotGetLogo(quint16 quint16Session, LS::TLogo& obj)
{
    TLogoImage image = Logo::fromRecord(obj);
    image.file = QStringLiteral("Из памяти ККТ");
    qlistLogo.append(image);
    if (quint16Session != SessionGet)
        return;
    const int row = ui->tableWidget->rowCount();
    ui->tableWidget->setRowCount(row + 1);
    // Logo::ModeOff is a bit in the record's mode; a record that has it set gets a cleared box.
    showRow(row, image, !(image.mode & Logo::ModeOff));
}

void FormSetGraphicCliche::slotSessionCompletedGetLogo(quint16 quint16Session)
{
    if (quint16Session != SessionGet)
        return;
    // Selecting the row also makes it current, and slotSetLogo and slotOpenFile work on the
    // current row. With an empty table this does nothing and the page still opens.
    ui->tableWidget->selectRow(0);
    slotGoToPage();
}

namespace
{
// Far above any picture the register can hold, even as an uncompressed colour bitmap.
constexpr qint64 MaxPictureFileSize = 16 * 1024 * 1024;
} // namespace

void FormSetGraphicCliche::slotOpenFile()
{
    const QString path =
        chooseFile(this, QStringLiteral("Открыть файл"), QStringLiteral("Изображения BMP (*.bmp)"));
    if (path.isEmpty())
        return;
    // Read as a regular file within a bound first: a pipe or a device would hang the window.
    const TUserFile file(path, MaxPictureFileSize);
    if (!file.ok())
    {
        emit signalExError(file.errorText().toHtmlEscaped() + QStringLiteral(". "), quint16(0x1004));
        return;
    }
    TLogoImage image;
    int pixels = 0;
    // Zero means the bytes were turned into a picture. Any other code is passed on and the method
    // returns before the list or table is touched, so the previous logo stays.
    if (const quint16 code = Logo::fromFileBytes(file.bytes(), image, &pixels))
    {
        emit signalError(code);
        return;
    }
    image.file = path;
    // After a read that gave no row the loaded picture becomes the first one.
    int row = ui->tableWidget->currentRow();
    if (row < 0 || row >= qlistLogo.size())
    {
        row = qlistLogo.size();
        qlistLogo.append(image);
        ui->tableWidget->setRowCount(row + 1);
    }
    else
        qlistLogo[row] = image;
    // A loaded picture starts switched off until the user ticks its box. This call has to come
    // before the width is corrected below, because it creates the cell that is changed there.
    showRow(row, image, false);
    // The picture's own width, not the rounded-up bytes, is what the user loaded.
    ui->tableWidget->item(row, 1)->setText(QString::number(pixels));
    ui->tableWidget->resizeRowsToContents();
    ui->tableWidget->selectRow(row);
}

void FormSetGraphicCliche::slotSetLogo()
{
    const int row = ui->tableWidget->currentRow();
    // With no current row, currentRow() is -1 and nothing is sent.
    if (row < 0 || row >= qlistLogo.size())
        return;
    // A reference, not a copy, so the mode chosen below is also kept in the list that logos()
    // returns.
    TLogoImage& image = qlistLogo[row];
    const QTableWidgetItem* mode = ui->tableWidget->item(row, 4);
    // The mode is set from the box alone: ticked gives 0x00, cleared gives Logo::ModeOff. A
    // missing cell counts as cleared.
    image.mode = mode && mode->checkState() != Qt::Unchecked ? 0x00 : Logo::ModeOff;
    QQueue<quint16> numbers;
    numbers << Parameter;
    QQueue<QByteArray> values;
    values << Logo::toValue(image);
    emit signalSetLogo(SessionSet, numbers, values);
}

// Fills a row that must already exist, as setItem ignores a row outside the table. The table owns
// the items and the label and deletes the ones they replace, so the same row can be filled again.
void FormSetGraphicCliche::showRow(int row, const TLogoImage& image, bool enabled)
{
    QTableWidget* table = ui->tableWidget;
    table->setItem(row, 0, plainItem(QStringLiteral("Логотип")));
    // The width is held in bytes of eight pixels, so 13 bytes show as 104. For a loaded file
    // slotOpenFile then puts the real width here, for example 100.
    table->setItem(row, 1, plainItem(QString::number(image.width * 8)));
    table->setItem(row, 2, plainItem(QString::number(image.height)));
    table->setItem(row, 3, plainItem(image.file));
    auto* mode = new QTableWidgetItem(QStringLiteral("Включить"));
    mode->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    mode->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    table->setItem(row, 4, mode);
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(Logo::toPicture(image.width, image.height, image.data)));
    table->setCellWidget(row, 5, label);
    // Only a picture more than 20 pixels high sets the row height; for a lower one the height is
    // left alone here.
    if (label->sizeHint().height() > 20)
        table->setRowHeight(row, label->sizeHint().height());
}
