// Search, selection, editing events, formats for the next insertion, zoom, dialogs, bars.
#include "common/ScriptedDialogs.h"
#include "QtPrint.h"
#include "common/TempDir.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QRawFont>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QFontMetrics>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Fills the control through its document rather than through InsertText, then empties the undo
// stacks, so the text counts as the starting state. Tests that go on to check CanUndo() or call
// Undo() rely on this: only what they do themselves can be taken back.
void setText(TextControl& t, const QString& text)
{
    t.document()->setPlainText(text);
    t.document()->clearUndoRedoStacks();
}

} // namespace

TEST(TextEditing, FindTextSelectsTheFirstOccurrenceFromAPosition)
{
    TextControl t;
    // The offsets in the table come from this text: the first line has 17 characters and its
    // newline sits at 17, "Ügyfél: " fills 18 to 25, so the markers start at 26 and 41 and the
    // lower-case word at 53.
    setText(t, QStringLiteral("Dátum: 2025.01.31\nÜgyfél: ~FejUgyfel~ és ~FejUgyfel~ dátum"));
    struct Case { const char* text; int start; int expected; };
    // The start position is inclusive. From 0 the marker is found at 26; from 27, one past its
    // first character, the search goes on to 41; from 42 nothing is left. An empty text and a
    // start far past the end both give -1 rather than an error or a match.
    const Case cases[] = {
        {"Dátum: ", 0, 0},
        {"~FejUgyfel~", 0, 26},
        {"~FejUgyfel~", 27, 41},
        {"~FejUgyfel~", 42, -1},
        {"dátum", 0, 53},        // case counts
        {"nincs benne", 0, -1},
        {"", 0, -1},
        {"Dátum", 10000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case starts from a caret at 5, a position no case expects as a result, so a failed
        // search that moved the selection would show.
        t.setSelStart(5);
        const int pos = t.FindText(QString::fromUtf8(c.text), c.start, TextControl::FindNoMessage);
        EXPECT_EQ(pos, c.expected);
        if (c.expected >= 0) {
            EXPECT_EQ(t.SelStart(), c.expected);
            EXPECT_EQ(t.SelText(), QString::fromUtf8(c.text));
        } else {
            EXPECT_EQ(t.SelStart(), 5);   // selection untouched
            EXPECT_EQ(t.SelLength(), 0);
        }
    }
}

// Compares two ways to fill a repeated marker: a loop of FindText and setSelText, and a single
// ReplaceAll. Both must make two replacements and end with the same text.
TEST(TextEditing, PlaceholderThatOccursTwiceIsReplacedEverywhere)
{
    const QString text = QStringLiteral("Ügyfél: ~Ugyfel_Nev~.\nTisztelt ~Ugyfel_Nev~!");
    const QString expected = QStringLiteral("Ügyfél: Példa Kft.\nTisztelt Példa Kft!");
    // The windows' loop: find from the start, replace the selection, until -1.
    TextControl loop;
    setText(loop, text);
    int rounds = 0;
    // Starting again from 0 each time works because the replacement does not contain the marker,
    // so every round leaves one fewer. The limit of 10 rounds keeps a broken replacement from
    // hanging the test.
    while (loop.FindText(QStringLiteral("~Ugyfel_Nev~"), 0, 16) != -1 && rounds < 10) {
        loop.setSelText(QStringLiteral("Példa Kft"));
        ++rounds;
    }
    EXPECT_EQ(rounds, 2);
    EXPECT_EQ(loop.document()->toPlainText(), expected.left(expected.size() - 1) + u'!');

    TextControl all;
    setText(all, text);
    EXPECT_EQ(all.ReplaceAll(QStringLiteral("~Ugyfel_Nev~"), QStringLiteral("Példa Kft")), 2);
    EXPECT_EQ(all.document()->toPlainText(), expected);
    // A replacement that holds the marker itself ends too.
    EXPECT_EQ(all.ReplaceAll(QStringLiteral("Példa"), QStringLiteral("Példa Példa")), 2);
    // Both occurrences became two, which makes four. If inserted text were searched again, the
    // marker inside the replacement would keep matching.
    EXPECT_EQ(all.document()->toPlainText().count(QStringLiteral("Példa")), 4);
}

// A found position serves as the anchor for a longer selection: FindText selects only the label,
// setSelLength stretches that to the whole date, and setSelText replaces it. The second date on
// the line must stay as it is.
TEST(TextEditing, DateLineIsRewrittenThroughTheSelection)
{
    TextControl t;
    setText(t, QStringLiteral("Fej\nDátum: 2025.01.31 és Dátum: 2024.12.31"));
    ASSERT_EQ(t.FindText(QStringLiteral("Dátum: ")), 4);
    // The label "Dátum: " has 7 characters and the date 10. The start stays at 4, so the selection
    // covers 4 to 21.
    t.setSelLength(17);
    EXPECT_EQ(t.SelText(), QStringLiteral("Dátum: 2025.01.31"));
    t.setSelText(QStringLiteral("Dátum: 2026.05.14"));
    EXPECT_EQ(t.document()->toPlainText(),
              QStringLiteral("Fej\nDátum: 2026.05.14 és Dátum: 2024.12.31"));
    EXPECT_EQ(t.SelLength(), 0);
    // After a replacement the caret stands behind the new text with nothing selected: 4 + 17 = 21.
    EXPECT_EQ(t.SelStart(), 21);
    // Past the end the selection stops at the end.
    t.setSelStart(32);
    // The second date starts at 32 and the text ends at 42, so a length of 1000 is cut down to 10.
    t.setSelLength(1000);
    EXPECT_EQ(t.SelText(), QStringLiteral("2024.12.31"));
}

TEST(TextEditing, ChangeIsRaisedByTextChangesNotByLoadingOrFormatting)
{
    // The windows count change events: after a template is loaded and filled, the first
    // event is not the user's edit and every later one is. Loading and marking the fields
    // must raise none; each change of the text, by code or by the user, raises one.
    TempDir dir;
    const QString path = dir.write(QStringLiteral("a.txt"), QByteArray("Szöveg ~Kv_Nev~ itt ~Kv_Nev~"));
    TextControl t;
    t.show();
    // The spy is connected before the file is loaded, so an event raised by LoadDocument would be
    // counted too.
    QSignalSpy changes(&t, &TextControl::Change);

    t.LoadDocument(path, PlainTextFormat);
    t.setSelStart(0);
    t.setSelLength(3);
    t.setForeColor(Qt::blue);
    t.setFontUnderline(true);
    t.setFontName(QStringLiteral("Serif"));
    // With FormatSelection off the next colour applies to the whole text instead of the three
    // selected characters. Neither way of formatting by code may raise an event.
    t.setFormatSelection(false);
    t.setForeColor(Qt::black);
    t.setFormatSelection(true);
    t.setZoomFactor(150);
    EXPECT_EQ(changes.count(), 0);

    struct Step { const char* what; std::function<void()> run; int events; };
    // The steps share one control and build on each other, so their order matters. The field is
    // inserted at 0 and leaves the caret behind it, "x" goes there, "y" then replaces the "S" that
    // follows, and the typed "ab" comes after it. ReplaceAll counts as one change however many
    // places it touches, while typing counts one for each key.
    const Step steps[] = {
        {"filling a placeholder", [&] { t.FindText(QStringLiteral("~Kv_Nev~")); t.setSelText(QStringLiteral("Név")); }, 1},
        {"replacing nothing", [&] { t.setSelStart(0); t.setSelText(QString()); }, 0},
        {"replacing every occurrence", [&] { t.ReplaceAll(QStringLiteral("~Kv_Nev~"), QStringLiteral("Név")); }, 1},
        {"replacing what is not there", [&] { t.ReplaceAll(QStringLiteral("nincs"), QStringLiteral("x")); }, 0},
        {"a field by code", [&] { t.setSelStart(0); t.InsertTextField(QStringLiteral("mező")); }, 1},
        {"insertion at the caret", [&] { t.InsertText(QStringLiteral("x")); }, 1},
        {"insertion over a selection", [&] { t.setSelLength(1); t.InsertText(QStringLiteral("y")); }, 1},
        {"typing", [&] { QTest::keyClicks(t.editor(), QStringLiteral("ab")); }, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Cleared before each step so that the count belongs to that step alone.
        changes.clear();
        step.run();
        EXPECT_EQ(changes.count(), step.events);
    }
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral("mezőxyabzöveg Név itt Név"));
    changes.clear();
    EXPECT_TRUE(t.Undo());
    // Only a lower bound: undoing must be reported as a change, but the number of events it takes
    // is left open.
    EXPECT_GE(changes.count(), 1);
}

// Follows one text through undo, cut and paste, then switches to read-only and repeats the editing
// commands, which must all be refused while copying still works.
TEST(TextEditing, UndoClipboardAndReadOnly)
{
    TextControl t;
    setText(t, QStringLiteral("alma körte"));
    EXPECT_FALSE(t.CanUndo());
    EXPECT_FALSE(t.Undo());
    // Position 10 is the end of "alma körte", so the insertion is appended and one Undo() brings
    // back exactly the starting text.
    t.setSelStart(10);
    t.InsertText(QStringLiteral(" szilva"));
    EXPECT_TRUE(t.CanUndo());
    EXPECT_TRUE(t.Undo());
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral("alma körte"));

    t.setSelStart(0);
    // A caret without a selection leaves nothing to copy; CanCopy() turns true only once the four
    // characters are selected.
    EXPECT_FALSE(t.CanCopy());
    t.setSelLength(4);
    EXPECT_TRUE(t.CanCopy());
    t.Clipboard(TextControl::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alma"));
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral(" körte"));
    EXPECT_TRUE(t.CanPaste());
    // Cutting "alma" left six characters, so 6 is the end of the text and the paste lands there.
    t.setSelStart(6);
    t.Clipboard(TextControl::Paste);
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral(" körtealma"));

    t.setReadOnly(true);
    EXPECT_TRUE(t.ReadOnly());
    // The clipboard still holds "alma" from the cut, so it is the read-only state alone that makes
    // CanPaste() false.
    EXPECT_FALSE(t.CanPaste());
    t.setSelStart(0);
    t.setSelLength(3);
    t.Clipboard(TextControl::Cut);
    t.InsertText(QStringLiteral("x"));
    t.Clipboard(TextControl::Paste);
    // There are earlier edits that could be undone, yet Undo() must refuse as well, because it
    // would change a read-only text.
    EXPECT_FALSE(t.Undo());
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral(" körtealma"));
    t.Clipboard(TextControl::Copy);
    // The three characters selected before the refused commands are still selected, and copying
    // them replaces "alma" on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral(" kö"));
}

