#ifndef TFILEDIALOGS_H
#define TFILEDIALOGS_H

// The system's open- and save-file dialogs, asked through one place so that tests answer in
// the user's stead. Without a chooser set, the platform's own dialog is shown.

#include <QString>

#include <functional>

class QWidget;

class TFileDialogs
{
public:
    // (parent, title, folder or proposed name, filter) -> the chosen path, empty if cancelled.
    using Chooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    static QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                const QString& filter);
    // A name typed without an extension gets defaultSuffix (without its dot) before the dialog
    // asks whether an existing file is to be replaced, so the question is never skipped.
    static QString saveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                const QString& filter, const QString& defaultSuffix = QString());

    // An empty chooser puts the platform's dialog back.
    static void setOpenChooser(Chooser chooser);
    static void setSaveChooser(Chooser chooser);
};

#endif // TFILEDIALOGS_H
