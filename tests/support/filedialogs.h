#ifndef FILEDIALOGS_H
#define FILEDIALOGS_H

// Answers the open- and save-file dialogs in place of the user, for as long as it lives: each
// asks for the next name given (empty: the user cancelled) and is recorded.

#include "tfiledialogs.h"

#include <QQueue>
#include <QStringList>

struct FileDialogs
{
    struct Asked
    {
        bool save = false;
        QString title;
        QString name;
        QString filter;
    };
    QQueue<QString> answers;
    QList<Asked> asked;

    FileDialogs()
    {
        TFileDialogs::setOpenChooser(
            [this](QWidget*, const QString& title, const QString& name, const QString& filter)
            { return answer(false, title, name, filter); });
        TFileDialogs::setSaveChooser(
            [this](QWidget*, const QString& title, const QString& name, const QString& filter)
            { return answer(true, title, name, filter); });
    }
    ~FileDialogs()
    {
        TFileDialogs::setOpenChooser(nullptr);
        TFileDialogs::setSaveChooser(nullptr);
    }
    FileDialogs(const FileDialogs&) = delete;
    FileDialogs& operator=(const FileDialogs&) = delete;

private:
    QString answer(bool save, const QString& title, const QString& name, const QString& filter)
    {
        asked << Asked{save, title, name, filter};
        return answers.isEmpty() ? QString() : answers.dequeue();
    }
};

#endif // FILEDIALOGS_H
