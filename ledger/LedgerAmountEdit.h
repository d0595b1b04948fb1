#pragma once
// The amount field of the account card's value range. An item's amount has 14 integer
// digits and 2 decimals, more than a double keeps to the fillér, so the field holds whole
// fillér. A number that does not fit stays as typed and is marked: cutting a digit off
// would query a different amount without a word.
//
// A point is the decimal comma too: Hungarian amounts never group by points, and the
// numeric pad's decimal key gives a point on most layouts. Dropping it would query ten or
// a hundred times the amount meant, so it is shown as the comma it stands for.
#include <QLineEdit>
#include <QtGlobal>
#include <optional>

class QLocale;

class LedgerAmountEdit : public QLineEdit
{
    Q_OBJECT
public:
    // 99 999 999 999 999,99: the largest amount an item holds.
    static constexpr qint64 MaxFiller = 9'999'999'999'999'999LL;

    enum class State {
        Fits,             // an amount the items can hold (an empty field is 0)
        Incomplete,       // a sign or a decimal comma with no digit yet
        TooLarge,         // more than 14 integer digits
        TooManyDecimals,  // more than 2 decimals
        SecondSeparator   // a second decimal comma (or point)
    };
    struct Reading
    {
        State state = State::Incomplete;
        qint64 filler = 0;   // only when it fits
    };
    // Reads a text as the field shows and takes it: digits grouped by blanks, one decimal
    // separator (the locale's, a comma or a point), a leading sign. nullopt for a text
    // that is no number at all (a letter, a sign inside).
    static std::optional<Reading> read(const QString& text, const QLocale& locale);
    // The text with every comma and point written as the locale's decimal separator, as
    // the field shows them while they are typed.
    static QString withDecimalSeparators(const QString& text, const QLocale& locale);

    explicit LedgerAmountEdit(QWidget* parent = nullptr);

    State state() const;
    bool fits() const { return state() == State::Fits; }
    // The amount in fillér; 0 while the text does not fit.
    qint64 filler() const;
    void setFiller(qint64 filler);
    // In forints, for callers that set or compare whole amounts.
    double value() const { return double(filler()) / 100.0; }
    void setValue(double forints);

    // Why the text cannot be queried, in the user's words; empty while it fits.
    QString refusalText() const;

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showState();
};
