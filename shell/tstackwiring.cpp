#include "tstackwiring.h"

#include "formabout.h"
#include "formaboutprogramm.h"
#include "formagent.h"
#include "formagentcorrection.h"
#include "formbackup.h"
#include "formcashdrawer.h"
#include "formcloseshift.h"
#include "formcounters.h"
#include "formcustomerdisplay.h"
#include "formcutter.h"
#include "formemail.h"
#include "formextcorrection.h"
#include "forminfoandresource.h"
#include "forminputcash.h"
#include "formmultiagents.h"
#include "formmultiagentscorrection.h"
#include "formopenshift.h"
#include "formoutputcash.h"
#include "formprintarchivedocumentfn.h"
#include "formprintarchiveregistration.h"
#include "formprintbarcode39.h"
#include "formprintbarcodeean13.h"
#include "formprintbarcodeean8.h"
#include "formprintbarcodeupca.h"
#include "formprintbufferdocumentfn.h"
#include "formprintfile.h"
#include "formprintqrcode.h"
#include "formprogramsettings.h"
#include "formreadarchivedocument.h"
#include "formreceipt.h"
#include "formreportegais.h"
#include "formsetaddressofd.h"
#include "formsetcrnumber.h"
#include "formsetdatetime.h"
#include "formsetgraphiccliche.h"
#include "formsetkpp.h"
#include "formsetparameters.h"
#include "formshortcorrection.h"
#include "formsoftwareupdate.h"
#include "formupdateparameters.h"
#include "mainstackedwidget.h"
#include "tbasewidget.h"
#include "tdialogserialnumber.h"
#include "tdocumentoutcome.h"
#include "tdocumentrequisites.h"

#include <QPointer>

#include <initializer_list>
#include <vector>

namespace
{
using Function = void (TStackWiring::*)();
using PageJoins = void (TStackWiring::*)(QWidget*);

struct Row
{
    // A row of its own.
    Row(Function function) : function(function) {}
    // The common pattern: the command triples, the page's own joins, its common joins.
    Row(int page, std::initializer_list<TProtocol*> commands = {}, PageJoins joins = nullptr)
        : page(page), commands(commands), joins(joins)
    {
    }

    Function function = nullptr;
    int page = -1;
    std::vector<TProtocol*> commands;
    PageJoins joins = nullptr;
};
} // namespace

void TStackWiring::wire()
{
    using P = MainStackedWidget;
    const Row rows[] = {
        &TStackWiring::connectStatusSignals,
        &TStackWiring::buildTaskPanel,
        {P::AboutPage, {&s.objAbout}, &TStackWiring::joinAboutPage},
        {P::OpenShiftPage, {&s.objOpenShift}, &TStackWiring::joinOpenShiftPage},
        {P::CloseShiftPage, {&s.objCloseShift}, &TStackWiring::joinCloseShiftPage},
        &TStackWiring::connectShiftReport,
        {P::CountersPage, {}, &TStackWiring::joinCountersPage},
        {P::ReceiptPage, {&s.objDocumentReceipt}, &TStackWiring::joinReceiptPage},
        {P::MultiAgentsPage, {&s.objDocumentMultiAgents}, &TStackWiring::joinMultiAgentsPage},
        {P::AgentPage, {&s.objDocumentAgent}, &TStackWiring::joinAgentPage},
        {P::ShortCorrectionPage, {&s.objShortCorrection}, &TStackWiring::joinShortCorrectionPage},
        {P::ExtCorrectionPage, {&s.objDocumentCorrection}, &TStackWiring::joinExtCorrectionPage},
        {P::InputCashPage, {&s.objInputCash}, &TStackWiring::joinInputCashPage},
        {P::OutputCashPage, {&s.objOutputCash}, &TStackWiring::joinOutputCashPage},
        {P::SetDateTimePage, {}, &TStackWiring::joinSetDateTimePage},
        {P::EmailPage, {}, &TStackWiring::joinEmailPage},
        &TStackWiring::connectSendMessage,
        {P::PrintFilePage, {&s.objWriteTicketPrintFile}, &TStackWiring::joinPrintFilePage},
        {P::CustomerDisplayPage, {&s.objWriteTicketDisplay}, &TStackWiring::joinCustomerDisplayPage},
        {P::InfoAndResourcePage, {}, &TStackWiring::joinInfoAndResourcePage},
        {P::SetCRNumberPage, {}, &TStackWiring::joinSetCRNumberPage},
        {P::SetParametersPage, {}, &TStackWiring::joinSetParametersPage},
        &TStackWiring::connectTestCR,
        {P::CutterPage, {&s.objFeedAndCutReceipt}, &TStackWiring::joinCutterPage},
        {P::CashDrawerPage, {&s.objCashDrawer}, &TStackWiring::joinCashDrawerPage},
        {P::PrintArchiveRegistrationPage,
         {&s.objPrintArchiveRegistration},
         &TStackWiring::joinPrintArchiveRegistrationPage},
        &TStackWiring::connectCalculationReport,
        {P::PrintShiftEKLZPage, {&s.objPrintArchiveDocumentFN}, &TStackWiring::joinPrintArchiveDocumentPage},
        {P::PrintBufferDocumentFNPage,
         {&s.objPrintBufferDocumentFN},
         &TStackWiring::joinPrintBufferDocumentPage},
        {P::ReadArchiveDocumentPage,
         {&s.objReadArchiveDocumentFN},
         &TStackWiring::joinReadArchiveDocumentPage},
        &TStackWiring::connectInitFN,
        &TStackWiring::connectReadMessageForOFD,
        {P::ProgramSettingsPage, {}, &TStackWiring::joinProgramSettingsPage},
        {P::PrintBarCodePageEAN13, {&s.objPrintBarQRCode}, &TStackWiring::joinPrintCodePage},
        {P::PrintBarCodePageEAN8, {}, &TStackWiring::joinPrintCodePage},
        {P::PrintBarCodePageUPCA, {}, &TStackWiring::joinPrintCodePage},
        {P::PrintBarCode39Page, {}, &TStackWiring::joinPrintCodePage},
        {P::PrintQRCodePage, {}, &TStackWiring::joinPrintCodePage},
        &TStackWiring::connectPrintLogo,
        {P::SetKPPPage, {}, &TStackWiring::joinSetKPPPage},
        {P::ReportEGAISPage, {&s.objReportEGAIS, &s.objLastReportEGAIS}, &TStackWiring::joinReportEGAISPage},
        {P::SetAddressOFDPage, {}, &TStackWiring::joinSetAddressOFDPage},
        {P::SetGraphicClichePage, {}, &TStackWiring::joinSetGraphicClichePage},
        {P::SoftwareUpdatePage, {}, &TStackWiring::joinSoftwareUpdatePage},
        {P::UpdateParametersPage, {}, &TStackWiring::joinUpdateParametersPage},
        {P::BackupPage, {}, &TStackWiring::joinBackupPage},
        {P::AboutProgrammPage, {}, &TStackWiring::joinAboutProgrammPage},
        {P::MultiAgentsCorrectionPage,
         {&s.objDocumentMultiAgentsCorrection},
         &TStackWiring::joinMultiAgentsCorrectionPage},
        {P::AgentCorrectionPage, {&s.objDocumentAgentCorrection}, &TStackWiring::joinAgentCorrectionPage},
    };
    for (const Row& row : rows)
    {
        if (row.function)
        {
            (this->*row.function)();
            continue;
        }
        for (TProtocol* command : row.commands)
            s.joinCommand(command);
        QWidget* page = s.page(row.page);
        if (row.joins)
            (this->*row.joins)(page);
        s.connectPageSignals(page);
    }
}

