/*
 * Collects the drawer pulse settings and sends them out in one signal when the button box is
 * accepted. The sliders are the only store of the values: the labels beside them just mirror each
 * change, and slotCashDrawer reads the sliders afresh.
 */
#include "formcashdrawer.h"
#include "ui_formcashdrawer.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QSlider>

FormCashDrawer::FormCashDrawer(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormCashDrawer)
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormCashDrawer::slotCashDrawer);
    connect(ui->horizontalSliderImpulsQuantity, &QSlider::valueChanged, this,
            &FormCashDrawer::slotDisplayImpulsQuantity);
    connect(ui->horizontalSliderImpulsDurationOn, &QSlider::valueChanged, this,
            &FormCashDrawer::slotDisplayImpulsDurationOn);
    connect(ui->horizontalSliderImpulsDurationOff, &QSlider::valueChanged, this,
            &FormCashDrawer::slotDisplayImpulsDurationOff);
    connect(ui->comboBoxChanel, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &FormCashDrawer::slotChanelChanged);
    // valueChanged fires only on a change, so the labels get their first numbers here.
    slotDisplayImpulsQuantity(ui->horizontalSliderImpulsQuantity->value());
    slotDisplayImpulsDurationOn(ui->horizontalSliderImpulsDurationOn->value());
    slotDisplayImpulsDurationOff(ui->horizontalSliderImpulsDurationOff->value());
}

FormCashDrawer::~FormCashDrawer()
{
    delete ui;
}

// Integer division drops the remainder and the bound comes before the cast, so nothing wraps: 255
// ms gives 25, 5 ms gives 0 and is raised to 1, 2000 ms gives 200 and is cut to 127.
quint8 FormCashDrawer::durationByte(int intMilliseconds)
{
    return quint8(qBound(1, intMilliseconds / 10, 127));
}

void FormCashDrawer::slotCashDrawer()
{
    // The list position itself goes out as the channel number, so the order of the combo box
    // entries matters. The durations are sent for the second channel too, from the hidden sliders.
    emit signalCashDrawer(quint8(ui->comboBoxChanel->currentIndex()),
                          durationByte(ui->horizontalSliderImpulsDurationOn->value()),
                          durationByte(ui->horizontalSliderImpulsDurationOff->value()),
                          quint8(ui->horizontalSliderImpulsQuantity->value()));
}

void FormCashDrawer::slotDisplayImpulsQuantity(int intQuantity)
{
    ui->labelImpulsQuantity->setNum(intQuantity);
}

void FormCashDrawer::slotDisplayImpulsDurationOn(int intQuantity)
{
    ui->labelImpulsDurationOn->setNum(intQuantity);
}

void FormCashDrawer::slotDisplayImpulsDurationOff(int intQuantity)
{
    ui->labelImpulsDurationOff->setNum(intQuantity);
}

void FormCashDrawer::slotChanelChanged(int intChanel)
{
    // The second channel has no adjustable pulse; its sliders keep their values meanwhile.
    const bool durations = intChanel == 0;
    // The casts give the braced list a single element type, as labels and sliders are different
    // classes.
    for (QWidget* widget : {static_cast<QWidget*>(ui->labelOn), static_cast<QWidget*>(ui->labelOff),
                            static_cast<QWidget*>(ui->horizontalSliderImpulsDurationOn),
                            static_cast<QWidget*>(ui->horizontalSliderImpulsDurationOff),
                            static_cast<QWidget*>(ui->labelImpulsDurationOn),
                            static_cast<QWidget*>(ui->labelImpulsDurationOff)})
        widget->setVisible(durations);
}
