#include "tsettingssaver.h"

#include "terror.h"
#include "tuserfile.h"

#include <QCoreApplication>
#include <QHash>
#include <QSettings>

namespace
{
// Per settings file: the changes that could not be saved yet, and whether that was told.
struct FileState
{
    TSettingsSaver::Values waiting;
    bool told = false;
};

QHash<QString, FileState>& files()
{
    static QHash<QString, FileState> instance;
    return instance;
}

void put(TSettingsSaver::Values& into, const QString& key, const QVariant& value)
{
    for (auto& entry : into)
        if (entry.first == key)
        {
            entry.second = value;
            return;
        }
    into.append(qMakePair(key, value));
}

void apply(QSettings& settings, const TSettingsSaver::Values& values)
{
    for (const auto& entry : values)
    {
        if (entry.second.isValid())
            settings.setValue(entry.first, entry.second);
        else
            settings.remove(entry.first);
    }
}

// Saves and returns the failure's text (empty when saved); `file` gets the store's file.
QString saveInto(const QString& organization, const QString& application,
                 const TSettingsSaver::Values& values, TSettingsSaver::OnFailure onFailure, QString& file)
{
    QSettings settings(organization, application);
    file = settings.fileName();
    FileState& state = files()[file];
    TSettingsSaver::Values all = state.waiting;
    for (const auto& entry : values)
        put(all, entry.first, entry.second);
    // What the file holds now, for Qt's cache to go back to.
    TSettingsSaver::Values before;
    for (const auto& entry : all)
        before.append(qMakePair(entry.first,
                                settings.contains(entry.first) ? settings.value(entry.first) : QVariant()));
    apply(settings, all);
    settings.sync();
    if (settings.status() == QSettings::NoError)
    {
        state = FileState();
        return QString();
    }
    apply(settings, before);
    if (onFailure == TSettingsSaver::OnFailure::Wait)
        state.waiting = all;
    return TSettingsSaver::failureText(file);
}
} // namespace

QString TSettingsSaver::save(const QString& organization, const QString& application, const Values& values,
                             OnFailure onFailure)
{
    QString file;
    return saveInto(organization, application, values, onFailure, file);
}

bool TSettingsSaver::saveOrTell(const QString& organization, const QString& application, const Values& values,
                                OnFailure onFailure, QObject* owner)
{
    QString file;
    const QString failure = saveInto(organization, application, values, onFailure, file);
    if (failure.isEmpty())
        return true;
    // A forgotten change is told every time (the person asked for it), a waiting one once.
    if (!takeTelling(organization, application) && onFailure == OnFailure::Wait)
        return false;
    tell(onFailure == OnFailure::Wait
             ? failure + QStringLiteral("\n\nИзменения будут сохранены при следующем сохранении настроек.")
             : failure,
         owner);
    return false;
}

bool TSettingsSaver::takeTelling(const QString& organization, const QString& application)
{
    FileState& state = files()[QSettings(organization, application).fileName()];
    const bool first = !state.told;
    state.told = true;
    return first;
}

QVariant TSettingsSaver::value(const QString& organization, const QString& application, const QString& key,
                               const QVariant& defaultValue)
{
    const QSettings settings(organization, application);
    const auto state = files().constFind(settings.fileName());
    if (state != files().constEnd())
        for (const auto& entry : state->waiting)
            if (entry.first == key)
                return entry.second.isValid() ? entry.second : defaultValue;
    return settings.value(key, defaultValue);
}

void TSettingsSaver::tell(const QString& failure, QObject* owner)
{
    TError::Box box;
    box.icon = TError::BoxIcon::Critical;
    box.title = QStringLiteral("Ошибка");
    box.text = failure;
    box.owner = owner;
    box.plainText = true;
    TError::present(box);
}

bool TSettingsSaver::saveOrTell(const QString& key, const QVariant& value, QObject* owner)
{
    return saveOrTell(QCoreApplication::organizationName(), QCoreApplication::applicationName(),
                      {qMakePair(key, value)}, OnFailure::Wait, owner);
}

QString TSettingsSaver::reasonOf(const QString& fileName)
{
    // Qt's store keeps the cause to itself: a trial write beside its file finds it.
    const QString reason = TUserFile::whyNotWritable(fileName);
    return reason.isEmpty() ? QStringLiteral("ошибка записи") : reason;
}

QString TSettingsSaver::failureText(const QString& fileName)
{
    return TUserFile::saveFailedText(QStringLiteral("файл настроек"), fileName, reasonOf(fileName));
}
