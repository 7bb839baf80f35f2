/*
 * Registers the pages for shifts, cash, counters, archive documents and code printing, and wires
 * them to the commands that serve them. addReportsPages gives the registry one entry per page,
 * with a function that creates the page and one that joins it to the stack. A join function
 * connects the page's request to a command's slot, and the command's answers or completion back to
 * the page. joinOutcomePage covers the shift and cash pages and joinRequest those with a plain
 * request and completion; the rest are joined by hand. The commands come from s.commands(), and
 * some serve several pages.
 */
#include "reportspages.h"

#include "formcloseshift.h"
#include "formcounters.h"
#include "forminputcash.h"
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
#include "formreadarchivedocument.h"
#include "formreportegais.h"
#include "tbasewidget.h"
#include "tcloseshift.h"
#include "tdocumentoutcome.h"
#include "tgetsettings.h"
#include "tinputcash.h"
#include "tlastreportegais.h"
#include "topenshift.h"
#include "toutputcash.h"
#include "tpageregistry.h"
#include "tpagestack.h"
#include "tprintarchivedocumentfn.h"
#include "tprintarchiveregistration.h"
#include "tprintbarqrcode.h"
#include "tprintbufferdocumentfn.h"
#include "tprotocol.h"
#include "treadarchivedocumentfn.h"
#include "treportegais.h"
#include "twriteticketfromofd.h"

