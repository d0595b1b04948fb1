// Reading and writing text documents: the ".doc" round trip, plain text, failures.
#include "common/TempDir.h"
#include "QtPrint.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextDocumentFile.h"
#include "platform/text/TextFields.h"
#include "platform/text/TextFileError.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

// Selecting the one character makes charFormat() describe it. A bare cursor at pos would give the
// format of the character before.
QTextCharFormat formatAt(QTextDocument* doc, int pos)
{
    QTextCursor c(doc);
    c.setPosition(pos);
    c.setPosition(pos + 1, QTextCursor::KeepAnchor);
    return c.charFormat();
}

// Gives the first match, or -1 when there is none, because the null cursor that find() then
// returns has that as its selection start.
int positionOf(QTextDocument* doc, const QString& text)
{
    return doc->find(text, 0, QTextDocument::FindCaseSensitively).selectionStart();
}

// A working paper with something of everything a .doc must keep.
void buildWorkingPaper(TextControl& t)
{
    QTextDocument* doc = t.document();
    // Two cursors take turns in this function. Plain content goes in through c, while
    // InsertTextField works at the editor's own cursor, so c is handed to the editor before each
    // field and fetched again after it. Leaving out either step would put the next piece in the
    // wrong place.
    QTextCursor c(doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat title;
    title.setFontWeight(QFont::Bold);
    title.setFontPointSize(16);
    c.insertText(QStringLiteral("Könyvvizsgálói jelentés – Árvíztűrő tükörfúrógép ŐŰőű"), title);

    // The empty formats stop the centring and the bold 16 point title from carrying on into the
    // next paragraph.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("Ügyfél neve: "));
    t.editor()->setTextCursor(c);
    t.InsertTextField(QStringLiteral("~Ugyfel_Nev~"));
    c = t.editor()->textCursor();
    c.insertText(QStringLiteral(" és "), QTextCharFormat());
    t.editor()->setTextCursor(c);
    // The target holds an ampersand and accented letters, which must survive being escaped in the
    // HTML and read back.
    t.InsertTextField(QStringLiteral("Kamara honlapja"),
                      QStringLiteral("https://www.mkvk.hu/?a=1&b=árvíz"));
    c = t.editor()->textCursor();
    QTextCharFormat italicRed;
    italicRed.setFontItalic(true);
    italicRed.setForeground(QColor(200, 0, 0));
    c.insertText(QStringLiteral(" dőlt piros"), italicRed);

    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    c.insertText(QStringLiteral("Dátum: 2025.01.31"));
    // This field is the whole content of its paragraph, so it has no plain text on either side to
    // mark its borders.
    c.insertBlock();
    t.editor()->setTextCursor(c);
    t.InsertTextField(QStringLiteral("Fekete mező"));
    c = t.editor()->textCursor();

    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    // Turns the current empty paragraph into the first list item. The plain insertBlock() after it
    // copies the paragraph format and so makes the second item.
    c.createList(bullets);
    c.insertText(QStringLiteral("első tétel"));
    c.insertBlock();
    c.insertText(QStringLiteral("második tétel"));

    // List membership is part of the paragraph format, so the empty one ends the list. Without it
    // this paragraph would become a third item.
    c.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextTable* table = c.insertTable(2, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("Mérleg"));
    table->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("1 234 Ft"));
    table->cellAt(1, 0).firstCursorPosition().insertText(QStringLiteral("Eredmény"));
    table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("-56 Ft"));

    // QTextDocument reads a table back with a paragraph after it; give it one here.
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    QImage stamp(12, 8, QImage::Format_RGB32);
    stamp.fill(QColor(10, 120, 30));
    // The picture is stored under a name, and the image format below refers to it by that same
    // name; the two must match for the document to find it.
    doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("stamp.png")), stamp);
    c.insertText(QStringLiteral("Bélyegző: "));
    QTextImageFormat image;
    image.setName(QStringLiteral("stamp.png"));
    c.insertImage(image);

    // The first field blue and underlined, the link and the third plain: all must stay.
    for (int id : {1, 2, 3}) {
        t.setFieldCurrent(id);
        t.setSelStart(t.FieldStart());
        t.setSelLength(t.FieldEnd() - t.FieldStart());
        t.setForeColor(id == 1 ? QColor(0, 0, 255) : QColor(Qt::black));
        t.setFontUnderline(id == 1);
    }
    t.setSelStart(0);
}

} // namespace

