#ifndef TPARAMETERWRITEBACK_H
#define TPARAMETERWRITEBACK_H

// Decides what a settings page's OK writes: the parameters that the register answered in this
// opening, as they were read unless the user changed their field since, and those whose field
// the user changed. A parameter the register did not answer keeps whatever the register holds,
// even while its field still shows another register's value.
//
// The helpers show a value that a field cannot hold as it was read: an extra combo item with the
// number, a slider or spin box range widened to it, a line edit's length raised to the text; the
// next reading puts the field back to its own range.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;

class TParameterWriteBack
{
public:
    // A field's value: as shown (to tell an edit), and as it would be written now (within the
    // field's own range); without the second the shown value is written.
    using Value = std::function<QByteArray()>;

    void add(quint16 quint16Number, Value shown, Value write = Value());
    // A new reading starts: nothing is answered; what the fields show now is their starting point.
    void startReading();
    // The register answered the parameter with these bytes; call after the field shows them.
    void answered(quint16 quint16Number, const QByteArray& qbaValue);
    bool isAnswered(quint16 quint16Number) const;
    bool isEdited(quint16 quint16Number) const;
    // Appends the parameter to the queues when OK should write it; false otherwise.
    bool enqueue(quint16 quint16Number, QQueue<quint16>& qqueNumber, QQueue<QByteArray>& qqueValue) const;
    // What OK writes for the parameter (the read bytes, or the field's value when edited).
    QByteArray written(quint16 quint16Number) const;

    static QByteArray u16(quint16 quint16Value);
    static quint16 fromU16(const QByteArray& qbaValue);

    // Field helpers; each remembers the field's own range the first time it meets the field.
    static void setComboValue(QComboBox* combo, quint16 quint16Value);
    // The current index, the number of an extra item, or 65535 without a current item.
    static quint16 comboValue(const QComboBox* combo);
    static void setSliderValue(QSlider* slider, quint16 quint16Value);
    // Within the slider's own range.
    static quint16 sliderValue(const QSlider* slider);
    static void setSpinValue(QSpinBox* spin, quint16 quint16Value);
    static quint16 spinValue(const QSpinBox* spin);
    static void setLineText(QLineEdit* edit, const QString& qstrText);
    // Back to the field's own range before a reading.
    static void resetCombo(QComboBox* combo);
    static void resetSlider(QSlider* slider);
    static void resetSpin(QSpinBox* spin);
    static void resetLine(QLineEdit* edit);

private:
    struct Entry
    {
        Value shown;
        Value write;
        bool answered = false;
        QByteArray read;
        QByteArray start;
    };
    QHash<quint16, Entry> qhashEntries;
};

#endif // TPARAMETERWRITEBACK_H
