#pragma once
// Collects what the program sends to its printer, one PDF per print job, for the life of
// the object.
#include "TempDir.h"
#include "platform/shell/Printers.h"

#include <QPdfWriter>
#include <QStringList>
#include <memory>

struct PaperJobs
{
    TempDir dir;
    QStringList files;
    PaperJobs()
    {
        Printers::setPaperDeviceProvider([this] {
            const QString f = dir.file(QStringLiteral("job%1.pdf").arg(files.size() + 1));
            files << f;
            return std::unique_ptr<QPagedPaintDevice>(new QPdfWriter(f));
        });
    }
    ~PaperJobs() { Printers::setPaperDeviceProvider(nullptr); }
};
