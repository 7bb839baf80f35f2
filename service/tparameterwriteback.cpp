/*
 * Pairs parameter numbers with functions that read their fields, and turns the state of those
 * fields into the bytes to send. add() registers a field, startReading() drops the previous
 * answers, answered() stores the bytes read and takes a new baseline from the field, and enqueue()
 * compares the field with that baseline to choose what goes into the queues. The widget helpers
 * keep a widget's own limits in dynamic properties on the widget itself, so they need no object of
 * this class.
 */
#include "tparameterwriteback.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVariant>
#include <QtEndian>

namespace
{
const char* const OwnCount = "kdOwnCount";
const char* const OwnMinimum = "kdOwnMinimum";
const char* const OwnMaximum = "kdOwnMaximum";
const char* const OwnLength = "kdOwnLength";

template <class T> void rememberRange(T* widget)
{
    // An unset dynamic property is invalid, which marks a widget not met before. Later calls must
    // not store again, because the range may be widened by then.
    if (!widget->property(OwnMinimum).isValid())
    {
        widget->setProperty(OwnMinimum, widget->minimum());
        widget->setProperty(OwnMaximum, widget->maximum());
    }
}

// setRange() clamps the current value: 300 in a field of 0 to 100 becomes 100. Reset before
// startReading() takes its baseline, or the clamp counts as an edit wherever shown reads that
// value.
template <class T> void resetRange(T* widget)
{
    rememberRange(widget);
    widget->setRange(widget->property(OwnMinimum).toInt(), widget->property(OwnMaximum).toInt());
}

template <class T> void setWidened(T* widget, quint16 quint16Value)
{
    rememberRange(widget);
    const int value = quint16Value;
    // The range is computed from the own limits, not the current ones, so widening does not add
    // up: with 0 to 100, a value of 300 gives 0 to 300, and a following 50 gives 0 to 100 again.
    // It must precede setValue(), which clamps.
    widget->setRange(qMin(value, widget->property(OwnMinimum).toInt()),
                     qMax(value, widget->property(OwnMaximum).toInt()));
    widget->setValue(value);
}

template <class T> quint16 ownRangeValue(const T* widget)
{
    if (!widget->property(OwnMinimum).isValid())
        return quint16(widget->value());
    return quint16(
        qBound(widget->property(OwnMinimum).toInt(), widget->value(), widget->property(OwnMaximum).toInt()));
}

int ownCount(QComboBox* combo)
{
    // Must run before an extra item is added; items the combo gains later count as extras and
    // resetCombo() removes them.
    if (!combo->property(OwnCount).isValid())
        combo->setProperty(OwnCount, combo->count());
    return combo->property(OwnCount).toInt();
}
} // namespace

void TParameterWriteBack::add(quint16 quint16Number, Value shown, Value write)
{
    Entry entry;
    entry.shown = std::move(shown);
    entry.write = write ? std::move(write) : entry.shown;
    // The baseline is taken at once, so shown must already be callable here. Adding a number again
    // replaces its entry, answer included.
    entry.start = entry.shown();
    qhashEntries.insert(quint16Number, entry);
}

void TParameterWriteBack::startReading()
{
    for (Entry& entry : qhashEntries)
    {
        entry.answered = false;
        entry.read.clear();
        entry.start = entry.shown();
    }
}

void TParameterWriteBack::answered(quint16 quint16Number, const QByteArray& qbaValue)
{
    auto it = qhashEntries.find(quint16Number);
    if (it == qhashEntries.end())
        return;
    it->answered = true;
    it->read = qbaValue;
    it->start = it->shown();
}

bool TParameterWriteBack::isAnswered(quint16 quint16Number) const
{
    return qhashEntries.value(quint16Number).answered;
}

bool TParameterWriteBack::isEdited(quint16 quint16Number) const
{
    auto it = qhashEntries.constFind(quint16Number);
    // Compares with the baseline, so a field changed and then changed back is not edited.
    return it != qhashEntries.constEnd() && it->shown() != it->start;
}

QByteArray TParameterWriteBack::written(quint16 quint16Number) const
{
    auto it = qhashEntries.constFind(quint16Number);
    if (it == qhashEntries.constEnd())
        return QByteArray();
    return isEdited(quint16Number) || !it->answered ? it->write() : it->read;
}

bool TParameterWriteBack::enqueue(quint16 quint16Number, QQueue<quint16>& qqueNumber,
                                  QQueue<QByteArray>& qqueValue) const
{
    if (!isAnswered(quint16Number) && !isEdited(quint16Number))
        return false;
    // Both queues grow together, so a number and its value hold the same position.
    qqueNumber.enqueue(quint16Number);
    qqueValue.enqueue(written(quint16Number));
    return true;
}

QByteArray TParameterWriteBack::u16(quint16 quint16Value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(quint16Value, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

quint16 TParameterWriteBack::fromU16(const QByteArray& qbaValue)
{
    if (qbaValue.size() < 2)
        return 0;
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(qbaValue.constData()));
}

void TParameterWriteBack::setComboValue(QComboBox* combo, quint16 quint16Value)
{
    resetCombo(combo);
    if (quint16Value < combo->count())
    {
        combo->setCurrentIndex(quint16Value);
        return;
    }
    // With three own items, 7 becomes an item at index 3 carrying 7 as data, which comboValue()
    // returns instead of the index.
    combo->addItem(QString::number(quint16Value), int(quint16Value));
    combo->setCurrentIndex(combo->count() - 1);
}

quint16 TParameterWriteBack::comboValue(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    if (index < 0)
        return 0xFFFF;
    const QVariant own = combo->property(OwnCount);
    if (own.isValid() && index >= own.toInt())
        return quint16(combo->itemData(index).toInt());
    return quint16(index);
}

void TParameterWriteBack::resetCombo(QComboBox* combo)
{
    const int count = ownCount(combo);
    while (combo->count() > count)
        combo->removeItem(combo->count() - 1);
}

void TParameterWriteBack::setSliderValue(QSlider* slider, quint16 quint16Value)
{
    setWidened(slider, quint16Value);
}

quint16 TParameterWriteBack::sliderValue(const QSlider* slider)
{
    return ownRangeValue(slider);
}

void TParameterWriteBack::resetSlider(QSlider* slider)
{
    resetRange(slider);
}

void TParameterWriteBack::setSpinValue(QSpinBox* spin, quint16 quint16Value)
{
    setWidened(spin, quint16Value);
}

quint16 TParameterWriteBack::spinValue(const QSpinBox* spin)
{
    return ownRangeValue(spin);
}

void TParameterWriteBack::resetSpin(QSpinBox* spin)
{
    resetRange(spin);
}

void TParameterWriteBack::setLineText(QLineEdit* edit, const QString& qstrText)
{
    resetLine(edit);
    // The limit is raised first because setText() cuts text beyond it.
    if (qstrText.size() > edit->maxLength())
        edit->setMaxLength(qstrText.size());
    edit->setText(qstrText);
}

void TParameterWriteBack::resetLine(QLineEdit* edit)
{
    if (!edit->property(OwnLength).isValid())
        edit->setProperty(OwnLength, edit->maxLength());
    edit->setMaxLength(edit->property(OwnLength).toInt());
}
