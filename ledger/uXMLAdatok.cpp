/*
 * Fills and shows the summary of one ledger import. Showing the dialog runs FormShow, which loads
 * a Word template into the text control and swaps its placeholders for values made from Data, so
 * Data has to be set before the dialog is shown. Button2Click paints the document as it then
 * stands into a PDF and keeps the outcome in LastPdf. Button1Click is the way out: it raises
 * m_leaving, without which closeEvent and reject refuse to close the window.
 */
#include "uXMLAdatok.h"

#include "core/AppPaths.h"
#include "core/DialogKeys.h"
#include "core/Formats.h"
#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextFileError.h"
#include "platform/text/TextPages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPushButton>
#include <QStatusBar>
#include <QTextDocument>
#include <QVBoxLayout>

TfrmXMLAdatok* frmXMLAdatok = nullptr;

namespace {

// "yyyy-mm-ddThh:mm:ss" becomes "yyyy.mm.dd" and the rest of the stamp as written.
QString creationText(const QString& stamp)
{
    // A text shorter than ten characters holds no complete date to cut apart.
    if (stamp.size() < 10)
        return stamp;
    // The characters at positions 4 and 7 are dropped whatever they are: "2024-03-05T10:20:30"
    // gives "2024.03.05T10:20:30", with the "T" kept.
    return stamp.mid(0, 4) + QLatin1Char('.') + stamp.mid(5, 2) + QLatin1Char('.') +
           stamp.mid(8, 2) + stamp.mid(10);
}

} // namespace

QList<QPair<QString, QString>> ImportSummaryPlaceholders(const ImportSummaryData& d)
{
    QList<QPair<QString, QString>> list;
    list.append({QStringLiteral("~akt_datum~"), Formats::RecordStamp(Formats::now())});
    list.append({QStringLiteral("~ugyfelkod~"), d.clientLabel});
    list.append({QStringLiteral("~ugyfelnev~"), d.companyName});
    list.append({QStringLiteral("~xml_keszites_datum~"), creationText(d.creationStamp)});
    list.append({QStringLiteral("~xml_idoszak~"), d.periodText});
    // An invalid date gives an empty text, so the placeholder disappears from the page instead of
    // staying visible.
    list.append({QStringLiteral("~kezdo_bizonylat_datum~"),
                 d.firstVoucherDate.isValid() ? Formats::dateToText(d.firstVoucherDate) : QString()});
    list.append({QStringLiteral("~utolso_bizonylat_datum~"),
                 d.lastVoucherDate.isValid() ? Formats::dateToText(d.lastVoucherDate) : QString()});
    static const char* const suffix[4] = {"b", "t", "n", "r"};
    QString stated[4], difference[4];
    for (int i = 0; i < 4; ++i) {
        // An empty statement counts as zero, so the whole actual count becomes the difference:
        // stated "" with 3 counted shows "0", "3" and "3".
        stated[i] = d.stated[i].isEmpty() ? QStringLiteral("0") : d.stated[i];
        // A stated text that is no whole number is shown as written, with no difference.
        bool whole = false;
        const qint64 n = stated[i].trimmed().toLongLong(&whole);
        // The difference carries no sign: stated "12" shows "2" whether 10 or 14 were counted.
        // When the text is no number, the difference stays empty and its placeholder is replaced
        // by nothing.
        if (whole)
            difference[i] = QString::number(qAbs(n - d.actual[i]));
    }
    // The suffixes follow the index order of the stated and actual arrays, so reordering one
    // without the others would put counts under the wrong heading.
    for (int i = 0; i < 4; ++i)
        list.append({QStringLiteral("~ta_%1~").arg(QLatin1String(suffix[i])), stated[i]});
    for (int i = 0; i < 4; ++i)
        list.append({QStringLiteral("~te_%1~").arg(QLatin1String(suffix[i])),
                     QString::number(d.actual[i])});
    for (int i = 0; i < 4; ++i)
        list.append({QStringLiteral("~el_%1~").arg(QLatin1String(suffix[i])), difference[i]});
    return list;
}

