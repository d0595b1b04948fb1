/*
 * Builds the formatting buttons and carries the user's choices to the attached control, and the
 * format at its caret back to the buttons. A choice of font, size or style becomes a
 * QTextCharFormat holding just that property and goes through mergeFormat; alignment and lists act
 * on paragraphs through setAlignment and toggleList. In the other direction refresh reads the
 * editor and sets the boxes and buttons, which must not be taken for a user's choice. Until a
 * control is attached the bar is disabled.
 */
#include "platform/text/TextButtonBar.h"

#include "platform/text/TextControl.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

namespace {

// The button's own letter is drawn in the style it switches on. The style is a plain function
// pointer, so the lambdas passed in cannot capture anything.
QAction* styledAction(QToolBar* bar, const QString& text, const QString& tip,
                      void (*style)(QFont&))
{
    QAction* a = bar->addAction(text);
    a->setToolTip(tip);
    a->setCheckable(true);
    QFont f = a->font();
    style(f);
    a->setFont(f);
    return a;
}

// The four alignments drawn as lines of text, so that they do not depend on a symbol
// that the installed fonts may lack.
QIcon alignmentIcon(Qt::Alignment alignment)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    const int lengths[] = {14, 9, 14, 11, 14};
    for (int i = 0; i < 5; ++i) {
        const int y = 2 + i * 3;
        int length = lengths[i];
        // Justified text is four full lines and a short last one of 8; the other alignments use
        // the uneven lengths of the table.
        if (alignment & Qt::AlignJustify)
            length = i == 4 ? 8 : 14;
        int x = 1;
        // Lines lie between x = 1 and x = 15. The second one, 9 long, starts at 1 + (14 - 9) / 2 =
        // 3 when centred and at 15 - 9 = 6 when aligned right.
        if (alignment & Qt::AlignHCenter)
            x = 1 + (14 - length) / 2;
        else if (alignment & Qt::AlignRight)
            x = 15 - length;
        p.drawLine(QPointF(x, y + 0.5), QPointF(x + length, y + 0.5));
    }
    return QIcon(pixmap);
}

} // namespace