// Saves the working paper, loads it into a second control and compares the two documents piece by
// piece: text, fields, character formats, paragraphs, list, table and picture. It then saves twice
// more to show that the written form is stable.
TEST(TextFile, WordDocumentRoundTripKeepsTextFormatsFieldsAndObjects)
{
    TempDir dir;
    TextControl original;
    buildWorkingPaper(original);
    const QString path = dir.file(QStringLiteral("II.A.doc"));
    original.SaveDocument(path, WordDocumentFormat);

    TextControl loaded;
    loaded.LoadDocument(path, WordDocumentFormat);
    QTextDocument* a = original.document();
    QTextDocument* b = loaded.document();

    EXPECT_EQ(b->toPlainText(), a->toPlainText());

    // Fields: same numbers, same ranges, same links.
    const auto fa = TextFields::list(a);
    const auto fb = TextFields::list(b);
    ASSERT_EQ(fa.size(), 3);
    ASSERT_EQ(fb.size(), fa.size());
    for (int i = 0; i < fa.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fb[i].id, fa[i].id);
        EXPECT_EQ(fb[i].start, fa[i].start);
        EXPECT_EQ(fb[i].end, fa[i].end);
        EXPECT_EQ(fb[i].href, fa[i].href);
    }
    // The comparison above would also pass if both documents held the same wrong text, so the
    // expected values are spelled out here.
    EXPECT_EQ(loaded.FieldText(1), QStringLiteral("~Ugyfel_Nev~"));
    EXPECT_EQ(loaded.FieldLink(2), QStringLiteral("https://www.mkvk.hu/?a=1&b=árvíz"));

    // Character formats, fields included (a plain link must not come back blue/underlined).
    struct Probe { const char* text; bool bold; bool italic; bool underline; QColor colour; };
    // An invalid QColor() means the colour is not checked for that text.
    const Probe probes[] = {
        {"Könyvvizsgálói", true, false, false, QColor()},
        {"~Ugyfel_Nev~", false, false, true, QColor(0, 0, 255)},
        {"Kamara honlapja", false, false, false, QColor(Qt::black)},
        {" dőlt piros", false, true, false, QColor(200, 0, 0)},
        {"Fekete mező", false, false, false, QColor(Qt::black)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.text);
        const int pos = positionOf(b, QString::fromUtf8(p.text));
        ASSERT_GE(pos, 0);
        // Looks at the second character, away from the border where two formats meet.
        const QTextCharFormat f = formatAt(b, pos + 1);
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, p.bold);
        EXPECT_EQ(f.fontItalic(), p.italic);
        EXPECT_EQ(f.fontUnderline(), p.underline);
        if (p.colour.isValid()) {
            EXPECT_EQ(f.foreground().color(), p.colour);
        }
    }
    // The title's first character is read here, so the size has to hold from the very start of the
    // run.
    EXPECT_EQ(formatAt(b, positionOf(b, QStringLiteral("Könyv"))).fontPointSize(), 16);

    // Paragraph formats, list, table, picture.
    EXPECT_EQ(b->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextBlock item = b->findBlock(positionOf(b, QStringLiteral("második tétel")));
    ASSERT_NE(item.textList(), nullptr);
    EXPECT_EQ(item.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(item.textList()->count(), 2);
    QTextCursor inTable(b);
    // currentTable() is null for a cursor outside a table, so the assertion below also proves that
    // the word came back inside a cell and not as loose text.
    inTable.setPosition(positionOf(b, QStringLiteral("Eredmény")));
    QTextTable* table = inTable.currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("-56 Ft"));
    // The character count includes the closing paragraph separator. The last real character is
    // therefore at count - 2, and that is the picture, because it was inserted last.
    const int imagePos = b->characterCount() - 2;
    const QTextCharFormat imageFormat = formatAt(b, imagePos);
    ASSERT_TRUE(imageFormat.isImageFormat());
    // The name is taken from the loaded format instead of assuming "stamp.png", since the loader
    // is free to store the picture under another one.
    const QVariant picture =
        b->resource(QTextDocument::ImageResource, QUrl(imageFormat.toImageFormat().name()));
    // A document resource can hold either a QImage or a QPixmap, so both are brought to an image
    // before comparing.
    const QImage back = picture.canConvert<QImage>() ? picture.value<QImage>()
                                                     : picture.value<QPixmap>().toImage();
    EXPECT_EQ(back.size(), QSize(12, 8));
    // An exact match on one pixel means the colour survived unchanged, which a lossy picture
    // format would not guarantee.
    EXPECT_EQ(QColor(back.pixel(3, 3)), QColor(10, 120, 30));

    // Loading is not an edit: nothing to undo, nothing modified.
    EXPECT_FALSE(loaded.CanUndo());
    EXPECT_FALSE(b->isModified());

    // Once read, a document is written the same way each time: nothing drifts.
    const QString second = dir.file(QStringLiteral("second.doc"));
    const QString third = dir.file(QStringLiteral("third.doc"));
    loaded.SaveDocument(second, WordDocumentFormat);
    TextControl reloaded;
    reloaded.LoadDocument(second, WordDocumentFormat);
    reloaded.SaveDocument(third, WordDocumentFormat);
    QFile f2(second), f3(third);
    ASSERT_TRUE(f2.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f3.open(QIODevice::ReadOnly));
    // Compared as text so that a failure prints something readable.
    EXPECT_EQ(QString::fromUtf8(f3.readAll()), QString::fromUtf8(f2.readAll()));
}

