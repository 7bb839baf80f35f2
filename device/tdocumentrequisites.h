#ifndef TDOCUMENTREQUISITES_H
#define TDOCUMENTREQUISITES_H

// What the documents and the receipt pages read of the program settings page: the settlement
// requisites and the agent requisites. The page stack sets the getters once; device code
// reads them without knowing the page. A getter that is not set gives an empty text.

#include <QString>
#include <functional>

struct TDocumentRequisites
{
    using Getter = std::function<QString()>;

    Getter getAddressBlock;
    Getter getPlaceText;
    Getter getAutomat;
    // Bank paying agent.
    Getter getBAPhone;
    Getter getBOPhone;
    Getter getBOName;
    Getter getBOAddress;
    Getter getBOINN;
    // Bank paying subagent.
    Getter getBSPhone;
    Getter getBSOPhone;
    Getter getBSOName;
    Getter getBSOAddress;
    Getter getBSOINN;
    // Paying agent and subagent.
    Getter getPPhone;
    Getter getPOPhone;
    Getter getPSPhone;
    Getter getPSOPhone;

    static QString read(const Getter& getter) { return getter ? getter() : QString(); }
};

void setDocumentRequisites(const TDocumentRequisites& requisites);
const TDocumentRequisites& documentRequisites();

#endif // TDOCUMENTREQUISITES_H
