#pragma once
// Controls the ledger window's pages build the same way.
#include <QDate>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableView>

// A date picker "yyyy.MM.dd." with a calendar, open from 1900.01.01. to 2028.12.23.,
// showing 2026.12.31.
inline QDateEdit* LedgerDatePicker(const QString& name, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setDisplayFormat(QStringLiteral("yyyy.MM.dd."));
    d->setCalendarPopup(true);
    d->setMinimumDate(QDate(1900, 1, 1));
    d->setMaximumDate(QDate(2028, 12, 23));
    d->setMinimumWidth(110);
    d->setDate(QDate(2026, 12, 31));
    return d;
}

// A read-only grid of whole rows.
inline QTableView* LedgerPlainGrid(const QString& name, QWidget* parent)
{
    auto* g = new QTableView(parent);
    g->setObjectName(name);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->setDefaultSectionSize(20);
    return g;
}
