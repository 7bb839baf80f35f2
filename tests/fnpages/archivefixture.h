/*
 * Lets the archive pages run with no register attached: plain fields answer where a device would.
 * A test builds the wizard, sets those fields, may move the start page, and only then shows it.
 * Pages 18 and 19 reach the fields through a pointer taken at construction; page 20 gets its
 * documents by direct calls to its slots.
 */
#ifndef ARCHIVEFIXTURE_H
#define ARCHIVEFIXTURE_H

// The archive branch's four pages in a wizard of their own, over accessors that hold what an
// operation page would have read.

#include "readpage8_0.h"
#include "readpage8_1.h"
#include "readpage8_11.h"
#include "readpage8_2.h"
#include "tregistrationparameters.h"
#include "twizardaccessors.h"

#include <QWizard>

class ArchiveAccessors : public TWizardAccessors
{
public:
    bool startDeviceSearch() override { return false; }
    QString foundDeviceInfo(int) const override { return QString(); }
    quint8 interfaceType() const override { return 1; }
    void takeSelectedDevice() override {}
    void connectSelectedDevice() override {}
    void unbindInterface() override {}
    TRegistrationParameters& registrationParameters() override { return parameters; }
    quint8 phaseFN() const override { return 3; }
    QString serialNumber() const override { return QString(); }
    QString numberFN() const override { return QString(); }
    quint8 registrationsMade() const override { return 1; }
    quint8 workModes() const override { return 0; }
    time_t firstDocumentDateTime() const override { return first; }
    time_t lastDocumentDateTime() const override { return last; }
    quint32 lastDocumentNumber() const override { return lastNumber; }
    QString addressOFD() const override { return QString(); }
    quint16 portOFD() const override { return 0; }
    quint16 unsentMessageCount() const override { return 0; }
    void importFromFN() override {}

    TRegistrationParameters parameters;
    // Seconds of the register's wall clock counted as if it were UTC: 1580552100 is 01.02.2020
    // 10:15 in any time zone.
    time_t first = 0;
    time_t last = 0;
    // Upper limit of both number boxes on page 18: with 250 here, 999 put into the last one
    // becomes 250.
    quint32 lastNumber = 0;
};

struct ArchiveWizard
{
    ArchiveWizard()
    {
        page17 = new ReadPage8_0;
        page18 = new ReadPage8_1(&accessors);
        page19 = new ReadPage8_11(&accessors);
        page20 = new ReadPage8_2;
        // The wizard takes ownership of each page and registers its fields, so a test starting at
        // page 20 can still set those of the pages before it.
        wizard.setPage(17, page17);
        wizard.setPage(18, page18);
        wizard.setPage(19, page19);
        wizard.setPage(20, page20);
        wizard.setStartId(17);
    }

    // Declared before the wizard so that it is destroyed after it: pages 18 and 19 keep a pointer
    // to it.
    ArchiveAccessors accessors;
    QWizard wizard;
    ReadPage8_0* page17;
    ReadPage8_1* page18;
    ReadPage8_11* page19;
    ReadPage8_2* page20;
};

#endif // ARCHIVEFIXTURE_H
