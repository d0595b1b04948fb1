// Shows the yearly opening window over a program folder with a dossier key set, for trying
// it by hand under a display:
//   nyito_manual <program folder> <client id> <first month> <last month> <method>
#include "continuity/uNyito.h"
#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/uDM.h"
#include "workspace/uMainState.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: nyito_manual <program folder> <id> <from> <to> <method>\n");
        return 2;
    }
    AppPaths::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    Formats::installProgramFormats();
    CurrentClientId = QString::fromLocal8Bit(argv[2]);
    CurrentPeriodFrom = QString::fromLocal8Bit(argv[3]);
    CurrentPeriodTo = QString::fromLocal8Bit(argv[4]);
    CurrentMethod = QString::fromLocal8Bit(argv[5]);
    CurrentDossierFolder = DossierFolder(CurrentClientId, CurrentPeriodFrom, CurrentPeriodTo,
                                         MethodCodeOf(CurrentMethod));
    dm = new Tdm;
    frmNyito = new TfrmNyito;
    frmNyito->exec();
    delete frmNyito;
    delete dm;
    return 0;
}
