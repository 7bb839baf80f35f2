/*
 * Asks for a file path through a replaceable chooser if one is set, else through Qt's dialog. Both
 * choosers are process-wide and stay in force until they are set again.
 */
#include "tfiledialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace
{
// Returned by reference so that the setter replaces the stored chooser itself; it starts out
// empty, which tests as false.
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
                                   const QString& filter, const QString& defaultSuffix)
{
    if (saveChooser())
    {
        // A chooser stands for the dialog, which would have added the extension.
        QString path = saveChooser()(parent, title, proposed, filter);
        // With the suffix "xml", "report" becomes "report.xml" while "report.txt" stays. An empty
        // path is left alone, or a cancelled choice would turn into ".xml".
        if (!path.isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += QLatin1Char('.') + defaultSuffix;
        return path;
    }
    QFileDialog dialog(parent, title, proposed, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) yields an empty string if the list is empty, where an index would be out of range.
    return dialog.selectedFiles().value(0);
}

void TFileDialogs::setOpenChooser(Chooser chooser)
{
    openChooser() = std::move(chooser);
}

void TFileDialogs::setSaveChooser(Chooser chooser)
{
    saveChooser() = std::move(chooser);
}
