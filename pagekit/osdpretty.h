#ifndef OSDPRETTY_H
#define OSDPRETTY_H

// The on-screen notification: a translucent box with a drop shadow in the bottom-right corner of
// the screen that fades in, stays for a few seconds and fades out, without taking the focus.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

class QLabel;
class QTimeLine;
class QTimer;

class OSDPretty : public QWidget
{
    Q_OBJECT
public:
    enum Mode
    {
        Mode_Popup = 0
    };

    static constexpr int ShadowSize = 13;
    static constexpr int ShadowCornerSize = 23;
    static constexpr int BorderRadius = 10;
    static constexpr QRgb DefaultBackground = 0xff6696e3;

    explicit OSDPretty(int mode = Mode_Popup, QWidget* parent = nullptr);

    void ShowMessage(const QString& summary, const QString& message, const QImage& image);
    void SetPopupDuration(int msec);

    // Fade in and out (the page stack turns it on); without it the box just appears and goes.
    bool boolFading = true;

    QString summaryText() const;
    QString messageText() const;
    bool hasIcon() const;
    QColor foregroundColor() const { return qcolorForeground; }
    QColor backgroundColor() const { return qcolorBackground; }
    float backgroundOpacity() const { return floatBackgroundOpacity; }
    int popupDuration() const;
    bool isTimeoutRunning() const;
    QTimeLine* fader() const { return pFader; }
    int mode() const { return intMode; }

public slots:
    void ReloadSettings();
    void FaderValueChanged(qreal value);
    void FaderFinished();

public:
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void LoadSettings();
    void Reposition();
    QRect BoxBorder() const;

    int intMode;
    QTimeLine* pFader = nullptr;
    QTimer* pTimeout = nullptr;
    QLabel* labelIcon = nullptr;
    QLabel* labelSummary = nullptr;
    QLabel* labelMessage = nullptr;
    QColor qcolorForeground = Qt::black;
    QColor qcolorBackground = QColor(DefaultBackground);
    float floatBackgroundOpacity = 0.85f;
    int intPopupDisplay = 0;
    QPixmap qpixmapShadowEdge[4];
    QPixmap qpixmapShadowCorner[4];
    QPixmap qpixmapBackground;
};

#endif // OSDPRETTY_H
