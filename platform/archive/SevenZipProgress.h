#pragma once
// Reads the progress lines that 7zz writes with -bsp1 (" 34% 3 + Save/a.dbf", redrawn
// in place with backspaces) and turns them into percent steps with the current file.
#include <QByteArray>
#include <QString>
#include <vector>

struct SevenZipProgressStep
{
    int percent = 0;
    QString fileName;   // as 7zz prints it, relative to the archive; may be empty
};

class SevenZipProgressParser
{
public:
    // Feeds the next piece of output; returns the steps that completed in it. A piece may
    // end in the middle of a step; the rest is kept for the next call.
    std::vector<SevenZipProgressStep> feed(const QByteArray& bytes);

private:
    QByteArray m_pending;
};
