// Writes a general-ledger hand-over file of about the size asked for, shaped like a
// real company's year: accented names, entities, every list, lines the reader skips
// (tax numbers of partners, exchange rates, cost centres), reversals and foreign
// currency. On request it plants faults:
//   amount      amounts that are no numbers, VAT bases without a number beside a rate
//   missing     required elements left empty
//   emptylist   the journal list written as "<Naplok/>"
//   secondblock a second header block with its own lists after the first
//   truncated   the file ends in the middle of an item
//
//   ledger_gen -o FILE --mb N [--seed S] [--inject KIND,...]
#include <QByteArray>
#include <QFile>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <random>

namespace {

// Builds the whole file from a size, a seed and a set of faults. main reads these into Options,
// works out from the size how many vouchers, accounts and partners to write, and sends the
// elements through one Writer, which buffers the bytes. The counts must be settled before the
// first line goes out, because the check block stands ahead of the lists it counts. One Gen
// supplies the random choices, so a draw added or left out changes what follows it. The same
// options give the same file with the same build.
struct Options
{
    QString out;
    double mb = 10;
    quint32 seed = 1;
    QSet<QString> inject;
};

class Writer
{
public:
    explicit Writer(QFile& f)
        : m_file(f)
    {
        m_buf.reserve(1 << 20);
    }
    // main flushes before it closes the file, so this call then finds an empty buffer and does not
    // touch the closed file.
    ~Writer() { flush(); }
    void line(const QByteArray& l)
    {
        m_buf += l;
        m_buf += "\r\n";
        if (m_buf.size() >= (1 << 20))
            flush();
    }
    // The text goes out as it is, without escaping: a caller passes entities ready-made, as the
    // name tables below do. An empty text gives an opening and a closing tag with nothing between.
    void el(const char* tag, const QByteArray& text)
    {
        m_buf += '<';
        m_buf += tag;
        m_buf += '>';
        m_buf += text;
        m_buf += "</";
        m_buf += tag;
        m_buf += ">\r\n";
        if (m_buf.size() >= (1 << 20))
            flush();
    }
    void flush()
    {
        if (m_buf.isEmpty())
            return;
        m_written += m_buf.size();
        m_file.write(m_buf);
        m_buf.clear();
    }
    qint64 size() const { return m_written + m_buf.size(); }

private:
    QFile& m_file;
    QByteArray m_buf;
    qint64 m_written = 0;
};

const char* const kNames[] = {"Árvíztűrő", "Tükörfúró", "Kovács és Társa", "Szőke &amp; Fia",
                              "Ödön Bt.", "Új Élet", "Zöld Mező", "Csúcs-Építő", "Nagy Ügyvédi Iroda",
                              "Őrség Kft.", "Dél-Alföld Zrt.", "Kis Péter e.v."};
const char* const kTexts[] = {"Anyagbeszerzés", "Szolgáltatás díja", "Bérleti díj", "Átvezetés",
                              "Árbevétel", "Előleg", "Értékcsökkenés", "Kamat &lt;bank&gt;",
                              "Üzemanyag", "Telefon és internet", "Könyvelési díj"};

struct Gen
{
    std::mt19937 rng;
    int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(int percent) { return range(0, 99) < percent; }
    template<size_t N>
    const char* pick(const char* const (&list)[N]) { return list[range(0, int(N) - 1)]; }
};

QByteArray two(int v)
{
    // Pads to two digits and never cuts: 7 gives 07, 12 stays 12.
    return QByteArray::number(v).rightJustified(2, '0');
}

void fixedPart(Writer& w, const Options& o, bool first)
{
    // The root element is opened with the first block only, and main closes it after the last. A
    // second block repeats the XML declaration inside the open root, which well-formed XML does
    // not allow.
    if (first) {
        w.line(R"(<?xml version="1.0" encoding="utf-8"?>)");
        w.line("<FokonyviAdatok>");
    } else {
        w.line(R"(<?xml version="1.0" encoding="utf-8"?>)");
    }
    w.line("<XMLAdatok>");
    w.el("Verzio", "2.0");
    w.line("<Program>");
    w.el("Nev", "Könyvelő Pro");
    w.el("Verzio", "12.4.1");
    w.line("</Program>");
    w.el("Letrehozva", "2027-01-31T08:15:00");
    w.line("</XMLAdatok>");
    w.line("<Cegadatok>");
    w.el("Nev", "Minta Gyártó és Kereskedelmi Kft.");
    w.el("Adoszam", "12345678-2-41");
    w.el("KezdoDatum", "2026-01-01");
    w.el("VegsoDatum", "2026-12-31");
    w.el("Penznem", "HUF");
    w.el("PenzEgyseg", "Ft");
    w.line("<Cim>");
    w.el("Orszag", "Magyarország");
    w.el("Telepules", "Győr");
    w.el("Irszam", "9021");
    w.el("KozterNev", "Széchenyi");
    w.el("KozterJell", "tér");
    w.el("Hazszam", "7");
    w.line("<Epulet />");
    w.line("<Lepcsohaz />");
    w.el("Emelet", "2");
    w.line("<Ajto />");
    w.line("</Cim>");
    w.el("KapcsolatTarto", "Kiss Éva");
    w.el("Telefonszam", "+36 96 123 456");
    w.line("</Cegadatok>");
    w.line("<Parameterek>");
    w.line("<SzamlaSzamok>");
    w.el("Vevo", "311,312,315");
    w.el("Szallito", "454,455");
    w.el("Penztar", "381");
    w.el("Bank", "384,385");
    w.el("Deviza", "386");
    w.el("BeAFA", "466");
    w.el("ViAFA", "467");
    w.line("<KoAFA />");
    w.line("</SzamlaSzamok>");
    w.line("</Parameterek>");
    (void)o;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        // A missing value at the end of the command line comes back empty: --mb turns into 0 and
        // is refused, an empty -o is refused too, but --seed becomes 0 and is accepted.
        auto next = [&]() -> QByteArray { return i + 1 < argc ? QByteArray(argv[++i]) : QByteArray(); };
        if (a == "-o")
            o.out = QString::fromLocal8Bit(next());
        else if (a == "--mb")
            o.mb = next().toDouble();
        else if (a == "--seed")
            o.seed = next().toUInt();
        else if (a == "--inject")
            for (const QByteArray& k : next().split(','))
                o.inject.insert(QString::fromLatin1(k));
        else {
            std::fprintf(stderr, "usage: ledger_gen -o FILE --mb N [--seed S] [--inject KIND,...]\n");
            return 2;
        }
    }
    if (o.out.isEmpty() || o.mb <= 0) {
        std::fprintf(stderr, "usage: ledger_gen -o FILE --mb N [--seed S] [--inject KIND,...]\n");
        return 2;
    }
    // An empty name is unknown as well, so --inject without a value or with a trailing comma stops
    // here, before the output file is opened and emptied.
    const QStringList known = {"amount", "missing", "emptylist", "secondblock", "truncated"};
    for (const QString& k : o.inject)
        if (!known.contains(k)) {
            std::fprintf(stderr, "unknown --inject kind: %s (known: %s)\n", qPrintable(k),
                         qPrintable(known.join(',')));
            return 2;
        }
    QFile f(o.out);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(o.out));
        return 1;
    }
    Gen g{std::mt19937(o.seed)};
    const qint64 target = qint64(o.mb * 1024 * 1024);
    // about 1.45 kB per voucher with its three items; the sizes of the lists follow
    const qint64 vouchers = std::max<qint64>(3, target / 1450);
    // With --mb 10 the target is 10485760 bytes, which gives 7231 vouchers, 144 accounts and 361
    // partners. Accounts stay at 3000 from 150000 vouchers on, partners at 40000 from 800000. The
    // size is an estimate: nothing measures the output and stops at the target.
    const int accounts = int(std::clamp<qint64>(vouchers / 50, 40, 3000));
    const int partners = int(std::clamp<qint64>(vouchers / 20, 20, 40000));
    // The count written in the check block, the random index of a voucher and the size of
    // perJournal all rely on these eight rows and have to change with the table.
    const char* const journals[][2] = {{"BA", "Bank"},     {"PE", "Pénztár"},   {"VE", "Vevő számlák"},
                                       {"SZ", "Szállítók"}, {"VG", "Vegyes"},   {"BE", "Bér"},
                                       {"DE", "Deviza bank"}, {"NY", "Nyitás"}};
    const int blocks = o.inject.contains("secondblock") ? 2 : 1;
    Writer w(f);
    qint64 items = 0;
    for (int block = 0; block < blocks; ++block) {
        const qint64 blockVouchers = blocks == 2 ? (block == 0 ? vouchers - 10 : 10) : vouchers;
        fixedPart(w, o, block == 0);
        w.line("<Ellenorzes>");
        w.el("Naplok", "8");
        w.el("Idoszakok", "12");
        w.el("Szamlaszamok", QByteArray::number(accounts));
        w.el("Partnerek", QByteArray::number(partners));
        w.el("Rogzitok", "6");
        w.el("FkBizonylatok", QByteArray::number(blockVouchers));
        // Three items per voucher, the factor the item loop uses too. The figure is written in
        // advance, so a truncated file announces more items than it holds.
        w.el("FkTetelek", QByteArray::number(blockVouchers * 3));
        w.line("</Ellenorzes>");

        if (o.inject.contains("emptylist") && block == 0) {
            // Only the list is empty: the check block above still says eight journals, and the
            // vouchers go on using their codes.
            w.line("<Naplok/>");
        } else {
            w.line("<Naplok>");
            for (const auto& j : journals) {
                w.line("<Naplo>");
                w.el("Kod", j[0]);
                w.el("Nev", j[1]);
                w.line("</Naplo>");
            }
            w.line("</Naplok>");
        }
        w.line("<Idoszakok>");
        const char* months[] = {"Január", "Február", "Március", "Április", "Május", "Június",
                                "Július", "Augusztus", "Szeptember", "Október", "November", "December"};
        for (int m = 1; m <= 12; ++m) {
            w.line("<Idoszak>");
            w.el("Kod", two(m));
            w.el("Nev", months[m - 1]);
            w.line("</Idoszak>");
        }
        w.line("</Idoszakok>");
        w.line("<Szamlaszamok>");
        for (int a = 0; a < accounts; ++a) {
            w.line("<Szamlaszam>");
            w.el("Kod", "F" + QByteArray::number(a));
            // The first digit runs through 1 to 9 and the rest is 1000 + a, so a = 13 gives 51013.
            // With at most 3000 accounts the number always has five digits and none occurs twice.
            w.el("TKod", QByteArray::number(1 + a % 9) + QByteArray::number(1000 + a));
            w.el("Nev", QByteArray(g.pick(kTexts)) + " számla " + QByteArray::number(a));
            if (g.chance(20)) {
                w.el("ITKod", "I" + QByteArray::number(a));
                w.el("ITNev", "IFRS " + QByteArray::number(a));
            } else {
                w.line("<ITKod/>");
                w.line("<ITNev/>");
            }
            w.line("</Szamlaszam>");
        }
        w.line("</Szamlaszamok>");
        w.line("<Partnerek>");
        for (int p = 0; p < partners; ++p) {
            w.line("<Partner>");
            w.el("Kod", "P" + QByteArray::number(p));
            w.el("TKod", "V" + QByteArray::number(p));
            // Hits p = 5, 102, 199 and so on. The name is then not drawn, so the random numbers
            // shift, and a file with this fault differs from a plain one of the same seed in more
            // than the emptied fields.
            const bool missing = o.inject.contains("missing") && p % 97 == 5;
            w.el("Nev", missing ? QByteArray() : QByteArray(g.pick(kNames)) + " " + QByteArray::number(p % 500));
            // a partner's tax number: skipped by the reader
            w.el("Adoszam", QByteArray::number(10000000 + p) + "-2-13");
            if (g.chance(10))
                w.el("EUAdoszam", "HU" + QByteArray::number(10000000 + p));
            w.line("</Partner>");
        }
        w.line("</Partnerek>");
        w.line("<Rogzitok>");
        for (int r = 0; r < 6; ++r) {
            w.line("<Rogzito>");
            w.el("Kod", "R" + QByteArray::number(r));
            w.el("TKod", "U" + QByteArray::number(r));
            w.el("Nev", r % 2 ? "Szabó Ágnes" : "Tóth Ödön");
            w.line("</Rogzito>");
        }
        w.line("</Rogzitok>");

        // vouchers: numbered per journal, so the voucher-number order is not the file order
        struct V
        {
            QByteArray id, journal, number, date;
            int month;
        };
        w.line("<FkBizonylatok>");
        std::vector<int> perJournal(8, 0);
        // The second block continues behind the whole number of vouchers. With 7231 of them the
        // first block uses the IDs 1 to 7221 and the second 7232 to 7241, so no ID occurs twice,
        // though the numbers per journal start again at 1.
        const qint64 firstId = block == 0 ? 0 : vouchers;
        for (qint64 v = 0; v < blockVouchers; ++v) {
            const int j = g.range(0, 7);
            // Spreads the vouchers over the year in file order. Of 7231 vouchers, v = 602 gives
            // month 1, v = 603 month 2 and the last one month 12; v stays below blockVouchers, so
            // 13 cannot come up.
            const int month = 1 + int(v * 12 / blockVouchers);
            w.line("<Biz>");
            w.el("BizID", QByteArray::number(firstId + v + 1));
            w.el("Naplo", journals[j][0]);
            // An emptied number does not advance the journal's counter, so the numbers that are
            // written have no gap.
            const bool missing = o.inject.contains("missing") && v % 1009 == 7;
            w.el("BizSzam", missing ? QByteArray()
                                    : QByteArray(journals[j][0]) + "-2026/" +
                                          QByteArray::number(++perJournal[size_t(j)]).rightJustified(6, '0'));
            w.el("Datum", "2026-" + two(month) + "-" + two(g.range(1, 28)));
            w.el("Idoszak", two(month));
            w.line("</Biz>");
        }
        w.line("</FkBizonylatok>");

        w.line("<FkTetelek>");
        const qint64 itemCount = blockVouchers * 3;
        for (qint64 t = 0; t < itemCount; ++t) {
            // Stops at the second item of the last voucher. With 7231 vouchers in one block that
            // is t = 21691 of 21693: the item's start, its BizID and an opened TetID are written,
            // and no closing tags follow. The printed count holds the complete items only.
            if (o.inject.contains("truncated") && block == blocks - 1 && t == itemCount - 2) {
                w.line("<Tet>");
                w.el("BizID", QByteArray::number(firstId + t / 3 + 1));
                w.line("<TetID>");
                w.flush();
                f.close();
                std::printf("%s: %.1f MB, %lld items (truncated)\n", qPrintable(o.out),
                            double(w.size()) / 1048576.0, items);
                return 0;
            }
            ++items;
            const bool foreign = g.chance(8);
            const bool reversal = g.chance(2);
            // Unlike missing, this fault leaves out no random draw: the same seed gives the same
            // file apart from the items t = 11, 1024, 2037 and so on.
            const bool amountFault = o.inject.contains("amount") && t % 1013 == 11;
            const bool missing = o.inject.contains("missing") && t % 997 == 3;
            w.line("<Tet>");
            w.el("BizID", QByteArray::number(firstId + t / 3 + 1));
            w.el("TetID", QByteArray::number(t % 3 + 1));
            // Two blanks instead of an empty text, so the reader also meets a required element
            // that holds only white space.
            w.el("Szoveg", missing ? QByteArray("  ") : QByteArray(g.pick(kTexts)));
            w.el("Tartozik", "F" + QByteArray::number(g.range(0, accounts - 1)));
            w.el("Kovetel", "F" + QByteArray::number(g.range(0, accounts - 1)));
            // amounts up to a large company's size, sometimes negative, with a decimal point
            const qint64 filler = qint64(g.range(1, 999999)) * (g.chance(5) ? 100000 : 100) + g.range(0, 99);
            // filler counts hundredths and is at least 100, so the whole part is never 0 and can
            // carry the sign of a reversal: 12345 gives -123.45. The largest, 999999 * 100000 +
            // 99, does not fit into 32 bits, hence qint64.
            QByteArray amount = QByteArray::number((reversal ? -1 : 1) * (filler / 100)) + "." +
                                two(int(filler % 100));
            if (amountFault)
                amount = t % 2 ? "1 250,00" : "n/a";
            w.el("Osszeg", amount);
            if (foreign) {
                // filler / 40000 is the whole amount divided by 400, close to the rate below:
                // 12345678 gives 308. The decimals are drawn, not calculated.
                w.el("DevOsszeg", QByteArray::number(filler / 40000) + "." + two(g.range(0, 99)));
                w.el("DevNem", "EUR");
                w.el("DevArfolyam", "395.12"); // skipped by the reader
            } else {
                w.line("<DevOsszeg/>");
                w.line("<DevNem/>");
            }
            // The draw comes first, so it takes place for a faulty item as well; with the operands
            // swapped, the || would skip it and shift the later random numbers.
            if (g.chance(40) || amountFault) {
                // The base is taken out of an amount that includes 27 percent: 12700 hundredths,
                // or 127.00, give 100.00.
                w.el("AfaAlap", amountFault ? QByteArray("x") : QByteArray::number(filler / 127) + ".00");
                w.el("AfaKulcs", "27");
            } else {
                w.line("<AfaAlap/>");
                w.line("<AfaKulcs/>");
            }
            if (g.chance(70))
                w.el("Partner", "P" + QByteArray::number(g.range(0, partners - 1)));
            else
                w.line("<Partner/>");
            w.line("<PuAzo/>");
            w.el("TeljDatum", "2026-" + two(g.range(1, 12)) + "-" + two(g.range(1, 28)));
            w.el("FizHatarido", "2026-" + two(g.range(1, 12)) + "-" + two(g.range(1, 28)));
            if (reversal) {
                w.el("Szt", "I");
                w.el("SztTetID", QByteArray::number(g.range(1, 3)));
            } else {
                w.line("<Szt/>");
                w.line("<SztTetID/>");
            }
            if (g.chance(30))
                w.el("KtsgHely", "KH" + QByteArray::number(g.range(1, 40))); // skipped
            w.el("Rogzito", "R" + QByteArray::number(g.range(0, 5)));
            w.el("Rogzitve", missing ? QByteArray() : "2026-" + two(g.range(1, 12)) + "-" +
                                                          two(g.range(1, 28)) + " 10:" +
                                                          two(g.range(0, 59)) + ":" + two(g.range(0, 59)));
            w.line("</Tet>");
        }
        w.line("</FkTetelek>");
        if (block == blocks - 1)
            w.line("</FokonyviAdatok>");
    }
    w.flush();
    f.close();
    std::printf("%s: %.1f MB, %lld items\n", qPrintable(o.out), double(w.size()) / 1048576.0, items);
    return 0;
}
