#include "ttaskpanel.h"
#include "ui_ttaskpanel.h"

#include "flowlayout.h"
#include "formprogramsettings.h"
#include "mainstackedwidget.h"
#include "settingskeys.h"
#include "tactionbox.h"
#include "tactionlabel.h"
#include "tbasewidget.h"
#include "tpageregistry.h"

#include <QAbstractButton>

#include <utility>

namespace
{
FlowLayout* createFlowLayout(TActionBox* box)
{
    auto* layout = new FlowLayout(-1, -1, -1);
    box->itemLayout()->addLayout(layout, 0);
    return layout;
}

// The box's flow of items. FlowLayout has no meta-object of its own, so findChild would take
// any layout for it.
FlowLayout* itemFlow(TActionBox* box)
{
    QVBoxLayout* items = box->itemLayout();
    for (int i = 0; i < items->count(); ++i)
        if (auto* flow = dynamic_cast<FlowLayout*>(items->itemAt(i)->layout()))
            return flow;
    return nullptr;
}
} // namespace

TTaskPanel::TTaskPanel(QWidget* parent) : QWidget(parent), ui(new Ui::TTaskPanel)
{
    ui->setupUi(this);
}

TTaskPanel::~TTaskPanel()
{
    delete ui;
}

TActionBox* TTaskPanel::actionBox(const char* name) const
{
    return findChild<TActionBox*>(QString::fromLatin1(name));
}

void TTaskPanel::build(MainStackedWidget* stack)
{
    if (!boolFilled)
        fill(stack);
    join();
}

void TTaskPanel::join()
{
    const QVector<std::function<void()>> joins = std::move(qvecJoins);
    qvecJoins.clear();
    for (const auto& join : joins)
        join();
}

void TTaskPanel::joinPageItem(MainStackedWidget* stack, TActionLabel* item, int intIndex)
{
    qvecJoins.append(
        [stack, item, intIndex]()
        {
            const TPageEntry* entry = MainStackedWidget::pageRegistry().entry(intIndex);
            auto* target = qobject_cast<TBaseWidget*>(stack->page(intIndex));
            if (!entry || !target)
                item->setEnabled(false);
            else if (entry->open)
                QObject::connect(item, &QAbstractButton::clicked, target,
                                 [open = entry->open, target]() { open(target); });
            else
                QObject::connect(item, &QAbstractButton::clicked, target, &TBaseWidget::slotGoToPage);
        });
}

void TTaskPanel::addRegistryItems(MainStackedWidget* stack)
{
    // Items of pages the panel does not lay out itself follow their box's others.
    for (const TPageEntry& entry : MainStackedWidget::pageRegistry().entries())
    {
        if (!entry.box || !entry.label)
            continue;
        TActionBox* box = actionBox(entry.box);
        FlowLayout* layout = box ? itemFlow(box) : nullptr;
        if (!layout)
            continue;
        joinPageItem(stack, box->createItem(QString::fromUtf8(entry.label), layout), entry.index);
    }
}

template <class Target, class Find>
void TTaskPanel::joinTaskItem(TActionLabel* item, Find target, void (Target::*slot)())
{
    qvecJoins.append(
        [item, target, slot]()
        { QObject::connect(item, &QAbstractButton::clicked, static_cast<Target*>(target()), slot); });
}