void TStackWiring::buildTaskPanel()
{
    s.buildTaskPanel();
}

void TStackWiring::connectStatusSignals()
{
    // Status words of every good answer, for the resources page.
    QObject::connect(&s.objProtocolLayer, &TCommonProtocolLayer::sendECRStatus, &s,
                     &MainStackedWidget::signalECRStatus);
    QObject::connect(&s.objProtocolLayer, &TCommonProtocolLayer::sendPrinterStatus, &s,
                     &MainStackedWidget::signalPrinterStatus);
}

void TStackWiring::connectShiftReport()
{
    s.joinCommand(&s.objShiftReportFN);
    QObject::connect(&s.objTargetShiftReport, &TargetShiftReport::signalShiftReport, &s.objShiftReportFN,
                     &TShiftReportFN::slotSiftReport);
    QObject::connect(&s.objShiftReportFN, &TProtocol::signalCompleted, &s.objTargetShiftReport,
                     &TargetShiftReport::signalCompleted);
    QObject::connect(&s.objTargetShiftReport, &TargetShiftReport::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectTestCR()
{
    s.joinCommand(&s.objTestCR);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalTest, &s.objTestCR, &TTestCR::slotTest);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalExTest, &s.objTestCR, &TTestCR::slotExTest);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objTestCR, &TTestCR::signalSessionCompleted, &s.objTargetTestCR,
                     &TargetTestCR::slotSessionCompleted);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, &s.objTargetTestCR,
                     &TargetTestCR::slotGetStatusFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalSessionCompleted, &s.objTargetTestCR,
                     &TargetTestCR::slotSessionCompleted);
    QObject::connect(&s.objTargetTestCR, &TargetTestCR::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
    // Identification of a ФН not yet in fiscal mode asks the user for the factory number.
    TargetTestCR::setSerialNumberAsker(
        [](QString* qstrNumber)
        {
            TDialogSerialNumber dialog(nullptr);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            *qstrNumber = dialog.getSerialNumber();
            return true;
        });
}

