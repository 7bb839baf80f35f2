#ifndef BENCHHOME_H
#define BENCHHOME_H

// A bench's own home: HOME and the XDG folders point into a temporary folder, so that nothing the
// bench runs reaches the real one, and the window stays off screen unless a platform is named.
// Called before the application is made.

#include <QByteArray>
#include <QTemporaryDir>

#include <cstdlib>

namespace bench
{
inline bool useHome(const QTemporaryDir& home)
{
    if (!home.isValid())
        return false;
    const QByteArray path = home.path().toLocal8Bit();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(name, path.constData(), 1);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}
} // namespace bench

#endif // BENCHHOME_H
