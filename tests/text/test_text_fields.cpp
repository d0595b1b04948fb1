// Text fields: enumeration, the current field, marking them, clicking them.
#include "QtPrint.h"
#include "platform/text/TextControl.h"
#include "platform/text/TextFields.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// "Név: [~Kv_Nev~], cím: [~Kv_Cim~] és [www.mkvk.hu](link) vége."
struct FieldDoc
{
    // The tests use the control directly. The three ids are the numbers InsertTextField returned,
    // and 0 is the value that stands for no field.
    TextControl t;
    int name = 0, address = 0, link = 0;
    FieldDoc()
    {
        t.InsertText(QStringLiteral("Név: "));
        name = t.InsertTextField(QStringLiteral("~Kv_Nev~"));
        // A field is a run of characters that carry an id in their format. Inserting the text
        // between fields with an empty format keeps it from inheriting that id and lengthening the
        // field before it.
        t.editor()->textCursor().insertText(QStringLiteral(", cím: "), QTextCharFormat());
        address = t.InsertTextField(QStringLiteral("~Kv_Cim~"));
        t.editor()->textCursor().insertText(QStringLiteral(" és "), QTextCharFormat());
        link = t.InsertTextField(QStringLiteral("www.mkvk.hu"), QStringLiteral("https://www.mkvk.hu"));
        t.editor()->textCursor().insertText(QStringLiteral(" vége."), QTextCharFormat());
    }
    // The end is exclusive, as FieldEnd() gives it: "Név: " takes 0 to 4 and the first field eight
    // characters, so text(5, 13) returns "~Kv_Nev~".
    QString text(int start, int end) const
    {
        return t.document()->toPlainText().mid(start, end - start);
    }
};

} // namespace

TEST(TextFields, EnumerationRunsInDocumentOrderAndEndsWithZero)
{
    FieldDoc d;
    QList<int> seen;
    // Zero has two roles: passed in, it asks for the first field, and as a result it means there
    // are no more. An id that no field has, such as 999, also gives 0, so a walk cannot run on
    // from it.
    for (int id = d.t.NextTextField(0, TextControl::AllTextFields); id != 0;
         id = d.t.NextTextField(id, TextControl::AllTextFields))
        seen << id;
    EXPECT_EQ(seen, (QList<int>{d.name, d.address, d.link}));
    EXPECT_EQ(d.t.NextTextField(999), 0);

    TextControl empty;
    EXPECT_EQ(empty.NextTextField(0), 0);
}

