#ifndef TWORKINGPAGE_H
#define TWORKINGPAGE_H

// What the wizard calls on the current page while it sends commands: the register is working,
// a command failed, the register paused a command. The pages that talk to the register
// implement it; the wizard tells only the current one.

#include <QString>

class TWorkingPage
{
public:
    virtual ~TWorkingPage();

    // The register accepted the command and is still working on it.
    virtual void commandIsExecuted() = 0;
    // A command failed; the text is the error's message.
    virtual void viewError(QString text) = 0;
    // The same with the error's code: below 0x1000 the register refused the command, from 0x1000
    // up its end is not known (a damaged answer, another command's answer, no answer, the link
    // gone). A page that sends a fiscal document asks the ФН then; the others show the text.
    virtual void viewFailure(quint16 code, QString text);
    // The register paused the command; status is its printer-status byte. Pages without a
    // pause panel never get this call.
    virtual void viewErrorExecuted(quint8 status, QString equipment);
    // Whether the page shows a pause and lets the user answer it.
    virtual bool answersPauses() const;
    // On a page that does not answer pauses: the register paused a command, which is aborted
    // for it; the page may name the pause when the command then fails.
    virtual void pauseAborted(quint8 status, QString equipment);
};

#endif // TWORKINGPAGE_H
