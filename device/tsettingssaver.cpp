#include "tsettingssaver.h"

#include "protocollog.h"
#include "settingskeys.h"
#include "terror.h"
#include "tuserfile.h"

#include <QCoreApplication>
#include <QHash>
#include <QSettings>
#include <QStringList>

namespace
{
// Per settings file: its store's names, the changes that could not be saved yet, and whether
// that was told.
struct FileState
{
    QString organization;
    QString application;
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
    TSettingsSaver::Values wanted = state.waiting;
    for (const auto& entry : values)
        put(wanted, entry.first, entry.second);
    // Only what differs from the file is a change: a page that stores the value it shows, as it
    // opens, changes nothing, and nothing of it is reported lost. What the file holds of the
    // changes goes back into Qt's cache when the save fails.
    TSettingsSaver::Values all;
    TSettingsSaver::Values before;
    for (const auto& entry : wanted)
    {
        const QVariant held = settings.contains(entry.first) ? settings.value(entry.first) : QVariant();
        if (held == entry.second)
            continue;
        all.append(entry);
        before.append(qMakePair(entry.first, held));
    }
    if (all.isEmpty())
    {
        // Nothing to write; whether a failure was told stays as it was.
        state.waiting.clear();
        return QString();
    }
    apply(settings, all);
    settings.sync();
    if (settings.status() == QSettings::NoError)
    {
        state = FileState();
        return QString();
    }
    apply(settings, before);
    if (onFailure == TSettingsSaver::OnFailure::Wait)
    {
        state.organization = organization;
        state.application = application;
        state.waiting = all;
    }
    return TSettingsSaver::failureText(file);
}

// "Не сохранено: адрес расчетов, размер и положение окна." for what waits, each thing once.
QString unsavedLine(const TSettingsSaver::Values& waiting)
{
    QStringList names;
    for (const auto& entry : waiting)
    {
        const QString name = SettingsKeys::nameOf(entry.first);
        if (!names.contains(name))
            names << name;
    }
    return QStringLiteral("Не сохранено: %1.").arg(names.join(QStringLiteral(", ")));
}

struct LeavingTexts
{
    const char* action;
    const char* consequence;
};

LeavingTexts leavingTexts(TSettingsSaver::Leaving leaving)
{
    switch (leaving)
    {
    case TSettingsSaver::Leaving::HandOver:
        return {"Запустить без сохранения",
                "Если запустить сервисную программу сейчас, эти изменения будут потеряны. Чтобы сохранить "
                "их, нажмите «Отмена», освободите место на диске или устраните другую причину и выберите "
                "«Сервис ФН» снова."};
    case TSettingsSaver::Leaving::Install:
        return {"Установить без сохранения",
                "Если установить обновление сейчас, эти изменения будут потеряны. Чтобы сохранить их, "
                "нажмите «Отмена», освободите место на диске или устраните другую причину и установите "
                "обновление снова."};
    case TSettingsSaver::Leaving::Close:
    case TSettingsSaver::Leaving::Signal:
        break;
    }
    return {"Закрыть без сохранения",
            "Если закрыть программу сейчас, эти изменения будут потеряны. Чтобы сохранить их, нажмите "
            "«Отмена», освободите место на диске или устраните другую причину и закройте программу снова."};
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
    if (onFailure == OnFailure::Forget)
    {
        tell(failure, owner);
        return false;
    }
    if (!takeTelling(organization, application))
        return false;
    // What is true of a waiting change: it holds for the run and is tried again, and what still
    // cannot be saved is told before the window goes (settleBeforeLeaving).
    tell(failure + QStringLiteral(".\n") + unsavedLine(files().value(file).waiting) +
             QStringLiteral("\n\nИзменения действуют, пока программа открыта. Программа попробует сохранить "
                            "их снова при следующем изменении настроек и перед закрытием; если не получится "
                            "и тогда, она скажет об этом до закрытия."),
         owner);
    return false;
}

bool TSettingsSaver::settleBeforeLeaving(Leaving leaving, QObject* owner)
{
    QList<QPair<QString, QString>> stores;
    for (const FileState& state : qAsConst(files()))
        if (!state.waiting.isEmpty())
            stores << qMakePair(state.organization, state.application);
    QStringList unsaved;
    for (const auto& store : qAsConst(stores))
    {
        QString file;
        const QString failure = saveInto(store.first, store.second, {}, OnFailure::Wait, file);
        if (failure.isEmpty())
            continue;
        FileState& state = files()[file];
        unsaved << failure + QStringLiteral(".\n") + unsavedLine(state.waiting);
        // Told now: a change made after the person chose to stay raises no box of its own.
        state.told = true;
    }
    if (unsaved.isEmpty())
        return true;
    if (leaving == Leaving::Signal)
    {
        for (const QString& lost : qAsConst(unsaved))
            qCWarning(lcProtocol).noquote() << "ended from outside with settings unsaved:" << lost;
        return true;
    }
    const LeavingTexts texts = leavingTexts(leaving);
    bool goOn = false;
    TError::Box box;
    box.icon = TError::BoxIcon::Critical;
    box.title = QStringLiteral("Настройки не сохранены");
    box.text =
        unsaved.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n") + QString::fromUtf8(texts.consequence);
    box.owner = owner;
    box.plainText = true;
    box.actionText = QString::fromUtf8(texts.action);
    box.action = [&goOn]() { goOn = true; };
    box.closeText = QStringLiteral("Отмена");
    TError::present(box);
    return goOn;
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