TEST(TextEditing, FontNameAppliesToTheNextInsertionThenGoesBack)
{
    // The tick mark: three characters in another font, typing goes on in the old one.
    TextControl t;
    setText(t, QStringLiteral("Kész"));
    // The caret goes to the end of the four characters, so the inserted ones take positions 4 to
    // 7: space, tick, space and "x".
    t.setSelStart(4);
    const QString before = t.FontName();
    t.setFontName(QStringLiteral("Symbol"));
    t.InsertText(QStringLiteral(" "));
    t.setFontName(QStringLiteral("Symbol"));
    t.InsertText(QString(QChar(0xD6)));
    t.setFontName(QStringLiteral("Symbol"));
    t.InsertText(QStringLiteral(" "));
    t.setFontName(before);
    t.InsertText(QStringLiteral("x"));
    // A QTextCursor without a selection reports the format of the character before it, hence pos +
    // 1 to read the one at pos. Text that names no family gives an empty list, and value(0) turns
    // that into an empty string instead of failing.
    auto familyAt = [&](int pos) {
        QTextCursor c(t.document());
        c.setPosition(pos + 1);
        return c.charFormat().fontFamilies().toStringList().value(0);
    };
    EXPECT_EQ(familyAt(3), QString());   // the old text untouched
    // The Symbol font of this system draws none of its signs: the three characters take
    // a font that draws the tick, or it would show as a blank.
    for (int pos : {4, 5, 6}) {
        EXPECT_NE(familyAt(pos), QStringLiteral("Symbol")) << pos;
        EXPECT_FALSE(familyAt(pos).isEmpty()) << pos;
    }
    // QRawFont stands for one physical font, so this asks whether the chosen font itself has the
    // sign. Qt's usual fallback to other fonts cannot make the check pass.
    EXPECT_TRUE(QRawFont::fromFont(QFont(familyAt(5))).supportsCharacter(QChar(0x221A)))
        << familyAt(5).toStdString();
    EXPECT_EQ(familyAt(7), before);
    // Code 214 of the Symbol font is its radical sign, the tick; no "Ö" may show.
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral("Kész √ x"));
    // Only the Symbol font has signs of its own.
    t.setFontName(QStringLiteral("Arial"));
    // The same character code as before, 0xD6, must now stay "Ö": the translation depends on the
    // font set at the moment of insertion.
    t.InsertText(QString(QChar(0xD6)));
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral("Kész √ xÖ"));
}

