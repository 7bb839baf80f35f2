#ifndef TARGETPRINTLOGO_H
#define TARGETPRINTLOGO_H

// Task-panel item "Логотип": prints the logo stored in the register.

#include "tbasetarget.h"
#include "trequestlock.h"

class TargetPrintLogo : public TBaseTarget
{
    Q_OBJECT
public:
    explicit TargetPrintLogo(QObject* parent = nullptr);

    // Held from the request until the work has ended, so a second click sends nothing twice.
    TRequestLock* requestLock() { return &objLock; }

signals:
    void signalPrintLogo();

public slots:
    void slotPrintLogo();

private:
    TRequestLock objLock;
};

#endif // TARGETPRINTLOGO_H
