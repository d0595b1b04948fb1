#include "ledger/LedgerAmountEdit.h"

#include "ledger/LedgerAmounts.h"

#include <QFocusEvent>
#include <QLocale>
#include <QValidator>
#include <cmath>

namespace {

constexpr int kIntegerDigits = 14;
constexpr int kDecimals = 2;

bool isGroupBlank(QChar c, const QLocale& locale)
{
    return c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F) || QString(c) == locale.groupSeparator();
}

// Lets through every keystroke that may still become a number, so that a digit too many
// stays on screen, marked, instead of being swallowed.
class AmountValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // one character for one: the cursor stays where it was
        input = LedgerAmountEdit::withDecimalSeparators(input, locale());
        const auto r = LedgerAmountEdit::read(input, locale());
        if (!r)
            return Invalid;
        return r->state == LedgerAmountEdit::State::Fits ? Acceptable : Intermediate;
    }
};

} // namespace

QString LedgerAmountEdit::withDecimalSeparators(const QString& text, const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    if (point.size() != 1)
        return text;
    QString t = text;
    for (QChar& c : t)
        if (c == u',' || c == u'.')
            c = point[0];
    return t;
}

std::optional<LedgerAmountEdit::Reading> LedgerAmountEdit::read(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    const QString point = locale.decimalPoint();
    bool negative = false, afterPoint = false, secondPoint = false;
    int digits = 0, significant = 0, decimals = 0;   // leading zeros take no room
    quint64 magnitude = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (i == 0 && (c == u'-' || c == u'+' || QString(c) == locale.negativeSign())) {
            negative = c != u'+';
            continue;
        }
        // Taken before the group blanks: a locale that groups by commas or points would
        // otherwise read "1000,5" or "1000.5" as 10005.
        const bool localePoint = QStringView(t).mid(i).startsWith(point);
        if (localePoint || c == u',' || c == u'.') {
            secondPoint = secondPoint || afterPoint;
            afterPoint = true;
            if (localePoint)
                i += point.size() - 1;
            continue;
        }
        if (!afterPoint && isGroupBlank(c, locale))
            continue;
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ++digits;
        if (afterPoint)
            ++decimals;
        else if (significant > 0 || c != u'0')
            ++significant;
        // Past the limits the text is refused, so the sum never overflows.
        if (significant <= kIntegerDigits && decimals <= kDecimals)
            magnitude = magnitude * 10 + quint64(c.unicode() - u'0');
    }
    Reading r;
    if (secondPoint)
        r.state = State::SecondSeparator;
    else if (decimals > kDecimals)
        r.state = State::TooManyDecimals;
    else if (significant > kIntegerDigits)
        r.state = State::TooLarge;
    else if (digits == 0)
        // An empty field asks for 0, as the field shows it once left.
        r.state = t.isEmpty() ? State::Fits : State::Incomplete;
    else {
        for (int d = decimals; d < kDecimals; ++d)
            magnitude *= 10;
        r.state = State::Fits;
        r.filler = negative ? -qint64(magnitude) : qint64(magnitude);
    }
    return r;
}

LedgerAmountEdit::LedgerAmountEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new AmountValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this] { showState(); });
    setFiller(0);
}

LedgerAmountEdit::State LedgerAmountEdit::state() const
{
    const auto r = read(text(), locale());
    return r ? r->state : State::Incomplete;
}

qint64 LedgerAmountEdit::filler() const
{
    const auto r = read(text(), locale());
    return r && r->state == State::Fits ? r->filler : 0;
}

void LedgerAmountEdit::setFiller(qint64 filler)
{
    setText(ReportAmountText(filler).replace(QLatin1Char(','), locale().decimalPoint()));
}

void LedgerAmountEdit::setValue(double forints)
{
    const double filler = std::round(forints * 100.0);
    if (std::isfinite(filler) && std::fabs(filler) <= double(MaxFiller)) {
        setFiller(qint64(filler));
        return;
    }
    // Shown whole, so that it is refused as a typed one is.
    setText(QString::number(forints, 'f', kDecimals).replace(QLatin1Char('.'), locale().decimalPoint()));
}

QString LedgerAmountEdit::refusalText() const
{
    switch (state()) {
    case State::Fits:
        return QString();
    case State::Incomplete:
        return QStringLiteral("Az összeg hiányos: számjegyet is meg kell adni.");
    case State::SecondSeparator:
        return QStringLiteral("Az összegben csak egy tizedesjel lehet (a pont is tizedesvesszőnek "
                              "számít).");
    case State::TooLarge:
    case State::TooManyDecimals:
        break;
    }
    // Grouped by no-break spaces: a message box wraps the text but not inside an amount.
    QString bound = ReportAmountText(MaxFiller);
    bound.replace(QLatin1Char(' '), QChar(0x00A0));
    return QStringLiteral("Egy tétel összege legfeljebb 14 egész és 2 tizedes jegyű lehet "
                          "(-%1 és %1 között).")
        .arg(bound);
}

void LedgerAmountEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A fitting amount is shown as the field writes amounts; one that does not fit keeps
    // what was typed.
    if (fits())
        setFiller(filler());
}

void LedgerAmountEdit::showState()
{
    const QString why = refusalText();
    setToolTip(why);
    setStyleSheet(why.isEmpty() ? QString()
                                : QStringLiteral("QLineEdit { background: #ffd6d6; color: #a00000; }"));
}
