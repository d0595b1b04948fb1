/*
 * Prints the trial balance on A4 pages, with a total under each group of accounts sharing two
 * leading characters, under each class sharing the first, and at the end. Pages walks the lines
 * and draws. fitLayout() runs it first without a painter to learn how wide the figures get, and
 * print() runs it again with the resulting Layout, so measuring and drawing follow the same path.
 * printOnPaper() and preview() both reach print() with a device of their own. The lines have to
 * arrive in account order.
 */
#include "ledger/TrialBalanceReport.h"

#include "ledger/LedgerAmounts.h"
#include "platform/shell/Dialogs.h"
#include "platform/shell/Printers.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <functional>

// The lines' balances are not added, because balance() works from the summed debit and credit:
// lines with 100 T and 150 K total 50 K, not 250.
void TrialBalanceSums::add(const TrialBalanceLine& l)
{
    opening += l.opening;
    openingDebit += l.openingDebit;
    openingCredit += l.openingCredit;
    debit += l.debit;
    credit += l.credit;
    closing += l.closing;
    closingDebit += l.closingDebit;
    closingCredit += l.closingCredit;
}

QString TrialBalanceSums::openingSide() const
{
    // A zero sum has no letter. Otherwise the letter comes from the debit and credit totals, not
    // from the sign of the sum; equal totals give K.
    if (opening == 0)
        return {};
    return openingDebit > openingCredit ? QStringLiteral("T") : QStringLiteral("K");
}

qint64 TrialBalanceSums::balance() const
{
    // Larger less smaller, so never negative; the direction is left to balanceSide().
    return credit > debit ? credit - debit : debit - credit;
}

QString TrialBalanceSums::balanceSide() const
{
    // The letter is empty when the two sums add up to 0. Debit and credit of 500 each show a
    // balance of 0 with T.
    if (debit + credit == 0)
        return {};
    return credit > debit ? QStringLiteral("K") : QStringLiteral("T");
}

QString TrialBalanceSums::closingSide() const
{
    // The opening rule on the closing totals: closings of 300 with T and -100 with K give a sum of
    // 200, totals of 300 and 100, and so T.
    if (closing == 0)
        return {};
    return closingDebit > closingCredit ? QStringLiteral("T") : QStringLiteral("K");
}

namespace TrialBalanceReport {
namespace {

// For figures that have a side letter beside them: a closing of -150 is printed as 150 with K.
qint64 unsignedAmount(qint64 v)
{
    return v < 0 ? -v : v;
}

// The columns from the left margin, in millimetres: the default widths, and the blank
// before a column (the side letters stand a little apart from their figures).
enum Col { Account, Name, Opening, OpeningSide, Debit, Credit, Balance, BalanceSide, Closing,
           ClosingSide, ColCount };
struct ColumnDef
{
    double gapBefore, w;
    Qt::Alignment align;
};
// Widths and gaps add up to 189 mm, which fits the 190 mm left on A4 between two margins of 10.
const ColumnDef kColumns[ColCount] = {
    {0, 17, Qt::AlignLeft},    {0, 45, Qt::AlignLeft},     {0, 22, Qt::AlignRight},
    {1, 3, Qt::AlignHCenter},  {0, 23, Qt::AlignRight},    {0, 23, Qt::AlignRight},
    {0, 22, Qt::AlignRight},   {1, 3, Qt::AlignHCenter},   {0, 25, Qt::AlignRight},
    {1, 3, Qt::AlignHCenter}};
const char* const kTitles[ColCount] = {"Szla.sz.", "megnevezés", "Nyitó", "J", "Tartozik",
                                       "Követel", "Egyenleg", "J", "Záró", "J"};

// Figure columns are measured, may grow and may be written smaller; the text in the other columns
// is shortened to fit.
bool isFigure(int c)
{
    return c == Opening || c == Debit || c == Credit || c == Balance || c == Closing;
}

constexpr double kMargin = 10;       // mm on every side
constexpr double kLine = 3.6;        // a detail or footer line
constexpr double kPageHeader = 24;
// These heights decide the page breaks, so each has to equal what its drawing method adds to m_y.
// groupHeader() moves 4, 4.5 and 1.5, which makes the 10 here.
constexpr double kClassHeader = 6;
constexpr double kGroupHeader = 10;  // group line, column titles, rule
constexpr double kFooter = 5;
constexpr double kSummary = 8;
// A figure keeps this much blank on its left, so that two figures side by side never read
// as one number.
constexpr double kFigureGap = 1.5;
// The name column gives way to wide figures down to this width.
constexpr double kMinName = 22;
// The amount columns' font is made smaller only when the widest figures do not fit at the
// normal size; never below this share of it.
constexpr double kMinFigureScale = 0.5;

// Where the columns stand on the page and how large the figures are written. A figure is
// never cut: its column is as wide as the widest figure of the report.
struct Layout
{
    double x[ColCount] = {};
    double w[ColCount] = {};
    double figureScale = 1;

