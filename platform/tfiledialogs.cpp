/*
 * Passes each file question to a replaceable chooser or, while none is set, to Qt's own dialog.
 * Opening and saving have separate process-wide choosers, held in function-local statics, so
 * setting one leaves the other alone.
 */
#include "tfiledialogs.h"

#include <QFileDialog>

namespace
{
TFileDialogs::Chooser& openChooser()
{
    static TFileDialogs::Chooser chooser;
    return chooser;
}

TFileDialogs::Chooser& saveChooser()
{
    static TFileDialogs::Chooser chooser;
    return chooser;
}
} // namespace

QString TFileDialogs::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter)
{
    if (openChooser())
        return openChooser()(parent, title, folder, filter);
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString TFileDialogs::saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                   const QString& filter)
{
    if (saveChooser())
        return saveChooser()(parent, title, proposed, filter);
    return QFileDialog::getSaveFileName(parent, title, proposed, filter);
}

// A chooser that tests false brings the Qt dialog back.
void TFileDialogs::setOpenChooser(Chooser chooser)
{
    openChooser() = std::move(chooser);
}

void TFileDialogs::setSaveChooser(Chooser chooser)
{
    saveChooser() = std::move(chooser);
}
