/*
 * Drives searching through the editor's own text cursor: the selection is both the last hit and
 * the place the next search starts from. Replacing one occurrence checks that selection, exchanges
 * it and searches on, so repeated presses walk through the text. Replacing all is handed to the
 * control in one call. The control is held by a guarded pointer and tested before each use,
 * because this non-modal window can stay open after the control is gone.
 */
#include "platform/text/TextFindDialog.h"

#include "platform/shell/Dialogs.h"
#include "platform/text/TextControl.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

TextFindDialog::TextFindDialog(TextControl* control, QWidget* parent)
    : QDialog(parent)
    , m_control(control)
{
    setObjectName(QStringLiteral("TextFindDialog"));
    setModal(false);
    m_find = new QLineEdit(this);
    m_replace = new QLineEdit(this);
    m_replaceLabel = new QLabel(QStringLiteral("Csere erre:"), this);
    m_matchCase = new QCheckBox(QStringLiteral("Kis- és nagybetűk megkülönböztetése"), this);
    m_findButton = new QPushButton(QStringLiteral("Következő"), this);
    m_replaceButton = new QPushButton(QStringLiteral("Csere"), this);
    m_replaceAllButton = new QPushButton(QStringLiteral("Mindet cseréli"), this);
    auto* close = new QPushButton(QStringLiteral("Bezárás"), this);
    // Enter in either text field triggers the search, not a replacement.
    m_findButton->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Keresett szöveg:"), this), 0, 0);
    grid->addWidget(m_find, 0, 1);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(m_replace, 1, 1);
    grid->addWidget(m_matchCase, 2, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_findButton);
    buttons->addWidget(m_replaceButton);
    buttons->addWidget(m_replaceAllButton);
    buttons->addStretch();
    buttons->addWidget(close);
    grid->addLayout(buttons, 3, 0, 1, 2);

    connect(m_findButton, &QPushButton::clicked, this, [this] { findNext(); });
    connect(m_replaceButton, &QPushButton::clicked, this, &TextFindDialog::replaceOne);
    connect(m_replaceAllButton, &QPushButton::clicked, this,
            [this] { replaceAllOccurrences(); });
    // Closing only hides the window, so the texts and the case setting are still there at the next
    // showFor.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void TextFindDialog::showFor(bool replace)
{
    m_replaceMode = replace;
    setWindowTitle(replace ? QStringLiteral("Keresés és csere") : QStringLiteral("Keresés"));
    m_replaceLabel->setVisible(replace);
    m_replace->setVisible(replace);
    m_replaceButton->setVisible(replace);
    m_replaceAllButton->setVisible(replace);
    // A selection within one line becomes the searched text, as the field holds a single line.
    // With no selection, the previous search text stays.
    if (m_control && m_control->SelLength() > 0 && !m_control->SelText().contains(u'\n'))
        m_find->setText(m_control->SelText());
    show();
    // The window may already be open behind others, where show alone would change nothing.
    raise();
    activateWindow();
    m_find->setFocus();
    // With the whole text selected, typing replaces it at once.
    m_find->selectAll();
}

bool TextFindDialog::selectionMatches() const
{
    if (!m_control || m_find->text().isEmpty())
        return false;
    const Qt::CaseSensitivity cs = m_matchCase->isChecked() ? Qt::CaseSensitive
                                                             : Qt::CaseInsensitive;
    // The whole selection must equal the searched text: with case ignored "Alma" matches "alma",
    // but "almafa" does not.
    return m_control->SelText().compare(m_find->text(), cs) == 0;
}

bool TextFindDialog::findNext()
{
    if (!m_control || m_find->text().isEmpty())
        return false;
    QTextEdit* editor = m_control->editor();
    const QTextDocument::FindFlags flags = m_matchCase->isChecked()
        ? QTextDocument::FindCaseSensitively
        : QTextDocument::FindFlags();
    // Given a cursor with a selection, find starts at the selection's end, so the current hit is
    // not found again. It does not wrap round to the start of the document.
    const QTextCursor found =
        m_control->document()->find(m_find->text(), editor->textCursor(), flags);
    if (found.isNull()) {
        Dialogs::information(
            QStringLiteral("A keresett szöveg nem található: \"%1\"").arg(m_find->text()), this);
        // The editor's cursor is left untouched on a miss, so the last hit stays selected.
        return false;
    }
    editor->setTextCursor(found);
    editor->ensureCursorVisible();
    return true;
}

void TextFindDialog::replaceOne()
{
    if (!m_control || m_control->ReadOnly())
        return;
    // When the selection is something else, the first press only finds; the next one replaces what
    // was found and moves on.
    if (selectionMatches()) {
        QTextCursor c = m_control->editor()->textCursor();
        TextControl::replaceSelection(c, m_replace->text());
        // textCursor() returns a copy, so the changed cursor must be put back before findNext
        // reads the editor's position.
        m_control->editor()->setTextCursor(c);
    }
    findNext();
}

int TextFindDialog::replaceAllOccurrences()
{
    // An empty search text is stopped here, before the control is asked to replace it.
    if (!m_control || m_control->ReadOnly() || m_find->text().isEmpty())
        return 0;
    const int count =
        m_control->replaceAll(m_find->text(), m_replace->text(), m_matchCase->isChecked());
    // The count is reported even when it is 0, so a search without hits also gets an answer.
    Dialogs::information(QStringLiteral("Cserék száma: %1").arg(count), this);
    return count;
}
