#ifndef FORMSETGRAPHICCLICHE_H
#define FORMSETGRAPHICCLICHE_H

#include "logoformat.h"
#include "lsrecords.h"
#include "sessionnumbers.h"
#include "tbasewidget.h"

#include <QByteArray>
#include <QList>
#include <QQueue>
#include <functional>

namespace Ui
{
class FormSetGraphicCliche;
}

// The register's logo (parameter 17): read, shown as a picture, replaced by a monochrome
// bitmap, switched on or off and written back. Row i of the table belongs to record i.
class FormSetGraphicCliche : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 SessionGet = SessionNumbers::SetGraphicClicheGet;
    static constexpr quint16 SessionSet = SessionNumbers::SetGraphicClicheSet;
    static constexpr quint16 Parameter = 17;

    // Asks the user for a file: (parent, title, filter) -> path, empty if cancelled.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit FormSetGraphicCliche(QWidget* parent = nullptr);
    ~FormSetGraphicCliche() override;

    // Replaces the platform open-file dialog (tests); an empty chooser restores it.
    static void setFileChooser(FileChooser chooser);

    const QList<TLogoImage>& logos() const { return qlistLogo; }

signals:
    void signalSetLogo(quint16 quint16Session, QQueue<quint16>& qqueNumber, QQueue<QByteArray>& qqueValue);
    void signalGetLogo(quint16 quint16Session, QQueue<quint16>& qque);

public slots:
    void slotSessionCompletedSetLogo(quint16 quint16Session);
    void slotGetLogo();
    void slotGetLogo(quint16 quint16Session, LS::TLogo& obj);
    void slotSessionCompletedGetLogo(quint16 quint16Session);
    void slotOpenFile();
    void slotSetLogo();

private:
    void showRow(int row, const TLogoImage& image, bool enabled);

    Ui::FormSetGraphicCliche* ui;
    QList<TLogoImage> qlistLogo;
};

#endif // FORMSETGRAPHICCLICHE_H
