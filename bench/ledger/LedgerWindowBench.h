#pragma once
// What the benchmarks of the ledger window share: the answers to its boxes and the memory
// figures of the process.
#include "BenchFolder.h"

#include <QFile>
#include <cstdio>
#include <sys/resource.h>

// Yes to the import's question, OK to every question with a Cancel button (counted); an
// information box passes where `passInformation`; anything else is printed and counted as
// a failure.
class LedgerAnswers : public UnattendedDialogs
{
public:
    explicit LedgerAnswers(bool passInformation) : m_passInformation(passInformation) {}
    QMessageBox::StandardButton message(QWidget*, const QString& title, const QString& text,
                                        Dialogs::Icon icon, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        if (buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        if (buttons & QMessageBox::Cancel) {
            ++questions;
            return QMessageBox::Ok;
        }
        if (m_passInformation && icon == Dialogs::Icon::Information)
            return QMessageBox::Ok;
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        ++failures;
        return QMessageBox::Ok;
    }
    int modal(QDialog*) override { return QDialog::Accepted; }
    int questions = 0;
    int failures = 0;

private:
    bool m_passInformation;
};

// A line of /proc/self/status in MB ("VmHWM", "VmRSS").
inline double statusMb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The peak of the whole process as the kernel counts it, in MB.
inline double maxRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Starts the peak-memory figure again from what the process holds now.
inline bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}
