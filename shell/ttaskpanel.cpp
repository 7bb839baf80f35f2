#include "ttaskpanel.h"
#include "ui_ttaskpanel.h"

#include "flowlayout.h"
#include "formabout.h"
#include "formagent.h"
#include "formagentcorrection.h"
#include "formcounters.h"
#include "formemail.h"
#include "formextcorrection.h"
#include "forminfoandresource.h"
#include "formmultiagents.h"
#include "formmultiagentscorrection.h"
#include "formprogramsettings.h"
#include "formreceipt.h"
#include "formreportegais.h"
#include "formsetaddressofd.h"
#include "formsetcrnumber.h"
#include "formsetdatetime.h"
#include "formsetgraphiccliche.h"
#include "formsetkpp.h"
#include "formsetparameters.h"
#include "formsoftwareupdate.h"
#include "formupdateparameters.h"
#include "mainstackedwidget.h"
#include "settingskeys.h"
#include "tactionbox.h"
#include "tactionlabel.h"
#include "tbasewidget.h"

#include <QAbstractButton>

namespace
{
FlowLayout* createFlowLayout(TActionBox* box)
{
    auto* layout = new FlowLayout(-1, -1, -1);
    box->itemLayout()->addLayout(layout, 0);
    return layout;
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

void TTaskPanel::joinPageItem(MainStackedWidget* stack, TActionLabel* item, int intIndex)
{
    if (auto* target = qobject_cast<TBaseWidget*>(stack->page(intIndex)))
        connect(item, &QAbstractButton::clicked, target, &TBaseWidget::slotGoToPage);
    else
        item->setEnabled(false);
}

template <class Page> void TTaskPanel::joinEntryItem(TActionLabel* item, Page* page, void (Page::*entry)())
{
    if (page)
        connect(item, &QAbstractButton::clicked, page, entry);
    else
        item->setEnabled(false);
}

void TTaskPanel::build(MainStackedWidget* stack)
{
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
    joinEntryItem(registration->createItem(QStringLiteral("Чек"), layout),
                  qobject_cast<FormReceipt*>(stack->page(MainStackedWidget::ReceiptPage)),
                  &FormReceipt::slotReceipt);
    joinEntryItem(registration->createItem(QStringLiteral("Чек (агент)"), layout),
                  qobject_cast<FormAgent*>(stack->page(MainStackedWidget::AgentPage)), &FormAgent::slotAgent);
    joinEntryItem(registration->createItem(QStringLiteral("Чек (агенты)"), layout),
                  qobject_cast<FormMultiAgents*>(stack->page(MainStackedWidget::MultiAgentsPage)),
                  &FormMultiAgents::slotMultiAgents);
    // The page sets its rows for the chosen variant before it comes to the front.
    joinEntryItem(registration->createItem(QStringLiteral("Подотчёт чека ЕГАИС"), layout),
                  qobject_cast<FormReportEGAIS*>(stack->page(MainStackedWidget::ReportEGAISPage)),
                  &FormReportEGAIS::slotGoToPage);
    // The short correction has no item: only its entry slot reaches it.
    joinEntryItem(registration->createItem(QStringLiteral("Коррекция"), layout),
                  qobject_cast<FormExtCorrection*>(stack->page(MainStackedWidget::ExtCorrectionPage)),
                  &FormExtCorrection::slotExtCorrection);
    joinEntryItem(registration->createItem(QStringLiteral("Коррекция (агент)"), layout),
                  qobject_cast<FormAgentCorrection*>(stack->page(MainStackedWidget::AgentCorrectionPage)),
                  &FormAgentCorrection::slotGoToAgentCorrectionPage);
    joinEntryItem(
        registration->createItem(QStringLiteral("Коррекция (агенты)"), layout),
        qobject_cast<FormMultiAgentsCorrection*>(stack->page(MainStackedWidget::MultiAgentsCorrectionPage)),
        &FormMultiAgentsCorrection::slotGoToMultiAgentsCorrectionPage);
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
    connect(registration->createItem(QStringLiteral("Логотип"), layout), &QAbstractButton::clicked,
            stack->targetPrintLogo(), &TargetPrintLogo::slotPrintLogo);

    TActionBox* reports = open({"objActionBoxReports", ":/main/books24.png", "Отчёты"});
    layout = createFlowLayout(reports);
    joinPageItem(stack, reports->createItem(QStringLiteral("Открытие смены"), layout),
                 MainStackedWidget::OpenShiftPage);
    joinPageItem(stack, reports->createItem(QStringLiteral("Закрытие смены"), layout),
                 MainStackedWidget::CloseShiftPage);
    // Its first letter is the Latin C.
    connect(reports->createItem(QStringLiteral("Cменный отчёт"), layout), &QAbstractButton::clicked,
            stack->targetShiftReport(), &TargetShiftReport::slotShiftReport);

    TActionBox* fn = open({"objActionBoxFN", ":/main/shield24.png", "Фискальный накопитель"});
    layout = createFlowLayout(fn);
    connect(fn->createItem(QStringLiteral("Сервис ФН"), layout), &QAbstractButton::clicked, stack,
            &MainStackedWidget::slotServiceFN);
    TActionLabel* initFN = fn->createItem(QStringLiteral("Инициализация технологического ФН"), layout);
    connect(initFN, &QAbstractButton::clicked, stack->targetInitFN(), &TargetInitFN::slotInitFN);

    TActionBox* inspector = open({"objActionBoxInspector", ":/main/tax24.png", "Налоговый инспектор"});
    FlowLayout* inspectorLayout = createFlowLayout(inspector);
    connect(inspector->createItem(QStringLiteral("Отчёт о текущем состоянии расчетов"), inspectorLayout),
            &QAbstractButton::clicked, stack->targetCalculationReport(),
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
    joinEntryItem(program->createItem(QStringLiteral("Дата, время"), layout),
                  qobject_cast<FormSetDateTime*>(stack->page(MainStackedWidget::SetDateTimePage)),
                  &FormSetDateTime::slotGetDateTime);
    joinEntryItem(program->createItem(QStringLiteral("Параметры"), layout),
                  qobject_cast<FormSetParameters*>(stack->page(MainStackedWidget::SetParametersPage)),
                  &FormSetParameters::slotGetSettings);
    joinEntryItem(program->createItem(QStringLiteral("Логотип"), layout),
                  qobject_cast<FormSetGraphicCliche*>(stack->page(MainStackedWidget::SetGraphicClichePage)),
                  qOverload<>(&FormSetGraphicCliche::slotGetLogo));
    joinEntryItem(program->createItem(QStringLiteral("Заводской номер"), layout),
                  qobject_cast<FormSetCRNumber*>(stack->page(MainStackedWidget::SetCRNumberPage)),
                  qOverload<>(&FormSetCRNumber::slotGetCRNumber));
    joinEntryItem(program->createItem(QStringLiteral("КПП"), layout),
                  qobject_cast<FormSetKPP*>(stack->page(MainStackedWidget::SetKPPPage)),
                  qOverload<>(&FormSetKPP::slotGetKPP));
    joinEntryItem(program->createItem(QStringLiteral("ОФД"), layout),
                  qobject_cast<FormSetAddressOFD*>(stack->page(MainStackedWidget::SetAddressOFDPage)),
                  &FormSetAddressOFD::slotGetOFD);
    joinEntryItem(program->createItem(QStringLiteral("Email"), layout),
                  qobject_cast<FormEmail*>(stack->page(MainStackedWidget::EmailPage)),
                  &FormEmail::slotGetSettings);
    joinEntryItem(program->createItem(QStringLiteral("Параметры обновления ПО ККТ"), layout),
                  qobject_cast<FormUpdateParameters*>(stack->page(MainStackedWidget::UpdateParametersPage)),
                  &FormUpdateParameters::slotGetSettings);
    program->addStretch();

    TActionBox* info = open({"objActionBoxInfo", ":/main/information24.png", "Информация"});
    layout = createFlowLayout(info);
    joinEntryItem(info->createItem(QStringLiteral("О ККТ"), layout),
                  qobject_cast<FormAbout*>(stack->page(MainStackedWidget::AboutPage)),
                  qOverload<>(&FormAbout::slotAbout));
    joinEntryItem(info->createItem(QStringLiteral("О ресурсах и статусе"), layout),
                  qobject_cast<FormInfoAndResource*>(stack->page(MainStackedWidget::InfoAndResourcePage)),
                  &FormInfoAndResource::slotGetResource);
    joinEntryItem(info->createItem(QStringLiteral("Счётчики"), layout),
                  qobject_cast<FormCounters*>(stack->page(MainStackedWidget::CountersPage)),
                  &FormCounters::slotGetCounters);
    connect(info->createItem(QStringLiteral("Документация"), layout), &QAbstractButton::clicked, stack,
            &MainStackedWidget::slotGetDocuments);

    TActionBox* test = open({"objActionBoxTest", ":/main/flash24.png", "Тестирование"});
    layout = createFlowLayout(test);
    connect(test->createItem(QStringLiteral("Однократный тест"), layout), &QAbstractButton::clicked,
            stack->targetTestCR(), &TargetTestCR::slotTest);
    connect(test->createItem(QStringLiteral("Идентификатор ККТ"), layout), &QAbstractButton::clicked,
            stack->targetTestCR(), &TargetTestCR::slotIdentificator);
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
    joinEntryItem(firmwareUpdate,
                  qobject_cast<FormSoftwareUpdate*>(stack->page(MainStackedWidget::SoftwareUpdatePage)),
                  &FormSoftwareUpdate::slotViewPage);

    TActionBox* setup = open({"objActionBoxSetup", ":/main/preferences24.png", "Настройка программы"});
    FlowLayout* setupLayout = createFlowLayout(setup);
    TActionLabel* interfaceItem = setup->createItem(QStringLiteral("Интерфейс подключения"), setupLayout);
    connect(interfaceItem, &QAbstractButton::clicked, stack, &MainStackedWidget::slotGoToSelectInterface);
    connect(setup->createItem(QStringLiteral("Настройки"), setupLayout), &QAbstractButton::clicked,
            stack->getProgramSettingsPage(), &FormProgramSettings::slotProgramSettings);
    // Created by the tools box, standing (and living) in the set-up box.
    TActionLabel* aboutProgram = tools->createItem(QStringLiteral("О программе"), setupLayout);
    joinPageItem(stack, aboutProgram, MainStackedWidget::AboutProgrammPage);
    setup->addStretch();

    pItemInterface = interfaceItem;
    pItemInitFN = initFN;
    pItemFirmwareUpdate = firmwareUpdate;
    pItemAboutProgram = aboutProgram;

    applyInspectorMode(SettingsKeys::inspectorMode());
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
