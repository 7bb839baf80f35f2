#ifndef TSMOVIE_H
#define TSMOVIE_H

// A movie that announces each new frame without an argument, so it can drive a widget's update().

#include <QMovie>

class TsMovie : public QMovie
{
    Q_OBJECT
public:
    explicit TsMovie(QString fileName);

signals:
    void frameChanged();

public slots:
    void convertFrameChanged(int frameNumber);
};

#endif // TSMOVIE_H
