/*
 * Wraps a rich text editor with files, search, fields, formatting, zoom, pages and attached bars.
 * Edits reach onContentsChange through the document's contentsChange signal: it drops the cached
 * pages and fields, raises Change or counts the change while a Quiet is alive, and asks for the
 * bars to be refreshed. Methods that alter text by code wrap the work in asOneChange, whereas
 * loading, formatting and zooming stay silent. The caches are rebuilt when next asked for through
 * fields and pages.
 */
#include "platform/text/TextControl.h"

#include "platform/text/TextButtonBar.h"
#include "platform/text/TextDocumentFile.h"
#include "platform/text/TextEditor.h"
#include "platform/text/TextFields.h"
#include "platform/text/TextFindDialog.h"
#include "platform/text/TextPages.h"
#include "platform/text/TextRuler.h"
#include "platform/text/TextStatusBar.h"
#include "platform/text/TextSymbolFont.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPageSize>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

// While quiet, changes of the document raise no change event: loading, formatting by
// code, zooming. Changes of the text by code are collected quietly and reported as one
// event afterwards (asOneChange).
class TextControl::Quiet
{
public:
    // A counter rather than a flag lets quiet stretches nest: events return when the outermost one
    // ends, also when it ends by an exception.
    explicit Quiet(const TextControl* c) : m_c(const_cast<TextControl*>(c)) { ++m_c->m_quiet; }
    ~Quiet() { --m_c->m_quiet; }

private:
    TextControl* m_c;
};

TextControl::TextControl(QWidget* parent)
    : QWidget(parent)
    , m_editor(new TextEditor(this))
    , m_pageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                   QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);
    m_editor->setAcceptRichText(true);

    // The connection belongs to the document the editor has now. LoadDocument fills this same
    // document, so it stays in place across loads.
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int, int, int) { onContentsChange(); });
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, &TextControl::refreshBars);
    connect(m_editor, &QTextEdit::currentCharFormatChanged, this, &TextControl::refreshBars);
    connect(m_editor, &TextEditor::fieldClicked, this, &TextControl::onFieldClicked);
    // One wheel step is ten percentage points: three steps from 100 give 130. setZoomFactor keeps
    // the result in range.
    connect(m_editor, &TextEditor::wheelZoom, this,
            [this](int steps) { setZoomFactor(m_zoom + 10 * steps); });
}

TextControl::~TextControl()
{
    // The layout keeps a pointer to the zoom device; drop it before the device goes.
    document()->documentLayout()->setPaintDevice(nullptr);
    if (m_findDialog)
        delete m_findDialog;
}

QTextEdit* TextControl::editor() const
{
    return m_editor;
}

QTextDocument* TextControl::document() const
{
    return m_editor->document();
}

void TextControl::onContentsChange()
{
    m_pages.reset();
    // Formatting by applyCharFormat sets m_fieldsKept, as it moves no text; any other change may
    // shift the positions of fields.
    if (!m_fieldsKept)
        m_fields.reset();
    // The count is what asOneChange compares to learn whether its edit changed anything.
    if (m_quiet == 0)
        emit Change();
    else
        ++m_quietChanges;
    refreshBars();
}

// The windows count change events: the first one after a template was loaded and
// filled by code is not the user's edit, every later one is. So a change of the text
// made by code is one event, however many pieces QTextDocument reports it in.
template<typename Edit>
void TextControl::asOneChange(Edit edit)
{
    int before = 0;
    {
        // The braces end the quiet before the test below. An edit reported in three pieces raises
        // the count from, say, 5 to 8 and gives one event; an edit that changed nothing gives
        // none. Inside an outer quiet the event is left to the outer caller.
        Quiet quiet(this);
        before = m_quietChanges;
        edit();
    }
    if (m_quietChanges != before && m_quiet == 0)
        emit Change();
}

// Marking the fields after a load walks them one by one and colours each; reading the
// fields afresh after every colouring made that walk quadratic in the number of fields.
const QList<TextFields::Field>& TextControl::fields() const
{
    // The reference returned points into the cache, so it must not be kept across a change of the
    // text, which resets it.
    if (!m_fields)
        m_fields = TextFields::list(document());
    return *m_fields;
}

// Loading a document or marking its fields changes the text thousands of times, and
// the status bar counts the lines before the caret each time it refreshes; the bars
// are therefore brought up to date once, when the program next waits for the user.
void TextControl::refreshBars()
{
    if (m_barRefreshPending)
        return;
    m_barRefreshPending = true;
    QTimer::singleShot(0, this, &TextControl::refreshBarsNow);
}

void TextControl::refreshBarsNow()
{
    // Cleared before the bars are called, so that a request made while they refresh schedules
    // another round instead of being lost.
    m_barRefreshPending = false;
    if (m_buttonBar)
        m_buttonBar->refresh();
    if (m_ruler)
        m_ruler->refresh();
    if (m_statusBar)
        m_statusBar->refresh();
}

