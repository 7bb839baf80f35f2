#ifndef TDOCUMENTMARK_H
#define TDOCUMENTMARK_H

// What the register held around a fiscal document, as far as it was read: the ФН's state with its
// last document number, its validity with the registrations made, the shift record with the
// shift's receipts, and the register's counter of one kind of cash document. A part not read is
// not there, never zeros.

#include "lsrecords.h"

#include <QString>

struct TDocumentMark
{
    bool boolStatus = false;
    LS::TStatusFN objStatus{};
    bool boolValidity = false;
    LS::TValidityFN objValidity{};
    bool boolShift = false;
    LS::TCurrentShiftParametersFN objShift{};
    bool boolCount = false;
    quint32 quint32Count = 0;

    // The ФН's number as the status tells it; empty when the status was not read.
    QString numberFN() const;
    void setNumberFN(const QString& qstrNumber);
    quint32 lastDocument() const { return boolStatus ? objStatus.quint32LastDocumentNumber : 0; }
};

#endif // TDOCUMENTMARK_H
