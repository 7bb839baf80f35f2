#ifndef TDOCUMENTROW_H
#define TDOCUMENTROW_H

// One document read from the ФН archive, as the archive page keeps it.

#include <QString>

#include <ctime>

struct TDocumentRow
{
    quint8 kind = 0;    // the document type: 1, 2, 3, 4, 5, 6, 11, 21, 31 or 41
    quint32 number = 0; // its fiscal document number
    time_t time = 0;    // register seconds
    quint8 sign = 0;    // calculation sign of receipts, BSO and their corrections
    QString text;
};

#endif // TDOCUMENTROW_H