void TStackWiring::connectCalculationReport()
{
    s.joinCommand(&s.objCalculationReport);
    QObject::connect(&s.objTargetCalculationReport, &TargetCalculationReport::signalPrintCalculationReport,
                     &s.objCalculationReport, &TCalculationReport::slotPrintTCalculationReport);
    QObject::connect(&s.objCalculationReport, &TProtocol::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectInitFN()
{
    s.joinCommand(&s.objInitFN);
    QObject::connect(&s.objTargetInitFN, &TargetInitFN::signalInitFN, &s.objInitFN,
                     qOverload<>(&TInitFN::slotRequest));
    QObject::connect(&s.objInitFN, &TProtocol::signalCompleted, &s.objTargetInitFN,
                     &TargetInitFN::signalCompleted);
    QObject::connect(&s.objTargetInitFN, &TargetInitFN::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::connectReadMessageForOFD()
{
    TargetReadMessageForOFD* task = &s.objTargetReadMessageForOFD;
    // Errors of the background reading are not shown: they only close the progress dialog.
    s.objReadMessageForOFD.attachTo(&s.objProtocolLayer);
    QObject::connect(&s.objReadMessageForOFD, qOverload<quint16>(&TProtocol::signalError), &s,
                     qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    s.qlistCommands.append(&s.objReadMessageForOFD);
    // A background ticket's refusal goes to the task, which tells it once in the popup; a modal
    // box at every poll would stack up while nobody is at the desk.
    s.objWriteTicketOFD.attachTo(&s.objProtocolLayer);
    QObject::connect(&s.objWriteTicketOFD, qOverload<quint16>(&TProtocol::signalError), &s,
                     qOverload<quint16>(&MainStackedWidget::slotNoEvents));
    s.qlistCommands.append(&s.objWriteTicketOFD);
    QObject::connect(&s.objWriteTicketOFD, qOverload<quint16, QByteArray&>(&TProtocol::signalError), task,
                     &TargetReadMessageForOFD::slotTicketRefused);
    QObject::connect(task, &TargetReadMessageForOFD::signalTicketRefused, &s,
                     &MainStackedWidget::slotTicketRefused);

    QObject::connect(task, &TargetReadMessageForOFD::signalReadMessageForOFD, &s.objReadMessageForOFD,
                     &TReadMessageForOFD::slotReadMessageForOFD);
    QObject::connect(task, &TargetReadMessageForOFD::signalWriteTicketFromOFD, &s.objWriteTicketOFD,
                     &TWriteTicketFromOFD::slotWriteDateOFD);
    QObject::connect(task, &TargetReadMessageForOFD::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));

    QObject::connect(&s.objReadMessageForOFD, &TReadMessageForOFD::signalMessageForOFD, task,
                     &TargetReadMessageForOFD::slotMessageForOFD);
    QObject::connect(&s.objReadMessageForOFD, &TProtocol::signalCompleted, task,
                     &TargetReadMessageForOFD::signalCompleted);
    QObject::connect(&s.objWriteTicketOFD, &TProtocol::signalSessionCompleted, task,
                     &TargetReadMessageForOFD::slotWriteTicketCompleted);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalTimerFN, task,
                     &TargetReadMessageForOFD::slotTimerFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalTimerServer, task,
                     &TargetReadMessageForOFD::slotTimerServer);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalIPOFD, task,
                     &TargetReadMessageForOFD::slotIPOFD);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalPortOFD, task,
                     &TargetReadMessageForOFD::slotPortOFD);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, task,
                     &TargetReadMessageForOFD::slotGetGetStatusFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetFiscalizationResultFN, task,
                     &TargetReadMessageForOFD::slotGetFiscalizationResultFN);
    QObject::connect(&s.objGetSettings, &TGetSettings::signalSessionCompleted, task,
                     &TargetReadMessageForOFD::slotSessionCompleted);
    QObject::connect(&s.objGetSettings, &TProtocol::signalCompleted, task,
                     &TargetReadMessageForOFD::signalCompleted);

    QObject::connect(task, &TargetReadMessageForOFD::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
    QObject::connect(&s, &MainStackedWidget::signalConnectFR, task, &TargetReadMessageForOFD::slotConnectFR);
    QObject::connect(&s, &MainStackedWidget::signalUpdateSettingsOFD, task,
                     &TargetReadMessageForOFD::slotConnectFR);
    QObject::connect(&s, &MainStackedWidget::signalDisconnectFR, task,
                     &TargetReadMessageForOFD::slotDisconnectFR);
    QObject::connect(task, &TargetReadMessageForOFD::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::connectPrintLogo()
{
    QObject::connect(&s.objTargetPrintLogo, &TargetPrintLogo::signalPrintLogo, &s.objPrintBarQRCode,
                     &TPrintBarQRCode::slotPrintLogo);
    QObject::connect(&s.objPrintBarQRCode, &TProtocol::signalCompleted, &s.objTargetPrintLogo,
                     &TargetPrintLogo::signalCompleted);
    QObject::connect(&s.objTargetPrintLogo, &TargetPrintLogo::signalCompleted, &s,
                     qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::joinCompletedTwice(QWidget* page)
{
    // These pages close the progress dialog once more on their completion, besides the common join.
    if (auto* base = qobject_cast<TBaseWidget*>(page))
        QObject::connect(base, &TBaseWidget::signalCompleted, &s,
                         qOverload<>(&MainStackedWidget::slotNoEvents));
}

void TStackWiring::joinReceiptPage(QWidget* page)
{
    joinCompletedTwice(page);
    auto* receipt = static_cast<FormReceipt*>(page);
    TDocument* document = &s.objDocumentReceipt;
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(receipt, &FormReceipt::signalReceipt, document, &TDocument::slotReceipt);
    QObject::connect(receipt, &FormReceipt::signalPartionReceipt, document, &TDocument::slotPartionReceipt);
    QObject::connect(receipt, &FormReceipt::signalCancelReceipt, document, &TDocument::slotCancelReceipt);
    QObject::connect(document, &TDocument::signalCompletedReceipt, receipt, &FormReceipt::slotCompleted);
    QObject::connect(document, &TDocument::signalCancelReceipt, receipt, &FormReceipt::slotUserBreakReceipt);
    // A refused or lost portion leaves its lines to the next document.
    QObject::connect(document, qOverload<quint16>(&TProtocol::signalError), receipt,
                     &FormReceipt::slotDocumentRefused);
    QObject::connect(&s.objError, &TError::userBreak, receipt, &FormReceipt::slotResetPrintSum);
    QObject::connect(receipt, &FormReceipt::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalGetStatusFN, receipt, &FormReceipt::slotGetGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, receipt,
                     &FormReceipt::slotGetFiscalizationResultFN);
    QObject::connect(get, &TGetSettings::signalAutomatNumber, receipt, &FormReceipt::slotAutomatNumber);
    QObject::connect(get, &TGetSettings::signalAddressFN, receipt, &FormReceipt::slotAddressFN);
    QObject::connect(get, &TGetSettings::signalPlaceFN, receipt, &FormReceipt::slotPlaceFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, receipt, &FormReceipt::slotSessionCompleted);
    QObject::connect(receipt, &FormReceipt::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinAgentPage(QWidget* page)
{
    joinCompletedTwice(page);
    auto* agent = static_cast<FormAgent*>(page);
    TDocumentAllAgent* document = &s.objDocumentAgent;
    TGetSettings* get = &s.objGetSettings;
    using D = TDocumentAllAgent;
    QObject::connect(agent, &FormAgent::signalAgent, document, &D::slotAgent);
    QObject::connect(agent, &FormAgent::signalBankAgent, document, &D::slotBankAgent);
    QObject::connect(agent, &FormAgent::signalOtherAgent, document, &D::slotOtherAgent);
    QObject::connect(agent, &FormAgent::signalPartionAgent, document, &D::slotPartionAgent);
    QObject::connect(agent, &FormAgent::signalPartionBankAgent, document, &D::slotPartionBankAgent);
    QObject::connect(agent, &FormAgent::signalPartionOtherAgent, document, &D::slotPartionOtherAgent);
    QObject::connect(agent, &FormAgent::signalCancelReceipt, document, &D::slotCancelAgentReceipt);
    QObject::connect(document, &TDocument::signalCompletedReceipt, agent, &FormAgent::slotCompleted);
    QObject::connect(document, &TDocument::signalCancelReceipt, agent, &FormAgent::slotUserBreakReceipt);
    // A refused or lost document keeps its lines and payment on the page.
    QObject::connect(document, qOverload<quint16>(&TProtocol::signalError), agent,
                     &FormAgent::slotDocumentRefused);
    QObject::connect(&s.objError, &TError::userBreak, agent, &FormAgent::slotResetPrintSum);
    QObject::connect(agent, &FormAgent::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalGetStatusFN, agent, &FormAgent::slotGetGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, agent,
                     &FormAgent::slotGetFiscalizationResultFN);
    QObject::connect(get, &TGetSettings::signalAutomatNumber, agent, &FormAgent::slotAutomatNumber);
    QObject::connect(get, &TGetSettings::signalAddressFN, agent, &FormAgent::slotAddressFN);
    QObject::connect(get, &TGetSettings::signalPlaceFN, agent, &FormAgent::slotPlaceFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, agent, &FormAgent::slotSessionCompleted);
    QObject::connect(agent, &FormAgent::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinMultiAgentsPage(QWidget* page)
{
    joinCompletedTwice(page);
    auto* multi = static_cast<FormMultiAgents*>(page);
    TDocument* document = &s.objDocumentMultiAgents;
    TGetSettings* get = &s.objGetSettings;
    using F = FormMultiAgents;
    QObject::connect(multi, &F::signalMultiAgentsReceipt, document, &TDocument::slotMultiAgentsReceipt);
    QObject::connect(multi, &F::signalPartionMultiAgentsReceipt, document,
                     &TDocument::slotPartionMultiAgentsReceipt);
    QObject::connect(multi, &F::signalCancelReceipt, document, &TDocument::slotCancelMultiAgentsReceipt);
    QObject::connect(document, &TDocument::signalCompletedReceipt, multi, &F::slotCompleted);
    QObject::connect(document, &TDocument::signalCancelReceipt, multi, &F::slotUserBreakReceipt);
    // A refused or lost portion leaves its lines to the next document.
    QObject::connect(document, qOverload<quint16>(&TProtocol::signalError), multi, &F::slotDocumentRefused);
    QObject::connect(&s.objError, &TError::userBreak, multi, &F::slotResetPrintSum);
    QObject::connect(multi, &F::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalGetStatusFN, multi, &F::slotGetGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, multi,
                     &F::slotGetFiscalizationResultFN);
    QObject::connect(get, &TGetSettings::signalAutomatNumber, multi, &F::slotAutomatNumber);
    QObject::connect(get, &TGetSettings::signalAddressFN, multi, &F::slotAddressFN);
    QObject::connect(get, &TGetSettings::signalPlaceFN, multi, &F::slotPlaceFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, multi, &F::slotSessionCompleted);
    QObject::connect(multi, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinShortCorrectionPage(QWidget* page)
{
    auto* correction = static_cast<FormShortCorrection*>(page);
    TGetSettings* get = &s.objGetSettings;
    using F = FormShortCorrection;
    QObject::connect(correction, &F::signalCorrection, &s.objShortCorrection,
                     &TShortCorrection::slotCorrection);
    QObject::connect(&s.objShortCorrection, &TProtocol::signalCompleted, correction,
                     &TBaseWidget::signalCompleted);
    QObject::connect(correction, &F::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalGetStatusFN, correction, &F::slotGetGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, correction,
                     &F::slotGetFiscalizationResultFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, correction, &F::slotSessionCompleted);
}

// The three correction pages with goods hear the reading object alike; each its own sessions.
template <class Page> static void joinCorrectionReads(Page* page, TGetSettings* get)
{
    QObject::connect(page, &Page::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalGetStatusFN, page, &Page::slotGetGetStatusFN);
    QObject::connect(get, &TGetSettings::signalVersionFFDCR, page, &Page::slotGetVersionFFDCR);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, page,
                     &Page::slotGetFiscalizationResultFN);
    QObject::connect(get, &TGetSettings::signalAutomatNumber, page, &Page::slotAutomatNumber);
    QObject::connect(get, &TGetSettings::signalAddressFN, page, &Page::slotAddressFN);
    QObject::connect(get, &TGetSettings::signalPlaceFN, page, &Page::slotPlaceFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, page, &Page::slotSessionCompleted);
}

// Answers of the page's document object and the error table's user break.
template <class Page> static void joinCorrectionAnswers(Page* page, TDocument* document, TError* error)
{
    QObject::connect(document, &TDocument::signalCompletedReceipt, page, &Page::slotCompleted);
    QObject::connect(document, &TDocument::signalCancelReceipt, page, &Page::slotUserBreakReceipt);
    // A refused or lost portion leaves its lines to the next document.
    QObject::connect(document, qOverload<quint16>(&TProtocol::signalError), page, &Page::slotDocumentRefused);
    QObject::connect(error, &TError::userBreak, page, &Page::slotResetPrintSum);
}

void TStackWiring::joinExtCorrectionPage(QWidget* page)
{
    joinCompletedTwice(page);
    auto* correction = static_cast<FormExtCorrection*>(page);
    TDocument* document = &s.objDocumentCorrection;
    using F = FormExtCorrection;
    QObject::connect(correction, &F::signalCorrection, document, &TDocument::slotCorrection);
    QObject::connect(correction, &F::signalPartionCorrection, document, &TDocument::slotPartionCorrection);
    QObject::connect(correction, &F::signalCancelReceipt, document, &TDocument::slotCancelCorrection);
    joinCorrectionAnswers(correction, document, &s.objError);
    joinCorrectionReads(correction, &s.objGetSettings);
    QObject::connect(correction, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinAgentCorrectionPage(QWidget* page)
{
    joinCompletedTwice(page);
    auto* correction = static_cast<FormAgentCorrection*>(page);
    TDocumentAllAgent* document = &s.objDocumentAgentCorrection;
    using F = FormAgentCorrection;
    using D = TDocumentAllAgent;
    QObject::connect(correction, &F::signalAgent, document, &D::slotCorrectionAgent);
    QObject::connect(correction, &F::signalBankAgent, document, &D::slotCorrectionBankAgent);
    QObject::connect(correction, &F::signalOtherAgent, document, &D::slotCorrectionOtherAgent);
    QObject::connect(correction, &F::signalPartionCorrectionAgent, document, &D::slotPartionCorrectionAgent);
    QObject::connect(correction, &F::signalPartionCorrectionBankAgent, document,
                     &D::slotPartionCorrectionBankAgent);
    QObject::connect(correction, &F::signalPartionCorrectionOtherAgent, document,
                     &D::slotPartionCorrectionOtherAgent);
    QObject::connect(correction, &F::signalCancelReceipt, document, &D::slotCancelCorrectionAgentReceipt);
    joinCorrectionAnswers(correction, document, &s.objError);
    joinCorrectionReads(correction, &s.objGetSettings);
    QObject::connect(correction, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinMultiAgentsCorrectionPage(QWidget* page)
{
    joinCompletedTwice(page);
    auto* correction = static_cast<FormMultiAgentsCorrection*>(page);
    TDocument* document = &s.objDocumentMultiAgentsCorrection;
    using F = FormMultiAgentsCorrection;
    QObject::connect(correction, &F::signalCorrection, document, &TDocument::slotMultiAgentsCorrection);
    QObject::connect(correction, &F::signalPartionCorrection, document,
                     &TDocument::slotPartionMultiAgentsCorrection);
    QObject::connect(correction, &F::signalCancelReceipt, document,
                     &TDocument::slotCancelMultiAgentsCorrection);
    joinCorrectionAnswers(correction, document, &s.objError);
    joinCorrectionReads(correction, &s.objGetSettings);
    QObject::connect(correction, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinOpenShiftPage(QWidget* page)
{
    auto* shift = static_cast<FormOpenShift*>(page);
    using F = FormOpenShift;
    QObject::connect(shift, &F::signalOperatorRegistration, &s.objOpenShift,
                     &TOpenShift::slotOperatorRegistration);
    // The page reads the ФН before it tells what became of the document.
    QObject::connect(&s.objOpenShift, &TProtocol::signalCompleted, shift->outcome(),
                     &TDocumentOutcome::slotCompleted);
    QObject::connect(&s.objOpenShift, qOverload<quint16>(&TProtocol::signalError), shift->outcome(),
                     &TDocumentOutcome::slotRefused);
    QObject::connect(shift, &F::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, shift->outcome(),
                     &TDocumentOutcome::slotGetStatusFN);
    QObject::connect(&s.objGetSettings, &TProtocol::signalSessionCompleted, shift->outcome(),
                     &TDocumentOutcome::slotSessionCompleted);
    QObject::connect(shift, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinCloseShiftPage(QWidget* page)
{
    auto* shift = static_cast<FormCloseShift*>(page);
    using F = FormCloseShift;
    QObject::connect(shift, &F::signalZReport, &s.objCloseShift, &TCloseShift::slotCloseShift);
    QObject::connect(&s.objCloseShift, &TProtocol::signalCompleted, shift->outcome(),
                     &TDocumentOutcome::slotCompleted);
    QObject::connect(&s.objCloseShift, qOverload<quint16>(&TProtocol::signalError), shift->outcome(),
                     &TDocumentOutcome::slotRefused);
    QObject::connect(shift, &F::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetStatusFN, shift->outcome(),
                     &TDocumentOutcome::slotGetStatusFN);
    QObject::connect(&s.objGetSettings, &TProtocol::signalSessionCompleted, shift->outcome(),
                     &TDocumentOutcome::slotSessionCompleted);
    QObject::connect(shift, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::joinCountersPage(QWidget* page)
{
    auto* counters = static_cast<FormCounters*>(page);
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(counters, &FormCounters::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalSumCounter, counters, &FormCounters::slotSumCounter);
    QObject::connect(get, &TGetSettings::signalOperationCounter, counters,
                     &FormCounters::slotOperationCounter);
    QObject::connect(get, &TGetSettings::signalVersionFFDCR, counters, &FormCounters::slotVersionFFDCR);
    QObject::connect(get, &TGetSettings::signalTotalCountersFN, counters, &FormCounters::slotTotalCountersFN);
    QObject::connect(get, &TGetSettings::signalUncommitedCountersFN, counters,
                     &FormCounters::slotUncommitedCountersFN);
    QObject::connect(get, &TGetSettings::signalShiftCountersFN, counters, &FormCounters::slotShiftCountersFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, counters, &FormCounters::slotSessionCompleted);
    QObject::connect(get, &TProtocol::signalCompleted, counters, &TBaseWidget::signalCompleted);
}

void TStackWiring::joinInputCashPage(QWidget* page)
{
    auto* cash = static_cast<FormInputCash*>(page);
    using F = FormInputCash;
    QObject::connect(cash, &F::signalInputCash, &s.objInputCash, &TInputCash::slotInputCash);
    // The page reads the register's counter before it tells what became of the document.
    QObject::connect(&s.objInputCash, &TProtocol::signalCompleted, cash->outcome(),
                     &TDocumentOutcome::slotCompleted);
    QObject::connect(&s.objInputCash, qOverload<quint16>(&TProtocol::signalError), cash->outcome(),
                     &TDocumentOutcome::slotRefused);
    QObject::connect(cash, &F::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalOperationCounter, cash->outcome(),
                     &TDocumentOutcome::slotOperationCounter);
    QObject::connect(&s.objGetSettings, &TProtocol::signalSessionCompleted, cash->outcome(),
                     &TDocumentOutcome::slotSessionCompleted);
    QObject::connect(cash, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
    joinCompletedTwice(page);
}

void TStackWiring::joinOutputCashPage(QWidget* page)
{
    auto* cash = static_cast<FormOutputCash*>(page);
    using F = FormOutputCash;
    QObject::connect(cash, &F::signalOutputCash, &s.objOutputCash, &TOutputCash::slotOutputCash);
    QObject::connect(&s.objOutputCash, &TProtocol::signalCompleted, cash->outcome(),
                     &TDocumentOutcome::slotCompleted);
    QObject::connect(&s.objOutputCash, qOverload<quint16>(&TProtocol::signalError), cash->outcome(),
                     &TDocumentOutcome::slotRefused);
    QObject::connect(cash, &F::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalOperationCounter, cash->outcome(),
                     &TDocumentOutcome::slotOperationCounter);
    QObject::connect(&s.objGetSettings, &TProtocol::signalSessionCompleted, cash->outcome(),
                     &TDocumentOutcome::slotSessionCompleted);
    QObject::connect(cash, &F::signalOSD, &s, &MainStackedWidget::slotOSD);
    joinCompletedTwice(page);
}

void TStackWiring::joinBackupPage(QWidget* page)
{
    auto* backupPage = static_cast<FormBackup*>(page);
    QObject::connect(backupPage, &FormBackup::signalAbout, &s.objAbout,
                     qOverload<quint16>(&TAbout::slotRequest));
    QObject::connect(&s.objAbout, &TAbout::signalAbout, backupPage, &FormBackup::slotAbout);
    QObject::connect(&s.objAbout, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    QObject::connect(backupPage, &FormBackup::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalSettingsBackup, backupPage,
                     &FormBackup::slotSettingsBackup);
    QObject::connect(&s.objGetSettings, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    QObject::connect(backupPage, &FormBackup::signalTest, &s.objTestCR, &TTestCR::slotTest);
    QObject::connect(&s.objTestCR, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    QObject::connect(backupPage, &FormBackup::signalSettings, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalSessionCompleted, backupPage,
                     &FormBackup::slotSessionCompleted);
    // Whether the reset and the restore were carried out, for the page's outcome message.
    QObject::connect(&s.objTestCR, &TProtocol::signalCompleted, backupPage, &FormBackup::slotCommandAccepted);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, backupPage,
                     &FormBackup::slotCommandAccepted);
}

void TStackWiring::joinProgramSettingsPage(QWidget* page)
{
    auto* settingsPage = static_cast<FormProgramSettings*>(page);
    QObject::connect(settingsPage, &FormProgramSettings::signalInspectorMode, &s,
                     &MainStackedWidget::slotInspectorMode);

    // The documents read the settlement and agent requisites from the page's current fields.
    const QPointer<FormProgramSettings> guarded(settingsPage);
    auto from = [guarded](QString (FormProgramSettings::*getter)() const) -> TDocumentRequisites::Getter
    { return [guarded, getter]() { return guarded ? (guarded.data()->*getter)() : QString(); }; };
    TDocumentRequisites requisites;
    requisites.getAddressBlock = from(&FormProgramSettings::getAddressBlock);
    requisites.getPlaceText = from(&FormProgramSettings::getPlaceText);
    requisites.getAutomat = from(&FormProgramSettings::getAutomat);
    requisites.getBAPhone = from(&FormProgramSettings::getBAPhone);
    requisites.getBOPhone = from(&FormProgramSettings::getBOPhone);
    requisites.getBOName = from(&FormProgramSettings::getBOName);
    requisites.getBOAddress = from(&FormProgramSettings::getBOAddress);
    requisites.getBOINN = from(&FormProgramSettings::getBOINN);
    requisites.getBSPhone = from(&FormProgramSettings::getBSPhone);
    requisites.getBSOPhone = from(&FormProgramSettings::getBSOPhone);
    requisites.getBSOName = from(&FormProgramSettings::getBSOName);
    requisites.getBSOAddress = from(&FormProgramSettings::getBSOAddress);
    requisites.getBSOINN = from(&FormProgramSettings::getBSOINN);
    requisites.getPPhone = from(&FormProgramSettings::getPPhone);
    requisites.getPOPhone = from(&FormProgramSettings::getPOPhone);
    requisites.getPSPhone = from(&FormProgramSettings::getPSPhone);
    requisites.getPSOPhone = from(&FormProgramSettings::getPSOPhone);
    setDocumentRequisites(requisites);
}

void TStackWiring::joinCustomerDisplayPage(QWidget* page)
{
    auto* display = static_cast<FormCustomerDisplay*>(page);
    QObject::connect(display, &FormCustomerDisplay::signalDisplayText, &s.objWriteTicketDisplay,
                     &TWriteTicketFromOFD::slotWriteDate);
    // That object never emits it; its session completion is what closes the progress dialog.
    QObject::connect(&s.objWriteTicketDisplay, &TProtocol::signalCompleted, display,
                     &TBaseWidget::signalCompleted);
    QObject::connect(&s.objWriteTicketDisplay, &TProtocol::signalSessionCompleted, display,
                     &FormCustomerDisplay::slotSessionCompletedCompleted);
}

void TStackWiring::joinInfoAndResourcePage(QWidget* page)
{
    auto* info = static_cast<FormInfoAndResource*>(page);
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(info, qOverload<quint16, QQueue<quint16>&>(&FormInfoAndResource::signalGetSettings), get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(
        info,
        qOverload<quint16, QQueue<quint16>&, QQueue<QByteArray>&>(&FormInfoAndResource::signalGetSettings),
        get, qOverload<quint16, QQueue<quint16>&, QQueue<QByteArray>&>(&TGetSettings::slotGetSettings));
    QObject::connect(info, &FormInfoAndResource::signalAbout, &s.objAbout,
                     qOverload<quint16>(&TProtocol::slotRequest));
    QObject::connect(&s.objAbout, &TAbout::signalAbout, info, &FormInfoAndResource::slotAbout);
    QObject::connect(&s.objAbout, &TProtocol::signalSessionCompleted, info,
                     &FormInfoAndResource::slotSessionCompleted);
    QObject::connect(get, &TGetSettings::signalGetStatusFN, info, &FormInfoAndResource::slotGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetVersionFN, info, &FormInfoAndResource::slotGetVersionFN);
    QObject::connect(get, &TGetSettings::signalGetCurrentShiftParametersFN, info,
                     &FormInfoAndResource::slotGetCurrentShiftParametersFN);
    QObject::connect(get, &TGetSettings::signalGetValidityFN, info, &FormInfoAndResource::slotGetValidityFN);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, info,
                     &FormInfoAndResource::slotGetFiscalizationResultFN);
    QObject::connect(get, &TGetSettings::signalGetStatusInformationExchangeFN, info,
                     &FormInfoAndResource::slotGetStatusInformationExchangeFN);
    QObject::connect(get, &TGetSettings::signalGetQuantityUnacknowledgedDocumentsFN, info,
                     &FormInfoAndResource::slotGetQuantityUnacknowledgedDocumentsFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, info,
                     &FormInfoAndResource::slotSessionCompleted);
    QObject::connect(&s, &MainStackedWidget::signalECRStatus, info, &FormInfoAndResource::slotECRStatus);
    QObject::connect(&s, &MainStackedWidget::signalPrinterStatus, info,
                     &FormInfoAndResource::slotPrinterStatus);
}

void TStackWiring::joinCutterPage(QWidget* page)
{
    auto* cutter = static_cast<FormCutter*>(page);
    QObject::connect(cutter, &FormCutter::signalFeedAndCutPaper, &s.objFeedAndCutReceipt,
                     &TFeedAndCutReceipt::slotFeedAndCutPaper);
    QObject::connect(&s.objFeedAndCutReceipt, &TProtocol::signalCompleted, cutter,
                     &TBaseWidget::signalCompleted);
}

void TStackWiring::joinCashDrawerPage(QWidget* page)
{
    auto* drawer = static_cast<FormCashDrawer*>(page);
    QObject::connect(drawer, &FormCashDrawer::signalCashDrawer, &s.objCashDrawer,
                     &TCashDrawer::slotCashDrawer);
    QObject::connect(&s.objCashDrawer, &TProtocol::signalCompleted, drawer, &TBaseWidget::signalCompleted);
}

void TStackWiring::joinSetGraphicClichePage(QWidget* page)
{
    auto* logo = static_cast<FormSetGraphicCliche*>(page);
    QObject::connect(logo, &FormSetGraphicCliche::signalGetLogo, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalLogo, logo,
                     qOverload<quint16, LS::TLogo&>(&FormSetGraphicCliche::slotGetLogo));
    QObject::connect(&s.objGetSettings, &TProtocol::signalSessionCompleted, logo,
                     &FormSetGraphicCliche::slotSessionCompletedGetLogo);
    QObject::connect(logo, &FormSetGraphicCliche::signalSetLogo, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalSessionCompleted, logo,
                     &FormSetGraphicCliche::slotSessionCompletedSetLogo);
}

void TStackWiring::joinSetParametersPage(QWidget* page)
{
    auto* parameters = static_cast<FormSetParameters*>(page);
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(parameters, &FormSetParameters::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(parameters, &FormSetParameters::signalGetTypeInterface, &s,
                     &MainStackedWidget::slotGetTypeInterface);
    QObject::connect(&s, &MainStackedWidget::signalGetTypeInterface, parameters,
                     &FormSetParameters::slotGetTypeInterface);
    QObject::connect(get, &TGetSettings::signalBaudRateCOM1, parameters,
                     &FormSetParameters::slotBaudRateCOM1);
    QObject::connect(get, &TGetSettings::signalBaudRateCOM2, parameters,
                     &FormSetParameters::slotGetBaudDisplayPort);
    QObject::connect(get, &TGetSettings::signalGetReceiptWidth, parameters,
                     &FormSetParameters::slotPaperWidth);
    QObject::connect(get, &TGetSettings::signalGetContrast, parameters, &FormSetParameters::slotGetContrast);
    QObject::connect(get, &TGetSettings::signalGetDelayPrinterReady, parameters,
                     &FormSetParameters::slotGetDelayPrinterReady);
    QObject::connect(get, &TGetSettings::signalGetDelayDisplayReady, parameters,
                     &FormSetParameters::slotGetDelayDisplayReady);
    QObject::connect(get, &TGetSettings::signalModeCutter, parameters, &FormSetParameters::slotGetCutterMode);
    QObject::connect(get, &TGetSettings::signalGetAutocutDocument, parameters,
                     &FormSetParameters::slotGetAutomaticSegment);
    QObject::connect(get, &TGetSettings::signalProtocol, parameters, &FormSetParameters::slotProtocol);
    QObject::connect(get, &TGetSettings::signalGetDatePeriodCRFM, parameters,
                     &FormSetParameters::slotGetDatePeriodCRFM);
    QObject::connect(get, &TGetSettings::signalModelCutter, parameters,
                     &FormSetParameters::slotGetCutterModel);
    QObject::connect(get, &TGetSettings::signalShiftReportSettings, parameters,
                     &FormSetParameters::slotGetShiftReportSettings);
    QObject::connect(get, &TGetSettings::signalModePrintCancelDocument, parameters,
                     &FormSetParameters::slotGetPrintCancelDocumentSettings);
    QObject::connect(get, &TGetSettings::signalModePrinter, parameters,
                     &FormSetParameters::slotGetModePrinter);
    QObject::connect(get, &TGetSettings::signalModePrintLogo, parameters,
                     &FormSetParameters::slotGetLogoSettings);
    QObject::connect(get, &TGetSettings::signalStatusClearCash, parameters,
                     &FormSetParameters::slotStatusClearCash);
    QObject::connect(get, &TGetSettings::signalPrintProductFlag, parameters,
                     &FormSetParameters::slotGetPrintProductFlagSettings);
    QObject::connect(get, &TProtocol::signalSessionCompleted, parameters,
                     &FormSetParameters::slotReadSessionCompleted);
    QObject::connect(parameters, &FormSetParameters::signalSettings, &s.objSettings,
                     &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalSessionCompleted, parameters,
                     &FormSetParameters::slotWriteSessionCompleted);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, parameters,
                     &FormSetParameters::slotWriteAccepted);
    QObject::connect(parameters, &FormSetParameters::signalSetNewBaudRate, &s,
                     &MainStackedWidget::slotSetNewBaudRate);
}

void TStackWiring::joinSetDateTimePage(QWidget* page)
{
    auto* clock = static_cast<FormSetDateTime*>(page);
    QObject::connect(clock, &FormSetDateTime::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalDateTime, clock, &FormSetDateTime::slotDateTime);
    QObject::connect(clock, &FormSetDateTime::signalSettings, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, clock, &TBaseWidget::signalCompleted);
}

void TStackWiring::joinSetAddressOFDPage(QWidget* page)
{
    auto* ofd = static_cast<FormSetAddressOFD*>(page);
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(ofd, &FormSetAddressOFD::signalSettings, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalSessionCompleted, ofd,
                     &FormSetAddressOFD::slotSessionCompleted);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, ofd, &TBaseWidget::signalCompleted);
    QObject::connect(ofd, &FormSetAddressOFD::signalUpdateSettingsOFD, &s,
                     &MainStackedWidget::signalUpdateSettingsOFD);
    QObject::connect(ofd, &FormSetAddressOFD::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalIPReceiptOFD, ofd, &FormSetAddressOFD::slotIPReceiptOFD);
    QObject::connect(get, &TGetSettings::signalIPOFD, ofd, &FormSetAddressOFD::slotIPOFD);
    QObject::connect(get, &TGetSettings::signalPortOFD, ofd, &FormSetAddressOFD::slotPortOFD);
    QObject::connect(get, &TGetSettings::signalTimerFN, ofd, &FormSetAddressOFD::slotTimerFN);
    QObject::connect(get, &TGetSettings::signalTimerServer, ofd, &FormSetAddressOFD::slotTimerServer);
}

void TStackWiring::joinEmailPage(QWidget* page)
{
    auto* email = static_cast<FormEmail*>(page);
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(email, &FormEmail::signalSettings, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalSessionCompleted, email,
                     &FormEmail::slotSessionCompleted);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, email, &TBaseWidget::signalCompleted);
    QObject::connect(email, &FormEmail::signalUpdateSettingsEmail, &s,
                     &MainStackedWidget::slotUpdateSettingsEmail);
    QObject::connect(email, &FormEmail::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalIPSMTP, email, &FormEmail::slotIPSMTP);
    QObject::connect(get, &TGetSettings::signalPortSMTP, email, &FormEmail::slotPortSMTP);
    QObject::connect(get, &TGetSettings::signalSSLSMTP, email, &FormEmail::slotSSLSMTP);
    QObject::connect(get, &TGetSettings::signalUserSMTP, email, &FormEmail::slotUserSMTP);
    QObject::connect(get, &TGetSettings::signalPasswordSMTP, email, &FormEmail::slotPasswordSMTP);
    QObject::connect(get, &TGetSettings::signalAddressEmail, email, &FormEmail::slotAddressEmail);
    QObject::connect(get, &TGetSettings::signalSubjectEmail, email, &FormEmail::slotSubjectEmail);
    QObject::connect(get, &TProtocol::signalCompleted, email, &TBaseWidget::signalCompleted);
    QObject::connect(email, &FormEmail::signalOSD, &s, &MainStackedWidget::slotOSD);
}

void TStackWiring::connectSendMessage()
{
    // The buyer's e-mail of every receipt and correction page's document goes out from the stack.
    for (TDocument* document :
         {&s.objDocumentReceipt, &s.objDocumentMultiAgents, &s.objDocumentCorrection,
          &s.objDocumentMultiAgentsCorrection, static_cast<TDocument*>(&s.objDocumentAgent),
          static_cast<TDocument*>(&s.objDocumentAgentCorrection)})
        QObject::connect(document, &TDocument::signalSendMessage, &s, &MainStackedWidget::slotEmail);
}

void TStackWiring::joinSetCRNumberPage(QWidget* page)
{
    auto* number = static_cast<FormSetCRNumber*>(page);
    QObject::connect(number, &FormSetCRNumber::signalSettings, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, number, &TBaseWidget::signalCompleted);
    QObject::connect(number, &FormSetCRNumber::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetCRNumber, number,
                     qOverload<quint16, QString&>(&FormSetCRNumber::slotGetCRNumber));
}

void TStackWiring::joinSetKPPPage(QWidget* page)
{
    auto* kpp = static_cast<FormSetKPP*>(page);
    QObject::connect(kpp, &FormSetKPP::signalSettings, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, kpp, &TBaseWidget::signalCompleted);
    QObject::connect(kpp, &FormSetKPP::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalGetKPP, kpp,
                     qOverload<quint16, QString&>(&FormSetKPP::slotGetKPP));
}

void TStackWiring::joinAboutProgrammPage(QWidget* page)
{
    auto* about = static_cast<FormAboutProgramm*>(page);
    QObject::connect(about, &FormAboutProgramm::signalNotificationUpdateApp, &s,
                     &MainStackedWidget::slotNotificationUpdateApp);
    QObject::connect(about, &FormAboutProgramm::signalNotificationNotUpdateApp, &s,
                     &MainStackedWidget::slotNotificationNotUpdateApp);
    QObject::connect(&s, &MainStackedWidget::signalFindAppUpdate, about, &FormAboutProgramm::slotAutoFind);
}

void TStackWiring::joinUpdateParametersPage(QWidget* page)
{
    auto* update = static_cast<FormUpdateParameters*>(page);
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(update, &FormUpdateParameters::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TGetSettings::signalUpdateServer, update, &FormUpdateParameters::slotUpdateServer);
    QObject::connect(get, &TGetSettings::signalUpdatePort, update, &FormUpdateParameters::slotUpdatePort);
    QObject::connect(get, &TGetSettings::signalUpdateMode, update, &FormUpdateParameters::slotUpdateMode);
    QObject::connect(update, &FormUpdateParameters::signalSettings, &s.objSettings, &TSettings::slotSettings);
    QObject::connect(&s.objSettings, &TProtocol::signalCompleted, update, &TBaseWidget::signalCompleted);
}

void TStackWiring::joinAboutPage(QWidget* page)
{
    auto* about = static_cast<FormAbout*>(page);
    QObject::connect(about, &FormAbout::signalAbout, &s.objAbout, qOverload<quint16>(&TAbout::slotRequest));
    QObject::connect(
        &s.objAbout, &TAbout::signalAbout, about,
        qOverload<quint16, QString&, QString&, QString&, QString&, QString&>(&FormAbout::slotAbout));
    QObject::connect(about, &FormAbout::signalGetTypeInterface, &s, &MainStackedWidget::slotGetTypeInterface);
    QObject::connect(&s, &MainStackedWidget::signalGetTypeInterface, about, &FormAbout::slotGetTypeInterface);
    QObject::connect(about, &FormAbout::signalGetSettings, &s.objGetSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(&s.objGetSettings, &TGetSettings::signalBootloaderVersion, about,
                     &FormAbout::slotBootloaderVersion);
    QObject::connect(&s.objGetSettings, &TProtocol::signalSessionCompleted, about,
                     &FormAbout::slotReadSessionCompleted);
}

void TStackWiring::joinReadArchiveDocumentPage(QWidget* page)
{
    auto* archive = static_cast<FormReadArchiveDocument*>(page);
    TReadArchiveDocumentFN* read = &s.objReadArchiveDocumentFN;
    using F = FormReadArchiveDocument;
    using R = TReadArchiveDocumentFN;
    QObject::connect(archive, &F::signalReadArchiveDocumentFN, read, &R::slotReadArchiveDocumentFN);
    // The record goes by reference: these stay direct.
    QObject::connect(read, &R::signalRegisrationReport, archive, &F::slotRegisrationReport);
    QObject::connect(read, &R::signalReRegisrationReport, archive, &F::slotReRegisrationReport);
    QObject::connect(read, &R::signalReceipt, archive, &F::slotReceipt);
    QObject::connect(read, &R::signalBSO, archive, &F::slotBSO);
    QObject::connect(read, &R::signalCorrectionReceipt, archive, &F::slotCorrectionReceipt);
    QObject::connect(read, &R::signalCorrectionBSO, archive, &F::slotCorrectionBSO);
    QObject::connect(read, &R::signalOpenShiftReport, archive, &F::slotOpenShiftReport);
    QObject::connect(read, &R::signalCloseShiftReport, archive, &F::slotCloseShiftReport);
    QObject::connect(read, &R::signalCloseFNReport, archive, &F::slotCloseFNReport);
    QObject::connect(read, &R::signalCalculationReport, archive, &F::slotCalculationReport);
    QObject::connect(read, &R::signalConfirmationOperator, archive, &F::slotConfirmationOperator);
    QObject::connect(read, &TProtocol::signalCompleted, archive, &TBaseWidget::signalCompleted);
}

void TStackWiring::joinPrintCodePage(QWidget* page)
{
    // One command object for the five code pages: its completion reaches all of them.
    TPrintBarQRCode* print = &s.objPrintBarQRCode;
    if (auto* bar = qobject_cast<FormPrintBarCode*>(page))
        QObject::connect(bar, &FormPrintBarCode::signalPrintBarCode, print,
                         &TPrintBarQRCode::slotPrintBarQRCode);
    else if (auto* qr = qobject_cast<FormPrintQRCode*>(page))
        QObject::connect(qr, &FormPrintQRCode::signalPrintQRCode, print,
                         &TPrintBarQRCode::slotPrintBarQRCode);
    QObject::connect(print, &TProtocol::signalCompleted, static_cast<TBaseWidget*>(page),
                     &TBaseWidget::signalCompleted);
}

void TStackWiring::joinPrintArchiveRegistrationPage(QWidget* page)
{
    auto* print = static_cast<FormPrintArchiveRegistration*>(page);
    QObject::connect(print, &FormPrintArchiveRegistration::signalPrintReport, &s.objPrintArchiveRegistration,
                     &TPrintArchiveRegistration::slotPrintArchiveRegistration);
    QObject::connect(&s.objPrintArchiveRegistration, &TProtocol::signalCompleted, print,
                     &TBaseWidget::signalCompleted);
}

void TStackWiring::joinPrintArchiveDocumentPage(QWidget* page)
{
    auto* print = static_cast<FormPrintArchiveDocumentFN*>(page);
    QObject::connect(print, &FormPrintArchiveDocumentFN::signalPrintArchiveDocumentFN,
                     &s.objPrintArchiveDocumentFN, &TPrintArchiveDocumentFN::slotPrintArchiveDocumentFN);
    QObject::connect(&s.objPrintArchiveDocumentFN, &TProtocol::signalCompleted, print,
                     &TBaseWidget::signalCompleted);
}

void TStackWiring::joinPrintBufferDocumentPage(QWidget* page)
{
    auto* print = static_cast<FormPrintBufferDocumentFN*>(page);
    QObject::connect(print, &FormPrintBufferDocumentFN::signalPrintBufferDocumentFN,
                     &s.objPrintBufferDocumentFN, &TPrintBufferDocumentFN::slotPrintBufferDocumentFN);
    QObject::connect(&s.objPrintBufferDocumentFN, &TProtocol::signalCompleted, print,
                     &TBaseWidget::signalCompleted);
}

void TStackWiring::joinPrintFilePage(QWidget* page)
{
    auto* file = static_cast<FormPrintFile*>(page);
    QObject::connect(file, &FormPrintFile::signalPrintNotFiscalDocument, &s.objWriteTicketPrintFile,
                     &TWriteTicketFromOFD::slotWriteDate);
    QObject::connect(&s.objWriteTicketPrintFile, &TProtocol::signalSessionCompleted, file,
                     &FormPrintFile::slotSessionCompleted);
}

void TStackWiring::joinReportEGAISPage(QWidget* page)
{
    auto* egais = static_cast<FormReportEGAIS*>(page);
    QObject::connect(egais, &FormReportEGAIS::signalReportEGAIS, &s.objReportEGAIS,
                     &TReportEGAIS::slotReportEGAIS);
    QObject::connect(egais, &FormReportEGAIS::signalLastReportEGAIS, &s.objLastReportEGAIS,
                     &TLastReportEGAIS::slotLastReportEGAIS);
    QObject::connect(&s.objReportEGAIS, &TProtocol::signalCompleted, egais, &TBaseWidget::signalCompleted);
    QObject::connect(&s.objLastReportEGAIS, &TProtocol::signalCompleted, egais,
                     &TBaseWidget::signalCompleted);
}

void TStackWiring::joinSoftwareUpdatePage(QWidget* page)
{
    auto* update = static_cast<FormSoftwareUpdate*>(page);
    using F = FormSoftwareUpdate;
    TGetSettings* get = &s.objGetSettings;
    QObject::connect(update, &F::signalAbout, &s.objAbout, qOverload<quint16>(&TAbout::slotRequest));
    QObject::connect(&s.objAbout, &TAbout::signalAbout, update,
                     qOverload<quint16, QString&, QString&, QString&, QString&, QString&>(&F::slotAbout));
    QObject::connect(&s.objAbout, &TProtocol::signalSessionCompleted, update, &F::slotSessionCompleted);
    QObject::connect(update, &F::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(get, &TProtocol::signalSessionCompleted, update, &F::slotSessionCompleted);
    QObject::connect(get, &TProtocol::signalCompleted, update, &TBaseWidget::signalCompleted);
    QObject::connect(get, &TGetSettings::signalUpdateServer, update, &F::slotUpdateServer);
    QObject::connect(get, &TGetSettings::signalUpdatePort, update, &F::slotUpdatePort);
    QObject::connect(get, &TGetSettings::signalUpdateMode, update, &F::slotUpdateMode);
    QObject::connect(get, &TGetSettings::signalUpdateFile, update, &F::slotUpdateFile);
    QObject::connect(update, &F::signalTest, &s.objTestCR, &TTestCR::slotTest);
    QObject::connect(&s.objTestCR, &TProtocol::signalSessionCompleted, update, &F::slotSessionCompleted);
    QObject::connect(update, &F::signalNotificationUpdate, &s, &MainStackedWidget::slotNotificationUpdate);
    QObject::connect(update, &F::signalNotificationNotUpdate, &s,
                     &MainStackedWidget::slotNotificationNotUpdate);
    // The register leaves the bus for its boot loader meanwhile: no reconnection may claim it.
    QObject::connect(update, &F::signalUpdateInProgress, &s.objInterfaceSwitcher,
                     &TInterfaceSwitcher::holdUSBReconnection);
}
