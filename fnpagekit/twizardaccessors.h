#ifndef TWIZARDACCESSORS_H
#define TWIZARDACCESSORS_H

// What a page of nakopa may ask of its wizard: the device search on the chosen interface, the
// selected device, and what the operation page read from the register and its ФН. Pages see
// this and never the wizard itself, nor a link.

#include "tdocumentoutcome.h"

#include <QString>
#include <QtGlobal>

#include <ctime>

class TRegistrationParameters;

class TWizardAccessors
{
public:
    virtual ~TWizardAccessors();

    // Starts a search for registers on the chosen interface's link, on the link's own thread;
    // false when there is no link to search. The count found comes to the device page's
    // slotFindDevices, from the search last started only.
    virtual bool startDeviceSearch() = 0;
    // One cell of what that search found: port, equipment and identifier for each register.
    virtual QString foundDeviceInfo(int index) const = 0;
    // 1 RS-232, 2 USB.
    virtual quint8 interfaceType() const = 0;

    // For the operation page, in this order: the selected device, then the connection to it.
    virtual void takeSelectedDevice() = 0;
    virtual void connectSelectedDevice() = 0;
    // Going back to the device list: the layer reaches no link until the next connection.
    virtual void unbindInterface() = 0;

    // The registration record the registration pages fill; the operation page imports into it.
    virtual TRegistrationParameters& registrationParameters() = 0;

    // What the operation page read.
    virtual quint8 phaseFN() const = 0;
    virtual QString serialNumber() const = 0;
    virtual QString numberFN() const = 0;
    virtual quint8 registrationsMade() const = 0;
    virtual quint8 workModes() const = 0;
    virtual time_t firstDocumentDateTime() const = 0;
    virtual time_t lastDocumentDateTime() const = 0;
    virtual quint32 lastDocumentNumber() const = 0;
    virtual QString addressOFD() const = 0;
    virtual quint16 portOFD() const = 0;
    virtual quint16 unsentMessageCount() const = 0;

    // The operation page fills the registration record from what it read (page 4's ФН source).
    virtual void importFromFN() = 0;

    // What the operation page read of the ФН, as what a fiscal document sent afterwards must
    // move: its phase, last document, number and registrations.
    TDocumentOutcome::Mark fiscalMark() const;
};

#endif // TWIZARDACCESSORS_H
