/*
 * Turns button clicks into moves and edits of the dataset behind a data source, and enables the
 * buttons its current state allows. Clicks and direct calls both go through BtnClick, which runs
 * beforeAction, then the dataset's method, then updateButtons. The source's signals also lead to
 * updateButtons, so changes made elsewhere show here too. Which buttons are visible is a separate
 * matter, set by bits alone.
 */
#include "DbNavigator.h"

#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfDataSource.h"
#include "platform/dbf/DbfError.h"
#include "platform/shell/Dialogs.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

DbNavigator::DbNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    static const char* const names[ButtonCount] = {"First", "Prior", "Next", "Last", "Insert",
                                                   "Delete", "Edit", "Post", "Cancel", "Refresh"};
    static const char* const glyphs[ButtonCount] = {"|◀", "◀", "▶", "▶|", "+",
                                                    "−", "▲", "✔", "✘", "↻"};
    // The loop index is at once the Button value, the place in both text arrays and the bit number
    // of the visible set, so a new button has to take the same position in all of them.
    for (int i = 0; i < ButtonCount; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("nb") + QLatin1String(names[i]));
        b->setText(QString::fromUtf8(glyphs[i]));
        b->setAutoRaise(true);   // flat
        b->setMinimumWidth(26);
        layout->addWidget(b);
        m_buttons[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(Button(i)); });
    }
    layout->addStretch(1);
    updateButtons();
}

void DbNavigator::setDataSource(DbfDataSource* source)
{
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &DbfDataSource::datasetStateChanged, this, &DbNavigator::updateButtons);
        connect(m_source, &DbfDataSource::currentRowChanged, this, &DbNavigator::updateButtons);
        connect(m_source, &QAbstractItemModel::modelReset, this, &DbNavigator::updateButtons);
    }
    updateButtons();
}

Dataset* DbNavigator::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

void DbNavigator::setVisibleButtons(int bits)
{
    m_visible = bits;
    // Example: 543 is 512 + 16 + 8 + 4 + 2 + 1, bits 0 to 4 and 9, which shows the four moves,
    // Insert and Refresh.
    for (int i = 0; i < ButtonCount; ++i)
        m_buttons[i]->setVisible(bits & (1 << i));
}

void DbNavigator::setHints(const QStringList& hints)
{
    for (int i = 0; i < ButtonCount && i < hints.size(); ++i)
        m_buttons[i]->setToolTip(hints[i]);
}

// Without an open dataset every button is disabled. The four moves are also off during an edit or
// insert, so a pending record has to be posted or cancelled first; Insert and Delete do not depend
// on that.
void DbNavigator::updateButtons()
{
    Dataset* ds = dataset();
    const bool active = ds && ds->active();
    const bool editing = active && (ds->state() == Dataset::State::Edit ||
                                    ds->state() == Dataset::State::Insert);
    const bool empty = !active || ds->isEmpty();
    const bool canModify = active && ds->canModify();
    // Record numbers count from 1: on record 1 of 5 only Next and Last are enabled among the
    // moves, on record 5 only First and Prior. In an empty table both numbers leave the moves off,
    // since 0 is the count.
    const int pos = active ? ds->recNo() : 0;
    const int count = active ? ds->recordCount() : 0;
    m_buttons[First]->setEnabled(active && !editing && pos > 1);
    m_buttons[Prior]->setEnabled(active && !editing && pos > 1);
    m_buttons[Next]->setEnabled(active && !editing && pos < count);
    m_buttons[Last]->setEnabled(active && !editing && pos < count);
    m_buttons[Insert]->setEnabled(canModify);
    m_buttons[Delete]->setEnabled(canModify && !empty);
    m_buttons[Edit]->setEnabled(canModify && !editing);
    m_buttons[Post]->setEnabled(canModify && editing);
    m_buttons[Cancel]->setEnabled(canModify && editing);
    m_buttons[Refresh]->setEnabled(active);
}

void DbNavigator::BtnClick(Button b)
{
    Dataset* ds = dataset();
    if (!ds || !ds->active())
        return;
    // Runs only when the dataset is open, and outside the try block, so an exception thrown by the
    // callback reaches the caller of BtnClick.
    if (beforeAction)
        beforeAction(b);
    try {
        switch (b) {
        case First: ds->first(); break;
        case Prior: ds->prior(); break;
        case Next: ds->next(); break;
        case Last: ds->last(); break;
        case Insert: ds->insert(); break;
        case Delete: ds->deleteRecord(); break;
        case Edit: ds->edit(); break;
        case Post: ds->post(); break;
        case Cancel: ds->cancel(); break;
        case Refresh:
            // Cursors of this process share the rows, so the view is already fresh; moving
            // onto the current row again lets everything that follows it look again.
            if (ds->state() == Dataset::State::Browse && !ds->isEmpty())
                ds->setRecNo(ds->recNo());
            break;
        }
    } catch (const DbfAbort&) {
        // refused by a rule that has said why
    } catch (const DbfError& e) {
        Dialogs::error(QString::fromUtf8(e.what()), this);
    }
    // Also reached after a refusal or an error, so the buttons match the state the dataset was
    // left in.
    updateButtons();
}
