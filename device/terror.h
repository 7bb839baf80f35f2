#ifndef TERROR_H
#define TERROR_H

// The texts of every error code, and the boxes in which errors and information reach the
// user. This library has no widgets: TError composes the box (icon, title, body) and hands
// it to the presenter that the program sets once; tests set their own to read the box.
//
// One box at a time, program-wide: the box runs a nested event loop, so further errors may
// arrive while it is open. Those are never shown as boxes of their own: a message identical to
// one already in the open box is dropped, another one is merged into the open box, which then
// shows a count of them.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class TError : public QObject
{
    Q_OBJECT
public:
    enum class BoxIcon
    {
        Critical,
        Information
    };

    struct Box
    {
        BoxIcon icon = BoxIcon::Critical;
        QString title;
        QString text;
        // The box's owner: TError's parent, the page stack.
        QObject* owner = nullptr;
        // Shown as written, markup and all.
        bool plainText = false;
        // Further distinct messages merged into this box while it was open.
        int merged = 0;
        // A way on from this error, offered as a second button beside OK; run after the box
        // has closed when the person chose it.
        QString actionText;
        std::function<void()> action;
        // The text of the button that only closes the box; empty: "OK".
        QString closeText;
        // The error code the box tells (0: none), so that its owner can close it once the state
        // it tells of has ended.
        quint16 code = 0;
    };

    // Code to text. kassadesk's table is built in; another program passes what it changes.
    using Table = QMap<quint16, QString>;
    // kassadesk: the text in a heading; nakopa: the text as it is.
    enum class BoxStyle
    {
        Heading,
        Plain
    };
    // Another program's differences from the built-in table: the codes it does not know, the
    // codes it words otherwise, and its boxes. It has no ticket-check texts.
    struct Variant
    {
        QList<quint16> dropped;
        Table reworded;
        BoxStyle style = BoxStyle::Heading;
    };

    // Shows the box modally and returns when the user has closed it.
    using Presenter = std::function<void(const Box&)>;
    // Changes the text of the box that is open (a message was merged into it).
    using Updater = std::function<void(const Box&)>;
    // Closes the box that is open as if the person had chosen its close button.
    using Closer = std::function<void()>;
    static void setPresenter(Presenter presenter, Updater updater = Updater(), Closer closer = Closer());
    // Whether a box is open now.
    static bool isBoxOpen();
    // Closes the open box when it tells this code and nothing else was merged into it (a box
    // about a state that has ended says nothing true any more); false when none was closed.
    static bool closeOpenBox(quint16 code);
    // How many of the merged messages the open box lists in full; the rest are only counted.
    static constexpr int MergedListed = 3;
    // Shows a box composed elsewhere (a dialog's own refusal, titled and owned by the dialog)
    // through the same presenter, so that every box of the program reaches the user one way
    // (and one at a time).
    static void present(const Box& box);
    // The box in which a piece of information reaches the user ("Ответ ККМ"), for a caller that
    // adds a way on to it before present().
    static Box informationBox(const QString& qstrInformation, QObject* owner = nullptr);

    explicit TError(QObject* parent = nullptr);
    explicit TError(const Variant& variant, QObject* parent = nullptr);
    ~TError() override;

    bool hasText(quint16 code) const { return qmapErrors.contains(code); }
    // The code's text, or "Неизвестная ошибка" when it has none.
    QString text(quint16 code) const;
    int tableSize() const { return qmapErrors.size(); }
    // "\nКод ошибки 101eH"
    static QString codeLine(quint16 code);
    // For a page that shows the error itself: the code's text alone, or for a code without one
    // "Неизвестная ошибка" and the code line.
    QString errorText(quint16 code) const;
    // Offers a way on with every box of the code (for example the connection wizard); closeText,
    // when given, names the button that only closes the box (the other choice).
    void setAction(quint16 code, const QString& text, std::function<void()> action,
                   const QString& closeText = QString());

    // An error in its heading with the details under it, as plain text (a system's reason, a
    // path).
    void showError(const QString& qstrHeading, const QString& qstrDetails);

    // The lines that some codes take from the answer data; empty for all others.
    QString detailLines(quint16 code, const QByteArray& answer) const;

signals:
    void userBreak();

public slots:
    void slotInformation(QString& qstrInformation);
    void slotError(quint16 quint16Error);
    void slotError(quint16 quint16Error, QByteArray& qbaAnswer);
    void slotError(QString qstrText);
    void slotError(QString qstrText, quint16 quint16Error);

private:
    void breakIfDocumentStopped(quint16 code);
    void show(BoxIcon icon, const QString& title, const QString& text, quint16 code = 0);

    QMap<quint16, QString> qmapErrors;
    BoxStyle boxStyle = BoxStyle::Heading;
    QMap<quint16, QString> qmapTicketChecks;
    struct Action
    {
        QString text;
        std::function<void()> run;
        QString closeText;
    };
    QMap<quint16, Action> qmapActions;
};

#endif // TERROR_H
