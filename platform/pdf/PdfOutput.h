#pragma once
// One PDF file: the caller draws on an A4 device in the settings' orientation, then
// finish() puts the file in place. The drawing goes into a temporary file beside the
// output, which is encrypted (qpdf, AES-256, the same user and owner password) when a
// password is set and only then renamed over the output, so a failed or half-written PDF
// never stands under the output's name.
#include "platform/pdf/PdfPrintSettings.h"

#include <QString>
#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPdfWriter;
class QTemporaryFile;

struct PdfResult
{
    QString path;    // the file written (empty on failure)
    QString error;   // Hungarian, names the file; empty on success
    QString details; // the system's or qpdf's own words for the failure: the box's details
    bool opened = false;   // "ShowPDF" asked for it and the desktop started a viewer
    bool ok() const { return error.isEmpty(); }
};

class PdfOutput
{
public:
    // resolution: device units an inch.
    explicit PdfOutput(PdfPrintSettings settings, int resolution = 1200);
    ~PdfOutput();
    PdfOutput(const PdfOutput&) = delete;
    PdfOutput& operator=(const PdfOutput&) = delete;

    // The device to draw on; nullptr when the temporary file could not be made (finish()
    // then reports why).
    QPagedPaintDevice* device();
    // Every painter on the device must have ended. Encrypts, replaces the output, checks
    // that it exists and opens it when "ShowPDF" is "yes".
    PdfResult finish();

    const PdfPrintSettings& settings() const { return m_settings; }

private:
    PdfPrintSettings m_settings;
    std::unique_ptr<QTemporaryFile> m_file;
    std::unique_ptr<QPdfWriter> m_writer;
    QString m_error;
    QString m_details;
};

// Draws through draw (false: the drawing failed, with reason set) and finishes.
PdfResult WritePdf(const PdfPrintSettings& settings,
                   const std::function<bool(QPagedPaintDevice& device, QString& reason)>& draw,
                   int resolution = 1200);

// Encrypts a PDF with qpdf (AES-256, user and owner password both the given one); the
// password reaches qpdf on its standard input. False with reason (Hungarian) set on
// failure; `details`, when given, receives qpdf's own words.
bool EncryptPdf(const QString& source, const QString& target, const QString& password,
                QString& reason, QString* details = nullptr);
