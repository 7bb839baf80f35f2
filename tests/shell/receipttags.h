#ifndef RECEIPTTAGS_H
#define RECEIPTTAGS_H

// Tag items as the register receives them in a document, to compare what reached it byte for byte.

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <QWidget>

inline QByteArray item(quint16 tag, const QByteArray& value)
{
    QByteArray bytes;
    bytes.append(char(tag & 0xFF)).append(char(tag >> 8));
    bytes.append(char(value.size() & 0xFF)).append(char(value.size() >> 8));
    return bytes + value;
}

inline QByteArray text(quint16 tag, const QString& value)
{
    return item(tag, QTextCodec::codecForName("IBM 866")->fromUnicode(value));
}

inline QByteArray hex(quint16 tag, const char* value)
{
    return item(tag, QByteArray::fromHex(value));
}

// The whole document: its type and length before its items.
inline QByteArray document(quint16 type, const QByteArray& items)
{
    QByteArray bytes;
    bytes.append(char(type & 0xFF)).append(char(type >> 8));
    bytes.append(char(items.size() & 0xFF)).append(char(items.size() >> 8));
    return bytes + items;
}

// The settlement address as the settings page centres one line of it in forty columns.
inline QString addressBlock(const QString& line)
{
    QString block(40, QLatin1Char(' '));
    block.replace(20 - line.size() / 2, line.size(), line);
    return block;
}

template <class T> T* field(QWidget* parent, const char* name)
{
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no field %s", name);
    return widget;
}

#endif // RECEIPTTAGS_H