// Switches FormatSelection off and on around the same selection of "egy" and watches the end of
// the text, which lies outside that selection.
TEST(TextEditing, FormatSelectionOffFormatsTheWholeText)
{
    TextControl t;
    setText(t, QStringLiteral("egy\nkettő"));
    t.setSelStart(0);
    t.setSelLength(3);
    t.setFormatSelection(false);
    t.setFontUnderline(true);
    // This cursor stays at the end of the document and is read twice. The underline must reach it
    // while FormatSelection is off, and removing the underline from "egy" with FormatSelection on
    // must leave it there.
    QTextCursor c(t.document());
    c.movePosition(QTextCursor::End);
    EXPECT_TRUE(c.charFormat().fontUnderline());
    t.setFormatSelection(true);
    t.setSelStart(0);
    t.setSelLength(3);
    t.setFontUnderline(false);
    EXPECT_TRUE(c.charFormat().fontUnderline());
}

TEST(TextEditing, ZoomStaysWithinItsRangeAndTellsTheWindow)
{
    TextControl t;
    setText(t, QStringLiteral("nagyítás"));
    QSignalSpy zoomed(&t, &TextControl::Zoomed);
    struct Case { int set; int expected; };
    // Values outside 10 to 1000 are moved to the nearer limit, so 5 becomes 10 and 1500 becomes
    // 1000. Each case differs from the factor before it, so each must raise one event.
    const Case cases[] = {{250, 250}, {5, 10}, {1500, 1000}, {100, 100}};
    for (const Case& c : cases) {
        t.setZoomFactor(c.set);
        EXPECT_EQ(t.ZoomFactor(), c.expected) << c.set;
    }
    t.setZoomFactor(100);   // no change, no event
    ASSERT_EQ(zoomed.count(), 4);
    // The second event came from the request for 5. It carries 10, the factor really in force.
    EXPECT_EQ(zoomed[1][0].toInt(), 10);
    // Zooming does not change the pages.
    const int pages = t.CurrentPages();
    t.setZoomFactor(400);
    EXPECT_EQ(t.CurrentPages(), pages);
}

