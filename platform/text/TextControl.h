#pragma once
// The word-processing control of the program: an editor over a QTextDocument with text
// fields, search, pages and printing, and a button bar, a ruler and a status bar that the
// window places where it likes and attaches here. Calls and properties carry the names
// the rest of the program uses for them; positions count characters from 0, with one
// position for each paragraph end.
#include "platform/text/TextButtonBar.h"
#include "platform/text/TextFields.h"
#include "platform/text/TextFindDialog.h"
#include "platform/text/TextRuler.h"
#include "platform/text/TextStatusBar.h"
#include "platform/text/TextStreamFormat.h"

#include <QColor>
#include <QPageLayout>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QImage;
class QPagedPaintDevice;
class QTextCharFormat;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class TextEditor;
class TextPages;

class TextControl : public QWidget
{
    Q_OBJECT
public:
    // FindText options: the search is always case-sensitive and never shows a message;
    // 16 is the value callers pass.
    static constexpr int FindNoMessage = 16;
    // NextTextField filter: every text and hyperlink field.
    static constexpr int AllTextFields = 1536;
    // Codes of Clipboard and SearchDialog.
    enum ClipboardOperation { Cut = 1, Copy = 2, Paste = 3 };
    enum SearchDialogKind { FindDialog = 1, FindReplaceDialog = 2 };

    explicit TextControl(QWidget* parent = nullptr);
    ~TextControl() override;

    QTextEdit* editor() const;
    QTextDocument* document() const;

    // Files. LoadDocument replaces the text and throws TextFileError naming the file;
    // SaveDocument writes through a temporary file and a rename and throws the same way.
    void LoadDocument(const QString& path, int format = WordDocumentFormat);
    void SaveDocument(const QString& path, int format = WordDocumentFormat) const;

    // Search: selects the first occurrence at or after start and returns its position;
    // -1 (and the selection unchanged) when there is none.
    int FindText(const QString& text, int start = 0, int options = FindNoMessage);
    // Replaces every occurrence from the start of the text; returns how many. Goes on
    // after each replacement, so a replacement that contains the text is not replaced again.
    int ReplaceAll(const QString& text, const QString& replacement);
    // Opens the non-modal find (1) or find-and-replace (2) dialog.
    void SearchDialog(int kind);
    TextFindDialog* searchDialog() const { return m_findDialog; }

    // Text fields, in document order. NextTextField(0) gives the first, 0 after the last.
    int NextTextField(int fieldId, int filter = AllTextFields) const;
    int FieldCurrent() const;
    // Makes a field current and puts the caret at its start.
    void setFieldCurrent(int fieldId);
    // Position of the current field's first character and the position after its last;
    // -1 when there is no current field.
    int FieldStart() const;
    int FieldEnd() const;
    QString FieldText(int fieldId) const;
    // Link target of a hyperlink field; empty for a plain text field.
    QString FieldLink(int fieldId) const;
    // Inserts a new field at the caret; returns its number.
    int InsertTextField(const QString& text, const QString& link = {});

    // Selection.
    int SelStart() const;
    void setSelStart(int position);   // caret there, selection empty
    int SelLength() const;
    void setSelLength(int length);    // from SelStart on
    QString SelText() const;          // paragraph ends as "\n"
    // Replaces the selection; the new text takes the format of the first replaced
    // character (a field stays a field) and the caret goes after it.
    void setSelText(const QString& text);
    // Inserts at the caret in the format for the next insertion; counts as the user's edit.
    // In the Symbol font the codes become that font's signs (214, the tick, is "√"),
    // written in a font that draws them.
    void InsertText(const QString& text);

    // Character format: on the selection while FormatSelection is true (on the next
    // insertion when nothing is selected), on the whole text while it is false.
    bool FormatSelection() const { return m_formatSelection; }
    void setFormatSelection(bool on) { m_formatSelection = on; }
    QColor ForeColor() const;
    void setForeColor(const QColor& colour);
    bool FontUnderline() const;
    void setFontUnderline(bool on);
    QString FontName() const;
    void setFontName(const QString& family);

