// Shows the report window over a program folder, for trying it by hand under a display:
//   xmlstat_manual <program folder>
// No user path of the program opens this window yet; this is the way to look at it.
#include "chamber_report/uXMLStat.h"
#include "core/AppPaths.h"
#include "core/Formats.h"
#include "core/SharedRoutines.h"
#include "core/uDM.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: xmlstat_manual <program folder>\n");
        return 2;
    }
    AppPaths::setProgramFolder(QString::fromLocal8Bit(argv[1]));
    Formats::installProgramFormats();
    InstallHighlightActiveEdit();
    dm = new Tdm;
    frmXMLStat = new TfrmXMLStat;
    frmXMLStat->exec();
    delete frmXMLStat;
    delete dm;
    return 0;
}
