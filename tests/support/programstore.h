#ifndef PROGRAMSTORE_H
#define PROGRAMSTORE_H

// kassadesk's settings store, moved into a test's temporary folder so that no test touches the
// user's own store.

#include <QCoreApplication>
#include <QSettings>
#include <QString>

// Names the program as kassadesk does and points the native store at the folder.
inline void useTemporaryProgramStore(const QString& folder)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Кассадеск"));
}

inline QSettings store()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

#endif // PROGRAMSTORE_H
