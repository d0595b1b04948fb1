#pragma once
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <vector>

class Dataset;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// Binds plain widgets to fields of a dataset (the data-aware edit boxes of the
// windows): each widget shows its field of the current row and follows
// scrolling; typing puts the dataset into Edit (unless it is already
// editing); the typed text goes into the field when the box is left or the
// dataset posts (check boxes and combo boxes store at once).
class DbfFieldBinder : public QObject
{
    Q_OBJECT
public:
    explicit DbfFieldBinder(Dataset* dataset, QObject* parent = nullptr);

    void bind(QLineEdit* edit, const QString& fieldName);
    // A check box over a field: checkedValue / uncheckedValue are the texts
    // stored (for a logical field leave them empty: true/false are stored).
    void bind(QCheckBox* box, const QString& fieldName, const QString& checkedValue = QString(),
              const QString& uncheckedValue = QString());
    void bind(QComboBox* combo, const QString& fieldName); // the combo's text
    void unbind(QWidget* widget);

    // Shows the current row in every bound widget (done on every scroll).
    void refresh();
    // True while the binder itself is writing widgets (their change signals are ignored).
    bool updating() const { return m_updating; }

private:
    struct Binding
    {
        QPointer<QWidget> widget;
        QString field;
        QString checked;
        QString unchecked;
    };
    void store(QWidget* widget, const QString& text);
    void show(const Binding& b);
    void beginEdit(QWidget* widget);
    void writePending();

    QPointer<Dataset> m_dataset;
    std::vector<Binding> m_bindings;
    QSet<QWidget*> m_dirty; // boxes the user typed in since the row was last shown
    bool m_updating = false;
};
