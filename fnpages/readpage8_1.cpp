/*
 * Asks for the first and last document number to read, taking the upper limit from the wizard each
 * time the page is initialized and publishing both spin boxes as wizard fields.
 */
#include "readpage8_1.h"

#include "twizardaccessors.h"
#include "ui_readpage8_1.h"

#include <limits>

ReadPage8_1::ReadPage8_1(TWizardAccessors* wizard, QWidget* parent)
    : QWizardPage(parent), ui(new Ui::ReadPage8_1), pWizard(wizard)
{
    ui->setupUi(this);
    registerField(QStringLiteral("spinBoxStart"), ui->spinBoxStart);
    registerField(QStringLiteral("spinBoxStop"), ui->spinBoxStop);
}

ReadPage8_1::~ReadPage8_1()
{
    delete ui;
}

void ReadPage8_1::initializePage()
{
    // Compared as unsigned before the cast to int: 3000000000 gives 2147483647 in the boxes, while
    // the label still shows 3000000000.
    const quint32 last = pWizard->lastDocumentNumber();
    // A spin box holds an int; a larger number stops at the largest it can show.
    const int maximum = int(qMin<quint32>(last, quint32(std::numeric_limits<int>::max())));
    for (QSpinBox* box : {ui->spinBoxStart, ui->spinBoxStop})
    {
        // Set before the values, because a spin box clips setValue to its current range.
        box->setMaximum(maximum);
        box->setKeyboardTracking(true);
    }
    ui->spinBoxStart->setValue(1);
    ui->spinBoxStop->setValue(maximum);
    ui->labelStart->setText(QStringLiteral("Номер первого документа:1"));
    ui->labelStop->setText(QStringLiteral("Номер последнего документа:") + QString::number(last));
    ui->frame->setStyleSheet(QStringLiteral("color: rgb(0, 255, 0)"));
    for (QWidget* label : {ui->labelTitle, ui->labelStart, ui->labelStop})
        label->setStyleSheet(QStringLiteral("color: rgb(0, 0, 0)"));
}

int ReadPage8_1::nextId() const
{
    return PageRead;
}
