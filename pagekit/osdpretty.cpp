/*
 * Takes a message box through fade-in, timeout and fade-out. ShowMessage fills the labels but does
 * not show a hidden box; once it is shown, showEvent runs the fader forward, FaderFinished starts
 * the timeout, and the timeout calls hide. With fading on, setVisible turns that first hide into a
 * backward fade, whose end calls hide again and closes the box. The fader's direction tells the
 * two hides apart. With boolFading off, the timeout starts on showing and hide takes effect
 * directly.
 */
#include "osdpretty.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QTimeLine>
#include <QTimer>
#include <QVBoxLayout>

OSDPretty::OSDPretty(int mode, QWidget* parent)
    : QWidget(parent), intMode(mode), pFader(new QTimeLine(300, this)), pTimeout(new QTimer(this))
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                   Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_TranslucentBackground, true);

    setObjectName(QStringLiteral("OSDPretty"));
    resize(410, 94);
    setStyleSheet(QStringLiteral("#summary { font-weight: bold; font-size: larger; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(12);
    labelIcon = new QLabel(this);
    labelIcon->setObjectName(QStringLiteral("icon"));
    layout->addWidget(labelIcon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    labelSummary = new QLabel(this);
    labelSummary->setObjectName(QStringLiteral("summary"));
    labelSummary->setFixedWidth(300);
    labelSummary->setWordWrap(true);
    labelMessage = new QLabel(this);
    labelMessage->setObjectName(QStringLiteral("message"));
    labelMessage->setMaximumWidth(400);
    labelMessage->setWordWrap(true);
    texts->addWidget(labelSummary);
    texts->addWidget(labelMessage);
    texts->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addLayout(texts);
    setCursor(Qt::ArrowCursor);

    pTimeout->setSingleShot(true);
    pTimeout->setInterval(5000);
    // hide calls the virtual setVisible, so the timeout goes through the fade-out too.
    connect(pTimeout, &QTimer::timeout, this, &QWidget::hide);
    labelIcon->setMaximumSize(50, 50);
    connect(pFader, &QTimeLine::valueChanged, this, &OSDPretty::FaderValueChanged);
    connect(pFader, &QTimeLine::finished, this, &OSDPretty::FaderFinished);
    boolFading = true;

    const QImage edge(QStringLiteral(":/images/osd_shadow_edge.png"));
    const QImage corner(QStringLiteral(":/images/osd_shadow_corner.png"));
    // Index 0 is the picture as stored, for the top edge and the top-left corner; each next one is
    // turned a further 90 degrees clockwise, in the order paintEvent draws them.
    for (int i = 0; i < 4; ++i)
    {
        QTransform rotation;
        rotation.rotate(i * 90, Qt::ZAxis);
        qpixmapShadowEdge[i] = QPixmap::fromImage(edge.transformed(rotation, Qt::FastTransformation));
        qpixmapShadowCorner[i] = QPixmap::fromImage(corner.transformed(rotation, Qt::FastTransformation));
    }
    qpixmapBackground = QPixmap(QStringLiteral(":/images/osd_background.png"));

    const QMargins m(style()->pixelMetric(QStyle::PM_LayoutLeftMargin),
                     style()->pixelMetric(QStyle::PM_LayoutTopMargin),
                     style()->pixelMetric(QStyle::PM_LayoutRightMargin),
                     style()->pixelMetric(QStyle::PM_LayoutBottomMargin));
    // The shadow takes 13 pixels on each side, so the labels have to start inside it, as the box
    // from BoxBorder does.
    layout->setContentsMargins(m + QMargins(ShadowSize, ShadowSize, ShadowSize, ShadowSize));

    LoadSettings();
}

void OSDPretty::LoadSettings()
{
    QSettings settings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    settings.beginGroup(QStringLiteral("OSDPretty"));
    // Stored as plain RGB numbers; the box and its text are always opaque colours.
    qcolorForeground = QColor(QRgb(settings.value(QStringLiteral("foreground_color"), 0).toInt()));
    qcolorBackground =
        QColor(QRgb(settings.value(QStringLiteral("background_color"), int(DefaultBackground)).toInt()));
    // A hand-edited opacity outside 0..1 (or not a number) would leave the box invisible or garbled.
    const double opacity = settings.value(QStringLiteral("background_opacity"), 0.85).toDouble();
    floatBackgroundOpacity = opacity >= 0.0 && opacity <= 1.0 ? float(opacity) : 0.85f;
    // The default of -1 names no screen, so Reposition falls back to the primary one.
    intPopupDisplay = settings.value(QStringLiteral("popup_display"), -1).toInt();
    settings.endGroup();

    QPalette p;
    p.setBrush(QPalette::All, QPalette::WindowText, qcolorForeground);
    labelSummary->setPalette(p);
    labelMessage->setPalette(p);
}

void OSDPretty::ReloadSettings()
{
    LoadSettings();
    if (isVisible())
        update();
}

void OSDPretty::ShowMessage(const QString& summary, const QString& message, const QImage& image)
{
    if (image.isNull())
    {
        labelIcon->hide();
    }
    else
    {
        labelIcon->setPixmap(
            QPixmap::fromImage(image.scaled(QSize(50, 50), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        labelIcon->show();
    }
    labelSummary->setText(summary);
    labelMessage->setText(message);

    // A visible box is fitted to the new text and its timeout starts over; a hidden one stays
    // hidden and is fitted when it is shown.
    if (isVisible())
    {
        Reposition();
        pTimeout->start();
    }
}

void OSDPretty::SetPopupDuration(int msec)
{
    pTimeout->setInterval(msec);
}

int OSDPretty::popupDuration() const
{
    return pTimeout->interval();
}

bool OSDPretty::isTimeoutRunning() const
{
    return pTimeout->isActive();
}

QString OSDPretty::summaryText() const
{
    return labelSummary->text();
}

QString OSDPretty::messageText() const
{
    return labelMessage->text();
}

bool OSDPretty::hasIcon() const
{
    // isHidden looks at the label's own flag, so the answer holds even while the box itself is not
    // shown.
    return !labelIcon->isHidden() && !labelIcon->pixmap(Qt::ReturnByValue).isNull();
}

void OSDPretty::showEvent(QShowEvent* event)
{
    // Set before the window appears, or it would flash at full opacity until the fader's first
    // step.
    setWindowOpacity(boolFading ? 0.0 : 1.0);
    QWidget::showEvent(event);
    Reposition();
    if (boolFading)
    {
        pFader->setDirection(QTimeLine::Forward);
        if (pFader->state() != QTimeLine::Running)
            pFader->start();
    }
    else
    {
        pTimeout->start();
    }
}

void OSDPretty::setVisible(bool visible)
{
    // Only a hide that finds the fader still set to Forward is held back. One that comes during
    // the fade-out finds it Backward and closes the box at once, just as the call from
    // FaderFinished does.
    if (!visible && boolFading && isVisible() && pFader->direction() == QTimeLine::Forward)
    {
        // Fade out first; FaderFinished() hides for real.
        pFader->setDirection(QTimeLine::Backward);
        if (pFader->state() != QTimeLine::Running)
            pFader->start();
        return;
    }
    QWidget::setVisible(visible);
}

void OSDPretty::FaderValueChanged(qreal value)
{
    setWindowOpacity(value);
}

void OSDPretty::FaderFinished()
{
    if (pFader->direction() == QTimeLine::Forward)
        pTimeout->start();
    else
        hide();
}

void OSDPretty::Reposition()
{
    // Lets the layout take in the changed labels first, so that sizeHint fits the new text.
    layout()->activate();
    resize(sizeHint());

    QScreen* screen = QGuiApplication::primaryScreen();
    if (intPopupDisplay >= 0 && intPopupDisplay < QGuiApplication::screens().size())
        screen = QGuiApplication::screens().at(intPopupDisplay);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // For an area of 1920 by 1040 at the origin and a box of 410 by 94, this gives 1919 - 410 =
    // 1509 and 1039 - 94 = 945.
    move(qMax(0, area.right() - width()), qMax(0, area.bottom() - height()));
    clearMask();
}

QRect OSDPretty::BoxBorder() const
{
    return rect().adjusted(ShadowSize, ShadowSize, -ShadowSize, -ShadowSize);
}

void OSDPretty::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const int w = width();
    const int h = height();
    const int c = ShadowCornerSize;
    const int s = ShadowSize;
    // The corners go clockwise from the top left, and the edges are tiled between them: at a width
    // of 410 the top edge is 410 - 2 * 23 = 364 long.
    p.drawPixmap(0, 0, qpixmapShadowCorner[0]);
    p.drawPixmap(w - c, 0, qpixmapShadowCorner[1]);
    p.drawPixmap(w - c, h - c, qpixmapShadowCorner[2]);
    p.drawPixmap(0, h - c, qpixmapShadowCorner[3]);
    p.drawTiledPixmap(c, 0, w - 2 * c, s, qpixmapShadowEdge[0]);
    p.drawTiledPixmap(w - s, c, s, h - 2 * c, qpixmapShadowEdge[1]);
    p.drawTiledPixmap(c, h - s, w - 2 * c, s, qpixmapShadowEdge[2]);
    p.drawTiledPixmap(0, c, s, h - 2 * c, qpixmapShadowEdge[3]);

    const QRect box = BoxBorder();
    p.setBrush(qcolorBackground);
    p.setPen(QPen());
    // The configured opacity applies to this one rectangle; it is back at 1.0 before the picture,
    // the gloss and the border.
    p.setOpacity(floatBackgroundOpacity);
    p.drawRoundedRect(box, BorderRadius, BorderRadius, Qt::AbsoluteSize);

    QPainterPath path;
    path.addRoundedRect(box, BorderRadius, BorderRadius, Qt::AbsoluteSize);
    // Keeps the picture from sticking out past the rounded corner.
    p.setClipPath(path);
    p.setOpacity(1.0);
    p.drawPixmap(box.right() - qpixmapBackground.width() + 1, box.bottom() - qpixmapBackground.height() + 1,
                 qpixmapBackground);
    // The clip has to go before the border is drawn, since it would cut off the outer half of the
    // 2-pixel pen.
    p.setClipping(false);

    QLinearGradient gloss(0, 0, 0, h);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 130));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 50));
    p.setBrush(gloss);
    p.drawRoundedRect(box, BorderRadius, BorderRadius, Qt::AbsoluteSize);

    // With an empty brush the last rectangle adds just its outline and leaves the inside as
    // painted.
    p.setBrush(QBrush());
    p.setPen(QPen(qcolorBackground.darker(150), 2));
    p.drawRoundedRect(box, BorderRadius, BorderRadius, Qt::AbsoluteSize);
}

void OSDPretty::enterEvent(QEvent*)
{
    // Lets what lies behind show through while the pointer is over the box; leaveEvent makes it
    // opaque again.
    setWindowOpacity(0.25);
}

void OSDPretty::leaveEvent(QEvent*)
{
    setWindowOpacity(1.0);
}

void OSDPretty::mousePressEvent(QMouseEvent*)
{
    // With fading on, a click starts the fade-out instead of closing at once; a second click
    // during it closes the box.
    hide();
}
