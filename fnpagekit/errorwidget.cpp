#include "errorwidget.h"

#include "ui_errorwidget.h"

errorWidget::errorWidget(QWidget* parent) : QWidget(parent), ui(new Ui::errorWidget)
{
    ui->setupUi(this);
    const QString red = QStringLiteral("color: rgb(255, 0, 0)");
    ui->labelTitle->setStyleSheet(red);
    ui->labelError->setStyleSheet(red);
    ui->frame->setStyleSheet(red);
}

errorWidget::~errorWidget()
{
    delete ui;
}

void errorWidget::viewError(const QString& text)
{
    ui->labelError->setText(text);
    show();
}

QString errorWidget::errorText() const
{
    return ui->labelError->text();
}