TEST(TextFile, WordDocumentIsHtmlThatOfficeProgramsOpen)
{
    TempDir dir;
    TextControl t;
    t.InsertText(QStringLiteral("Fordulónap: 2026.12.31."));
    const QString path = dir.file(QStringLiteral("a.doc"));
    t.SaveDocument(path, WordDocumentFormat);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // These checks read the raw bytes instead of loading the file. The accented text must be found
    // as plain UTF-8, matching the declared charset, and not as HTML entities.
    EXPECT_TRUE(bytes.startsWith("<!DOCTYPE HTML"));
    EXPECT_TRUE(bytes.contains("<meta charset=\"utf-8\" />"));
    EXPECT_TRUE(bytes.contains("Fordulónap: 2026.12.31."));
}

TEST(TextFile, HandWrittenHtmlGivesFieldsAndLinks)
{
    // Templates may be written by hand: links to "#kfield_<n>" are text fields, other
    // links hyperlink fields; a number used twice gets a new one.
    QTextDocument doc;
    // Two links carry the number 7. The first keeps it and the second gets a new one, which must
    // also differ from the number given to the hyperlink, so that all three can be told apart.
    TextDocumentFile::fromHtml(
        doc, QStringLiteral("<p>Név: <a href=\"#kfield_7\">~Kv_Nev~</a> és "
                            "<a href=\"#kfield_7\">más </a>"
                            "<a href=\"https://example.hu\">link</a> vége</p>"));
    const auto fields = TextFields::list(&doc);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].id, 7);
    EXPECT_EQ(doc.toPlainText().mid(fields[0].start, fields[0].length()),
              QStringLiteral("~Kv_Nev~"));
    EXPECT_EQ(fields[0].type(), TextFields::TextField);
    // The space inside the link belongs to the field, so the range must include it.
    EXPECT_EQ(doc.toPlainText().mid(fields[1].start, fields[1].length()), QStringLiteral("más "));
    EXPECT_NE(fields[1].id, 7);
    EXPECT_EQ(doc.toPlainText().mid(fields[2].start, fields[2].length()), QStringLiteral("link"));
    EXPECT_EQ(fields[2].href, QStringLiteral("https://example.hu"));
    EXPECT_EQ(fields[2].type(), TextFields::HyperlinkField);
    EXPECT_NE(fields[2].id, fields[1].id);
    EXPECT_NE(fields[2].id, 7);
}

TEST(TextFile, PlainTextIsReadAsUtf8OrCodePage1250)
{
    TempDir dir;
    struct Case { const char* name; QByteArray bytes; QString text; };
    // No encoding is passed to the loader, so it has to work it out from the bytes. The byte order
    // mark must not appear in the text: the second case gives just two characters. The third is
    // not valid UTF-8 and is read as code page 1250, where 0xFB is "ű" and 0xF5 is "ő"; Latin-1
    // would give "û" and "õ".
    const Case cases[] = {
        {"utf8", QByteArray("Árvíztűrő\nsor"), QStringLiteral("Árvíztűrő\nsor")},
        {"bom", QByteArray("\xEF\xBB\xBFőŐ"), QStringLiteral("őŐ")},
        {"cp1250", QByteArray("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p"),
         QStringLiteral("Árvíztűrő tükörfúrógép")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString::fromLatin1(c.name) + ".txt", c.bytes);
        TextControl t;
        t.LoadDocument(path, PlainTextFormat);
        EXPECT_EQ(t.document()->toPlainText(), c.text);
        EXPECT_TRUE(TextFields::list(t.document()).isEmpty());
    }
}

