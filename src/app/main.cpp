#include "app/ConnectionSetup.h"
#include "app/ProgramIdentity.h"
#include "app/Startup.h"
#include "bom/UQKVTBOM.h"
#include "data/CoreDumps.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FontConfigurationPreload.h"
#include "toolkit/Style.h"
#include "toolkit/WidgetStyle.h"
#include "toolkit/WaitingRunner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

StartOptions readCommandLine(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Bonded bills of materials on SQL Server."));
    parser.addHelpOption();
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Open the connection settings before the windows."));
    const QCommandLineOption demoData(
        QStringLiteral("demo-data"),
        QStringLiteral("Run on the embedded databases in <folder>, for this run only (the settings file is not used)."),
        QStringLiteral("folder"));
    parser.addOption(settings);
    parser.addOption(demoData);
    parser.process(app); // exits with a message on an unknown option
    return {parser.isSet(settings), parser.value(demoData)};
}

} // namespace

int main(int argc, char *argv[])
{
    data::disableCoreDumps();
    const toolkit::FontConfigurationPreload fontConfiguration;
    QApplication app(argc, argv);
    setProgramIdentity();
    // Secondary windows only hide when closed; the main window's close ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    toolkit::useSubstituteFonts();
    toolkit::useWidgetStyle();
    // The toolkit's own texts (OK, Cancel, …) in Traditional Chinese, like the rest.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // Database calls run off the GUI thread from here on, behind the wait dialog.
    toolkit::WaitingRunner waiting;

    if (!prepareConnection(readCommandLine(app)))
        return 0;
    createForms();
    if (!FQKVTBOM)
        return 1;
    QObject::connect(FQKVTBOM, &toolkit::Form::closing, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    offerSettingsCommand();
    FQKVTBOM->showForm();
    const int rc = app.exec();
    destroyForms();
    return rc;
}
