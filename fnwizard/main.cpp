// nakopa: the fiscal-storage wizard.
#include "coredumps.h"
#include "nakopastartup.h"
#include "nakopavariants.h"
#include "nakopaversion.h"
#include "programinfo.h"
#include "tmessageboxpresenter.h"
#include "tofdlist.h"
#include "tupnotice.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    mapLargeBlocks();
    // Before anything is read: what the register holds never reaches a core file.
    refuseCoreDumps();
    TUpNotice::take();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("nakopa: the fiscal storage (ФН) wizard for the fiscal cash register (ККТ). "
                       "kassadesk starts it with the connected register; started alone it opens at its "
                       "first page."));
    // The usage line reads "[caller [port name identifier]]": the caller alone, or all four.
    parser.addPositionalArgument(QStringLiteral("caller"),
                                 QStringLiteral("The program to start again at the end (kassadesk)."),
                                 QStringLiteral("[caller"));
    parser.addPositionalArgument(QStringLiteral("port"), QStringLiteral("The register's port."),
                                 QStringLiteral("[port"));
    parser.addPositionalArgument(QStringLiteral("name"), QStringLiteral("The register's equipment name."),
                                 QStringLiteral("name"));
    parser.addPositionalArgument(QStringLiteral("identifier"), QStringLiteral("The register's identifier."),
                                 QStringLiteral("identifier]]"));
    // A handed-over value that begins with a dash is still a value.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const int answered =
        answerCommandLine(argc, argv, parser, QStringLiteral("nakopa"), QStringLiteral(KD_NAKOPA_VERSION));
    if (answered >= 0)
        return answered;

    Q_INIT_RESOURCE(nakopa);
    QApplication application(argc, argv);
    installNakopaVariants();
    TMessageBoxPresenter::install();
    // What saves cut off by an earlier end of nakopa left beside the ОФД directory.
    TOfdList::removeLeftovers();
    return runNakopa(application, QCoreApplication::arguments().mid(1));
}
