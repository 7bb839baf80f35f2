/*
 * Re-emits QMovie's numbered frame signal as one without an argument.
 */
#include "tsmovie.h"

TsMovie::TsMovie(QString fileName) : QMovie(fileName, QByteArray(), nullptr)
{
    connect(this, qOverload<int>(&QMovie::frameChanged), this, &TsMovie::convertFrameChanged);
}

void TsMovie::convertFrameChanged(int)
{
    emit frameChanged();
}
