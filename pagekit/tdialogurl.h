#ifndef TDIALOGURL_H
#define TDIALOGURL_H

// "Введите адрес": a server host name for the e-mail and ОФД settings pages.

#include <QDialog>

class QLineEdit;

class TDialogURL : public QDialog
{
    Q_OBJECT
public:
    explicit TDialogURL(QString qstrHost, QWidget* parent = nullptr);

    QString getURL() const { return qstrURL; }
    QLineEdit* lineEdit() const { return lineEditURL; }

    // The text without any "http://" (in any letter case), as the register expects a bare host.
    static QString stripScheme(QString qstrText);

public slots:
    void accept() override;

private:
    QString qstrURL;
    QLineEdit* lineEditURL = nullptr;
};

#endif // TDIALOGURL_H
