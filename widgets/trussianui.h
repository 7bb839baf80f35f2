#ifndef TRUSSIANUI_H
#define TRUSSIANUI_H

// Both programs speak Russian whatever the system's language: Qt's own texts (the wizard's
// buttons, the standard dialogs) from Qt's Russian translation, and dates and numbers in Qt's own
// widgets (date edits, calendars, spin boxes, the file dialogs' lists) the Russian way. What the
// register and the files exchange keeps its own format: that is written and read with the C
// locale (QString::number, toDouble, the amount boxes' own rule), never the default one.

#include <QLocale>

class QCoreApplication;

class TRussianUi
{
public:
    // Once, after the application object and before the windows: makes the Russian locale the
    // default one, loads and installs Qt's Russian translation (from "./translations" beside the
    // working folder, else from Qt's own folder) and from then on gives every file dialog Russian
    // dates and sizes. False when no translation could be loaded.
    static bool install(QCoreApplication& application);
    static QLocale locale() { return QLocale(QLocale::Russian, QLocale::Russia); }
};

#endif // TRUSSIANUI_H
