#pragma once
// The settings a PDF is made with, one text per key, as every output of the program fills
// them. Only "output", "Orientation", "ShowPDF", "ConfirmOverwrite" and "UserPassword" act
// here; the rest describe dialogs and a viewer setting that writing a file directly does
// not have, and are kept so callers fill the block the same way everywhere.
#include <QString>

struct PdfPrintSettings
{
    QString output;                                  // full path of the PDF
    QString Orientation = QStringLiteral("portrait"); // or "landscape"
    QString ShowSaveAs = QStringLiteral("never");
    QString ShowSettings = QStringLiteral("never");
    QString ShowPDF = QStringLiteral("yes");          // "yes": opened on the desktop when written
    QString ShowProgress = QStringLiteral("no");
    QString ShowProgressFinished = QStringLiteral("no");
    QString ConfirmOverwrite = QStringLiteral("no");  // "no": an existing file is replaced
    QString RunOnSuccessMode = QStringLiteral("hide");
    QString AfterPrintProgramMode = QStringLiteral("hide");
    QString DisableOptionDialog = QStringLiteral("yes");
    QString SuppressErrors = QStringLiteral("yes");
    QString Zoom = QStringLiteral("fitall");           // a viewer setting; not written
    QString UserPassword;                             // empty: not encrypted

    bool landscape() const { return Orientation.trimmed().compare(QStringLiteral("landscape"), Qt::CaseInsensitive) == 0; }
};
