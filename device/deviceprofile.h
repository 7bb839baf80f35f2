#ifndef DEVICEPROFILE_H
#define DEVICEPROFILE_H

// The few values in which the two programs' use of this library differs. kassadesk keeps the
// defaults; nakopa installs its own once at start, before it builds any device object.

struct DeviceProfile
{
    // How long the layer waits for a byte or a sign of work before it gives the command up.
    int answerTimeout = 20000;
    // Texts for the register have guillemets turned into straight double quotes first, as the
    // register's printer has no guillemets in its code page.
    bool straightQuotes = false;
    // A command the register leaves unanswered past the time-out stays with it: the time-out is
    // reported, a late answer still completes the command, and the next command handed over
    // gives it up. Without it the command is written off at the time-out.
    bool lateAnswerCompletes = false;
    // A register is known by the number it keeps as parameter 10: a search confirms each one
    // it found by reading it, and a connect asks for it instead of the identification.
    bool identityByStoredNumber = false;
    // The settings store (organisation, application) where the library keeps what must outlive
    // the run: the fiscal documents whose fate is not known. Empty: the application's own.
    const char* storeOrganization = "";
    const char* storeApplication = "";

    // The profile in force.
    static const DeviceProfile& current();
    // Replaces it; the layers built afterwards take its time-out.
    static void install(const DeviceProfile& profile);
};

#endif // DEVICEPROFILE_H
