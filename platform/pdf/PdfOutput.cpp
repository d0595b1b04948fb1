/*
 * Takes a drawing from a temporary file to its final name. The constructor checks the settings,
 * opens the temporary file and puts a QPdfWriter on it, or stores an error that finish() hands
 * back later. finish() ends the writer, encrypts into a second temporary file if a password is
 * set, and renames the finished one over the output. Once past its first checks it uses up the
 * writer, so a second call reports an error. WritePdf() runs the whole course around a drawing
 * callback.
 */
#include "platform/pdf/PdfOutput.h"

#include "platform/files/SystemError.h"
#include "platform/shell/DesktopApps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

namespace {

QString failed(const QString& path, const QString& reason)
{
    return QStringLiteral("A PDF fájl nem jött létre:\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

// The temporary file lies in the output's own folder, so the later rename stays within one file
// system and can replace the output in one step.
std::unique_ptr<QTemporaryFile> tempBeside(const QString& path)
{
    // A short name of its own, so an output name near the file system's limit still has
    // room for its temporary file.
    auto file = std::make_unique<QTemporaryFile>(QFileInfo(path).absolutePath() +
                                                 QStringLiteral("/.kestro-pdf-XXXXXX"));
    file->setAutoRemove(true);
    return file;
}

// Replaces target by source in one step; the old file stays until the new one is there.
bool replaceFile(const QString& source, const QString& target, QString& reason, QString& details)
{
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        // errno is read at once, before another call can overwrite it.
        const int err = errno;
        reason = SystemErrorText(err);
        details = SystemWords(err);
        return false;
    }
    return true;
}

} // namespace

// A failure in here leaves m_writer null and m_error set, so device() returns nullptr and finish()
// reports the stored text.
PdfOutput::PdfOutput(PdfPrintSettings settings, int resolution) : m_settings(std::move(settings))
{
    if (m_settings.output.trimmed().isEmpty()) {
        m_error = failed(m_settings.output, QStringLiteral("Nincs megadva a fájl neve."));
        return;
    }
    // EncryptPdf() hands the password to qpdf as one line of an argument list; a line break inside
    // it would start a further argument.
    if (m_settings.UserPassword.contains(QLatin1Char('\n')) ||
        m_settings.UserPassword.contains(QLatin1Char('\r'))) {
        m_error = failed(m_settings.output, QStringLiteral("A PDF jelszava nem tartalmazhat sortörést."));
        return;
    }
    m_file = tempBeside(m_settings.output);
    if (!m_file->open()) {
        m_error = failed(m_settings.output, QStringLiteral("A mappa nem írható (%1).").arg(FileErrorText(*m_file)));
        // The error string is read before reset() destroys the file object.
        m_details = m_file->errorString();
        m_file.reset();
        return;
    }
    // The writer only borrows m_file. It is declared after m_file in the class, so it is destroyed
    // first.
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    m_writer->setResolution(resolution);
    m_writer->setCreator(QStringLiteral("Kestro 26"));
    m_writer->setTitle(QFileInfo(m_settings.output).completeBaseName());
    m_writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                        m_settings.landscape() ? QPageLayout::Landscape
                                                               : QPageLayout::Portrait,
                                        QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

PdfOutput::~PdfOutput() = default;

QPagedPaintDevice* PdfOutput::device()
{
    return m_writer.get();
}

PdfResult PdfOutput::finish()
{
    PdfResult result;
    if (!m_error.isEmpty()) {
        result.error = m_error;
        result.details = m_details;
        return result;
    }
    // With no stored error, a null writer means that finish() already ran.
    if (!m_writer) {
        result.error = failed(m_settings.output, QStringLiteral("A PDF már elkészült."));
        return result;
    }
    if (m_writer->paintingActive()) {
        result.error = failed(m_settings.output, QStringLiteral("A rajzolás nem fejeződött be."));
        return result;
    }
    // A writer nobody drew on leaves an empty file: an empty page is still a valid PDF.
    if (m_file->size() == 0) {
        QPainter p;
        p.begin(m_writer.get());
        p.end();
    }
    // The writer must be gone before its file is flushed and closed. The size test also catches a
    // PDF of which nothing reached the file.
    m_writer.reset();
    if (!m_file->flush() || m_file->size() == 0) {
        result.error = failed(m_settings.output, QStringLiteral("A fájl nem írható (%1).").arg(FileErrorText(*m_file)));
        result.details = m_file->errorString();
        m_file.reset();
        return result;
    }
    // The file stays on disk after close(), since auto-remove acts when the QTemporaryFile is
    // destroyed. From here on it is used by name.
    m_file->close();

    QString ready = m_file->fileName();
    std::unique_ptr<QTemporaryFile> encrypted;
    if (!m_settings.UserPassword.isEmpty()) {
        encrypted = tempBeside(m_settings.output);
        QString reason;
        if (!encrypted->open()) {
            reason = FileErrorText(*encrypted);
            result.details = encrypted->errorString();
        } else {
            // Only the reserved name is needed; qpdf writes the content through the path.
            encrypted->close();
            // Success is judged by reason: EncryptPdf() sets it on each failure and leaves it
            // empty otherwise.
            EncryptPdf(ready, encrypted->fileName(), m_settings.UserPassword, reason, &result.details);
        }
        if (!reason.isEmpty()) {
            // The unprotected drawing must not stay behind as a readable file.
            m_file.reset();
            encrypted.reset();
            result.error = failed(m_settings.output,
                                  QStringLiteral("A titkosítás nem sikerült (%1); a titkosítatlan "
                                                 "fájlt töröltem.").arg(reason));
            return result;
        }
        ready = encrypted->fileName();
    }

    QString reason;
    QFile::setPermissions(ready, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                     QFile::ReadOther);
    if (!replaceFile(ready, m_settings.output, reason, result.details)) {
        // Auto-remove is still on here, so both temporary files are deleted.
        m_file.reset();
        encrypted.reset();
        result.error = failed(m_settings.output, QStringLiteral("A fájl nem írható (%1).").arg(reason));
        return result;
    }
    // The renamed temporary file is the output now; nothing is left to remove.
    (encrypted ? encrypted : m_file)->setAutoRemove(false);
    // With a password set, auto-remove is still on for m_file, and this deletes the unencrypted
    // PDF.
    m_file.reset();
    encrypted.reset();
    if (!QFileInfo(m_settings.output).isFile()) {
        result.error = failed(m_settings.output, QStringLiteral("A fájl nem található."));
        return result;
    }
    result.path = m_settings.output;
    if (m_settings.ShowPDF.trimmed().compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0)
        result.opened = DesktopApps::openFile(result.path);
    return result;
}

// Without a device, draw is not called and finish() returns the constructor's error. When draw
// fails, finish() is skipped: the temporary file goes with out, and an existing output stays as it
// was.
PdfResult WritePdf(const PdfPrintSettings& settings,
                   const std::function<bool(QPagedPaintDevice&, QString&)>& draw, int resolution)
{
    PdfOutput out(settings, resolution);
    if (QPagedPaintDevice* device = out.device()) {
        QString reason;
        if (!draw(*device, reason)) {
            PdfResult r;
            r.error = failed(settings.output, reason.isEmpty() ? QStringLiteral("A rajzolás nem sikerült.") : reason);
            return r;
        }
    }
    return out.finish();
}

// Blocks the caller, up to 10 seconds for qpdf to start and 120 seconds for it to end.
bool EncryptPdf(const QString& source, const QString& target, const QString& password,
                QString& reason, QString* details)
{
    // "@-" makes qpdf read these arguments from standard input, one a line, so the
    // password never shows in the process list.
    QProcess qpdf;
    qpdf.setProcessChannelMode(QProcess::MergedChannels);
    qpdf.start(QStringLiteral("qpdf"), {source, target, QStringLiteral("@-")});
    if (!qpdf.waitForStarted(10000)) {
        reason = QStringLiteral("a qpdf program nem indítható");
        return false;
    }
    // After the option come the user password, the owner password and the key length; "--" ends
    // the encryption options.
    const QByteArray args = QByteArrayLiteral("--encrypt\n") + password.toUtf8() + '\n' +
                            password.toUtf8() + QByteArrayLiteral("\n256\n--\n");
    qpdf.write(args);
    // qpdf reads its arguments up to the end of the input, so it would wait on an open channel.
    qpdf.closeWriteChannel();
    if (!qpdf.waitForFinished(120000)) {
        qpdf.kill();
        qpdf.waitForFinished(2000);
        reason = QStringLiteral("a qpdf program nem fejeződött be");
        return false;
    }
    const int rc = qpdf.exitCode();
    // 3: finished with warnings, the output is complete.
    if (qpdf.exitStatus() != QProcess::NormalExit || (rc != 0 && rc != 3) ||
        QFileInfo(target).size() == 0) {
        // qpdf's own words are English: the code goes into the reason, the words into the details.
        reason = QStringLiteral("a qpdf program hibával állt le (kilépési kód: %1)").arg(rc);
        if (details)
            *details = QString::fromLocal8Bit(qpdf.readAll()).trimmed();
        return false;
    }
    return true;
}
