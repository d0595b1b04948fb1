/*
 * Moves values both ways between bound widgets and dataset fields. Signals of the dataset lead to
 * refresh(), which shows each binding whose widget is not in m_dirty. Typing marks the box in
 * m_dirty and enters Edit through beginEdit(); store() writes the text when the box is left or the
 * dataset emits updateRecord. While show() writes a widget m_updating is set, so the binder does
 * not take its own writes for user input.
 */
#include "platform/dbf/DbfFieldBinder.h"

#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

DbfFieldBinder::DbfFieldBinder(Dataset* dataset, QObject* parent) : QObject(parent), m_dataset(dataset)
{
    connect(dataset, &Dataset::currentChanged, this, &DbfFieldBinder::refresh);
    connect(dataset, &Dataset::stateChanged, this, [this] {
        // Outside Edit and Insert, typed text that was not stored has lost its purpose: with the
        // marks dropped first, refresh() puts the row's value back into those boxes too.
        if (m_dataset && m_dataset->state() != Dataset::State::Edit
            && m_dataset->state() != Dataset::State::Insert)
            m_dirty.clear();
        refresh();
    });
    // what the user typed reaches the fields before the dataset's own post checks
    connect(dataset, &Dataset::updateRecord, this, &DbfFieldBinder::writePending);
}

void DbfFieldBinder::bind(QLineEdit* edit, const QString& fieldName)
{
    m_bindings.push_back({edit, fieldName, {}, {}});
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { beginEdit(edit); });
    // The signal also comes when the user just passes through the box; without the mark nothing is
    // stored and the dataset stays out of Edit.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (m_dirty.contains(edit))
            store(edit, edit->text());
    });
    connect(edit, &QObject::destroyed, this, [this, edit] { unbind(edit); });
    show(m_bindings.back());
}

void DbfFieldBinder::bind(QCheckBox* box, const QString& fieldName, const QString& checkedValue,
                          const QString& uncheckedValue)
{
    m_bindings.push_back({box, fieldName, checkedValue, uncheckedValue});
    // setChecked() does not emit clicked, so show() cannot start a store from here.
    connect(box, &QCheckBox::clicked, this, [this, box](bool on) {
        for (const Binding& b : m_bindings)
            if (b.widget == box)
                store(box, on ? (b.checked.isEmpty() ? QStringLiteral("T") : b.checked)
                              : (b.unchecked.isEmpty() ? QStringLiteral("F") : b.unchecked));
    });
    connect(box, &QObject::destroyed, this, [this, box] { unbind(box); });
    show(m_bindings.back());
}

void DbfFieldBinder::bind(QComboBox* combo, const QString& fieldName)
{
    m_bindings.push_back({combo, fieldName, {}, {}});
    connect(combo, &QComboBox::currentTextChanged, this, [this, combo](const QString& text) {
        if (!m_updating)
            store(combo, text);
    });
    connect(combo, &QObject::destroyed, this, [this, combo] { unbind(combo); });
    show(m_bindings.back());
}

void DbfFieldBinder::unbind(QWidget* widget)
{
    m_dirty.remove(widget);
    // When destroyed arrives, the QPointer has already become null and no longer equals widget,
    // hence the second test.
    m_bindings.erase(std::remove_if(m_bindings.begin(), m_bindings.end(),
                                    [widget](const Binding& b) { return b.widget == widget || !b.widget; }),
                     m_bindings.end());
}

void DbfFieldBinder::beginEdit(QWidget* widget)
{
    if (m_updating || !m_dataset || !m_dataset->active())
        return;
    // marked first: entering Edit refreshes the other boxes, not this one
    m_dirty.insert(widget);
    try {
        if (m_dataset->state() == Dataset::State::Browse)
            m_dataset->edit();
    } catch (const DbfError&) {
        m_dirty.remove(widget);
        refresh(); // a read-only dataset: the box shows the stored value again
    } catch (const DbfAbort&) {
        m_dirty.remove(widget);
        refresh();
    }
}

void DbfFieldBinder::writePending()
{
    // Works on a copy, because store() takes each widget out of m_dirty during the loop.
    const auto dirty = m_dirty;
    for (QWidget* w : dirty)
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            store(edit, edit->text());
}

void DbfFieldBinder::store(QWidget* widget, const QString& text)
{
    if (m_updating || !m_dataset || !m_dataset->active())
        return;
    for (const Binding& b : m_bindings) {
        if (b.widget != widget)
            continue;
        // edit() can refresh the widgets, which would put the old value back into a check or combo
        // box; the new one survives in text.
        if (m_dataset->state() == Dataset::State::Browse)
            m_dataset->edit();
        m_dirty.remove(widget);
        DbfField& f = m_dataset->fieldByName(b.field);
        if (f.type() == FieldType::Logical && !b.checked.isEmpty())
            f.setAsBoolean(text == b.checked);
        else
            f.setAsString(text);
    }
}

void DbfFieldBinder::show(const Binding& b)
{
    if (!b.widget)
        return;
    QString text;
    if (m_dataset && m_dataset->active())
        if (DbfField* f = m_dataset->findField(b.field))
            text = f->asString();
    m_updating = true;
    if (auto* edit = qobject_cast<QLineEdit*>(b.widget.data())) {
        // setText() moves the cursor to the end and clears the undo history even for equal text,
        // so an unchanged box is left alone.
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* box = qobject_cast<QCheckBox*>(b.widget.data())) {
        const bool on = b.checked.isEmpty() ? (text == QLatin1String("True") || text == QLatin1String("T"))
                                            : text == b.checked;
        box->setChecked(on);
    } else if (auto* combo = qobject_cast<QComboBox*>(b.widget.data())) {
        // In a fixed list, text that is not among the items gives index -1 and shows no selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    }
    m_updating = false;
}

void DbfFieldBinder::refresh()
{
    for (const Binding& b : m_bindings)
        if (!m_dirty.contains(b.widget.data()))
            show(b);
}