namespace
{
// The shift and cash pages: the page's request to its command, and the document's outcome joined
// as every fiscal document's is (the stack's one join for them), with the page's popup line.
template <class Page, class Command, class... Args>
void joinOutcomePage(QWidget* page, TPageStack& s, Command* command, void (Page::*request)(Args...),
                     void (Command::*send)(Args...))
{
    // The cast is not checked at run time. It holds because the registry entry creates the page
    // with createPage of the same class that its join function names.
    auto* form = static_cast<Page*>(page);
    s.joinOutcome(form->outcome(), command);
    // Args is deduced from the signal and from the slot, and the two must agree exactly, so a
    // parameter changed on one side alone stops the build.
    QObject::connect(form, request, command, send);
    // qOverload picks slotGetSettings by its parameter list, so the choice does not rest on the
    // bare name.
    QObject::connect(form, &Page::signalGetSettings, s.commands().getSettings,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    QObject::connect(form, &Page::signalOSD, &s, &TPageStack::slotOSD);
}

void joinOpenShiftPage(QWidget* page, TPageStack& s)
{
    // Only the page's class has to be named, since a QWidget* tells nothing of it; Command and
    // Args are deduced from the arguments.
    joinOutcomePage<FormOpenShift>(page, s, s.commands().openShift,
                                   &FormOpenShift::signalOperatorRegistration,
                                   &TOpenShift::slotOperatorRegistration);
}

void joinCloseShiftPage(QWidget* page, TPageStack& s)
{
    // The signal and the slot have different names here; what ties them together is their equal
    // parameter list.
    joinOutcomePage<FormCloseShift>(page, s, s.commands().closeShift, &FormCloseShift::signalZReport,
                                    &TCloseShift::slotCloseShift);
}

// The getSettings command also takes the signalGetSettings of the shift and cash pages. A signal
// goes to every receiver connected to it, so answers to requests from those pages arrive in these
// slots as well.
void joinCountersPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* counters = static_cast<FormCounters*>(page);
    TGetSettings* get = c.getSettings;
    QObject::connect(counters, &FormCounters::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // Each kind of counter has its own signal and slot. A kind with no connection here would be
    // dropped without notice.
    QObject::connect(get, &TGetSettings::signalSumCounter, counters, &FormCounters::slotSumCounter);
    QObject::connect(get, &TGetSettings::signalOperationCounter, counters,
                     &FormCounters::slotOperationCounter);
    QObject::connect(get, &TGetSettings::signalVersionFFDCR, counters, &FormCounters::slotVersionFFDCR);
    QObject::connect(get, &TGetSettings::signalTotalCountersFN, counters, &FormCounters::slotTotalCountersFN);
    QObject::connect(get, &TGetSettings::signalUncommitedCountersFN, counters,
                     &FormCounters::slotUncommitedCountersFN);
    QObject::connect(get, &TGetSettings::signalShiftCountersFN, counters, &FormCounters::slotShiftCountersFN);
    // The two endings are kept apart: the session's end goes to a slot of the page, while the
    // completion below is passed on, signal to signal, as the page's own signalCompleted.
    QObject::connect(get, &TProtocol::signalSessionCompleted, counters, &FormCounters::slotSessionCompleted);
    QObject::connect(get, &TProtocol::signalCompleted, counters, &TBaseWidget::signalCompleted);
}

void joinInputCashPage(QWidget* page, TPageStack& s)
{
    joinOutcomePage<FormInputCash>(page, s, s.commands().inputCash, &FormInputCash::signalInputCash,
                                   &TInputCash::slotInputCash);
    // Asked for by the two cash pages and not by the shift pages, which otherwise share the same
    // wiring.
    s.joinCompletedTwice(page);
}

void joinOutputCashPage(QWidget* page, TPageStack& s)
{
    joinOutcomePage<FormOutputCash>(page, s, s.commands().outputCash, &FormOutputCash::signalOutputCash,
                                    &TOutputCash::slotOutputCash);
    s.joinCompletedTwice(page);
}

void joinReadArchiveDocumentPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    s.joinCommand(c.readArchiveDocumentFN);
    auto* archive = static_cast<FormReadArchiveDocument*>(page);
    TReadArchiveDocumentFN* read = c.readArchiveDocumentFN;
    using F = FormReadArchiveDocument;
    using R = TReadArchiveDocumentFN;
    // The request carries only a number, so the page cannot know which document will come: the
    // command answers by whichever signal below suits it.
    QObject::connect(archive, &F::signalReadArchiveDocumentFN, read, &R::slotReadArchiveDocumentFN);
    // The record goes by reference: these stay direct.
    QObject::connect(read, &R::signalRegisrationReport, archive, &F::slotRegisrationReport);
    // A direct slot runs to its end within the emit, so the record need not live any longer than
    // that. A document signal with no line here would be lost silently, and the page would show no
    // text for it.
    QObject::connect(read, &R::signalReRegisrationReport, archive, &F::slotReRegisrationReport);
    QObject::connect(read, &R::signalReceipt, archive, &F::slotReceipt);
    QObject::connect(read, &R::signalBSO, archive, &F::slotBSO);
    QObject::connect(read, &R::signalCorrectionReceipt, archive, &F::slotCorrectionReceipt);
    QObject::connect(read, &R::signalCorrectionBSO, archive, &F::slotCorrectionBSO);
    // From here on the signals carry separate values and not the record; the INN, the registration
    // number and the operator's sign still go by reference.
    QObject::connect(read, &R::signalOpenShiftReport, archive, &F::slotOpenShiftReport);
    QObject::connect(read, &R::signalCloseShiftReport, archive, &F::slotCloseShiftReport);
    QObject::connect(read, &R::signalCloseFNReport, archive, &F::slotCloseFNReport);
    QObject::connect(read, &R::signalCalculationReport, archive, &F::slotCalculationReport);
    QObject::connect(read, &R::signalConfirmationOperator, archive, &F::slotConfirmationOperator);
    // Without this the page would show its text but would not learn that the command is done.
    QObject::connect(read, &TProtocol::signalCompleted, archive, &TBaseWidget::signalCompleted);
}

void joinPrintCodePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    // Five registry entries name this function, so joinCommand gets the same command again for
    // each further code page that is joined.
    s.joinCommand(c.printBarQRCode);
    // One command object for the five code pages: its completion reaches all of them.
    TPrintBarQRCode* print = c.printBarQRCode;
    // The page's class is found at run time: bar code pages are caught by their common class
    // FormPrintBarCode, and the QR page falls through to the second test. Both signals end in the
    // same slot. A page of neither class would get no request connection and no error.
    if (auto* bar = qobject_cast<FormPrintBarCode*>(page))
        QObject::connect(bar, &FormPrintBarCode::signalPrintBarCode, print,
                         &TPrintBarQRCode::slotPrintBarQRCode);
    else if (auto* qr = qobject_cast<FormPrintQRCode*>(page))
        QObject::connect(qr, &FormPrintQRCode::signalPrintQRCode, print,
                         &TPrintBarQRCode::slotPrintBarQRCode);
    // The exact class is not known here, and TBaseWidget is enough because signalCompleted is
    // declared there.
    QObject::connect(print, &TProtocol::signalCompleted, static_cast<TBaseWidget*>(page),
                     &TBaseWidget::signalCompleted);
}

