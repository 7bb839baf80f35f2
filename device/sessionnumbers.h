/*
 * Turns one list of rows into named compile-time constants and a lookup function over the same
 * numbers. KD_SESSION_NUMBERS holds the rows and applies to each whatever macro it is handed;
 * KD_SESSION_TABLE hands it two in turn, the first writing a constant per row, the second a case
 * label per row. That order matters, since the labels name the constants. Equal numbers then
 * collide in the switch, equal names collide as declarations, and the static_assert rules out 0.
 * Several source files can include the header, because the constants have internal linkage and a
 * constexpr function is implicitly inline.
 */
#ifndef SESSIONNUMBERS_H
#define SESSIONNUMBERS_H

// Every session number of both programs' requests, in one table. The register's typed answers
// are broadcast and each requester takes only its own numbers, so a number used twice would hand
// one page's answers to another without a word: a new request chain takes a new row here, and a
// number in the table twice stops the build, the compiler naming both rows.

#include <QtGlobal>

// X stands for a macro taking a name and a number, so the list itself fixes no meaning for a row.
// The whole list is one logical line: every row but the last needs its closing backslash, and a
// note between rows must be a block comment, since a line comment would run on through the
// backslashes and swallow the rows after it. Gaps, such as 56 and 80 to 109, do no harm; those
// numbers are simply not in the table. Row order has no effect on the values, because each number
// is written out and not counted.
#define KD_SESSION_NUMBERS(X)                                                                                \
    X(SetParametersInterface, 1)                                                                             \
    X(SetCrNumberRead, 2)                                                                                    \
    X(SetParametersWrite, 3)                                                                                 \
    X(About, 4)                                                                                              \
    X(SetDateTimeRead, 5)                                                                                    \
    X(SetKppRead, 6)                                                                                         \
    X(SetAddressOfdRead, 7)                                                                                  \
    X(ReceiptAfterPortion, 8)                                                                                \
    X(MultiAgentsStatus, 9)                                                                                  \
    X(MultiAgentsAfterPortion, 10)                                                                           \
    X(AgentStatus, 11)                                                                                       \
    X(AgentAfterPortion, 12)                                                                                 \
    X(ExtCorrectionStatus, 13)                                                                               \
    X(ExtCorrectionAfterPortion, 14)                                                                         \
    X(SetAddressOfdWrite, 15)                                                                                \
    X(SetCrNumberWrite, 16)                                                                                  \
    X(ReadMessageForOfdParameters, 17)                                                                       \
    X(SetKppWrite, 18)                                                                                       \
    X(SetDateTimeWrite, 19)                                                                                  \
    X(ReceiptStatus, 20)                                                                                     \
    X(ReadMessageForOfdFiscalization, 21)                                                                    \
    X(SetParametersRead, 22)                                                                                 \
    X(SetParametersWriteRate, 23)                                                                            \
    X(EmailRead, 24)                                                                                         \
    X(EmailWrite, 25)                                                                                        \
    X(StackEmailAccount, 26)                                                                                 \
    X(InfoAndResourceStatus, 27)                                                                             \
    X(InfoAndResourceFiscalization, 28)                                                                      \
    X(InfoAndResourceExchange, 29)                                                                           \
    X(ReceiptRegistration, 30)                                                                               \
    X(MultiAgentsRegistration, 31)                                                                           \
    X(AgentRegistration, 32)                                                                                 \
    X(ExtCorrectionRegistration, 33)                                                                         \
    X(ReceiptAfterDocument, 34)                                                                              \
    X(MultiAgentsAfterDocument, 35)                                                                          \
    X(AgentAfterDocument, 36)                                                                                \
    X(ExtCorrectionAfterDocument, 37)                                                                        \
    X(StackStatusFN, 38)                                                                                     \
    X(CountersFN, 39)                                                                                        \
    X(AgentCorrectionStatus, 40)                                                                             \
    X(AgentCorrectionAfterDocument, 41)                                                                      \
    X(AgentCorrectionRegistration, 42)                                                                       \
    X(AgentCorrectionAfterPortion, 43)                                                                       \
    X(OfdRelayTicket, 44)                                                                                    \
    X(PrintFile, 45)                                                                                         \
    X(ShortCorrectionStatus, 46)                                                                             \
    X(ShortCorrectionRegistration, 47)                                                                       \
    X(InfoAndResourceAbout, 48)                                                                              \
    X(CustomerDisplay, 49)                                                                                   \
    X(TestCRStatusFN, 50)                                                                                    \
    X(MultiAgentsCorrectionAfterPortion, 51)                                                                 \
    X(SetGraphicClicheGet, 52)                                                                               \
    X(SetGraphicClicheSet, 53)                                                                               \
    X(CountersCash, 54)                                                                                      \
    X(SoftwareUpdateAbout, 55)                                                                               \
    X(UpdateParametersRead, 57)                                                                              \
    X(UpdateParametersWrite, 58)                                                                             \
    X(SoftwareUpdateParameters, 59)                                                                          \
    X(TestCRTest, 60)                                                                                        \
    X(TestCRIdentification, 61)                                                                              \
    X(SoftwareUpdateTest, 62)                                                                                \
    X(AboutInterface, 63)                                                                                    \
    X(AboutBootloader, 64)                                                                                   \
    X(BackupReset, 65)                                                                                       \
    X(BackupReadSettings, 66)                                                                                \
    X(BackupAboutBackup, 67)                                                                                 \
    X(BackupAboutRestore, 68)                                                                                \
    X(BackupWriteSettings, 69)                                                                               \
    X(MultiAgentsCorrectionStatus, 70)                                                                       \
    X(MultiAgentsCorrectionRegistration, 71)                                                                 \
    X(MultiAgentsCorrectionAfterDocument, 72)                                                                \
    X(ReceiptRequisites, 73)                                                                                 \
    X(AgentRequisites, 74)                                                                                   \
    X(MultiAgentsRequisites, 75)                                                                             \
    X(ExtCorrectionRequisites, 76)                                                                           \
    X(AgentCorrectionRequisites, 77)                                                                         \
    X(MultiAgentsCorrectionRequisites, 78)                                                                   \
    X(StackDocumentation, 79)                                                                                \
    X(OpenShiftOutcome, 110)                                                                                 \
    X(CloseShiftOutcome, 111)                                                                                \
    X(InputCashOutcome, 112)                                                                                 \
    X(OutputCashOutcome, 113)                                                                                \
    X(ShiftReportShift, 114)                                                                                 \
    X(CalculationReportStatusFN, 115)                                                                        \
    /* nakopa's: the wizard's identification opens the operation page's read-out */                          \
    X(FnOperationAbout, 116)                                                                                 \
    X(FnOperationState, 117)                                                                                 \
    X(FnOperationRegistration, 118)                                                                          \
    X(FnOperationExchange, 119)                                                                              \
    X(FnRegistrationWrite, 120)                                                                              \
    X(FnRegistrationReport, 121)                                                                             \
    X(FnRegistrationStatus, 122)                                                                             \
    X(FnRegistrationValidity, 123)                                                                           \
    X(FnSendStatus, 124)                                                                                     \
    X(FnCloseClock, 125)                                                                                     \
    X(FnCloseStatus, 126)                                                                                    \
    X(FnReadFindByDate, 127)                                                                                 \
    X(FnReadClock, 128)                                                                                      \
    /* what the receipt and correction pages ask the ФН about a document whose answer was lost */          \
    X(ReceiptOutcome, 129)                                                                                   \
    X(AgentOutcome, 130)                                                                                     \
    X(MultiAgentsOutcome, 131)                                                                               \
    X(ExtCorrectionOutcome, 132)                                                                             \
    X(AgentCorrectionOutcome, 133)                                                                           \
    X(MultiAgentsCorrectionOutcome, 134)                                                                     \
    X(ShortCorrectionOutcome, 135)

