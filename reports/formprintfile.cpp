#include "formprintfile.h"

#include "trequestlock.h"
#include "ui_formprintfile.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

namespace
{
FormPrintFile::FileChooser& fileChooser()
{
    static FormPrintFile::FileChooser chooser;
    return chooser;
}

QString chooseFile(QWidget* parent, const QString& title, const QString& filter)
{
    if (fileChooser())
        return fileChooser()(parent, title, filter);
    return QFileDialog::getOpenFileName(parent, title, QDir::currentPath(), filter, nullptr,
                                        QFileDialog::ReadOnly);
}
} // namespace

FormPrintFile::FormPrintFile(QWidget* parent)
    : TBaseWidget(parent), ui(new Ui::FormPrintFile), pRequestLock(new TRequestLock(this))
{
    ui->setupUi(this);
    QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    pRequestLock->addWidget(ok);
    connect(ui->pushButton, &QPushButton::clicked, this, &FormPrintFile::slotOpenTextFile);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &FormPrintFile::slotPrintTextFile);
}

FormPrintFile::~FormPrintFile()
{
    delete ui;
}

void FormPrintFile::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void FormPrintFile::slotOpenTextFile()
{
    QString qstrPath = chooseFile(this, QStringLiteral("Открыть файл"),
                                  QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"));
    if (qstrPath.isEmpty())
        return;
    // A failed read leaves the label, OK and the bytes of the last good file as they were.
    const quint16 error = objTextReader.loadFile(qstrPath);
    if (error != 0)
    {
        // The file's name and the reason before the code's own text.
        QString qstrWhat = QStringLiteral("Файл «%1»: ").arg(QDir::toNativeSeparators(qstrPath));
        if (!objTextReader.reason().isEmpty())
            qstrWhat += objTextReader.reason() + QStringLiteral(". ");
        emit signalExError(qstrWhat.toHtmlEscaped(), error);
        return;
    }
    ui->labelTextFile->setText(QFileInfo(qstrPath).absoluteFilePath());
    ui->labelEncoding->setText(objTextReader.encodingNote());
    if (pRequestLock->isLocked())
    {
        // OK comes back enabled when the register has finished.
        return;
    }
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(true);
}

void FormPrintFile::slotPrintTextFile()
{
    // A second press while the register works would print the file twice.
    if (!pRequestLock->tryLock())
        return;
    emit signalPrintNotFiscalDocument(Session, Type, objTextReader.bytes());
}

void FormPrintFile::slotSessionCompleted(quint16 quint16Session)
{
    if (quint16Session == Session)
        emit signalCompleted();
}
