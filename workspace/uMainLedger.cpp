// The main window module's share of the ledger analysis.
#include "uMain.h"

QString LastLocalSql;