TEST(TextFields, CurrentFieldGivesItsRange)
{
    FieldDoc d;
    struct Case { int id; const char* text; };
    const Case cases[] = {{d.name, "~Kv_Nev~"}, {d.address, "~Kv_Cim~"}, {d.link, "www.mkvk.hu"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        d.t.setFieldCurrent(c.id);
        EXPECT_EQ(d.t.FieldCurrent(), c.id);
        EXPECT_EQ(d.text(d.t.FieldStart(), d.t.FieldEnd()), QString::fromUtf8(c.text));
        EXPECT_EQ(d.t.FieldText(c.id), QString::fromUtf8(c.text));
    }
    // The caret inside a field makes it current; outside every field there is none.
    d.t.setSelStart(d.t.document()->toPlainText().indexOf(QStringLiteral("Cim")));
    EXPECT_EQ(d.t.FieldCurrent(), d.address);
    d.t.setSelStart(1);
    EXPECT_EQ(d.t.FieldCurrent(), 0);
    // Without a current field both ends are -1, so their difference is 0 and a selection built
    // from them is empty.
    EXPECT_EQ(d.t.FieldStart(), -1);
    EXPECT_EQ(d.t.FieldEnd(), -1);
}

TEST(TextFields, MarkingEveryFieldLeavesTheCaretAndTheRestOfTheText)
{
    // The routine the windows run after each load: every field blue and underlined.
    FieldDoc d;
    d.t.setSelStart(3);
    const int caret = d.t.SelStart();
    for (int id = d.t.NextTextField(0); id != 0; id = d.t.NextTextField(id)) {
        d.t.setFieldCurrent(id);
        d.t.setFormatSelection(true);
        d.t.setSelStart(d.t.FieldStart());
        // The field's ends are read again after the caret has moved to its start, so the routine
        // depends on a caret at that edge still counting as inside the field.
        d.t.setSelLength(d.t.FieldEnd() - d.t.FieldStart());
        d.t.setForeColor(QColor(0, 0, 255));
        d.t.setFontUnderline(true);
    }
    d.t.setSelStart(caret);
    EXPECT_EQ(d.t.SelStart(), caret);
    EXPECT_EQ(d.t.SelLength(), 0);

    const QString plain = d.t.document()->toPlainText();
    // Checks each character separately, so formatting that spills over by a single position on
    // either side of a field is caught.
    for (int pos = 0; pos < plain.size(); ++pos) {
        QTextCursor c(d.t.document());
        c.setPosition(pos);
        c.setPosition(pos + 1, QTextCursor::KeepAnchor);
        // intProperty() gives 0 where the property is not set, and ids are above 0. An unset
        // foreground likewise reads as black, so plain text passes the colour comparison below.
        const bool inField = c.charFormat().intProperty(TextFields::FieldIdProperty) > 0;
        SCOPED_TRACE(pos);
        EXPECT_EQ(c.charFormat().fontUnderline(), inField);
        EXPECT_EQ(c.charFormat().foreground().color() == QColor(0, 0, 255), inField);
    }
    EXPECT_EQ(TextFields::list(d.t.document()).size(), 3);

    // After the walk the fields still follow the text as it changes.
    d.t.setSelStart(0);
    // Seven characters in front move the address field from 20 to 27; replacing the name with one
    // two characters shorter then moves it back to 25. Its range has to follow both times.
    d.t.InsertText(QStringLiteral("Ügyfél "));
    d.t.setFieldCurrent(d.address);
    EXPECT_EQ(d.text(d.t.FieldStart(), d.t.FieldEnd()), QStringLiteral("~Kv_Cim~"));
    ASSERT_GE(d.t.FindText(QStringLiteral("~Kv_Nev~")), 0);
    d.t.setSelText(QStringLiteral("Kovács"));
    d.t.setFieldCurrent(d.address);
    EXPECT_EQ(d.text(d.t.FieldStart(), d.t.FieldEnd()), QStringLiteral("~Kv_Cim~"));
    EXPECT_EQ(d.t.FieldText(d.name), QStringLiteral("Kovács"));
    // One step back undoes the replacement, and the restored text must belong to the field again.
    EXPECT_TRUE(d.t.Undo());
    EXPECT_EQ(d.t.FieldText(d.name), QStringLiteral("~Kv_Nev~"));
}

TEST(TextFields, ReplacingAFieldsTextKeepsTheField)
{
    FieldDoc d;
    ASSERT_GE(d.t.FindText(QStringLiteral("~Kv_Nev~")), 0);
    // The new text is longer than the old one, and all of it has to take over the field's id, not
    // just the first eight characters.
    d.t.setSelText(QStringLiteral("Kovács Ödön"));
    EXPECT_EQ(d.t.FieldText(d.name), QStringLiteral("Kovács Ödön"));
    EXPECT_EQ(d.t.FieldText(d.address), QStringLiteral("~Kv_Cim~"));
    d.t.setFieldCurrent(d.name);
    EXPECT_EQ(d.text(d.t.FieldStart(), d.t.FieldEnd()), QStringLiteral("Kovács Ödön"));
}

TEST(TextFields, ClickOnAFieldReportsItsContentsOnlyWhileLinksAreEnabled)
{
    FieldDoc d;
    d.t.resize(600, 200);
    // The control is given a size and shown so that the text is laid out and a position can be
    // turned into a point to click.
    d.t.show();
    QSignalSpy clicks(&d.t, &TextControl::ViewClicked);
    auto clickOn = [&](const QString& text) {
        QTextCursor c(d.t.document());
        // Two characters in, the click falls inside the field and not on its edge. cursorRect()
        // works in viewport coordinates, so the click goes to the viewport and not to the editor.
        c.setPosition(d.t.document()->toPlainText().indexOf(text) + 2);
        const QRect r = d.t.editor()->cursorRect(c);
        QTest::mouseClick(d.t.editor()->viewport(), Qt::LeftButton, {}, r.center());
    };

    clickOn(QStringLiteral("~Kv_Cim~"));
    EXPECT_EQ(clicks.count(), 0);

    d.t.setEnableHyperlinks(true);
    clickOn(QStringLiteral("~Kv_Cim~"));
    clickOn(QStringLiteral("www.mkvk"));
    clickOn(QStringLiteral("vége"));
    // Three clicks but two events: "vége" is plain text. A text field reports its own text, while
    // a hyperlink reports its target instead of the words shown.
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks[0][0].toInt(), int(TextFields::TextField));
    EXPECT_EQ(clicks[0][1].toString(), QStringLiteral("~Kv_Cim~"));
    EXPECT_EQ(clicks[1][0].toInt(), int(TextFields::HyperlinkField));
    EXPECT_EQ(clicks[1][1].toString(), QStringLiteral("https://www.mkvk.hu"));
}