// The constants of a table of rows, and a switch with one case per row: the compiler refuses a
// case value twice and names both rows.
#define KD_SESSION_CONSTANT(name, number) constexpr quint16 name = number;
// Makes X(About, 4) into "case About: return true;". The label is the constant's name and not the
// bare number, so what gets compared is the value after its conversion to quint16. A row numbered
// 65537 would become 1 and clash with SetParametersInterface, although the two numbers look
// different in the list; one numbered 65536 would become 0 and be caught by the static_assert. The
// number parameter has to stay, since each row passes two arguments. Every case returns by itself,
// so no break is needed and no case runs into the next.
#define KD_SESSION_CASE(name, number)                                                                        \
    case name:                                                                                               \
        return true;
// ROWS is the name of a list macro, given without parentheses so that it expands only here, once
// for each of the two uses. The constants must come first, because the case labels in inTable
// refer to them. A number with a row reaches its case and gives true; any other, such as 56,
// matches no label, leaves the switch and gives false. There is deliberately no default branch
// needed for that, as the return after the switch covers it. Being constexpr, inTable can be
// called in a static_assert, which takes C++14 or later because of the switch in its body.
#define KD_SESSION_TABLE(ROWS)                                                                               \
    ROWS(KD_SESSION_CONSTANT)                                                                                \
    constexpr bool inTable(quint16 number)                                                                   \
    {                                                                                                        \
        switch (number)                                                                                      \
        {                                                                                                    \
            ROWS(KD_SESSION_CASE)                                                                            \
        }                                                                                                    \
        return false;                                                                                        \
    }

namespace SessionNumbers
{
// The whole table comes into being on this line, so SessionNumbers::About is 4 and compiler
// messages about a row may point here as well as to the list. inTable is an ordinary function and
// not a template, so its switch is checked in every source file that includes the header, even
// where nobody calls it. The namespace keeps common names such as About apart from equal names
// elsewhere, like the command code in ReadOnlyCommands. No semicolon follows, since the expansion
// ends with the function's closing brace. For the check below, 0 matches no case, inTable returns
// false and the assertion holds.
KD_SESSION_TABLE(KD_SESSION_NUMBERS)
// 0 is the protocol's "no session".
static_assert(!inTable(0), "session number 0 means no session");
} // namespace SessionNumbers

#endif // SESSIONNUMBERS_H
