#ifndef TRUSSIANUI_H
#define TRUSSIANUI_H

// Both programs speak Russian whatever the system's language: Qt's own texts (the wizard's
// buttons, the standard dialogs) from Qt's Russian translation, and calendars and date edits
// with Russian month and day names. Numbers keep their own format: only date widgets are given
// the Russian locale, so the money fields are as they were.

#include <QLocale>

class QCoreApplication;

class TRussianUi
{
public:
    // Once, after the application object: loads and installs Qt's Russian translation (from
    // "./translations" beside the working folder, else from Qt's own folder) and from then on
    // gives every calendar and date or time edit the Russian locale. False when no translation
    // could be loaded.
    static bool install(QCoreApplication& application);
    static QLocale locale() { return QLocale(QLocale::Russian, QLocale::Russia); }
};

#endif // TRUSSIANUI_H
