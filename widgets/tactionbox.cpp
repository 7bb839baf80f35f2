/*
 * Builds a framed box from a caption row, a sunken line and a layout for the items. The
 * constructor makes these fixed parts, so the other methods only set the icon or append to a
 * layout. The widgets belong to Qt's parent tree, which leaves the destructor nothing to free.
 */
#include "tactionbox.h"

#include "tactionlabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TActionBox::TActionBox(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    // Maximum makes the size hint the upper limit of the height, so spare room in a panel does not
    // stretch the box.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(4);
    auto* headerLayout = new QHBoxLayout;
    headerLayout->setSpacing(6);
    pIconLabel = new QLabel(this);
    pIconLabel->setObjectName(QStringLiteral("actionBoxIcon"));
    pIconLabel->setAlignment(Qt::AlignCenter);
    pIconLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pHeader = new TActionLabel(this);
    pHeader->setObjectName(QStringLiteral("actionBoxHeader"));
    QFont font = pHeader->font();
    font.setBold(true);
    pHeader->setFont(font);
    // TActionLabel gives itself a pointing hand, which would make the caption look clickable.
    pHeader->setCursor(Qt::ArrowCursor);
    // The header is disabled (a caption, not a button) but reads as a title, not greyed out.
    QPalette palette = pHeader->palette();
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        palette.setColor(QPalette::Disabled, role, palette.color(QPalette::Active, QPalette::WindowText));
    pHeader->setPalette(palette);
    headerLayout->addWidget(pIconLabel);
    headerLayout->addWidget(pHeader);
    headerLayout->addStretch();
    layout->addLayout(headerLayout);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    pItemLayout = new QVBoxLayout;
    pItemLayout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pItemLayout);
}

TActionBox::~TActionBox() = default;

void TActionBox::setIcon(const QPixmap& pixmap)
{
    pIconLabel->setPixmap(pixmap);
    // A null pixmap shrinks the label to 0 by 0.
    pIconLabel->setFixedSize(pixmap.isNull() ? QSize(0, 0) : pixmap.size());
}

QPixmap TActionBox::icon() const
{
    return pIconLabel->pixmap(Qt::ReturnByValue);
}

TActionLabel* TActionBox::createItem(const QString& text, QLayout* layout)
{
    // The box is the parent at first; addWidget passes the item to the widget that owns the
    // layout, if that is another one.
    auto* item = new TActionLabel(text, this);
    (layout ? layout : pItemLayout)->addWidget(item);
    return item;
}

void TActionBox::addStretch()
{
    pItemLayout->addStretch();
}
