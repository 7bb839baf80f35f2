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

// The error box as the program shows it (built by the program's own presenter), saved the same way.
#ifdef KD_SHOTS_OF_BOXES
#include "tmessageboxpresenter.h"

#include <QMessageBox>

inline void saveBoxShot(const TError::Box& box, const QString& qstrName)
{
    if (qEnvironmentVariableIsEmpty("KD_SHOTS_DIR"))
        return;
    QMessageBox* shown = TMessageBoxPresenter::createMessageBox(box);
    shown->show();
    saveShot(shown, qstrName);
    delete shown;
}
#endif

#endif // SCREENSHOTS_H