TEST(TextFile, FailuresNameTheFileAndLeaveTheTextAlone)
{
    TempDir dir;
    // The name ends in ".doc", but the content is not the HTML that SaveDocument writes, so
    // loading must fail on what is in the file and not on its name.
    const QString binaryDoc =
        dir.write(QStringLiteral("old.doc"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest"));
    const QString pdf = dir.write(QStringLiteral("x.pdf"), QByteArray("%PDF-1.4"));
    struct Case { QString path; int format; };
    // Covers files that do not exist, content that cannot be read as a document, a folder in place
    // of a file, and PDF, which can be asked for when saving but is refused when loading.
    const Case loads[] = {
        {dir.file(QStringLiteral("nincs.doc")), WordDocumentFormat},
        {dir.file(QStringLiteral("nincs.txt")), PlainTextFormat},
        {binaryDoc, WordDocumentFormat},
        {pdf, PdfFormat},
        {dir.path(), WordDocumentFormat},   // a folder is no document
    };
    TextControl t;
    t.InsertText(QStringLiteral("megmarad"));
    for (const Case& c : loads) {
        SCOPED_TRACE(c.path.toStdString());
        // Caught by hand instead of with EXPECT_THROW, because the message and the path of the
        // error are checked as well. ADD_FAILURE is reached only when nothing was thrown.
        try {
            t.LoadDocument(c.path, c.format);
            ADD_FAILURE() << "no error";
        } catch (const TextFileError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(c.path));
            EXPECT_EQ(e.path(), c.path);
        }
        // A load that cleared the control before it found the error would fail here.
        EXPECT_EQ(t.document()->toPlainText(), QStringLiteral("megmarad"));
    }

    // The first two point into a folder that does not exist, and saving must not create it. The
    // third has a usable folder, so it is the plain text format itself that saving refuses.
    const Case saves[] = {
        {dir.file(QStringLiteral("nincs/mappa/a.doc")), WordDocumentFormat},
        {dir.file(QStringLiteral("nincs/mappa/a.pdf")), PdfFormat},
        {dir.file(QStringLiteral("a.txt")), PlainTextFormat},
    };
    for (const Case& c : saves) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_THROW(t.SaveDocument(c.path, c.format), TextFileError);
        // A refused save must not leave an empty or partial file behind.
        EXPECT_FALSE(QFile::exists(c.path));
    }
}

TEST(TextFile, SavingReplacesTheWholeFile)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("b.doc"));
    TextControl longer;
    // The first document is much longer than the second, so writing over it without cutting it off
    // would leave old bytes at the end of the file.
    longer.InsertText(QString(5000, u'x'));
    longer.SaveDocument(path);
    TextControl shorter;
    shorter.InsertText(QStringLiteral("rövid"));
    shorter.SaveDocument(path);
    TextControl back;
    back.LoadDocument(path);
    EXPECT_EQ(back.document()->toPlainText(), QStringLiteral("rövid"));
    // The folder must hold this one file only, so a temporary or backup file left by saving would
    // be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("b.doc")});
}

TEST(TextFile, TableDirectlyFollowedByTextGainsOneEmptyParagraphOnce)
{
    // QTextDocument's HTML reader always starts a new paragraph after a table; the first
    // round trip adds it, later ones keep the text as it is.
    TempDir dir;
    TextControl t;
    QTextCursor c(t.document());
    c.insertText(QStringLiteral("előtte"));
    c.insertBlock();
    c.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("cella"));
    // The cursor leaves the table for the paragraph right behind it. No block is inserted there,
    // so the text follows the table directly.
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("utána"));
    const QString path = dir.file(QStringLiteral("t.doc"));
    t.SaveDocument(path);
    TextControl once;
    once.LoadDocument(path);
    // The table's end accounts for one newline after "cella"; the second one comes from the added
    // empty paragraph.
    EXPECT_EQ(once.document()->toPlainText(), QStringLiteral("előtte\n\ncella\n\nutána"));
    once.SaveDocument(path);
    TextControl twice;
    twice.LoadDocument(path);
    // The second round trip is compared with the first, not with the original, because only from
    // then on does the text stay the same.
    EXPECT_EQ(twice.document()->toPlainText(), once.document()->toPlainText());
}