void TTaskPanel::fill(MainStackedWidget* stack)
{
    pStack = stack;
    struct BoxHeading
    {
        const char* name;
        const char* icon;
        const char* title;
    };
    auto open = [this](const BoxHeading& heading)
    {
        TActionBox* box = actionBox(heading.name);
        box->setIcon(QPixmap(QString::fromLatin1(heading.icon)));
        box->header()->setText(QString::fromUtf8(heading.title));
        // A caption, not a button.
        box->header()->setEnabled(false);
        return box;
    };

    TActionBox* registration = open({"objActionBoxRegistration", ":/main/cashier24.png", "Регистрация"});
    FlowLayout* layout = createFlowLayout(registration);
    joinPageItem(stack, registration->createItem(QStringLiteral("Чек"), layout),
                 MainStackedWidget::ReceiptPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Чек (агент)"), layout),
                 MainStackedWidget::AgentPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Чек (агенты)"), layout),
                 MainStackedWidget::MultiAgentsPage);
    // The page sets its rows for the chosen variant before it comes to the front.
    joinPageItem(stack, registration->createItem(QStringLiteral("Подотчёт чека ЕГАИС"), layout),
                 MainStackedWidget::ReportEGAISPage);
    // The short correction has no item: only its entry slot reaches it.
    joinPageItem(stack, registration->createItem(QStringLiteral("Коррекция"), layout),
                 MainStackedWidget::ExtCorrectionPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Коррекция (агент)"), layout),
                 MainStackedWidget::AgentCorrectionPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Коррекция (агенты)"), layout),
                 MainStackedWidget::MultiAgentsCorrectionPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Копия документа"), layout),
                 MainStackedWidget::PrintBufferDocumentFNPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Внесение наличных"), layout),
                 MainStackedWidget::InputCashPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Изъятие наличных"), layout),
                 MainStackedWidget::OutputCashPage);
    joinPageItem(stack, registration->createItem(QStringLiteral("Файл"), layout),
                 MainStackedWidget::PrintFilePage);
    joinPageItem(stack, registration->createItem(QStringLiteral("EAN-13"), layout),
                 MainStackedWidget::PrintBarCodePageEAN13);
    joinPageItem(stack, registration->createItem(QStringLiteral("EAN-8"), layout),
                 MainStackedWidget::PrintBarCodePageEAN8);
    joinPageItem(stack, registration->createItem(QStringLiteral("UPC-A"), layout),
                 MainStackedWidget::PrintBarCodePageUPCA);
    joinPageItem(stack, registration->createItem(QStringLiteral("Code 39"), layout),
                 MainStackedWidget::PrintBarCode39Page);
    joinPageItem(stack, registration->createItem(QStringLiteral("QR code"), layout),
                 MainStackedWidget::PrintQRCodePage);
    joinTaskItem(
        registration->createItem(QStringLiteral("Логотип"), layout),
        [stack]() { return stack->targetPrintLogo(); }, &TargetPrintLogo::slotPrintLogo);

    TActionBox* reports = open({"objActionBoxReports", ":/main/books24.png", "Отчёты"});
    layout = createFlowLayout(reports);
    joinPageItem(stack, reports->createItem(QStringLiteral("Открытие смены"), layout),
                 MainStackedWidget::OpenShiftPage);
    joinPageItem(stack, reports->createItem(QStringLiteral("Закрытие смены"), layout),
                 MainStackedWidget::CloseShiftPage);
    // Its first letter is the Latin C.
    joinTaskItem(
        reports->createItem(QStringLiteral("Cменный отчёт"), layout),
        [stack]() { return stack->targetShiftReport(); }, &TargetShiftReport::slotShiftReport);

    TActionBox* fn = open({"objActionBoxFN", ":/main/shield24.png", "Фискальный накопитель"});
    layout = createFlowLayout(fn);
    joinTaskItem(
        fn->createItem(QStringLiteral("Сервис ФН"), layout), [stack]() { return stack; },
        &MainStackedWidget::slotServiceFN);
    TActionLabel* initFN = fn->createItem(QStringLiteral("Инициализация технологического ФН"), layout);
    joinTaskItem(
        initFN, [stack]() { return stack->targetInitFN(); }, &TargetInitFN::slotInitFN);

    TActionBox* inspector = open({"objActionBoxInspector", ":/main/tax24.png", "Налоговый инспектор"});
    FlowLayout* inspectorLayout = createFlowLayout(inspector);
    joinTaskItem(
        inspector->createItem(QStringLiteral("Отчёт о текущем состоянии расчетов"), inspectorLayout),
        [stack]() { return stack->targetCalculationReport(); },
        &TargetCalculationReport::slotPrintCalculationReport);
    joinPageItem(stack,
                 inspector->createItem(QStringLiteral("Распечатать документ из архива ФН"), inspectorLayout),
                 MainStackedWidget::PrintShiftEKLZPage);
    joinPageItem(stack,
                 inspector->createItem(QStringLiteral("Считать документ из архива ФН"), inspectorLayout),
                 MainStackedWidget::ReadArchiveDocumentPage);
    // Created by the reports box, standing (and living) in the inspector's box.
    joinPageItem(stack,
                 reports->createItem(QStringLiteral("Отчёт регистрации из буфера ФН"), inspectorLayout),
                 MainStackedWidget::PrintArchiveRegistrationPage);

    TActionBox* program = open({"objActionBoxProgram", ":/main/gears24.png", "Программирование ККТ"});
    layout = createFlowLayout(program);
    joinPageItem(stack, program->createItem(QStringLiteral("Дата, время"), layout),
                 MainStackedWidget::SetDateTimePage);
    joinPageItem(stack, program->createItem(QStringLiteral("Параметры"), layout),
                 MainStackedWidget::SetParametersPage);
    joinPageItem(stack, program->createItem(QStringLiteral("Логотип"), layout),
                 MainStackedWidget::SetGraphicClichePage);
    joinPageItem(stack, program->createItem(QStringLiteral("Заводской номер"), layout),
                 MainStackedWidget::SetCRNumberPage);
    joinPageItem(stack, program->createItem(QStringLiteral("КПП"), layout), MainStackedWidget::SetKPPPage);
    joinPageItem(stack, program->createItem(QStringLiteral("ОФД"), layout),
                 MainStackedWidget::SetAddressOFDPage);
    joinPageItem(stack, program->createItem(QStringLiteral("Email"), layout), MainStackedWidget::EmailPage);
    joinPageItem(stack, program->createItem(QStringLiteral("Параметры обновления ПО ККТ"), layout),
                 MainStackedWidget::UpdateParametersPage);
    program->addStretch();

    TActionBox* info = open({"objActionBoxInfo", ":/main/information24.png", "Информация"});
    layout = createFlowLayout(info);
    joinPageItem(stack, info->createItem(QStringLiteral("О ККТ"), layout), MainStackedWidget::AboutPage);
    joinPageItem(stack, info->createItem(QStringLiteral("О ресурсах и статусе"), layout),
                 MainStackedWidget::InfoAndResourcePage);
    joinPageItem(stack, info->createItem(QStringLiteral("Счётчики"), layout),
                 MainStackedWidget::CountersPage);
    joinTaskItem(
        info->createItem(QStringLiteral("Документация"), layout), [stack]() { return stack; },
        &MainStackedWidget::slotGetDocuments);

    TActionBox* test = open({"objActionBoxTest", ":/main/flash24.png", "Тестирование"});
    layout = createFlowLayout(test);
    joinTaskItem(
        test->createItem(QStringLiteral("Однократный тест"), layout),
        [stack]() { return stack->targetTestCR(); }, &TargetTestCR::slotTest);
    joinTaskItem(
        test->createItem(QStringLiteral("Идентификатор ККТ"), layout),
        [stack]() { return stack->targetTestCR(); }, &TargetTestCR::slotIdentificator);
    joinPageItem(stack, test->createItem(QStringLiteral("Прогон / отрез чековой ленты"), layout),
                 MainStackedWidget::CutterPage);
    joinPageItem(stack, test->createItem(QStringLiteral("Дисплей покупателя"), layout),
                 MainStackedWidget::CustomerDisplayPage);
    joinPageItem(stack, test->createItem(QStringLiteral("Денежный ящик"), layout),
                 MainStackedWidget::CashDrawerPage);

    TActionBox* tools = open({"objActionBoxTools", ":/main/tools24.png", "Инструменты"});
    layout = createFlowLayout(tools);
    joinPageItem(stack, tools->createItem(QStringLiteral("Резервное копирование настроек ККТ"), layout),
                 MainStackedWidget::BackupPage);
    TActionLabel* firmwareUpdate = tools->createItem(QStringLiteral("Обновление ПО ККТ"), layout);
    joinPageItem(stack, firmwareUpdate, MainStackedWidget::SoftwareUpdatePage);

    TActionBox* setup = open({"objActionBoxSetup", ":/main/preferences24.png", "Настройка программы"});
    FlowLayout* setupLayout = createFlowLayout(setup);
    TActionLabel* interfaceItem = setup->createItem(QStringLiteral("Интерфейс подключения"), setupLayout);
    joinTaskItem(
        interfaceItem, [stack]() { return stack; }, &MainStackedWidget::slotGoToSelectInterface);
    joinTaskItem(
        setup->createItem(QStringLiteral("Настройки"), setupLayout),
        [stack]() { return stack->getProgramSettingsPage(); }, &FormProgramSettings::slotProgramSettings);
    // Created by the tools box, standing (and living) in the set-up box.
    TActionLabel* aboutProgram = tools->createItem(QStringLiteral("О программе"), setupLayout);
    joinPageItem(stack, aboutProgram, MainStackedWidget::AboutProgrammPage);
    setup->addStretch();

    addRegistryItems(stack);

    pItemInterface = interfaceItem;
    pItemInitFN = initFN;
    pItemFirmwareUpdate = firmwareUpdate;
    pItemAboutProgram = aboutProgram;

    applyInspectorMode(SettingsKeys::inspectorMode());
    boolFilled = true;
}

void TTaskPanel::applyInspectorMode(int intState)
{
    // The tax inspector sees only his own box and the program set-up.
    const bool visible = intState != 2;
    for (QWidget* widget :
         {static_cast<QWidget*>(actionBox("objActionBoxRegistration")),
          static_cast<QWidget*>(actionBox("objActionBoxReports")), static_cast<QWidget*>(pItemInitFN.data()),
          static_cast<QWidget*>(actionBox("objActionBoxFN")),
          static_cast<QWidget*>(actionBox("objActionBoxProgram")),
          static_cast<QWidget*>(actionBox("objActionBoxInfo")),
          static_cast<QWidget*>(actionBox("objActionBoxTest")),
          static_cast<QWidget*>(actionBox("objActionBoxTools"))})
        if (widget)
            widget->setVisible(visible);
}
