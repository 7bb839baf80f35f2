#include "tselectcrwizardpage.h"

#include "tcommunicationwizard.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QVariant>

TSelectCRWizardPage::TSelectCRWizardPage(QWidget* parent) : QWizardPage(parent)
{
    setObjectName(QStringLiteral("TSelectCRWizardPage"));
    resize(538, 358);
    setTitle(QStringLiteral("Выберите оборудование  для подключения."));
    setSubTitle(QStringLiteral("Для обновления списка оборудования нажмите кнопку \"Обновить\". "));

    auto* layout = new QVBoxLayout(this);
    tableWidgetSelectCR = new QTableWidget(0, 3, this);
    tableWidgetSelectCR->setObjectName(QStringLiteral("tableWidgetSelectCR"));
    tableWidgetSelectCR->setHorizontalHeaderLabels(
        {QStringLiteral("Порт"), QStringLiteral("Оборудование"), QStringLiteral("Идентификатор")});
    tableWidgetSelectCR->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetSelectCR->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetSelectCR->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidgetSelectCR->setTabKeyNavigation(false);
    QHeaderView* header = tableWidgetSelectCR->horizontalHeader();
    header->setVisible(true);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(100);
    header->setDefaultSectionSize(120);
    header->setStretchLastSection(true);
    QHeaderView* rows = tableWidgetSelectCR->verticalHeader();
    rows->setVisible(false);
    rows->setMinimumSectionSize(20);
    rows->setDefaultSectionSize(20);
    layout->addWidget(tableWidgetSelectCR);

    // Next follows the selection: the summary is built from the selected row.
    connect(tableWidgetSelectCR, &QTableWidget::itemSelectionChanged, this,
            &TSelectCRWizardPage::completeChanged);
}

TSelectCRWizardPage::~TSelectCRWizardPage() = default;

void TSelectCRWizardPage::setLink(InterfaceType type, TInterfaceThread* link)
{
    if (type != InterfaceType::None)
        apLinks[int(type)] = link;
}

InterfaceType TSelectCRWizardPage::chosenType() const
{
    if (field(QStringLiteral("RS232")).toBool())
        return InterfaceType::RS232;
    if (field(QStringLiteral("USB")).toBool())
        return InterfaceType::USB;
    if (field(QStringLiteral("Ethernet")).toBool())
        return InterfaceType::Ethernet;
    return InterfaceType::WiFi;
}

void TSelectCRWizardPage::initializePage()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tableWidgetSelectCR->clearContents();
    tableWidgetSelectCR->setRowCount(0);

    const InterfaceType type = chosenType();
    emit signalBeforeScan(type);
    TInterfaceThread* thread = apLinks[int(type)];
    intCountStrings = thread ? thread->findDevices() : 0;
    if (intCountStrings < 0)
        intCountStrings = 0;

    const int rowCount = intCountStrings / 3;
    tableWidgetSelectCR->setRowCount(rowCount);
    for (int row = 0; row < rowCount; ++row)
        for (int column = 0; column < 3; ++column)
            tableWidgetSelectCR->setItem(row, column,
                                         new QTableWidgetItem(thread->getDeviceInfo(row * 3 + column)));

    if (rowCount > 0)
    {
        tableWidgetSelectCR->selectRow(0);
        intNextPageId = TCommunicationWizard::PageSetup;
    }
    else
    {
        intNextPageId = -1;
    }
    QApplication::restoreOverrideCursor();
    emit completeChanged();
}

void TSelectCRWizardPage::cleanupPage()
{
    tableWidgetSelectCR->clearContents();
    tableWidgetSelectCR->setRowCount(0);
    intCountStrings = 0;
    intNextPageId = -1;
}

bool TSelectCRWizardPage::isComplete() const
{
    return intNextPageId >= 0 && !tableWidgetSelectCR->selectionModel()->selectedRows().isEmpty();
}

bool TSelectCRWizardPage::validatePage()
{
    return isComplete();
}

int TSelectCRWizardPage::nextId() const
{
    return intNextPageId;
}

bool TSelectCRWizardPage::selectedDevice(QString& port, QString& equipment, QString& identifier) const
{
    const QModelIndexList selected = tableWidgetSelectCR->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return false;
    const int row = selected.first().row();
    auto cell = [this, row](int column)
    {
        const QTableWidgetItem* item = tableWidgetSelectCR->item(row, column);
        return item ? item->text() : QString();
    };
    port = cell(0);
    equipment = cell(1);
    identifier = cell(2);
    return true;
}

void TSelectCRWizardPage::slotRefreshButtonClicked(int which)
{
    if (which != QWizard::CustomButton1 || !wizard() || wizard()->currentPage() != this)
        return;
    // Back and forward again: the entry scans anew (and the Wi-Fi page stores its values on the way).
    wizard()->back();
    wizard()->next();
}