    // Editing.
    void Clipboard(int operation);
    bool CanCopy() const;
    bool CanPaste() const;
    bool CanUndo() const;
    bool Undo();   // true when a step was undone
    bool ReadOnly() const;
    void setReadOnly(bool on);

    // View.
    bool EnableHyperlinks() const;
    void setEnableHyperlinks(bool on);
    int ZoomFactor() const { return m_zoom; }
    void setZoomFactor(int percent);   // 10..1000

    // Pages: A4 portrait with 2 cm margins unless set otherwise.
    QPageLayout pageLayout() const { return m_pageLayout; }
    void setPageLayout(const QPageLayout& layout);
    void setPageOrientation(QPageLayout::Orientation orientation);
    int CurrentPages() const;
    // Page of the caret, 1..CurrentPages.
    int CaretPage() const;
    // The device PrintPage draws on; the caller keeps it alive while it is set.
    QPagedPaintDevice* PrintDevice() const { return m_printDevice; }
    void setPrintDevice(QPagedPaintDevice* device) { m_printDevice = device; }
    // Draws page n (1..CurrentPages) on PrintDevice: on the painter of the print job under
    // way there, or on a painter of its own. False when there is no such page or device.
    bool PrintPage(int page);

    // The bars; nullptr detaches.
    void setButtonBar(TextButtonBar* bar);
    void setRuler(TextRuler* ruler);
    void setStatusBar(TextStatusBar* bar);
    TextButtonBar* buttonBar() const { return m_buttonBar; }
    TextRuler* ruler() const { return m_ruler; }
    TextStatusBar* statusBar() const { return m_statusBar; }

signals:
    // The text changed: the user's typing, clipboard, undo and formatting from the
    // button bar, replacing in the dialog, and every call that changes the text
    // (SelText, InsertText, ReplaceAll, InsertTextField: one event per call). Loading
    // and the format properties set by code (ForeColor, FontUnderline, FontName) do
    // not raise it, so marking the fields after a load is no edit.
    void Change();
    // A click on a field while hyperlinks are enabled: the field's type (TextFields::
    // FieldType) and its contents (the text of a text field, the target of a hyperlink).
    void ViewClicked(int fieldType, const QString& contents);
    void Zoomed(int percent);

private:
    class Quiet;
    friend class Quiet;
    friend class TextFindDialog;
    int replaceAll(const QString& text, const QString& replacement, bool matchCase);
    static void replaceSelection(QTextCursor& cursor, const QString& text);
    void onContentsChange();
    template<typename Edit>
    void asOneChange(Edit edit);
    void onFieldClicked(int fieldId);
    void applyCharFormat(const QTextCharFormat& format);
    const TextPages& pages() const;
    const QList<TextFields::Field>& fields() const;
    void refreshBars();
    void refreshBarsNow();

    TextEditor* m_editor = nullptr;
    int m_quiet = 0;
    int m_quietChanges = 0;   // contents changes seen while quiet
    bool m_barRefreshPending = false;
    bool m_formatSelection = true;
    int m_zoom = 100;
    int m_currentField = 0;
    std::unique_ptr<QImage> m_zoomDevice;
    QPageLayout m_pageLayout;
    QPagedPaintDevice* m_printDevice = nullptr;
    mutable std::unique_ptr<TextPages> m_pages;
    // The fields as last read; dropped at every change of the text except colouring.
    mutable std::optional<QList<TextFields::Field>> m_fields;
    bool m_fieldsKept = false;
    QPointer<TextButtonBar> m_buttonBar;
    QPointer<TextRuler> m_ruler;
    QPointer<TextStatusBar> m_statusBar;
    QPointer<TextFindDialog> m_findDialog;
};