TextButtonBar::TextButtonBar(QWidget* parent) : QToolBar(parent)
{
    setObjectName(QStringLiteral("TextButtonBar"));
    m_font = new QFontComboBox(this);
    m_font->setToolTip(QStringLiteral("Betűtípus"));
    addWidget(m_font);
    m_size = new QComboBox(this);
    m_size->setEditable(true);
    m_size->setToolTip(QStringLiteral("Betűméret"));
    for (int s : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 28, 36, 48, 72})
        m_size->addItem(QString::number(s));
    addWidget(m_size);
    addSeparator();

    m_bold = styledAction(this, QStringLiteral("F"), QStringLiteral("Félkövér"),
                          [](QFont& f) { f.setBold(true); });
    m_italic = styledAction(this, QStringLiteral("D"), QStringLiteral("Dőlt"),
                            [](QFont& f) { f.setItalic(true); });
    m_underline = styledAction(this, QStringLiteral("A"), QStringLiteral("Aláhúzott"),
                               [](QFont& f) { f.setUnderline(true); });
    addSeparator();

    // An action group is exclusive by default, so checking one alignment unchecks the other three;
    // refresh relies on this and checks just one.
    m_align = new QActionGroup(this);
    auto alignAct = [this](Qt::Alignment alignment, const QString& tip) {
        QAction* a = addAction(alignmentIcon(alignment), tip);
        a->setToolTip(tip);
        a->setCheckable(true);
        m_align->addAction(a);
        return a;
    };
    m_left = alignAct(Qt::AlignLeft, QStringLiteral("Balra igazítás"));
    m_center = alignAct(Qt::AlignHCenter, QStringLiteral("Középre igazítás"));
    m_right = alignAct(Qt::AlignRight, QStringLiteral("Jobbra igazítás"));
    m_justify = alignAct(Qt::AlignJustify, QStringLiteral("Sorkizárt"));
    addSeparator();
    m_bullets = addAction(QStringLiteral("•"));
    m_bullets->setToolTip(QStringLiteral("Felsorolás"));
    m_bullets->setCheckable(true);
    m_numbers = addAction(QStringLiteral("1."));
    m_numbers->setToolTip(QStringLiteral("Számozás"));
    m_numbers->setCheckable(true);

    // This signal also comes when code changes the font, which is why refresh blocks the box's
    // signals while it sets it.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& font) {
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        mergeFormat(f);
    });
    // textActivated answers the user's choice, not setEditText, so showing a size in refresh does
    // not format the text.
    connect(m_size, &QComboBox::textActivated, this, [this](const QString& text) {
        bool ok = false;
        // "10,5" as a Hungarian types it, "10.5" as well.
        const qreal size = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // Text that is no number, zero and negative sizes are ignored, and the format stays as it
        // was.
        if (!ok || size <= 0)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
    });
    // triggered, unlike toggled, is not raised by setChecked, so refresh can set the buttons
    // without formatting the text.
    connect(m_bold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(m_italic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(m_underline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    connect(m_left, &QAction::triggered, this, [this] { setAlignment(Qt::AlignLeft); });
    connect(m_center, &QAction::triggered, this, [this] { setAlignment(Qt::AlignHCenter); });
    connect(m_right, &QAction::triggered, this, [this] { setAlignment(Qt::AlignRight); });
    connect(m_justify, &QAction::triggered, this, [this] { setAlignment(Qt::AlignJustify); });
    connect(m_bullets, &QAction::triggered, this,
            [this] { toggleList(QTextListFormat::ListDisc); });
    connect(m_numbers, &QAction::triggered, this,
            [this] { toggleList(QTextListFormat::ListDecimal); });
    setEnabled(false);
}

void TextButtonBar::attach(TextControl* control)
{
    // With nullptr the bar is disabled and keeps showing the last format, since refresh returns at
    // once without a control.
    m_control = control;
    setEnabled(control != nullptr);
    refresh();
}

QAction* TextButtonBar::alignAction(Qt::Alignment alignment) const
{
    // The flags are tested one by one because the editor's alignment may carry others such as
    // AlignAbsolute. Whatever is neither centred, right nor justified counts as left.
    if (alignment & Qt::AlignHCenter)
        return m_center;
    if (alignment & Qt::AlignRight)
        return m_right;
    if (alignment & Qt::AlignJustify)
        return m_justify;
    return m_left;
}

void TextButtonBar::refresh()
{
    if (!m_control)
        return;
    m_refreshing = true;
    QTextEdit* editor = m_control->editor();
    const QTextCharFormat f = editor->currentCharFormat();
    m_font->blockSignals(true);
    m_font->setCurrentFont(QFont(m_control->FontName()));
    m_font->blockSignals(false);
    // Text without a size of its own is shown with that of the document's default font.
    const qreal size = f.hasProperty(QTextFormat::FontPointSize)
        ? f.fontPointSize()
        : m_control->document()->defaultFont().pointSizeF();
    m_size->setEditText(QString::number(size));
    // Weights heavier than Bold show as bold too.
    m_bold->setChecked(f.fontWeight() >= QFont::Bold);
    m_italic->setChecked(f.fontItalic());
    m_underline->setChecked(f.fontUnderline());
    alignAction(editor->alignment())->setChecked(true);
    const QTextList* list = editor->textCursor().currentList();
    // 0 is neither of the two list styles, so outside a list both buttons come out unchecked.
    const int style = list ? list->format().style() : 0;
    m_bullets->setChecked(style == QTextListFormat::ListDisc);
    m_numbers->setChecked(style == QTextListFormat::ListDecimal);
    m_refreshing = false;
}

void TextButtonBar::mergeFormat(const QTextCharFormat& format)
{
    // While refresh runs, nothing may be written back into the text it is reading from.
    if (!m_control || m_refreshing || m_control->ReadOnly())
        return;
    m_control->editor()->mergeCurrentCharFormat(format);
    // Clicking in the bar or choosing from a box can take the focus; it goes back to the text so
    // that typing continues there.
    m_control->editor()->setFocus();
}

void TextButtonBar::setAlignment(Qt::Alignment alignment)
{
    if (!m_control || m_control->ReadOnly())
        return;
    // AlignAbsolute makes left and right mean the sides of the page; without it they would swap in
    // right-to-left paragraphs.
    m_control->editor()->setAlignment(alignment | Qt::AlignAbsolute);
    refresh();
}

void TextButtonBar::toggleList(int style)
{
    if (!m_control || m_control->ReadOnly())
        return;
    QTextCursor c = m_control->editor()->textCursor();
    // The edit block makes the whole switch one step for undo, however many paragraphs it touches.
    c.beginEditBlock();
    QTextList* list = c.currentList();
    // The paragraph at the cursor decides for the whole selection: if it already has this style,
    // the paragraphs leave their lists; otherwise they all go into one new list, also when they
    // were in a list of the other style.
    if (list && list->format().style() == style) {
        // Out of the list: every selected paragraph back to plain.
        const QTextBlock last = m_control->document()->findBlock(c.selectionEnd());
        for (QTextBlock b = m_control->document()->findBlock(c.selectionStart());
             b.isValid(); b = b.next()) {
            if (QTextList* l = b.textList())
                l->remove(b);
            // The format is read after the removal, so writing it back does not return the
            // paragraph to the list. Removal hands the list's indent on to the paragraph, hence
            // the reset to 0.
            QTextBlockFormat bf = b.blockFormat();
            bf.setIndent(0);
            QTextCursor(b).setBlockFormat(bf);
            // The paragraph holding the end of the selection is still treated before the loop
            // stops; without a selection it is also the first.
            if (b == last)
                break;
        }
    } else {
        QTextListFormat lf;
        lf.setStyle(QTextListFormat::Style(style));
        lf.setIndent(1);
        c.createList(lf);
    }
    c.endEditBlock();
    // The click has already flipped the checkable button by itself; this sets it, and its
    // neighbour, from what the text now holds.
    refresh();
}
