#include "tselectcrwizardpage.h"

#include "tcommunicationwizard.h"
#include "tinterfaceswitcher.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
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
    labelStatus = new QLabel(this);
    labelStatus->setObjectName(QStringLiteral("labelStatus"));
    labelStatus->setWordWrap(true);
    labelStatus->hide();
    layout->addWidget(labelStatus);
    progressSearch = new QProgressBar(this);
    progressSearch->setObjectName(QStringLiteral("progressSearch"));
    progressSearch->setRange(0, 0);
    progressSearch->setTextVisible(false);
    progressSearch->hide();
    layout->addWidget(progressSearch);

    // Next follows the selection: the summary is built from the selected row.
    connect(tableWidgetSelectCR, &QTableWidget::itemSelectionChanged, this,
            &TSelectCRWizardPage::completeChanged);
}

TSelectCRWizardPage::~TSelectCRWizardPage()
{
    // The wizard closed (cancelled, finished or deleted) with a scan under way.
    giveUpSearch();
}

void TSelectCRWizardPage::giveUpSearch()
{
    TInterfaceThread* searching = pSearching;
    pSearching = nullptr;
    // A held scan has not started: the link may still be the one in use. A running one ends
    // within its current wait, so the port is free for what comes next (a new scan, a wizard
    // opened again, the connection restored) instead of after all its probes.
    if (searching && !boolScanHeld && searching->runMode() == TInterfaceThread::RunSearch)
        searching->requestStop();
    boolScanHeld = false;
}

void TSelectCRWizardPage::setLink(InterfaceType type, TInterfaceThread* link)
{
    if (type == InterfaceType::None)
        return;
    apLinks[int(type)] = link;
    // Emitted on the link's thread: the list is read here once the search is over.
    if (link)
    {
        connect(
            link, &TInterfaceThread::signalFindDevices, this,
            [this, link](int count) { searchDone(link, count); }, Qt::QueuedConnection);
        connect(
            link, &TInterfaceThread::signalProbing, this,
            [this, link](const QString& where, int number, int count)
            { probing(link, where, number, count); },
            Qt::QueuedConnection);
    }
}

QString TSelectCRWizardPage::statusText() const
{
    return labelStatus->isHidden() ? QString() : labelStatus->text();
}

void TSelectCRWizardPage::setStatus(const QString& qstrText)
{
    labelStatus->setText(qstrText);
    labelStatus->setVisible(!qstrText.isEmpty());
}

void TSelectCRWizardPage::probing(TInterfaceThread* link, const QString& qstrWhere, int intNumber,
                                  int intCount)
{
    // A report of a search given up meanwhile does not name the place of the one under way.
    if (link != pSearching)
        return;
    setStatus(
        intCount > 1
            ? QStringLiteral("Опрашивается %1 (%2 из %3)...").arg(qstrWhere).arg(intNumber).arg(intCount)
            : QStringLiteral("Опрашивается %1...").arg(qstrWhere));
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
    tableWidgetSelectCR->clearContents();
    tableWidgetSelectCR->setRowCount(0);
    intCountStrings = 0;
    intNextPageId = -1;

    // Cancelled or closed while scanning: the scan is given up with the wizard.
    if (wizard() && !boolWatchingWizard)
    {
        boolWatchingWizard = true;
        connect(wizard(), &QDialog::finished, this, &TSelectCRWizardPage::giveUpSearch);
    }
    const InterfaceType type = chosenType();
    boolScanHeld = false;
    emit signalBeforeScan(type);
    pSearching = apLinks[int(type)];
    if (!pSearching)
    {
        emit completeChanged();
        return;
    }
    // The probes take seconds on a slow line: they run on the link's thread and the window
    // keeps painting, with the busy bar in place of the list meanwhile.
    progressSearch->show();
    setStatus(QStringLiteral("Поиск ККТ (%1)...").arg(TInterfaceSwitcher::displayName(type)));
    setRefreshEnabled(false);
    emit completeChanged();
    if (!boolScanHeld)
        pSearching->startSearch();
}

void TSelectCRWizardPage::resumeScan()
{
    if (!boolScanHeld)
        return;
    boolScanHeld = false;
    if (pSearching)
        pSearching->startSearch();
}

void TSelectCRWizardPage::setRefreshEnabled(bool enabled)
{
    // "Обновить" is the wizard's button; it starts nothing while a scan is under way.
    if (wizard())
        wizard()->button(QWizard::CustomButton1)->setEnabled(enabled);
}

void TSelectCRWizardPage::searchDone(TInterfaceThread* link, int count)
{
    // A search of a page left meanwhile, or one more is asked of the link: only the last counts.
    if (link != pSearching || link->runMode() == TInterfaceThread::RunSearch)
        return;
    pSearching = nullptr;
    progressSearch->hide();
    setRefreshEnabled(true);
    // The list as it stands now: a report queued before a later search ended carries an older count.
    intCountStrings = count < 0 ? 0 : link->getDeviceCount();

    const int rowCount = intCountStrings / 3;
    tableWidgetSelectCR->setRowCount(rowCount);
    for (int row = 0; row < rowCount; ++row)
        for (int column = 0; column < 3; ++column)
            tableWidgetSelectCR->setItem(row, column,
                                         new QTableWidgetItem(link->getDeviceInfo(row * 3 + column)));

    if (rowCount > 0)
    {
        tableWidgetSelectCR->selectRow(0);
        intNextPageId = TCommunicationWizard::PageSetup;
        setStatus(QString());
    }
    else
    {
        intNextPageId = -1;
        const QString name = TInterfaceSwitcher::displayName(chosenType());
        setStatus(count < 0
                      ? QStringLiteral("Не удалось получить список устройств %1. Проверьте, что ККТ "
                                       "подключена и у программы есть доступ к ней, и нажмите «Обновить».")
                            .arg(name)
                      : QStringLiteral("ККТ не найдена (%1). Проверьте питание и подключение ККТ и "
                                       "нажмите «Обновить».")
                            .arg(name));
    }
    emit completeChanged();
    emit signalSearchFinished();
}

void TSelectCRWizardPage::cleanupPage()
{
    // Left backwards (or by "Обновить"): a scan still under way is given up.
    giveUpSearch();
    progressSearch->hide();
    setStatus(QString());
    setRefreshEnabled(true);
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
    // The wizard decides on entry whether Next or Finish is shown, before the list is in: while
    // the scan runs the page is not the last one, so Next is there (disabled) once a row comes.
    return isSearching() ? int(TCommunicationWizard::PageSetup) : intNextPageId;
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
    if (which != QWizard::CustomButton1 || !wizard() || wizard()->currentPage() != this || isSearching())
        return;
    // Back and forward again: the entry scans anew (and the Wi-Fi page stores its values on the way).
    wizard()->back();
    wizard()->next();
}
