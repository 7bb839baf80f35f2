/*
 * Asks the user for a host: the constructor builds the form and puts the given host in the field,
 * and accepting copies the field, less its scheme, into the text that getURL returns. That text
 * stays empty until then, whatever host the constructor was given.
 */
#include "tdialogurl.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TDialogURL::TDialogURL(QString qstrHost, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDialogURL"));
    resize(542, 91);
    setWindowTitle(QStringLiteral("Введите адрес"));

    auto* vertical = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* label = new QLabel(QStringLiteral("URL"), this);
    label->setObjectName(QStringLiteral("label_2"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lineEditURL = new QLineEdit(this);
    lineEditURL->setObjectName(QStringLiteral("lineEditURL"));
    grid->addWidget(label, 0, 0);
    grid->addWidget(lineEditURL, 0, 1);
    vertical->addLayout(grid);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    vertical->addWidget(line);
    auto* buttonBox =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    vertical->addWidget(buttonBox);
    // OK has to arrive at this class's accept, which stores the text; Cancel goes to reject and
    // leaves qstrURL as it was.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &TDialogURL::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &TDialogURL::reject);
    setTabOrder(lineEditURL, buttonBox);

    // The host as given: a name stays the name (the certificate names it), an address stays an
    // address (a reverse lookup would hand the register a name it may not resolve).
    lineEditURL->setText(qstrHost);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

QString TDialogURL::stripScheme(QString qstrText)
{
    return qstrText.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
}

void TDialogURL::accept()
{
    // Stored before the base accept announces acceptance, so a slot that then reads getURL already
    // sees the new text.
    qstrURL = stripScheme(lineEditURL->text());
    QDialog::accept();
}
