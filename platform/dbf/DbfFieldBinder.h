#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class Dataset;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// Binds plain widgets to fields of a dataset (the data-aware edit boxes of the
// windows): each widget shows its field of the current row and follows
// scrolling; a user change puts the dataset into Edit (unless it is already
// editing) and stores the value in the field, which the dataset's post writes.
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

    QPointer<Dataset> m_dataset;
    std::vector<Binding> m_bindings;
    bool m_updating = false;
};
