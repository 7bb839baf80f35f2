/*
 * Lets the user pick one found register from a table. Entry empties the table and starts a search;
 * slotFindDevices() later fills the rows and selects the first. setDevice() puts in a single row
 * without searching. The button rules rest on boolSearching and intStatus, so both must be right
 * before the wizard is told that completeness changed.
 */
#include "communicationpage3.h"
#include "ui_communicationpage3.h"

#include "twizardaccessors.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QWizard>

namespace
{
constexpr int StatusNone = -1;
constexpr int StatusFound = 3;
constexpr int ColumnCount = 3;
} // namespace

CommunicationPage3::CommunicationPage3(TWizardAccessors* accessors, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::CommunicationPage3), pAccessors(accessors)
{
    ui->setupUi(this);
    QHeaderView* header = ui->tableWidgetSelectCR->horizontalHeader();
    header->setSectionsClickable(false);
    // Port and equipment as wide as their longest text or title; the identifier takes the rest.
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    connect(ui->tableWidgetSelectCR, &QTableWidget::itemSelectionChanged, this,
            &CommunicationPage3::updateButtons);
}

CommunicationPage3::~CommunicationPage3()
{
    delete ui;
}

void CommunicationPage3::setButtonEnabled(int which, bool enabled)
{
    if (QWizard* w = wizard())
        if (QAbstractButton* b = w->button(QWizard::WizardButton(which)))
            b->setEnabled(enabled);
}

void CommunicationPage3::initializePage()
{
    intStatus = StatusNone;
    boolSearching = true;

    ui->tableWidgetSelectCR->clearContents();
    ui->tableWidgetSelectCR->setRowCount(0);
    ui->tableWidgetSelectCR->start();

    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, true);
    setButtonEnabled(QWizard::CustomButton1, false);

    // The search's answer comes back through the event loop, after the buttons are set here.
    boolSearching = pAccessors && pAccessors->startDeviceSearch();
    // Kept apart from boolSearching, which slotFindDevices() clears before it decides whether
    // cells may be fetched through pAccessors.
    boolLinked = boolSearching;
    updateButtons();
    // The wizard sets its buttons once this returns.
    QMetaObject::invokeMethod(this, &CommunicationPage3::updateBack, Qt::QueuedConnection);
}

void CommunicationPage3::cleanupPage()
{
    // A search under way goes on; its result fills the table when it comes.
    if (QWizard* w = wizard())
        w->setOption(QWizard::HaveCustomButton1, false);
}

void CommunicationPage3::slotFindDevices(int intCount)
{
    boolSearching = false;
    intCounter = intCount;
    QTableWidget* table = ui->tableWidgetSelectCR;
    table->clearContents();
    // Whole rows count: 7 cells give 2 rows and the seventh is dropped, and a negative count gives
    // none.
    table->setRowCount(qMax(0, intCount) / ColumnCount);
    if (intCount >= ColumnCount && boolLinked)
    {
        // Cells come row by row: cell 4 goes to row 1, column 1. The table owns the items and
        // deletes them at the next clearContents().
        for (int i = 0; i < table->rowCount() * ColumnCount; ++i)
            table->setItem(i / ColumnCount, i % ColumnCount,
                           new QTableWidgetItem(pAccessors->foundDeviceInfo(i)));
        table->selectRow(0);
        intStatus = StatusFound;
    }
    else
    {
        intStatus = StatusNone;
    }
    // The qualified name picks the animation's hide(); the widget's own would take the table off
    // the page.
    ui->tableWidgetSelectCR->TsBackgroundAnimation::hide();
    ui->tableWidgetSelectCR->stop();

    setButtonEnabled(QWizard::CustomButton1, true);
    // Needed although selectRow() has already called it through the selection signal: at that
    // moment intStatus was not yet set.
    updateButtons();
}

bool CommunicationPage3::isComplete() const
{
    // While the search runs, nothing may be chosen yet.
    return !boolSearching && intStatus != StatusNone &&
           !ui->tableWidgetSelectCR->selectionModel()->selectedRows().isEmpty();
}

void CommunicationPage3::updateButtons()
{
    emit completeChanged();
    updateBack();
}

void CommunicationPage3::updateBack()
{
    if (QWizard* w = wizard())
        if (w->currentPage() == this)
            setButtonEnabled(QWizard::BackButton, intStatus != StatusNone || !boolSearching);
}

void CommunicationPage3::showEvent(QShowEvent* event)
{
    QWizardPage::showEvent(event);
    updateBack();
}

QList<QTableWidgetItem*> CommunicationPage3::selectedItems() const
{
    // The pointers belong to the table and die with its next clearing, so they must not be kept.
    return ui->tableWidgetSelectCR->selectedItems();
}

void CommunicationPage3::setDevice(QString port, QString equipment, QString identifier)
{
    QTableWidget* table = ui->tableWidgetSelectCR;
    table->clearContents();
    table->setRowCount(1);
    table->setItem(0, 0, new QTableWidgetItem(port));
    table->setItem(0, 1, new QTableWidgetItem(equipment));
    table->setItem(0, 2, new QTableWidgetItem(identifier));
    table->selectRow(0);
    intStatus = StatusFound;
    boolSearching = false;
    // The selection signal came before intStatus and boolSearching were set, so the wizard is told
    // once more.
    emit completeChanged();
}