// A page with one request of one command, whose completion ends the page's wait.
template <class Page, class Command, class Request, class Send>
void joinRequest(QWidget* page, TPageStack& s, Command* command, Request request, Send send)
{
    // Unlike joinOutcomePage, this takes the signal and the slot as two free types and leaves
    // their match to connect, which checks it at compile time. Command must derive from TProtocol
    // for the completion to be connected.
    s.joinCommand(command);
    auto* asking = static_cast<Page*>(page);
    QObject::connect(asking, request, command, send);
    QObject::connect(command, &TProtocol::signalCompleted, asking, &TBaseWidget::signalCompleted);
}

void joinPrintArchiveRegistrationPage(QWidget* page, TPageStack& s)
{
    // The page class is given by hand and must be the one in the registry entry; the other
    // template arguments follow from the call. The next two functions work the same way.
    joinRequest<FormPrintArchiveRegistration>(page, s, s.commands().printArchiveRegistration,
                                              &FormPrintArchiveRegistration::signalPrintReport,
                                              &TPrintArchiveRegistration::slotPrintArchiveRegistration);
}

void joinPrintArchiveDocumentPage(QWidget* page, TPageStack& s)
{
    joinRequest<FormPrintArchiveDocumentFN>(page, s, s.commands().printArchiveDocumentFN,
                                            &FormPrintArchiveDocumentFN::signalPrintArchiveDocumentFN,
                                            &TPrintArchiveDocumentFN::slotPrintArchiveDocumentFN);
}

void joinPrintBufferDocumentPage(QWidget* page, TPageStack& s)
{
    joinRequest<FormPrintBufferDocumentFN>(page, s, s.commands().printBufferDocumentFN,
                                           &FormPrintBufferDocumentFN::signalPrintBufferDocumentFN,
                                           &TPrintBufferDocumentFN::slotPrintBufferDocumentFN);
}

void joinPrintFilePage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    // joinRequest does not fit: this page takes the end of the session in a slot of its own, and
    // signalCompleted of the command is not connected to it.
    s.joinCommand(c.writeTicketPrintFile);
    auto* file = static_cast<FormPrintFile*>(page);
    QObject::connect(file, &FormPrintFile::signalPrintNotFiscalDocument, c.writeTicketPrintFile,
                     &TWriteTicketFromOFD::slotWriteDate);
    QObject::connect(c.writeTicketPrintFile, &TProtocol::signalSessionCompleted, file,
                     &FormPrintFile::slotSessionCompleted);
}

void joinReportEGAISPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    // Two joins for one page: a press emits one of its two signals, chosen by the setting, and
    // each signal has its own command. The completion of either comes out as the page's
    // signalCompleted.
    joinRequest<FormReportEGAIS>(page, s, c.reportEGAIS, &FormReportEGAIS::signalReportEGAIS,
                                 &TReportEGAIS::slotReportEGAIS);
    joinRequest<FormReportEGAIS>(page, s, c.lastReportEGAIS, &FormReportEGAIS::signalLastReportEGAIS,
                                 &TLastReportEGAIS::slotLastReportEGAIS);
}
} // namespace

