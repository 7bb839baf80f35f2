/*
 * Shows a form laid out in Designer, adding no logic.
 */
#include "startpage1.h"

#include "ui_startpage1.h"

StartPage1::StartPage1(QWidget* parent) : QWizardPage(parent), ui(new Ui::StartPage1)
{
    ui->setupUi(this);
}

StartPage1::~StartPage1()
{
    // Frees only the form object; the page deletes its child widgets.
    delete ui;
}
