/*
 * Shows a text with an animation, start() and stop() switching the movie and the widget's
 * visibility together.
 */
#include "waitwidget.h"

#include "ui_waitwidget.h"

#include <QMovie>

WaitWidget::WaitWidget(QWidget* parent)
    : QWidget(parent), ui(new Ui::WaitWidget), movie(new QMovie(QStringLiteral(":/nakopa/loading.gif")))
{
    ui->setupUi(this);
    ui->labelAnimation->setMovie(movie);
}

WaitWidget::~WaitWidget()
{
    movie->stop();
    delete ui;
    // Created without a parent, and setMovie() takes no ownership, so the movie is deleted by
    // hand.
    delete movie;
}

void WaitWidget::setText(const QString& text)
{
    ui->label->setText(text);
}

QString WaitWidget::text() const
{
    return ui->label->text();
}

void WaitWidget::start()
{
    movie->start();
    show();
}

void WaitWidget::stop()
{
    hide();
    movie->stop();
}

bool WaitWidget::isAnimating() const
{
    return movie->state() == QMovie::Running;
}
