#ifndef FORMPRINTFILE_H
#define FORMPRINTFILE_H

// Prints a text file on the register, byte for byte, as a non-fiscal document (0xA2, type 1).

#include "sessionnumbers.h"
#include "tbasewidget.h"
#include "ttextreader.h"

#include <functional>

namespace Ui
{
class FormPrintFile;
}
class TRequestLock;

class FormPrintFile : public TBaseWidget
{
    Q_OBJECT

public:
    static constexpr quint16 Session = SessionNumbers::PrintFile;
    static constexpr quint16 Type = 1;

    // The file dialog: parent, caption, filter; the chosen path or an empty text.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    explicit FormPrintFile(QWidget* parent = nullptr);
    ~FormPrintFile() override;

    // Replaces the file dialog, for tests; nullptr restores it.
    static void setFileChooser(FileChooser chooser);

signals:
    void signalPrintNotFiscalDocument(quint16 quint16Session, quint16 quint16Type, QByteArray& qbaFile);

public slots:
    void slotOpenTextFile();
    void slotPrintTextFile();
    void slotSessionCompleted(quint16 quint16Session);

private:
    Ui::FormPrintFile* ui;
    TTextReader objTextReader;
    TRequestLock* pRequestLock;
};

#endif // FORMPRINTFILE_H
