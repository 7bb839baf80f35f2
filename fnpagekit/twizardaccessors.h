#ifndef TWIZARDACCESSORS_H
#define TWIZARDACCESSORS_H

// What a page of nakopa may ask of its wizard: the two links (for the device search), the
// chosen interface, the selected device, and what the operation page read from the register
// and its ФН. Pages see this and never the wizard itself.

#include <QString>
#include <QtGlobal>

#include <ctime>

class RS232Thread;
class TRegistrationParameters;
class USBThread;

class TWizardAccessors
{
public:
    virtual ~TWizardAccessors();

    virtual RS232Thread* rs232Thread() = 0;
    virtual USBThread* usbThread() = 0;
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
};

#endif // TWIZARDACCESSORS_H
