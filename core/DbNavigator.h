#pragma once
// A navigator bar over a data source: first, prior, next, last, insert, delete, edit,
// post, cancel and refresh, each shown when its bit is in the visible set. A refusal of
// the dataset's hooks ends the action silently (the hook has shown its own warning);
// an engine error is shown with the engine's text.
#include <QPointer>
#include <QWidget>
#include <functional>


#include "platform/dbf/Dataset.h"
#include "platform/dbf/DbfDataSource.h"
class QToolButton;

class DbNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int ButtonCount = 10;
    static constexpr int AllButtons = 1023;

    explicit DbNavigator(QWidget* parent = nullptr);

    void setDataSource(DbfDataSource* source);
    DbfDataSource* dataSource() const { return m_source; }

    // Bit n set: button n shown.
    void setVisibleButtons(int bits);
    int visibleButtons() const { return m_visible; }
    void setHints(const QStringList& hints);
    // The navigator itself never asks before a delete: the table's rules do.

    QToolButton* button(Button b) const { return m_buttons[b]; }
    // Runs an action as a click of its button does.
    void BtnClick(Button b);

    // Called before each action; may change nothing.
    std::function<void(Button)> beforeAction;

private:
    Dataset* dataset() const;
    void updateButtons();

    QPointer<DbfDataSource> m_source;
    QToolButton* m_buttons[ButtonCount] = {};
    int m_visible = AllButtons;
};
