#ifndef OFDDIALOGSEND_H
#define OFDDIALOGSEND_H

// The directory for the server address page: the ОФД's name and its server's address and port.

#include "ofddialog.h"

class OFDDialogSend : public OFDDialog
{
    Q_OBJECT
public:
    explicit OFDDialogSend(QWidget* parent = nullptr);
};

#endif // OFDDIALOGSEND_H
