#ifndef OFDDIALOGREGISTRATION_H
#define OFDDIALOGREGISTRATION_H

// The directory for the requisites page: the ОФД's name and INN only.

#include "ofddialog.h"

class OFDDialogRegistration : public OFDDialog
{
    Q_OBJECT
public:
    explicit OFDDialogRegistration(QWidget* parent = nullptr);
};

#endif // OFDDIALOGREGISTRATION_H
