/*
 * Keeps a list selection and one field of the current row in step, in both directions. Signals
 * from the row table lead to showCurrent, which selects the item whose data equals the field's
 * code. A user's choice or choose() leads to store, which puts the row into editing and writes the
 * code. Both paths share m_updating, set while the code itself changes the items or the index.
 */
#include "CodeLookupCombo.h"

#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/Dialogs.h"

CodeLookupCombo::CodeLookupCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_updating)
            return;
        store(index);
        emit Click();
    });
}

void CodeLookupCombo::setRowField(Dataset* rows, const QString& field)
{
    // The old table's signals are cut first; otherwise the list would still redraw for a table it
    // no longer shows.
    if (m_rows)
        disconnect(m_rows, nullptr, this, nullptr);
    m_rows = rows;
    m_field = field;
    if (m_rows) {
        connect(m_rows, &Dataset::currentChanged, this, &CodeLookupCombo::showCurrent);
        connect(m_rows, &Dataset::stateChanged, this, &CodeLookupCombo::showCurrent);
    }
    showCurrent();
}

void CodeLookupCombo::setCodeTable(Dataset* codes)
{
    m_codes = codes;
    reload();
}

void CodeLookupCombo::reload()
{
    // The flag keeps showCurrent from running on a half-filled list; the call at the end shows the
    // code once the items are in place.
    m_updating = true;
    clear();
    if (m_codes && m_codes->active()) {
        DbfField* id = m_codes->findField(QStringLiteral("ID"));
        DbfField* text = m_codes->findField(QStringLiteral("TEXT"));
        if (id && text)
            for (int pos = 0; pos < m_codes->recordCount(); ++pos)
                addItem(m_codes->displayText(pos, text->index()),
                        m_codes->displayText(pos, id->index()));
    }
    m_updating = false;
    showCurrent();
}

void CodeLookupCombo::showCurrent()
{
    if (m_updating)
        return;
    QString code;
    if (m_rows && m_rows->active() && !m_rows->isEmpty())
        if (DbfField* f = m_rows->findField(m_field))
            code = f->asString();
    m_updating = true;
    setCurrentIndex(code.isEmpty() ? -1 : findData(code));
    m_updating = false;
}

QString CodeLookupCombo::currentCode() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

bool CodeLookupCombo::choose(const QString& code)
{
    const int index = findData(code);
    if (index < 0)
        return false;
    m_updating = true;
    setCurrentIndex(index);
    m_updating = false;
    const bool stored = store(index);
    // Click is emitted even when the row refused the code, so a listener should read the field and
    // not take the signal for success.
    emit Click();
    return stored;
}

bool CodeLookupCombo::store(int index)
{
    if (!m_rows || !m_rows->active() || index < 0)
        return false;
    try {
        // A row already in Edit or Insert takes the code directly.
        if (m_rows->state() == Dataset::State::Browse)
            m_rows->edit();
        m_rows->fieldByName(m_field).setAsString(itemData(index).toString());
        return true;
    } catch (const DbfAbort&) {
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
    // After a refusal the list goes back to what the row holds; an abort does so without a
    // message.
    showCurrent();
    return false;
}

void CodeLookupCombo::showPopup()
{
    emit DropDown();
    QComboBox::showPopup();
}

void CodeLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    emit CloseUp();
}

void CodeLookupCombo::focusInEvent(QFocusEvent* event)
{
    QComboBox::focusInEvent(event);
    emit Enter();
}

void CodeLookupCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    emit Exit();
}

void CodeLookupCombo::keyReleaseEvent(QKeyEvent* event)
{
    QComboBox::keyReleaseEvent(event);
    emit KeyUp();
}

void CodeLookupCombo::mousePressEvent(QMouseEvent* event)
{
    emit MouseDown();
    QComboBox::mousePressEvent(event);
}

void CodeLookupCombo::mouseReleaseEvent(QMouseEvent* event)
{
    QComboBox::mouseReleaseEvent(event);
    emit MouseUp();
}
