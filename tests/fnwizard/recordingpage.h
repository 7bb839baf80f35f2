#ifndef RECORDINGPAGE_H
#define RECORDINGPAGE_H

// Stands in for a working page of the wizard: records what the wizard tells it, and on entry
// connects to the selected device as the operation page does.

#include "twizardaccessors.h"
#include "tworkingpage.h"

#include <QList>
#include <QStringList>
#include <QWizardPage>

class RecordingPage : public QWizardPage, public TWorkingPage
{
public:
    RecordingPage(TWizardAccessors* wizard, bool connectOnEntry, bool answersPause)
        : pWizard(wizard), boolConnect(connectOnEntry), boolAnswers(answersPause)
    {
    }

    void initializePage() override
    {
        ++initialized;
        if (boolConnect)
        {
            pWizard->takeSelectedDevice();
            pWizard->connectSelectedDevice();
        }
    }
    void commandIsExecuted() override { ++executing; }
    void viewError(QString text) override { errors << text; }
    void viewErrorExecuted(quint8 status, QString equipment) override
    {
        pauses << status;
        pauseEquipment = equipment;
    }
    bool answersPauses() const override { return boolAnswers; }

    int initialized = 0;
    int executing = 0;
    QStringList errors;
    QList<quint8> pauses;
    QString pauseEquipment;

private:
    TWizardAccessors* pWizard;
    bool boolConnect;
    bool boolAnswers;
};

#endif // RECORDINGPAGE_H