// Files

void TextControl::LoadDocument(const QString& path, int format)
{
    // A load raises no Change at all, not even one at the end.
    Quiet quiet(this);
    TextDocumentFile::load(*document(), path, format);
    // The remembered field belonged to the old text; its id could match another field in the new
    // one.
    m_currentField = 0;
    m_editor->setTextCursor(QTextCursor(document()));
    refreshBars();
}

void TextControl::SaveDocument(const QString& path, int format) const
{
    TextDocumentFile::save(*document(), path, format, m_pageLayout);
}

// Search

int TextControl::FindText(const QString& text, int start, int)
{
    // characterCount includes the closing paragraph mark, so the last start accepted is the end of
    // the text. An empty search text finds nothing.
    if (text.isEmpty() || start < 0 || start >= document()->characterCount())
        return -1;
    const QTextCursor found = document()->find(text, start, QTextDocument::FindCaseSensitively);
    if (found.isNull())
        return -1;
    // The match is left selected in the editor; when nothing is found the user's selection stays
    // as it was.
    m_editor->setTextCursor(found);
    return found.selectionStart();
}

void TextControl::replaceSelection(QTextCursor& cursor, const QString& text)
{
    QTextCharFormat format = cursor.charFormat();
    if (cursor.hasSelection()) {
        QTextCursor first(cursor.document());
        // The new text takes the format of the first character replaced. A cursor reports the
        // format of the character before it, so the helper has to stand one position after the
        // start.
        first.setPosition(cursor.selectionStart());
        first.setPosition(cursor.selectionStart() + 1, QTextCursor::KeepAnchor);
        format = first.charFormat();
    }
    // Text must not inherit the format of a picture, which describes an image rather than letters.
    if (format.isImageFormat())
        format = QTextCharFormat();
    cursor.insertText(text, format);
}

int TextControl::replaceAll(const QString& text, const QString& replacement, bool matchCase)
{
    if (text.isEmpty())
        return 0;
    const QTextDocument::FindFlags flags =
        matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    // This cursor edits nothing itself; its edit block joins all replacements into one step for
    // undo.
    QTextCursor block(document());
    block.beginEditBlock();
    int count = 0;
    int from = 0;
    for (;;) {
        QTextCursor found = document()->find(text, from, flags);
        if (found.isNull())
            break;
        replaceSelection(found, replacement);
        // The search goes on behind the inserted text, so a replacement that contains the search
        // text is not found again: "a" by "aa" in "aba" gives "aabaa" and a count of 2.
        from = found.position();
        ++count;
    }
    block.endEditBlock();
    return count;
}

int TextControl::ReplaceAll(const QString& text, const QString& replacement)
{
    int count = 0;
    asOneChange([&] { count = replaceAll(text, replacement, true); });
    return count;
}

void TextControl::SearchDialog(int kind)
{
    // The dialog is made on first use and shown again later.
    if (!m_findDialog)
        m_findDialog = new TextFindDialog(this, window());
    m_findDialog->showFor(kind == FindReplaceDialog);
}

// Fields

int TextControl::NextTextField(int fieldId, int) const
{
    const QList<TextFields::Field>& fields = this->fields();
    // 0 asks for the first field, and 0 comes back after the last one or for an unknown id, so a
    // walk can start and end with 0.
    if (fieldId == 0)
        return fields.isEmpty() ? 0 : fields.first().id;
    for (qsizetype i = 0; i < fields.size(); ++i)
        if (fields[i].id == fieldId)
            return i + 1 < fields.size() ? fields[i + 1].id : 0;
    return 0;
}

int TextControl::FieldCurrent() const
{
    const int caret = m_editor->textCursor().position();
    // Where one field ends at 7 and the next starts at 7, a caret at 7 touches both; the field set
    // by setFieldCurrent wins as long as the caret is within it, ends included. Otherwise the
    // position alone decides.
    if (m_currentField > 0)
        if (const auto f = TextFields::find(fields(), m_currentField))
            if (f->start <= caret && caret <= f->end)
                return f->id;
    const auto f = TextFields::at(fields(), caret);
    return f ? f->id : 0;
}

void TextControl::setFieldCurrent(int fieldId)
{
    const auto f = TextFields::find(fields(), fieldId);
    // An unknown id clears the remembered field and leaves the caret where it is.
    m_currentField = f ? fieldId : 0;
    if (f)
        setSelStart(f->start);
}

int TextControl::FieldStart() const
{
    const auto f = TextFields::find(fields(), FieldCurrent());
    return f ? f->start : -1;
}

int TextControl::FieldEnd() const
{
    const auto f = TextFields::find(fields(), FieldCurrent());
    return f ? f->end : -1;
}