void addReportsPages(TPageRegistry& registry)
{
    using P = TPageStack;
    // The fields go by position, so an entry with no opening action still needs its nullptr. The
    // create and join functions must agree on the page class, because the join function casts
    // without a check.
    registry.add({P::OpenShiftPage, "openShiftPage", createPage<FormOpenShift>, joinOpenShiftPage, 30,
                  nullptr, TaskBox::Reports, "Открытие смены", 10});
    registry.add({P::CloseShiftPage, "closeShiftPage", createPage<FormCloseShift>, joinCloseShiftPage, 40,
                  nullptr, TaskBox::Reports, "Закрытие смены", 20});
    // Names slotGetCounters as the opening action. Apart from the EGAIS page below, the other
    // entries have none.
    registry.add({P::CountersPage, "countersPage", createPage<FormCounters>, joinCountersPage, 60,
                  openBy<FormCounters, &FormCounters::slotGetCounters>, TaskBox::Info, "Счётчики", 30});
    registry.add({P::InputCashPage, "inputCashPage", createPage<FormInputCash>, joinInputCashPage, 120,
                  nullptr, TaskBox::Registration, "Внесение наличных", 90});
    registry.add({P::OutputCashPage, "outputCashPage", createPage<FormOutputCash>, joinOutputCashPage, 130,
                  nullptr, TaskBox::Registration, "Изъятие наличных", 100});
    registry.add({P::PrintFilePage, "printFilePage", createPage<FormPrintFile>, joinPrintFilePage, 170,
                  nullptr, TaskBox::Registration, "Файл", 110});
    registry.add({P::PrintArchiveRegistrationPage, "printArchiveRegistrationPage",
                  createPage<FormPrintArchiveRegistration>, joinPrintArchiveRegistrationPage, 250, nullptr,
                  TaskBox::Inspector, "Отчёт регистрации из буфера ФН", 40});
    // The id and the object name differ from the class: this entry creates
    // FormPrintArchiveDocumentFN and joins it to the command that prints an archive document.
    registry.add({P::PrintShiftEKLZPage, "printShiftEKLZPage", createPage<FormPrintArchiveDocumentFN>,
                  joinPrintArchiveDocumentPage, 270, nullptr, TaskBox::Inspector,
                  "Распечатать документ из архива ФН", 20});
    registry.add({P::PrintBufferDocumentFNPage, "printBufferDocumentFNPage",
                  createPage<FormPrintBufferDocumentFN>, joinPrintBufferDocumentPage, 280, nullptr,
                  TaskBox::Registration, "Копия документа", 80});
    // The reading counterpart of the archive printing page above: same task box, but its join
    // function also brings the document back to the page.
    registry.add({P::ReadArchiveDocumentPage, "readArchiveDocumentPage", createPage<FormReadArchiveDocument>,
                  joinReadArchiveDocumentPage, 290, nullptr, TaskBox::Inspector,
                  "Считать документ из архива ФН", 30});
    // This entry and the next four share one join function, which tells the bar code pages from
    // the QR page by itself. A further bar code page derived from FormPrintBarCode could use it
    // unchanged.
    registry.add({P::PrintBarCodePageEAN13, "printBarCodePageEAN13", createPage<FormPrintBarCodeEAN13>,
                  joinPrintCodePage, 330, nullptr, TaskBox::Registration, "EAN-13", 120});
    registry.add({P::PrintBarCodePageEAN8, "printBarCodePageEAN8", createPage<FormPrintBarCodeEAN8>,
                  joinPrintCodePage, 340, nullptr, TaskBox::Registration, "EAN-8", 130});
    registry.add({P::PrintBarCodePageUPCA, "printBarCodePageUPCA", createPage<FormPrintBarCodeUPCA>,
                  joinPrintCodePage, 350, nullptr, TaskBox::Registration, "UPC-A", 140});
    registry.add({P::PrintBarCode39Page, "printBarCode39Page", createPage<FormPrintBarCode39>,
                  joinPrintCodePage, 360, nullptr, TaskBox::Registration, "Code 39", 150});
    registry.add({P::PrintQRCodePage, "printQRCodePage", createPage<FormPrintQRCode>, joinPrintCodePage, 370,
                  nullptr, TaskBox::Registration, "QR code", 160});
    // The page sets its rows for the chosen variant before it comes to the front.
    registry.add({P::ReportEGAISPage, "reportEGAISPage", createPage<FormReportEGAIS>, joinReportEGAISPage,
                  400, openBy<FormReportEGAIS, &FormReportEGAIS::slotGoToPage>, TaskBox::Registration,
                  "Подотчёт чека ЕГАИС", 40});
}
