#ifndef SCREENSHOTS_H
#define SCREENSHOTS_H

// Saves a widget as it looks now as a PNG in the folder named by KD_SHOTS_DIR, when a run asks
// for pictures (a manual run under Xvfb); otherwise does nothing.

#include <QPixmap>
#include <QString>
#include <QWidget>

inline void saveShot(QWidget* widget, const QString& qstrName)
{
    const QString folder = qEnvironmentVariable("KD_SHOTS_DIR");
    if (!folder.isEmpty())
        widget->grab().save(folder + QLatin1Char('/') + qstrName);
}

#endif // SCREENSHOTS_H
