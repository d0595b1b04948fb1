// A long working paper: how long loading, paginating and saving take.
// Run: bench_text [pages [folder]]   (default 300 pages, a temporary folder)
#include "bench/BenchClock.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextDocumentFile.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>

namespace {

// Paragraphs of audit prose with a bold heading now and then and a field in each,
// as the HTML of a working paper.
QString workingPaperHtml(int paragraphs)
{
    QString html = QStringLiteral("<html><body>");
    for (int i = 1; i <= paragraphs; ++i) {
        html += QStringLiteral("<p>");
        if (i % 10 == 1)
            html += QStringLiteral("<b>%1. fejezet – Árvíztűrő tükörfúrógép</b> ").arg(i / 10 + 1);
        html += QStringLiteral("A könyvvizsgálat során megvizsgáltuk a társaság éves beszámolóját, "
                               "a mérleget, az eredménykimutatást és a kiegészítő mellékletet, "
                               "amelyek a számviteli törvény előírásai szerint készültek. "
                               "<a href=\"#kfield_%1\">~Ugyfel_Nev~</a> vezetése felelős a "
                               "beszámoló elkészítéséért.</p>")
                    .arg(i);
    }
    return html + QStringLiteral("</body></html>");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? std::max(1, atoi(argv[1])) : 300;

    // The files go into a temporary folder, or into the one named second to keep them.
    QTemporaryDir temporary;
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    const QString doc = dir.filePath(QStringLiteral("hosszu.doc"));
    const QString copy = dir.filePath(QStringLiteral("masolat.doc"));
    const QString pdf = dir.filePath(QStringLiteral("hosszu.pdf"));

    // Build the document once, growing it until it has the pages wanted.
    int paragraphs = wanted * 6;
    {
        TextControl source;
        for (;;) {
            TextDocumentFile::fromHtml(*source.document(), workingPaperHtml(paragraphs));
            const int pages = source.CurrentPages();
            if (pages >= wanted)
                break;
            paragraphs = paragraphs * wanted / std::max(1, pages) + 10;
        }
        source.SaveDocument(doc);
    }

    TextControl t;
    // The text pane works with its bars attached.
    TextButtonBar bar;
    TextRuler ruler;
    TextStatusBar status;
    t.setButtonBar(&bar);
    t.setRuler(&ruler);
    t.setStatusBar(&status);
    QElapsedTimer timer;
    timer.start();
    t.LoadDocument(doc);
    const double load = ms(timer);
    const int pages = t.CurrentPages();
    const double paginate = ms(timer);
    // What the windows do after every load: every field blue and underlined.
    int fields = 0;
    for (int id = t.NextTextField(0); id != 0; id = t.NextTextField(id), ++fields) {
        t.setFieldCurrent(id);
        t.setSelStart(t.FieldStart());
        t.setSelLength(t.FieldEnd() - t.FieldStart());
        t.setForeColor(QColor(0, 0, 255));
        t.setFontUnderline(true);
    }
    t.setSelStart(0);
    const double mark = ms(timer);
    t.SaveDocument(copy);
    const double save = ms(timer);
    t.SaveDocument(pdf, PdfFormat);
    const double savePdf = ms(timer);

    std::printf("document: %d paragraphs, %d pages, %.1f MB as .doc\n", paragraphs, pages,
                QFileInfo(doc).size() / 1048576.0);
    std::printf("load .doc:         %8.1f ms\n", load);
    std::printf("paginate:          %8.1f ms\n", paginate);
    std::printf("mark %5d fields:  %8.1f ms\n", fields, mark);
    std::printf("save .doc:         %8.1f ms\n", save);
    std::printf("load+pages+save:   %8.1f ms\n", load + paginate + save);
    std::printf("save PDF:          %8.1f ms\n", savePdf);
    return 0;
}
