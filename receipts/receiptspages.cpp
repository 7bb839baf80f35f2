/*
 * Describes the seven receipt pages to the registry and holds the functions that wire each page to
 * its partners. A page's signals go to its document object and to the common reading object; their
 * answers come back to the page's slots. The six pages with goods share joinReads and joinAnswers
 * and add only their own document signals, while the short correction is wired by hand. Each join
 * function casts the plain widget it gets to its page class, so an entry must pair it with the
 * factory of that same class.
 */
#include "receiptspages.h"

#include "formagent.h"
#include "formagentcorrection.h"
#include "formextcorrection.h"
#include "formmultiagents.h"
#include "formmultiagentscorrection.h"
#include "formreceipt.h"
#include "formshortcorrection.h"
#include "tbasewidget.h"
#include "tdocument.h"
#include "tdocumentallagent.h"
#include "terror.h"
#include "tgetsettings.h"
#include "tpageregistry.h"
#include "tpagestack.h"
#include "tprotocol.h"
#include "tshortcorrection.h"

namespace
{
// The pages with goods hear the reading object alike, each its own sessions; the correction pages
// also read the register's format version.
template <class Page> void joinReads(Page* page, TGetSettings* get, bool withVersion)
{
    // slotGetSettings is overloaded, so the connection has to name the overload that takes a
    // session number and a queue.
    QObject::connect(page, &Page::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // One reading object serves the pages, and its answers reach each page joined to it, not just
    // the one that asked. A page must therefore compare the session number where an answer carries
    // one.
    QObject::connect(get, &TGetSettings::signalGetStatusFN, page, &Page::slotGetGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetCurrentShiftParametersFN, page,
                     &Page::slotGetCurrentShiftParametersFN);
    // This is an ordinary if, not if constexpr: the line is compiled for each Page, so a page
    // class needs slotGetVersionFFDCR even when false is passed.
    if (withVersion)
        QObject::connect(get, &TGetSettings::signalVersionFFDCR, page, &Page::slotGetVersionFFDCR);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, page,
                     &Page::slotGetFiscalizationResultFN);
    QObject::connect(get, &TGetSettings::signalAutomatNumber, page, &Page::slotAutomatNumber);
    QObject::connect(get, &TGetSettings::signalAddressFN, page, &Page::slotAddressFN);
    QObject::connect(get, &TGetSettings::signalPlaceFN, page, &Page::slotPlaceFN);
    // The end of a session is a signal of TProtocol, the base of the reading object. Pages use it
    // to go on to their next step after the answers.
    QObject::connect(get, &TProtocol::signalSessionCompleted, page, &Page::slotSessionCompleted);
}

// The page's document object, joined with the rule its documents go by (which hears its refusals
// and write-offs), its answers, and the error table's user break.
template <class Page> void joinAnswers(Page* page, TDocument* document, TPageStack& s)
{
    // The outcome object belongs to the page and the document object to the stack's commands; here
    // the two meet. A page without this join would send documents whose fate its outcome object
    // can't follow.
    s.joinOutcome(page->outcome(), document);
    s.joinCompletedTwice(page);
    QObject::connect(document, &TDocument::signalCompletedReceipt, page, &Page::slotCompleted);
    QObject::connect(document, &TDocument::signalCancelReceipt, page, &Page::slotUserBreakReceipt);
    // The error object is common to the stack, so one user break reaches all six pages joined
    // here, shown or not. slotResetPrintSum must therefore be harmless on a page with no receipt
    // under way.
    QObject::connect(s.commands().error, &TError::userBreak, page, &Page::slotResetPrintSum);
}

void joinReceiptPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    // The cast is unchecked: it holds because addReceiptsPages registers this function together
    // with createPage<FormReceipt>.
    auto* receipt = static_cast<FormReceipt*>(page);
    TDocument* document = c.documentReceipt;
    TGetSettings* get = c.getSettings;
    QObject::connect(receipt, &FormReceipt::signalReceipt, document, &TDocument::slotReceipt);
    QObject::connect(receipt, &FormReceipt::signalPartionReceipt, document, &TDocument::slotPartionReceipt);
    // Cancelling has its own signal beside the whole and the portion one, and the document's
    // signalCancelReceipt brings the answer back through joinAnswers.
    QObject::connect(receipt, &FormReceipt::signalCancelReceipt, document, &TDocument::slotCancelReceipt);
    joinAnswers(receipt, document, s);
    joinReads(receipt, get, false);
    QObject::connect(receipt, &FormReceipt::signalOSD, &s, &TPageStack::slotOSD);
}

void joinAgentPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* agent = static_cast<FormAgent*>(page);
    TDocumentAllAgent* document = c.documentAgent;
    TGetSettings* get = c.getSettings;
    using D = TDocumentAllAgent;
    // Each of the three agent groups has its own signal and slot, once for a whole receipt and
    // once for a portion. A new group needs both connections, or that way of sending would reach
    // no document.
    QObject::connect(agent, &FormAgent::signalAgent, document, &D::slotAgent);
    QObject::connect(agent, &FormAgent::signalBankAgent, document, &D::slotBankAgent);
    QObject::connect(agent, &FormAgent::signalOtherAgent, document, &D::slotOtherAgent);
    QObject::connect(agent, &FormAgent::signalPartionAgent, document, &D::slotPartionAgent);
    QObject::connect(agent, &FormAgent::signalPartionBankAgent, document, &D::slotPartionBankAgent);
    QObject::connect(agent, &FormAgent::signalPartionOtherAgent, document, &D::slotPartionOtherAgent);
    QObject::connect(agent, &FormAgent::signalCancelReceipt, document, &D::slotCancelAgentReceipt);
    // TDocumentAllAgent is passed as a TDocument, so the answers are wired through the base
    // class's signals just as for the plain receipt.
    joinAnswers(agent, document, s);
    joinReads(agent, get, false);
    QObject::connect(agent, &FormAgent::signalOSD, &s, &TPageStack::slotOSD);
}

void joinMultiAgentsPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* multi = static_cast<FormMultiAgents*>(page);
    TDocument* document = c.documentMultiAgents;
    TGetSettings* get = c.getSettings;
    using F = FormMultiAgents;
    // The agents are chosen per line here, so one signal for the whole receipt and one for a
    // portion are enough, unlike the six of the agent page.
    QObject::connect(multi, &F::signalMultiAgentsReceipt, document, &TDocument::slotMultiAgentsReceipt);
    QObject::connect(multi, &F::signalPartionMultiAgentsReceipt, document,
                     &TDocument::slotPartionMultiAgentsReceipt);
    QObject::connect(multi, &F::signalCancelReceipt, document, &TDocument::slotCancelMultiAgentsReceipt);
    joinAnswers(multi, document, s);
    joinReads(multi, get, false);
    QObject::connect(multi, &F::signalOSD, &s, &TPageStack::slotOSD);
}

void joinShortCorrectionPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* correction = static_cast<FormShortCorrection*>(page);
    // Neither joinAnswers nor joinReads is used: this page has no portions, no cancelling and no
    // print sum, so it joins its outcome object directly and picks its own reads.
    s.joinOutcome(correction->outcome(), c.shortCorrection);
    TGetSettings* get = c.getSettings;
    using F = FormShortCorrection;
    QObject::connect(correction, &F::signalCorrection, c.shortCorrection, &TShortCorrection::slotCorrection);
    // A signal is joined to a signal: when the correction command completes, the page reports its
    // own work as completed without a slot in between.
    QObject::connect(c.shortCorrection, &TProtocol::signalCompleted, correction,
                     &TBaseWidget::signalCompleted);
    QObject::connect(correction, &F::signalGetSettings, get,
                     qOverload<quint16, QQueue<quint16>&>(&TGetSettings::slotGetSettings));
    // Only the status and the registration result are heard, with the session's end below. Shift
    // parameters, automat number, address and place are left out, as the short correction has no
    // use for them.
    QObject::connect(get, &TGetSettings::signalGetStatusFN, correction, &F::slotGetGetStatusFN);
    QObject::connect(get, &TGetSettings::signalGetFiscalizationResultFN, correction,
                     &F::slotGetFiscalizationResultFN);
    QObject::connect(get, &TProtocol::signalSessionCompleted, correction, &F::slotSessionCompleted);
}

void joinExtCorrectionPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* correction = static_cast<FormExtCorrection*>(page);
    TDocument* document = c.documentCorrection;
    using F = FormExtCorrection;
    QObject::connect(correction, &F::signalCorrection, document, &TDocument::slotCorrection);
    QObject::connect(correction, &F::signalPartionCorrection, document, &TDocument::slotPartionCorrection);
    QObject::connect(correction, &F::signalCancelReceipt, document, &TDocument::slotCancelCorrection);
    joinAnswers(correction, document, s);
    // True adds the format version, which a correction page needs to decide whether refund signs
    // can be offered.
    joinReads(correction, c.getSettings, true);
    QObject::connect(correction, &F::signalOSD, &s, &TPageStack::slotOSD);
}

void joinAgentCorrectionPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* correction = static_cast<FormAgentCorrection*>(page);
    TDocumentAllAgent* document = c.documentAgentCorrection;
    using F = FormAgentCorrection;
    using D = TDocumentAllAgent;
    // Same document class as on the agent page, but the correction slots and a separate member of
    // the commands, documentAgentCorrection. Both must be changed together when a page is moved to
    // another document.
    QObject::connect(correction, &F::signalAgent, document, &D::slotCorrectionAgent);
    QObject::connect(correction, &F::signalBankAgent, document, &D::slotCorrectionBankAgent);
    QObject::connect(correction, &F::signalOtherAgent, document, &D::slotCorrectionOtherAgent);
    QObject::connect(correction, &F::signalPartionCorrectionAgent, document, &D::slotPartionCorrectionAgent);
    QObject::connect(correction, &F::signalPartionCorrectionBankAgent, document,
                     &D::slotPartionCorrectionBankAgent);
    QObject::connect(correction, &F::signalPartionCorrectionOtherAgent, document,
                     &D::slotPartionCorrectionOtherAgent);
    QObject::connect(correction, &F::signalCancelReceipt, document, &D::slotCancelCorrectionAgentReceipt);
    joinAnswers(correction, document, s);
    joinReads(correction, c.getSettings, true);
    QObject::connect(correction, &F::signalOSD, &s, &TPageStack::slotOSD);
}

void joinMultiAgentsCorrectionPage(QWidget* page, TPageStack& s)
{
    TStackCommands& c = s.commands();
    auto* correction = static_cast<FormMultiAgentsCorrection*>(page);
    TDocument* document = c.documentMultiAgentsCorrection;
    using F = FormMultiAgentsCorrection;
    // The signal passes the page's check by reference, so the document works on the page's own
    // object and not on a copy.
    QObject::connect(correction, &F::signalCorrection, document, &TDocument::slotMultiAgentsCorrection);
    QObject::connect(correction, &F::signalPartionCorrection, document,
                     &TDocument::slotPartionMultiAgentsCorrection);
    QObject::connect(correction, &F::signalCancelReceipt, document,
                     &TDocument::slotCancelMultiAgentsCorrection);
    joinAnswers(correction, document, s);
    joinReads(correction, c.getSettings, true);
    QObject::connect(correction, &F::signalOSD, &s, &TPageStack::slotOSD);
}
} // namespace

void addReceiptsPages(TPageRegistry& registry)
{
    using P = TPageStack;
    // The page class appears in the factory, the join function and the opening slot, and all three
    // must agree. The number after the join function is the wiring order, which rises through the
    // entries here from 70 to 480.
    registry.add({P::ReceiptPage, "receiptPage", createPage<FormReceipt>, joinReceiptPage, 70,
                  openBy<FormReceipt, &FormReceipt::slotReceipt>, TaskBox::Registration, "Чек", 10});
    registry.add({P::MultiAgentsPage, "multiAgentsPage", createPage<FormMultiAgents>, joinMultiAgentsPage, 80,
                  openBy<FormMultiAgents, &FormMultiAgents::slotMultiAgents>, TaskBox::Registration,
                  "Чек (агенты)", 30});
    registry.add({P::AgentPage, "agentPage", createPage<FormAgent>, joinAgentPage, 90,
                  openBy<FormAgent, &FormAgent::slotAgent>, TaskBox::Registration, "Чек (агент)", 20});
    // The short correction has no item: only its entry slot reaches it.
    registry.add({P::ShortCorrectionPage, "shortCorrectionPage", createPage<FormShortCorrection>,
                  joinShortCorrectionPage, 100});
    registry.add({P::ExtCorrectionPage, "extCorrectionPage", createPage<FormExtCorrection>,
                  joinExtCorrectionPage, 110,
                  openBy<FormExtCorrection, &FormExtCorrection::slotExtCorrection>, TaskBox::Registration,
                  "Коррекция", 50});
    // openBy gets the slot as a template argument, so the entry needs no page object yet: the page
    // is made by its factory.
    registry.add(
        {P::MultiAgentsCorrectionPage, "multiAgentsCorrectionPage", createPage<FormMultiAgentsCorrection>,
         joinMultiAgentsCorrectionPage, 470,
         openBy<FormMultiAgentsCorrection, &FormMultiAgentsCorrection::slotGoToMultiAgentsCorrectionPage>,
         TaskBox::Registration, "Коррекция (агенты)", 70});
    registry.add({P::AgentCorrectionPage, "agentCorrectionPage", createPage<FormAgentCorrection>,
                  joinAgentCorrectionPage, 480,
                  openBy<FormAgentCorrection, &FormAgentCorrection::slotGoToAgentCorrectionPage>,
                  TaskBox::Registration, "Коррекция (агент)", 60});
}
