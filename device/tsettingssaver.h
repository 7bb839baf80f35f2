#ifndef TSETTINGSSAVER_H
#define TSETTINGSSAVER_H

// Every write of a setting, in both programs, goes through here and is checked on disk.
//
// Qt's store keeps a write it could not save in a cache of its own and saves it with whichever
// store object on the same file comes next, even one opened only to read: a change the person
// cancelled would reach the disk later, and one the cache drops (when the file was empty) would
// be lost without a word. So a failed save is taken back from Qt's cache at once, the store reads
// as the file does, and what is still to be saved waits here, where it is known.
//
// GUI thread only.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QObject;

class TSettingsSaver
{
public:
    // Key and value, in the order they are stored; an invalid value removes the key.
    using Values = QList<QPair<QString, QVariant>>;

    // What becomes of the values when they cannot be saved.
    enum class OnFailure
    {
        // They wait and go with the next save into the same file, whoever makes it: for a change
        // that stays on screen with nothing else to save it again (a page that stores each change).
        Wait,
        // They are forgotten; the caller still holds them and saves them again (a dialog's OK):
        // closing it without saving leaves the store as it was before it opened.
        Forget
    };

    // Saves the values, and what waits for the file, into the store of organization/application.
    // Empty when the file holds them; otherwise the text that says so, naming the file and the reason.
    static QString save(const QString& organization, const QString& application, const Values& values,
                        OnFailure onFailure);
    // The same, and a failure is told in a box owned by `owner`: a waiting change once, until a
    // save into the file goes through (a page that stores each keystroke must not raise a box at
    // each), a forgotten one every time (the person asked for it). True when saved.
    static bool saveOrTell(const QString& organization, const QString& application, const Values& values,
                           OnFailure onFailure, QObject* owner);
    // Into the running program's store, waiting on failure.
    static bool saveOrTell(const QString& key, const QVariant& value, QObject* owner);
    // For a caller that tells a failed save of waiting values in its own words: true the first
    // time it is asked after a save into the store failed, false again until a save goes through,
    // so that the person is told once however many changes wait.
    static bool takeTelling(const QString& organization, const QString& application);

    // The value as the program holds it: one waiting to be saved, else the store's, else the default.
    // Every reader of a setting reads through here: a change that could not be saved yet holds
    // for the rest of the run wherever it is read.
    static QVariant value(const QString& organization, const QString& application, const QString& key,
                          const QVariant& defaultValue = QVariant());

    // Where the program's window is about to go.
    enum class Leaving
    {
        // The window closes and the program ends.
        Close,
        // kassadesk hands the register over to nakopa and ends.
        HandOver,
        // kassadesk starts the installer of its new version and ends.
        Install,
        // The program is ended from outside (a signal): nobody is there to answer a box, so what
        // still cannot be saved is only logged, and the program goes on to its end.
        Signal
    };
    // Before the window goes: what waits, in every settings file, is tried once more. What still
    // cannot be saved is told in one box owned by `owner`, naming each file, why, and the changes
    // that would be lost (SettingsKeys::nameOf), with the choice to go on without them or to stay
    // («Отмена»), make room and try again. True when nothing is left unsaved or the person chose
    // to go on; false when the window is to stay.
    static bool settleBeforeLeaving(Leaving leaving, QObject* owner);

    // Tells a failed save in a box owned by `owner`.
    static void tell(const QString& failure, QObject* owner);
    // Why the settings file cannot be written, in Russian.
    static QString reasonOf(const QString& fileName);
    // "Не удалось сохранить файл настроек «…»: <reason>".
    static QString failureText(const QString& fileName);
};

#endif // TSETTINGSSAVER_H