TfrmXMLAdatok::TfrmXMLAdatok(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmXMLAdatok"));
    setWindowTitle(QStringLiteral("XML adatok"));
    // A fixed frame without title-bar buttons: "Tovább" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Child widgets inherit the dialog's font, so the buttons become bold without being set one by
    // one.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    resize(760, 620);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    txXMLAdatok = new TextControl(this);
    txXMLAdatok->setObjectName(QStringLiteral("txXMLAdatok"));
    txXMLAdatok->setReadOnly(true);
    // The stretch factor gives the spare height to the text; the button row and the status bar
    // keep their own.
    layout->addWidget(txXMLAdatok, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 6);
    Button2 = new QPushButton(QStringLiteral("Nyomtatás"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Tovább"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(Button2);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, &TfrmXMLAdatok::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmXMLAdatok::Button2Click);
}

QString TfrmXMLAdatok::TemplateFile()
{
    return QStringLiteral("Data\\xml_adatok.doc");
}

QString TfrmXMLAdatok::OutputFile()
{
    return QStringLiteral("Data\\XML\\xml_adatok.pdf");
}

QString TfrmXMLAdatok::MissingTemplateText(const QString& path)
{
    return QStringLiteral("Az összesítő sablonja nem található: ") + path;
}

void TfrmXMLAdatok::FormShow()
{
    const QString path = AppPaths::path(TemplateFile());
    // Editing is opened just for loading and replacing, and both ways out of this method close it
    // again.
    txXMLAdatok->setReadOnly(false);
    try {
        // A missing file is thrown as the error a failed load gives, so one handler serves both
        // cases.
        if (!QFileInfo(path).isFile())
            throw TextFileError(path, QString());
        txXMLAdatok->LoadDocument(path, WordDocumentFormat);
    } catch (const TextFileError&) {
        // The dialog can be shown more than once; clearing keeps a former import's summary from
        // standing behind the error message.
        txXMLAdatok->document()->clear();
        txXMLAdatok->setReadOnly(true);
        Dialogs::error(MissingTemplateText(QDir::toNativeSeparators(path)), this);
        return;
    }
    // The search goes on after each inserted value, so a value that holds a placeholder
    // (a company named "~ugyfelnev~") is taken as it is.
    for (const auto& [placeholder, value] : ImportSummaryPlaceholders(Data))
        txXMLAdatok->ReplaceAll(placeholder, value);
    // Brings the caret back to the start of the text once the replacements are done.
    txXMLAdatok->setSelStart(0);
    txXMLAdatok->setReadOnly(true);
    StatusBar1->showMessage(Data.clientLabel);
}

void TfrmXMLAdatok::Button1Click()
{
    // The flag is up just while accept runs. Lowering it afterwards makes the next showing refuse
    // to close again.
    m_leaving = true;
    accept();
    m_leaving = false;
}

void TfrmXMLAdatok::Button2Click()
{
    PdfPrintSettings settings;
    settings.output = AppPaths::path(OutputFile());
    settings.Orientation = QStringLiteral("portrait");
    settings.ShowPDF = QStringLiteral("yes");
    settings.UserPassword = QStringLiteral("dinny");
    // The output folder may not exist yet; mkpath also succeeds when it already does.
    QDir().mkpath(QFileInfo(settings.output).absolutePath());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The pages come from the document on screen and the control's own page layout, so the PDF
    // shows the filled text and not the bare template. The painting callback refers to this
    // object, which therefore has to exist until WritePdf returns.
    const TextPages pages(*txXMLAdatok->document(), txXMLAdatok->pageLayout());
    LastPdf = WritePdf(settings, [&](QPagedPaintDevice& device, QString& reason) {
        return pages.paintAll(device, reason);
    });
    // Undone before the messages below, which would otherwise appear under the wait cursor. Each
    // override needs exactly one restore.
    QApplication::restoreOverrideCursor();
    // There are three outcomes: a failure shows the error with its details, a file that was
    // written but not opened is reported with its path, and an opened file needs no message.
    if (!LastPdf.ok())
        Dialogs::errorWithDetails(LastPdf.error, LastPdf.details, this);
    else if (!LastPdf.opened)
        Dialogs::information(QStringLiteral("A PDF fájl elkészült, de nincs program a megnyitásához:\n%1")
                                 .arg(QDir::toNativeSeparators(LastPdf.path)), this);
}

void TfrmXMLAdatok::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmXMLAdatok::keyPressEvent(QKeyEvent* event)
{
    // Keys taken by DialogHelpKeys stop here. The others reach QDialog, which turns Escape into a
    // call of reject.
    if (DialogHelpKeys(event))
        return;
    QDialog::keyPressEvent(event);
}

void TfrmXMLAdatok::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open, which also covers closing by the system's
    // keyboard shortcut.
    if (!m_leaving) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmXMLAdatok::reject()
{
    // Escape does not leave the summary; "Tovább" does.
    if (m_leaving)
        QDialog::reject();
}