    double right() const { return x[ClosingSide] + w[ClosingSide]; }
    // Works out the left edges from the widths, so it has to follow any change of w before the
    // layout is used for drawing.
    void place()
    {
        double at = 0;
        for (int c = 0; c < ColCount; ++c) {
            at += kColumns[c].gapBefore;
            x[c] = at;
            at += w[c];
        }
    }
    static Layout standard()
    {
        Layout l;
        for (int c = 0; c < ColCount; ++c)
            l.w[c] = kColumns[c].w;
        l.place();
        return l;
    }
};

QFont arial(double points, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// One pass over the report. m_y is the height reached on the current page in millimetres: drawing
// methods write there and move it down, while run() tests the room beforehand. Page number and
// noted widths are not reset, so each pass takes a new object.
class Pages
{
public:
    // A measuring run draws nothing and starts no page: it only notes the width of the
    // widest figure of each amount column and of the footers' labels.
    Pages(const TrialBalanceReportData& data, QPagedPaintDevice* device, QPainter* painter,
          const Layout& layout)
        : m_data(data)
        , m_device(device)
        , m_p(painter)
        , m_layout(layout)
    {
        // Pixels per millimetre, from 25.4 mm to the inch: 600 dpi gives about 23.6. The one
        // factor serves both directions.
        m_dpmm = device->logicalDpiY() / 25.4;
        // Taken from the device as it is now, so page size, orientation and margins must be set
        // before a Pages object is made.
        m_height = device->height() / m_dpmm;
    }
    int pages() const { return m_page; }
    double neededWidth(int c) const { return m_needed[c]; }
    double neededLabel() const { return m_neededLabel; }

    void run()
    {
        startPage();
        TrialBalanceSums total;
        const QList<TrialBalanceLine>& lines = m_data.lines;
        qsizetype i = 0;
        // Just the innermost loop moves i, and its test holds for the line the group was taken
        // from, so each round uses up at least one line. With lines out of order a class would
        // appear twice, each time with part of its total.
        while (i < lines.size()) {
            const QString cls = lines[i].account.left(1);
            // Asks for 6 + 10 + 3.6 mm, so a class heading is not left at the foot of a page
            // without its first line.
            need(kClassHeader + kGroupHeader + kLine);
            classHeader(cls);
            TrialBalanceSums classSums;
            while (i < lines.size() && lines[i].account.left(1) == cls) {
                const QString group = lines[i].account.left(2);
                need(kGroupHeader + kLine);
                groupHeader(group);
                TrialBalanceSums groupSums;
                for (; i < lines.size() && lines[i].account.left(2) == group &&
                       lines[i].account.left(1) == cls;
                     ++i) {
                    if (!fits(kLine)) {
                        startPage();
                        groupHeader(group);
                    }
                    detail(lines[i]);
                    groupSums.add(lines[i]);
                }
                // A group total that moves to a new page takes the group line and the column
                // titles along, so its figures still stand under headings.
                if (!fits(kFooter)) {
                    startPage();
                    groupHeader(group);
                }
                footer(group + QStringLiteral(" számla csoport összesen:"), groupSums, false);
                classSums = add(classSums, groupSums);
            }
            need(kFooter);
            footer(cls + QStringLiteral(" számla osztály összesen:"), classSums, false);
            total = add(total, classSums);
        }
        // With no lines at all this is reached directly, giving one page with totals of 0.
        need(kSummary);
        footer(QStringLiteral("Mindösszesen:"), total, true);
    }

private:
    // Builds each total from the totals one level below. A new field in TrialBalanceSums has to be
    // added here as well as in its own add().
    static TrialBalanceSums add(TrialBalanceSums a, const TrialBalanceSums& b)
    {
        a.opening += b.opening;
        a.openingDebit += b.openingDebit;
        a.openingCredit += b.openingCredit;
        a.debit += b.debit;
        a.credit += b.credit;
        a.closing += b.closing;
        a.closingDebit += b.closingDebit;
        a.closingCredit += b.closingCredit;
        return a;
    }

    bool measuring() const { return m_p == nullptr; }
    double px(double mm) const { return mm * m_dpmm; }
    // The metrics are those of the device, since the same font can come out with other widths on a
    // printer than on the screen.
    double widthMm(const QString& s, const QFont& font) const
    {
        return QFontMetricsF(font, m_device).horizontalAdvance(s) / m_dpmm;
    }
    // A block that ends exactly at the bottom edge still fits.
    bool fits(double h) const { return m_y + h <= m_height; }
    void need(double h)
    {
        if (!fits(h))
            startPage();
    }

    void text(double x, double w, double h, const QString& s, Qt::Alignment align, const QFont& font,
              bool elide = true)
    {
        // There is no painter in a measuring run; the widths it is after are noted in cell() and
        // footer().
        if (measuring())
            return;
        m_p->setFont(font);
        const QRectF r(px(x), px(m_y), px(w), px(h));
        // Text too long for its column ends in an ellipsis. Figures come with elide false, because
        // a shortened amount could be read as another number.
        const QString shown =
            elide ? QFontMetricsF(font, m_device).elidedText(s, Qt::ElideRight, r.width()) : s;
        m_p->drawText(r, int(align | Qt::AlignVCenter | Qt::TextDontClip), shown);
    }
    void cell(Col c, double h, const QString& s, const QFont& font)
    {
        if (!isFigure(c)) {
            text(m_layout.x[c], m_layout.w[c], h, s, kColumns[c].align, font);
            return;
        }
        QFont figure = font;
        // Scaled before measuring, so the widths noted hold for the layout's current figureScale
        // and not for full size.
        figure.setPointSizeF(font.pointSizeF() * m_layout.figureScale);
        if (measuring()) {
            m_needed[c] = std::max(m_needed[c], widthMm(s, figure));
            return;
        }
        text(m_layout.x[c], m_layout.w[c], h, s, kColumns[c].align, figure, false);
    }
    void rule(double width = 0.2)
    {
        if (measuring())
            return;
        m_p->setPen(QPen(Qt::black, px(width)));
        m_p->drawLine(QPointF(0, px(m_y)), QPointF(px(m_layout.right()), px(m_y)));
    }

    void startPage()
    {
        // The painter has already begun the first page, so newPage() there would put out an empty
        // sheet.
        if (m_page > 0 && !measuring())
            m_device->newPage();
        ++m_page;
        // The steps of 5, 5, 6, 7 and 1 below bring the body of each page to 24 mm.
        m_y = 0;
        const double right = m_layout.right();
        text(0, 110, 5, m_data.companyName, Qt::AlignLeft, arial(8, true));
        text(right - 60, 60, 5, m_data.printDate.toString(QStringLiteral("yyyy.MM.dd.")), Qt::AlignRight,
             arial(10, true));
        m_y += 5;
        text(0, 60, 5, QStringLiteral("Kestro"), Qt::AlignLeft, arial(8, true));
        text(right - 60, 60, 5, QStringLiteral("%1. oldal").arg(m_page), Qt::AlignRight, arial(10, true));
        m_y += 5;
        text(0, right, 6, QStringLiteral("T É T E L E S  F Ő K Ö N Y V I  K I V O N A T"), Qt::AlignHCenter,
             arial(10, true));
        m_y += 6;
        text(0, right, 6, m_data.headerText, Qt::AlignHCenter, arial(10, true));
        m_y += 7;
        rule(0.4);
        m_y += 1;
    }

    void classHeader(const QString& cls)
    {
        text(0, 120, kClassHeader, cls + QStringLiteral("  "), Qt::AlignLeft, arial(9, true));
        m_y += kClassHeader;
    }

    void groupHeader(const QString& group)
    {
        text(0, 120, 4, group + QStringLiteral("  "), Qt::AlignLeft, arial(8, true));
        m_y += 4;
        const QFont f = arial(7, true);
        for (int c = 0; c < ColCount; ++c)
            text(m_layout.x[c], m_layout.w[c], 4, QString::fromUtf8(kTitles[c]), kColumns[c].align, f);
        m_y += 4.5;
        rule();
        m_y += 1.5;
    }

    void detail(const TrialBalanceLine& l)
    {
        const QFont f = arial(7);
        cell(Account, kLine, l.account, f);
        cell(Name, kLine, l.name, f);
        cell(Opening, kLine, ReportAmountText(unsignedAmount(l.opening)), f);
        cell(OpeningSide, kLine, l.side, f);
        cell(Debit, kLine, ReportAmountText(unsignedAmount(l.debit)), f);
        cell(Credit, kLine, ReportAmountText(unsignedAmount(l.credit)), f);
        // Needs no unsignedAmount(), as closed() forms the balance as the larger total less the
        // smaller.
        cell(Balance, kLine, ReportAmountText(l.balance), f);
        cell(BalanceSide, kLine, l.balanceSide, f);
        cell(Closing, kLine, ReportAmountText(unsignedAmount(l.closing)), f);
        cell(ClosingSide, kLine, l.closingSide, f);
        m_y += kLine;
    }

    void footer(const QString& label, const TrialBalanceSums& s, bool summary)
    {
        // The millimetre taken off comes back as space: 1 above the rule for the summary, 0.5
        // above and 0.5 below otherwise. The whole move is thus kSummary or kFooter, as run()
        // reckoned.
        const double h = summary ? kSummary - 1 : kFooter - 1;
        m_y += summary ? 1 : 0.5;
        rule(summary ? 0.4 : 0.2);
        const QFont f = arial(7, true);
        if (measuring())
            m_neededLabel = std::max(m_neededLabel, widthMm(label, f));
        // The label runs across the account and name columns up to the opening figure; fitLayout()
        // uses the width noted above to keep that space wide enough.
        text(0, m_layout.x[Opening], h, label, Qt::AlignLeft, f);
        // The summary shows the opening and the closing sums with their signs; the closing
        // sum is the lines' own closing amounts added up.
        cell(Opening, h, ReportAmountText(summary ? s.opening : unsignedAmount(s.opening)), f);
        cell(OpeningSide, h, s.openingSide(), f);
        cell(Debit, h, ReportAmountText(s.debit), f);
        cell(Credit, h, ReportAmountText(s.credit), f);
        cell(Balance, h, ReportAmountText(s.balance()), f);
        cell(BalanceSide, h, s.balanceSide(), f);
        cell(Closing, h, ReportAmountText(summary ? s.closing : unsignedAmount(s.closing)), f);
        cell(ClosingSide, h, s.closingSide(), f);
        m_y += h + (summary ? 0 : 0.5);
    }

    const TrialBalanceReportData& m_data;
    QPagedPaintDevice* m_device;
    QPainter* m_p;
    Layout m_layout;
    double m_dpmm = 1;
    double m_height = 0;
    double m_y = 0;
    int m_page = 0;
    double m_needed[ColCount] = {};
    double m_neededLabel = 0;
};

// The columns for this report on this device: the standard ones while every figure fits
// them; otherwise each amount column as wide as its widest figure, the name column giving
// way, and only when that is not enough the figures written smaller.
Layout fitLayout(const TrialBalanceReportData& data, QPagedPaintDevice* device)
{
    const Layout standard = Layout::standard();
    Layout layout = standard;
    double fixed = 0;   // every column but the name and the figures, with the gaps
    for (int c = 0; c < ColCount; ++c)
        if (c != Name && !isFigure(c))
            fixed += kColumns[c].w;
    for (int c = 0; c < ColCount; ++c)
        fixed += kColumns[c].gapBefore;
    // The standard width of 189 is what the columns share. With 29 fixed and 115 for the standard
    // figures, the name gets its 45.
    const double page = standard.right();
    for (int round = 0; round < 64; ++round) {
        // A full run at the current scale, so the bold totals, often the widest figures, are
        // measured too.
        Pages measure(data, device, nullptr, layout);
        measure.run();
        double figures = 0, needed = 0;
        for (int c = 0; c < ColCount; ++c) {
            if (!isFigure(c))
                continue;
            // A column does not go below its standard width. The sum in needed leaves that floor
            // out, because the floor does not shrink with the font.
            layout.w[c] = std::max(kColumns[c].w, measure.neededWidth(c) + kFigureGap);
            figures += layout.w[c];
            needed += measure.neededWidth(c) + kFigureGap;
        }
        // Footer labels need account and name together: a label of 50 mm asks for a name column of
        // 50 + 1 - 17 = 34.
        const double minName = std::max(kMinName, measure.neededLabel() + 1 - kColumns[Account].w);
        const double name = page - fixed - figures;
        // At the smallest scale the layout is taken as it is, even if the columns then reach past
        // the standard width.
        if (name >= minName || layout.figureScale <= kMinFigureScale) {
            layout.w[Name] = std::min(kColumns[Name].w, std::max(name, minName));
            layout.place();
            return layout;
        }
        // Smaller figures: by the share that would fit, then step by step until they do.
        const double room = page - fixed - minName;
        // The gaps are left out because they do not shrink with the font. With five figures of 30
        // mm and a name of at least 34, room is 126 and needed 157.5, so the share is 118.5 / 150
        // = 0.79; the next round then needs about 126.
        const double share = (room - 5 * kFigureGap) / (needed - 5 * kFigureGap);
        // The factor of 0.98 makes every round smaller even when share is close to 1 or above it.
        // From 1 down to 0.5 that takes at most 35 rounds, within the limit of 64.
        layout.figureScale = std::max(kMinFigureScale, layout.figureScale * std::min(0.98, share));
    }
    layout.place();
    return layout;
}

} // namespace

QString title()
{
    return QStringLiteral("Tételes főkönyvi kivonat");
}

int print(const TrialBalanceReportData& data, QPagedPaintDevice* device)
{
    if (!device)
        return 0;
    // Set before fitLayout(), which measures against this page, and before the painter begins.
    device->setPageSize(QPageSize(QPageSize::A4));
    device->setPageOrientation(QPageLayout::Portrait);
    device->setPageMargins(QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Millimeter);
    // The document name belongs to QPrinter and not to the base class, so another kind of device
    // goes without one.
    if (auto* printer = dynamic_cast<QPrinter*>(device))
        printer->setDocName(title());
    const Layout layout = fitLayout(data, device);
    QPainter painter;
    // Callers take 0 as failure; a finished run returns at least 1, since run() starts a page
    // before anything else.
    if (!painter.begin(device))
        return 0;
    Pages pages(data, device, &painter, layout);
    pages.run();
    painter.end();
    return pages.pages();
}

bool printOnPaper(const TrialBalanceReportData& data, QWidget* parent)
{
    QString reason;
    std::unique_ptr<QPagedPaintDevice> device = Printers::paperDevice(reason);
    if (!device) {
        // An empty reason falls back to the general message, so the user does not get a blank one.
        Dialogs::error(reason.isEmpty() ? QStringLiteral("A nyomtatás nem indítható.") : reason, parent);
        return false;
    }
    if (print(data, device.get()) == 0) {
        Dialogs::error(QStringLiteral("A nyomtatás nem indítható."), parent);
        return false;
    }
    return true;
}

void preview(const TrialBalanceReportData& data, QWidget* parent)
{
    QPrinter screen(QPrinter::HighResolution);
    screen.setPageSize(QPageSize(QPageSize::A4));
    screen.setPageOrientation(QPageLayout::Portrait);
    screen.setDocName(title());
    QPrintPreviewDialog dialog(&screen, parent);
    dialog.setObjectName(QStringLiteral("qckrp1"));
    dialog.setWindowTitle(title());
    // Qt emits this each time the preview needs its pages, for example after a change of page
    // setup, and print() then measures and draws the whole report afresh.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&data](QPrinter* printer) { print(data, printer); });
    // The preview's own print command would ask for a printer; this one goes to the
    // program's default printer, like every other print of the program.
    const QString printText = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    // The command is found by its translated caption. If no action matches, the preview keeps its
    // own print command.
    for (QAction* a : dialog.findChildren<QAction*>()) {
        if (a->text() != printText)
            continue;
        a->setObjectName(QStringLiteral("printAction"));
        // Removes the dialog's own handler first; otherwise one click would start both ways of
        // printing.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        QObject::connect(a, &QAction::triggered, &dialog, [&data, &dialog] {
            // The preview closes after a successful print and stays open after a failed one, so
            // the user can try again.
            if (printOnPaper(data, &dialog))
                dialog.accept();
        });
    }
    Printers::fitPreview(dialog);
    // The printer and dialog are locals and the handlers hold data by reference, so this call has
    // to last until the dialog is closed.
    Dialogs::modal(&dialog);
}

} // namespace TrialBalanceReport
