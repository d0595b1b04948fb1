#pragma once
// The plain rules behind the printing and PDF commands: the page set-up a node asks for,
// the print area of a workbook, and where the PDFs of the open dossier go.
#include "platform/pdf/PdfPrintSettings.h"

#include <QDateTime>
#include <QString>

// Rows a page and orientation by a node's PAGEORIENT: "F" landscape with 35 rows, anything
// else (also "A", empty or an unknown letter) portrait with 50.
struct PageSetup
{
    int rowsPerPage = 50;
    bool landscape = false;
};
PageSetup PageSetupFor(const QString& pageOrient);

// The print area of a sheet whose last used row is lastRow, one range of rowsPerPage rows
// from column A to lastCol per page, joined by ";": lastRow div rowsPerPage pages plus one
// for any remainder, and at least one page, so no row is left off.
QString PrintAreaRanges(int rowsPerPage, int lastRow, const QString& lastCol);

// A node's caption as part of a file name: trimmed, "/" and the characters file systems
// refuse (\ : * ? < > |) become "_", double quotes are dropped.
QString PdfFileNamePart(const QString& caption);

// The open dossier's documents folder (the one its opening made), created when missing.
// Empty with reason set when it cannot be created.
QString DossierDocumentsFolder(QString& reason);

// <folder>/<caption>_(<stamp>).pdf, <folder>/<caption>.pdf and
// <folder>/Tartalomjegyzék_(<stamp>).pdf.
QString DocumentPdfPath(const QString& folder, const QString& caption, const QDateTime& when);
QString BatchPdfPath(const QString& folder, const QString& caption);
QString TreePdfPath(const QString& folder, const QDateTime& when);

// The settings of a dossier PDF: the output, the orientation and the installation's PDF
// password.
PdfPrintSettings DossierPdfSettings(const QString& output, bool landscape);
