/*
 * Takes a line count from a slider and a cut choice from a check box, and sends both in one signal
 * when the button box is accepted.
 */
#include "formcutter.h"
#include "ui_formcutter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QSlider>

FormCutter::FormCutter(QWidget* parent) : TBaseWidget(parent), ui(new Ui::FormCutter)
{
    ui->setupUi(this);
    connect(ui->horizontalSliderQuantityString, &QSlider::valueChanged, this,
            &FormCutter::slotDisplayQuantityString);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormCutter::slotFeedAndCutPaper);
    // Fills the label at the start, since valueChanged reports only later changes.
    slotDisplayQuantityString(ui->horizontalSliderQuantityString->value());
}

FormCutter::~FormCutter()
{
    delete ui;
}

void FormCutter::slotDisplayQuantityString(int intQuantity)
{
    ui->labelQuantityString->setNum(intQuantity);
}

void FormCutter::slotFeedAndCutPaper()
{
    emit signalFeedAndCutPaper(quint8(ui->horizontalSliderQuantityString->value()),
                               ui->checkBoxCutPaper->checkState() == Qt::Checked ? 1 : 0);
}
