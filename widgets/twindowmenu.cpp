/*
 * Offers one set of commands through two kinds of menu. On Windows the items go into the native
 * system menu, and commandOf() reads a choice from the native message; elsewhere a QMenu holds
 * them, popup() opens it, and each action emits its id. The window is the parent, so this object
 * is destroyed with it.
 */
#include "twindowmenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

TWindowMenu::TWindowMenu(QWidget* window) : QObject(window), pWindow(window)
{
#ifndef Q_OS_WIN
    pMenu = new QMenu(window);
    window->installEventFilter(this);
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT + Qt::Key_Space), window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this]() { popup(pWindow->mapToGlobal(QPoint(0, 0))); });
#endif
}

TWindowMenu::~TWindowMenu() = default;

void TWindowMenu::appendSeparator()
{
#ifdef Q_OS_WIN
    // FALSE asks for the window's own copy of the system menu, which may be changed; TRUE would
    // reset it.
    if (HMENU system = GetSystemMenu(HWND(pWindow->winId()), FALSE))
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
#else
    pMenu->addSeparator();
#endif
}

void TWindowMenu::appendItem(int id, const QString& text)
{
    qmapEnabled.insert(id, true);
#ifdef Q_OS_WIN
    if (HMENU system = GetSystemMenu(HWND(pWindow->winId()), FALSE))
        AppendMenuW(system, MF_STRING, UINT_PTR(id), reinterpret_cast<LPCWSTR>(text.utf16()));
#else
    QAction* action = pMenu->addAction(text);
    connect(action, &QAction::triggered, this, [this, id]() { emit commandTriggered(id); });
#endif
}

bool TWindowMenu::isItemEnabled(int id) const
{
    // An id that was never appended counts as disabled.
    return qmapEnabled.value(id, false);
}

void TWindowMenu::popup(const QPoint& globalPos)
{
    if (pMenu)
        pMenu->popup(globalPos);
}

int TWindowMenu::commandOf(const QByteArray& eventType, void* message)
{
#ifdef Q_OS_WIN
    if (eventType == "windows_generic_MSG")
    {
        const MSG* msg = static_cast<const MSG*>(message);
        // Windows uses the low four bits of wParam itself, so an id must be a multiple of 16:
        // 0x0110 comes back intact, but 0x0111 would arrive as 0x0110.
        if (msg->message == WM_SYSCOMMAND)
            return int(msg->wParam & 0xFFF0);
    }
#else
    Q_UNUSED(eventType)
    Q_UNUSED(message)
#endif
    return -1;
}

bool TWindowMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pWindow && pMenu)
    {
        if (event->type() == QEvent::ContextMenu)
        {
            // Returning true ends the event here, so the window's own context menu handling does
            // not run as well.
            popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
