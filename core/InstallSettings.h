#pragma once
// Settings of one installation that the program only reads: the role of the machine,
// the maker's FTP server, the login password, the PDF password. They live in one small file,
// "Data\kestro26.ini"; a missing file or key gives the defaults (main machine, no server).
#include <QString>

struct InstallSettings
{
    QString role;            // "főgép" or "munkahely"
    QString ftpHost;         // empty: no server configured
    int ftpPort = 21;
    QString ftpUser;
    QString ftpPassword;
    QString loginPassword;   // empty: no password asked
    QString pdfPassword;     // empty: PDFs are not encrypted

    static QString filePath();
    // Reads the file (the defaults where it is missing).
    static InstallSettings load();
    // Writes the file (used by installation and tests).
    bool save() const;
};
