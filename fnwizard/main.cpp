// nakopa: the fiscal-storage wizard.
#include "nakopastartup.h"
#include "nakopavariants.h"
#include "tmessageboxpresenter.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    Q_INIT_RESOURCE(nakopa);
    QApplication application(argc, argv);
    installNakopaVariants();
    TMessageBoxPresenter::install();
    return runNakopa(application, QCoreApplication::arguments().mid(1));
}