// Drives the search dialog through its widgets and public methods instead of through clicks. The
// same dialog object first searches and then replaces, and its messages go to ScriptedDialogs, so
// no real message box stops the test.
TEST(TextEditing, FindDialogsFindAndReplaceAndTellTheUser)
{
    ScriptedDialogs dialogs;
    TextControl t;
    setText(t, QStringLiteral("~X~ egy ~x~ kettő ~X~"));
    t.SearchDialog(TextControl::FindDialog);
    TextFindDialog* d = t.searchDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->replaceMode());
    EXPECT_FALSE(d->isModal());

    d->findEdit()->setText(QStringLiteral("~X~"));
    // With case respected only the markers at 0 and 18 match, and the "~x~" at 8 is skipped.
    d->matchCaseBox()->setChecked(true);
    t.setSelStart(0);
    EXPECT_TRUE(d->findNext());
    EXPECT_EQ(t.SelStart(), 0);
    // The first hit is still selected, so this search has to go on behind it or it would find 0
    // again. The third search does not wrap round to the start; it reports that nothing was found.
    EXPECT_TRUE(d->findNext());
    EXPECT_EQ(t.SelStart(), 18);
    EXPECT_FALSE(d->findNext());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("A keresett szöveg nem található: \"~X~\""));

    QSignalSpy changes(&t, &TextControl::Change);
    t.SearchDialog(TextControl::FindReplaceDialog);
    // The pointer fetched earlier is still good: asking for the replace dialog switches the
    // existing one over.
    EXPECT_TRUE(d->replaceMode());
    d->findEdit()->setText(QStringLiteral("~x~"));
    d->replaceEdit()->setText(QStringLiteral("Y"));
    d->matchCaseBox()->setChecked(false);
    // Ignoring case makes all three markers match. The last hit was at 18, so a count of 3 also
    // shows that the text before it is included.
    EXPECT_EQ(d->replaceAllOccurrences(), 3);
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.last().text, QStringLiteral("Cserék száma: 3"));
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral("Y egy Y kettő Y"));
    EXPECT_GE(changes.count(), 1);
    EXPECT_TRUE(t.Undo());   // one step takes back every replacement
    EXPECT_EQ(t.document()->toPlainText(), QStringLiteral("~X~ egy ~x~ kettő ~X~"));
}