QString TextControl::FieldText(int fieldId) const
{
    const auto f = TextFields::find(fields(), fieldId);
    if (!f)
        return {};
    QTextCursor c(document());
    c.setPosition(f->start);
    c.setPosition(f->end, QTextCursor::KeepAnchor);
    // QTextCursor separates paragraphs by U+2029 in selected text; callers get ordinary newlines.
    return c.selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

QString TextControl::FieldLink(int fieldId) const
{
    const auto f = TextFields::find(fields(), fieldId);
    return f ? f->href : QString();
}

int TextControl::InsertTextField(const QString& text, const QString& link)
{
    int id = 0;
    asOneChange([&] {
        QTextCursor c = m_editor->textCursor();
        // The insertion works on a copy of the editor's cursor, which is then set back so that the
        // caret follows it.
        id = TextFields::insert(c, text, link);
        m_editor->setTextCursor(c);
    });
    return id;
}

void TextControl::onFieldClicked(int fieldId)
{
    const auto f = TextFields::find(fields(), fieldId);
    if (!f)
        return;
    // A field without a link reports its text instead.
    emit ViewClicked(f->type(), f->href.isEmpty() ? FieldText(fieldId) : f->href);
}

// Selection

int TextControl::SelStart() const
{
    return m_editor->textCursor().selectionStart();
}

void TextControl::setSelStart(int position)
{
    QTextCursor c = m_editor->textCursor();
    // The last caret position is one less than characterCount, because of the closing paragraph
    // mark; in an empty document that is 0. Setting the start also drops the selection.
    c.setPosition(std::clamp(position, 0, document()->characterCount() - 1));
    m_editor->setTextCursor(c);
}

int TextControl::SelLength() const
{
    const QTextCursor c = m_editor->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TextControl::setSelLength(int length)
{
    QTextCursor c = m_editor->textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // A negative length counts as 0 and a long one stops at the end of the text: with ten letters,
    // start 8 and length 10 give 18, cut to 10, so two letters are selected.
    c.setPosition(std::clamp(start + std::max(0, length), 0, document()->characterCount() - 1),
                  QTextCursor::KeepAnchor);
    m_editor->setTextCursor(c);
}

QString TextControl::SelText() const
{
    QString text = m_editor->textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

void TextControl::setSelText(const QString& text)
{
    // Unlike InsertText this does not look at ReadOnly, so code can fill a read-only control.
    asOneChange([&] {
        QTextCursor c = m_editor->textCursor();
        replaceSelection(c, text);
        m_editor->setTextCursor(c);
    });
}

void TextControl::InsertText(const QString& text)
{
    if (ReadOnly())
        return;
    asOneChange([&] {
        QTextCursor c = m_editor->textCursor();
        const QStringList families = c.charFormat().fontFamilies().toStringList();
        // The first font family at the caret decides. In a symbol font the characters are
        // converted to Unicode signs and given a family chosen for those signs, while the rest of
        // the caret's format is kept.
        const bool symbol = !families.isEmpty() && TextSymbolFont::isSymbolFont(families.first());
        if (symbol) {
            const QString signs = TextSymbolFont::toUnicode(text);
            QTextCharFormat f = c.charFormat();
            f.setFontFamilies(QStringList{TextSymbolFont::familyDrawing(signs)});
            c.insertText(signs, f);
        } else {
            c.insertText(text);
        }
        m_editor->setTextCursor(c);
    });
}

// Character format

void TextControl::applyCharFormat(const QTextCharFormat& format)
{
    Quiet quiet(this);
    // Colour, underline and font leave every field where it is.
    const QScopedValueRollback keepFields(m_fieldsKept, true);
    // Unless formatting is limited to the selection, the whole document is formatted through a
    // cursor of its own, which leaves the user's caret and selection alone.
    if (!m_formatSelection) {
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        all.mergeCharFormat(format);
    }
    // Needed in both cases: it formats the selection, and without one it sets the format of what
    // is typed next.
    m_editor->mergeCurrentCharFormat(format);
}

QColor TextControl::ForeColor() const
{
    const QBrush brush = m_editor->currentCharFormat().foreground();
    // Text without a colour of its own is drawn in the palette's text colour, so that is the one
    // reported.
    return brush.style() == Qt::NoBrush ? m_editor->palette().color(QPalette::Text)
                                        : brush.color();
}

void TextControl::setForeColor(const QColor& colour)
{
    QTextCharFormat f;
    f.setForeground(colour);
    applyCharFormat(f);
}

bool TextControl::FontUnderline() const
{
    return m_editor->currentCharFormat().fontUnderline();
}

void TextControl::setFontUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    applyCharFormat(f);
}

QString TextControl::FontName() const
{
    const QTextCharFormat f = m_editor->currentCharFormat();
    const QStringList families = f.fontFamilies().toStringList();
    return families.isEmpty() ? document()->defaultFont().family() : families.first();
}

void TextControl::setFontName(const QString& family)
{
    QTextCharFormat f;
    f.setFontFamilies({family});
    applyCharFormat(f);
}

// Editing

void TextControl::Clipboard(int operation)
{
    switch (operation) {
    case Cut:
        if (!ReadOnly())
            m_editor->cut();
        break;
    case Copy:
        m_editor->copy();
        break;
    case Paste:
        if (!ReadOnly())
            m_editor->paste();
        break;
    default:
        break;
    }
}

bool TextControl::CanCopy() const
{
    return m_editor->textCursor().hasSelection();
}

bool TextControl::CanPaste() const
{
    return m_editor->canPaste();
}

bool TextControl::CanUndo() const
{
    return document()->isUndoAvailable();
}

bool TextControl::Undo()
{
    // The result tells whether a step was really taken back.
    if (ReadOnly() || !CanUndo())
        return false;
    m_editor->undo();
    return true;
}

bool TextControl::ReadOnly() const
{
    return m_editor->isReadOnly();
}

void TextControl::setReadOnly(bool on)
{
    m_editor->setReadOnly(on);
    // Must follow setReadOnly, which sets the interaction flags itself and leaves out selecting by
    // keyboard.
    if (on)
        m_editor->setTextInteractionFlags(Qt::TextSelectableByMouse
                                          | Qt::TextSelectableByKeyboard);
}

// View

bool TextControl::EnableHyperlinks() const
{
    return m_editor->linksEnabled();
}

void TextControl::setEnableHyperlinks(bool on)
{
    m_editor->setLinksEnabled(on);
}

void TextControl::setZoomFactor(int percent)
{
    percent = std::clamp(percent, 10, 1000);
    // Compared after the clamp, so asking for 5 at a zoom of 10 does nothing and raises no Zoomed.
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    Quiet quiet(this);
    // The layout measures fonts, indents and pictures for its paint device; a device of
    // a scaled resolution zooms everything alike.
    std::unique_ptr<QImage> device;
    if (percent != 100) {
        device = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32);
        // At 96 dpi and 150 percent the device gets 144 dpi, written as 144 / 0.0254 = 5669 dots
        // per metre. At 100 percent there is no device and the layout measures as usual.
        const qreal dpi = m_editor->logicalDpiY() * percent / 100.0;
        device->setDotsPerMeterX(qRound(dpi / 0.0254));
        device->setDotsPerMeterY(qRound(dpi / 0.0254));
    }
    // The layout gets the new device before the old one is released below; the other way round it
    // would hold a dangling pointer for a moment.
    document()->documentLayout()->setPaintDevice(device.get());
    m_zoomDevice = std::move(device);
    // The text itself has not changed, so the layout has to be told to measure all of it again.
    document()->markContentsDirty(0, document()->characterCount());
    refreshBars();
    emit Zoomed(m_zoom);
}

// Pages

void TextControl::setPageLayout(const QPageLayout& layout)
{
    m_pageLayout = layout;
    m_pages.reset();
    refreshBars();
}

void TextControl::setPageOrientation(QPageLayout::Orientation orientation)
{
    QPageLayout layout = m_pageLayout;
    layout.setOrientation(orientation);
    setPageLayout(layout);
}

const TextPages& TextControl::pages() const
{
    // Built on first use and kept until the text or the page layout changes; the reference is
    // valid no longer than that.
    if (!m_pages)
        m_pages = std::make_unique<TextPages>(*document(), m_pageLayout);
    return *m_pages;
}

int TextControl::CurrentPages() const
{
    return pages().count();
}

int TextControl::CaretPage() const
{
    return pages().pageOf(m_editor->textCursor().position());
}

bool TextControl::PrintPage(int page)
{
    // Without a print device the answer is false and the pages are not even laid out.
    return m_printDevice && pages().paint(*m_printDevice, page);
}

// Bars

void TextControl::setButtonBar(TextButtonBar* bar)
{
    // The old bar is detached first so that it stops acting on this control; setting the same bar
    // again merely attaches it anew. The ruler and status bar are exchanged in the same way.
    if (m_buttonBar && m_buttonBar != bar)
        m_buttonBar->attach(nullptr);
    m_buttonBar = bar;
    if (bar)
        bar->attach(this);
}

void TextControl::setRuler(TextRuler* ruler)
{
    if (m_ruler && m_ruler != ruler)
        m_ruler->attach(nullptr);
    m_ruler = ruler;
    if (ruler)
        ruler->attach(this);
}

void TextControl::setStatusBar(TextStatusBar* bar)
{
    if (m_statusBar && m_statusBar != bar)
        m_statusBar->attach(nullptr);
    m_statusBar = bar;
    if (bar)
        bar->attach(this);
}
