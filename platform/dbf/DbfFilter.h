#pragma once
#include <QString>
#include <memory>

class RecordStore;

// A filter expression of the kind the windows set on a table:
//   HOL_VAN = 'N' or HOL_VAN = 'L'
//   (KOD <> '1') and not (NEV = 'x')
// with = <> < > <= >=, and/or/not and parentheses. Text compares with trailing
// blanks ignored; numbers, dates and logicals compare by value.
class DbfFilter
{
public:
    // DbfError on a syntax error.
    explicit DbfFilter(const QString& expression);
    ~DbfFilter();

    // Resolves the field names against a store's layout; DbfError for an
    // unknown field or a value that does not suit its field.
    void bind(const RecordStore& store, const QString& file);
    bool matches(const char* record) const; // after bind
    bool boundTo(const RecordStore* store) const { return m_bound == store; }

    struct Node;

private:
    std::unique_ptr<Node> m_root;
    const RecordStore* m_bound = nullptr;
    QString m_text;
};