TEST(TextEditing, BarsFollowTheControl)
{
    // The bars are declared after the control and so are destroyed before it, with the ruler and
    // the status bar still attached at that point.
    TextControl t;
    TextButtonBar bar;
    TextRuler ruler;
    TextStatusBar status;
    t.setButtonBar(&bar);
    t.setRuler(&ruler);
    t.setStatusBar(&status);
    setText(t, QStringLiteral("első sor\nmásodik sor"));
    QSignalSpy changes(&t, &TextControl::Change);

    // The bars catch up when the program next waits for the user.
    auto settle = [] { QCoreApplication::processEvents(); };

    t.setSelStart(0);
    t.setSelLength(4);
    bar.boldAction()->trigger();
    QTextCursor c(t.document());
    // Position 2 reads the format of the second character, which lies within the four selected
    // ones.
    c.setPosition(2);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_GE(changes.count(), 1);   // the user's formatting is an edit
    settle();
    EXPECT_TRUE(bar.boldAction()->isChecked());

    // The second line starts at 9, so 13 is behind its fourth character. Lines and columns are
    // counted from 1, which gives column 5.
    t.setSelStart(13);   // "második sor", after "máso"
    settle();
    EXPECT_FALSE(bar.boldAction()->isChecked());
    EXPECT_EQ(status.lineText(), QStringLiteral("Sor: 2"));
    EXPECT_EQ(status.columnText(), QStringLiteral("Oszlop: 5"));
    // The page text is refreshed by an explicit call here, not left to settle().
    status.refreshPage();
    EXPECT_EQ(status.pageText(), QStringLiteral("Oldal: 1/1"));

    // A detached bar has no control to act on, so it must disable itself.
    t.setButtonBar(nullptr);
    EXPECT_FALSE(bar.isEnabled());
}

TEST(TextEditing, RulerBesideTheControlPaints)
{
    // As in the main window: the ruler above the editor, both children of one pane.
    QWidget pane;
    // The pane is on the stack and owns the layout, the ruler and the control through Qt's parent
    // links, so nothing is deleted by hand.
    auto* layout = new QVBoxLayout(&pane);
    auto* ruler = new TextRuler(&pane);
    auto* t = new TextControl(&pane);
    layout->addWidget(ruler);
    layout->addWidget(t);
    t->setRuler(ruler);
    setText(*t, QStringLiteral("első sor"));
    pane.resize(600, 400);
    pane.show();
    // grab() renders the widget at once, so the ruler's painting code runs here without waiting
    // for a paint event.
    const QImage image = ruler->grab().toImage();
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), ruler->width());
}

// A button that draws a character the installed fonts lack shows an empty box.
TEST(TextEditing, EveryButtonOfTheBarShowsWhatTheFontsCanDraw)
{
    TextButtonBar bar;
    int iconButtons = 0;
    for (QAction* a : bar.actions()) {
        // Separators draw no character, and a QWidgetAction brings its own widget, so neither has
        // a text to check.
        if (a->isSeparator() || qobject_cast<QWidgetAction*>(a))
            continue;
        SCOPED_TRACE(a->toolTip().toStdString());
        EXPECT_FALSE(a->toolTip().isEmpty());
        if (!a->icon().isNull()) {
            ++iconButtons;
            continue;
        }
        const QFontMetrics metrics(a->font());
        const QString text = a->text();
        ASSERT_FALSE(text.isEmpty());
        // Going by whole code points keeps a character outside the basic plane in one piece; as
        // UTF-16 it would be two halves that no font contains.
        for (const uint ch : text.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(ch)) << "U+" << QString::number(ch, 16).toStdString();
    }
    // The four alignments are drawn.
    EXPECT_EQ(iconButtons, 4);
    for (Qt::Alignment al : {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify})
        EXPECT_FALSE(bar.alignAction(al)->icon().isNull());
}
