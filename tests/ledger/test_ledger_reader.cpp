/*
 * Exercises the ledger XML reader by building a small export line by line, writing it to a
 * temporary file and comparing the results with exact texts. fixedPart(), itemLines() and lists()
 * together give a well-formed file of 128 lines, and the tests change chosen lines by index before
 * writing it. The reader is driven in three ways: check(year) for acceptance, open() followed by
 * ReadXmlLine() for single lines, and read(sink) for the whole content. Collect turns the records
 * and error rows it is handed into strings and passes on the question asked after a company
 * section. Indexes and expected line numbers are written out as constants, so adding or removing a
 * fixture line shifts the expectations behind it.
 */
#include "common/TempDir.h"
#include "ledger/LedgerXmlReader.h"
#include "platform/dbf/Cp1250.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <functional>

namespace {

using Lines = QList<QByteArray>;

// Gives the 53 lines before the first list, indexes 0 to 52. Tests rely on these places: header
// tag at 2, company name at 11, tax number at 12, period start and end at 13 and 14, stated counts
// at 45 to 51. The line number in the file is the index plus one.
Lines fixedPart(const QByteArray& declaration = R"(<?xml version="1.0" encoding="windows-1250"?>)")
{
    // The empty address parts and accounts use the form with a blank, as in "<Epulet />", while
    // the item lines use "<DevNem/>", so both spellings pass through the ordinary tests.
    return {declaration, "<FokonyviAdatok>", "<XMLAdatok>", "<Verzio>1.0</Verzio>", "<Program>",
            "<Nev>Konyvelo</Nev>", "<Verzio>5.2</Verzio>", "</Program>",
            "<Letrehozva>2027-01-15T10:00:00</Letrehozva>", "</XMLAdatok>", "<Cegadatok>",
            "<Nev> Minta &amp; Tarsa Kft. </Nev>", "<Adoszam>12345678-2-41</Adoszam>",
            "<KezdoDatum>2026-01-01</KezdoDatum>", "<VegsoDatum>2026-12-31</VegsoDatum>",
            "<Penznem>HUF</Penznem>", "<PenzEgyseg>Ft</PenzEgyseg>", "<Cim>",
            "<Orszag>HU</Orszag>", "<Telepules>Budapest</Telepules>", "<Irszam>1011</Irszam>",
            "<KozterNev>Fo</KozterNev>", "<KozterJell>utca</KozterJell>", "<Hazszam>1</Hazszam>",
            "<Epulet />", "<Lepcsohaz />", "<Emelet />", "<Ajto />", "</Cim>",
            "<KapcsolatTarto>Kiss Anna</KapcsolatTarto>", "<Telefonszam>123</Telefonszam>",
            "</Cegadatok>", "<Parameterek>", "<SzamlaSzamok>", "<Vevo>311</Vevo>",
            "<Szallito>454</Szallito>", "<Penztar>381</Penztar>", "<Bank>384</Bank>",
            "<Deviza />", "<BeAFA>466</BeAFA>", "<ViAFA>467</ViAFA>", "<KoAFA />",
            "</SzamlaSzamok>", "</Parameterek>", "<Ellenorzes>", "<Naplok>1</Naplok>",
            "<Idoszakok>1</Idoszakok>", "<Szamlaszamok>2</Szamlaszamok>",
            "<Partnerek>1</Partnerek>", "<Rogzitok>1</Rogzitok>",
            "<FkBizonylatok>1</FkBizonylatok>", "<FkTetelek>1</FkTetelek>", "</Ellenorzes>"};
}

// The members hold complete elements, not bare values, so a case can also swap in an empty form
// such as "<Osszeg/>" or damage the tags. The defaults give an item that raises no error row.
struct Item
{
    QByteArray osszeg = "<Osszeg>12.50</Osszeg>";
    QByteArray devOsszeg = "<DevOsszeg/>";
    QByteArray afaAlap = "<AfaAlap/>";
    QByteArray afaKulcs = "<AfaKulcs/>";
    QByteArray szoveg = "<Szoveg>Anyag</Szoveg>";
};

Lines itemLines(const Item& it)
{
    return {"<Tet>", "<BizID>B1</BizID>", "<TetID>1</TetID>", it.szoveg,
            "<Tartozik>K1</Tartozik>", "<Kovetel>K2</Kovetel>", it.osszeg, it.devOsszeg,
            "<DevNem/>", it.afaAlap, it.afaKulcs, "<Partner>P1</Partner>", "<PuAzo/>",
            "<TeljDatum>2026-03-01</TeljDatum>", "<FizHatarido/>", "<Szt/>", "<SztTetID/>",
            "<Rogzito>R1</Rogzito>", "<Rogzitve>2026-03-02 10:11:12</Rogzitve>", "</Tet>"};
}

// Starts at index 53 of the whole file. It holds one entry per list except for two accounts, which
// is why the expected counts read 1, 1, 2, 1, 1, 1, 1. The item's K1, K2, P1, R1 and B1 are the
// keys defined in these lists.
Lines lists(const Lines& items)
{
    Lines l = {"<Naplok>", "<Naplo>", "<Kod>N1</Kod>", "<Nev>Vegyes</Nev>", "</Naplo>",
               "</Naplok>", "<Idoszakok>", "<Idoszak>", "<Kod>01</Kod>", "<Nev>Januar</Nev>",
               "</Idoszak>", "</Idoszakok>", "<Szamlaszamok>", "<Szamlaszam>", "<Kod>K1</Kod>",
               "<TKod>311</TKod>", "<Nev>Vevok</Nev>", "<ITKod/>", "<ITNev/>", "</Szamlaszam>",
               "<Szamlaszam>", "<Kod>K2</Kod>", "<TKod>911</TKod>", "<Nev>Arbevetel</Nev>",
               "<ITKod/>", "<ITNev/>", "</Szamlaszam>", "</Szamlaszamok>", "<Partnerek>",
               "<Partner>", "<Kod>P1</Kod>", "<TKod>P1</TKod>", "<Nev>Vevo Bt.</Nev>",
               "<Adoszam>87654321-1-11</Adoszam>", "</Partner>", "</Partnerek>", "<Rogzitok>",
               "<Rogzito>", "<Kod>R1</Kod>", "<TKod>R1</TKod>", "<Nev>Nagy Bela</Nev>",
               "</Rogzito>", "</Rogzitok>", "<FkBizonylatok>", "<Biz>", "<BizID>B1</BizID>",
               "<Naplo>N1</Naplo>", "<BizSzam>SZ-1</BizSzam>", "<Datum>2026-03-01</Datum>",
               "<Idoszak>01</Idoszak>", "</Biz>", "</FkBizonylatok>", "<FkTetelek>"};
    // The item lines go in just before the two closing tags, so everything above keeps its index
    // whatever items are passed.
    l += items;
    l += Lines{"</FkTetelek>", "</FokonyviAdatok>"};
    return l;
}

Lines wholeFile(const Item& it = {})
{
    return fixedPart() + lists(itemLines(it));
}

// Collects what the reader hands on, as readable text.
struct Collect : LedgerXmlSink
{
    QStringList records, errors;
    // Left empty, the reading goes on after each company section; a test sets it to count or
    // record the questions, or to answer false and stop the reader.
    std::function<bool(const LedgerReadSummary&)> onCompany;
    // Writes a record as the section number, a colon and the values parted by "|". An unset value
    // becomes "-", a number stands bare and a text is quoted, so a missing value, a 0 and an empty
    // text can be told apart in the expected strings.
    void record(const LedgerRecord& r) override
    {
        QStringList parts;
        for (const LedgerValue& v : r.values)
            parts << (!v.set ? QStringLiteral("-")
                      : v.hasNumber ? QString::number(v.number)
                                    : QChar(u'"') + v.text + QChar(u'"'));
        records << QString::number(int(r.section)) + ':' + parts.join(u'|');
    }
    void error(const LedgerErrorRow& e) override
    {
        // The row reads status|message|line|faulty text|bizid|tetid. The line number needs its own
        // arg() call because it is not a string; it fills %3, the lowest marker left after the
        // first call.
        errors << QStringLiteral("%1|%2|%3|%4|%5|%6")
                      .arg(e.status, e.message).arg(e.line).arg(e.faulty, e.bizid, e.tetid);
    }
    bool companyRead(const LedgerReadSummary& s) override
    {
        return onCompany ? onCompany(s) : true;
    }
    QStringList of(LedgerSection s) const
    {
        // The colon belongs to the pattern: without it, section 1 would also pick up the records
        // of section 10.
        return records.filter(QRegularExpression('^' + QString::number(int(s)) + ':'));
    }
};

struct Reader : ::testing::Test
{
    TempDir dir;
    // The line break is added after the last line too, so an empty list still writes a file
    // holding one bare line break. Tests that need a file ending in the middle of a line write the
    // bytes through dir instead.
    QString write(const Lines& lines, const QByteArray& eol = "\r\n")
    {
        return dir.write(QStringLiteral("f.xml"), lines.join(eol) + eol);
    }
};

} // namespace

TEST(LedgerAmounts, DecimalTextsBecomeExactFiller)
{
    struct Case { const char* text; std::optional<qint64> filler; };
    // The result counts hundredths: "1,5E3" is 1500 and gives 150000. A half is rounded away from
    // zero, so "10,005" gives 1001 and "-10,005" gives -1001. The limit is 17 characters with
    // sign, mark and two decimals, measured after rounding: "99999999999999,995" becomes
    // 100000000000000,00, which is 18. Huge exponents must end in no value or 0.
    const Case cases[] = {
        {"12,50", 1250},          {"1 250", std::nullopt},   {"", std::nullopt},
        {"1,5E3", 150000},        {"10,005", 1001},          {"10,004999", 1000},
        {"-10,005", -1001},       {"+3", 300},               {",5", 50},
        {"7,", 700},              {"1,2,3", std::nullopt},   {"abc", std::nullopt},
        {"1e", std::nullopt},     {"-0,001", 0},             {"2,5e-1", 25},
        {"99999999999999,99", 9999999999999999LL},           // 17 characters fit
        {"-9999999999999,99", -999999999999999LL},
        {"100000000000000", std::nullopt},                   // 15 digits before the mark
        {"-99999999999999,99", std::nullopt},                // the sign makes it 18
        {"99999999999999,995", std::nullopt},                // rounds past the width
        {"1E999999999999", std::nullopt}, {"1E-999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decimalToFiller(QString::fromLatin1(c.text)), c.filler);
    }
    // IsFloatText judges the form only, so a number too wide for decimalToFiller() still passes.
    // Its decimal mark is the comma, which is why "1.5" fails.
    EXPECT_TRUE(IsFloatText(QStringLiteral("1,5E3")));
    EXPECT_TRUE(IsFloatText(QStringLiteral("100000000000000000000"))); // a number, too wide
    EXPECT_FALSE(IsFloatText(QStringLiteral("1.5")));

    // IsNumberText accepts texts made of digits, points and minus signs without asking whether
    // they form a number, hence "1-2", "." and "-". A caller still has to handle a failed
    // conversion afterwards, as the "dev digits no number" case below shows.
    const char* numbers[] = {"1500", "12.50", "-3", "1-2", ".", "-"};
    for (const char* t : numbers)
        EXPECT_TRUE(IsNumberText(QString::fromLatin1(t))) << t;
    const char* notNumbers[] = {"", "1,5", "1E3", "abc", " 1"};
    for (const char* t : notNumbers)
        EXPECT_FALSE(IsNumberText(QString::fromLatin1(t))) << t;
}

// Runs check() for 2026 against a file changed in one place. Structure is expected when the header
// tag is not the third line, Year when the line in the period start's place does not give the
// asked year.
TEST_F(Reader, AcceptanceChecks)
{
    struct Case
    {
        const char* name;
        std::function<void(Lines&)> change;
        LedgerXmlReader::Acceptance expected;
    };
    // Removing index 1 moves the header up to the second line. In the "<Adoszam/>" case the line
    // that slides into the period start's place also carries 2026, yet Year is expected, so
    // finding the right year in that place is not enough.
    const Case cases[] = {
        {"as laid out", [](Lines&) {}, LedgerXmlReader::Acceptance::Accepted},
        {"third line not the header", [](Lines& l) { l.removeAt(1); },
         LedgerXmlReader::Acceptance::Structure},
        {"another year", [](Lines& l) { l[13] = "<KezdoDatum>2025-01-01</KezdoDatum>"; },
         LedgerXmlReader::Acceptance::Year},
        {"year that does not convert", [](Lines& l) { l[13] = "<KezdoDatum>20x6-01-01</KezdoDatum>"; },
         LedgerXmlReader::Acceptance::Year},
        {"no closing tag", [](Lines& l) { l[13] = "<KezdoDatum>2026-01-01"; },
         LedgerXmlReader::Acceptance::Year},
        // "<Adoszam/>" is skipped, line 14 becomes the last day of the period
        {"tax number empty without blank", [](Lines& l) { l[12] = "<Adoszam/>"; },
         LedgerXmlReader::Acceptance::Year},
        {"tax number empty with blank", [](Lines& l) { l[12] = "<Adoszam />"; },
         LedgerXmlReader::Acceptance::Accepted},
        // a skipped line before the period moves it back into place
        {"extra skipped line", [](Lines& l) { l.insert(5, "<EUAdoszam>HU1</EUAdoszam>"); },
         LedgerXmlReader::Acceptance::Accepted},
        {"empty file", [](Lines& l) { l.clear(); }, LedgerXmlReader::Acceptance::Structure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, so no change reaches the next one.
        Lines l = wholeFile();
        c.change(l);
        LedgerXmlReader r(write(l));
        EXPECT_EQ(r.check(2026), c.expected);
    }
}

// Checks which lines ReadXmlLine() passes over and that lineNumber() still counts them, because
// error rows must name lines of the user's own file.
TEST_F(Reader, SkippedLinesAndTheTaxNumberPosition)
{
    // Each skipped element and its empty form vanish; "<Adoszam>" stays at index 19
    // (the 20th line) and goes at index 20.
    const char* tags[] = {"EUAdoszam", "KapcsoltPartner", "KapcsTartEmail", "MegrSzam",
                          "OrigAzon", "Tartozik2", "Kovetel2", "DevArfolyam", "SzTDatum", "AfaEv",
                          "AfaHonap", "Munkaszam", "KtsgHely", "Egyeb1", "Egyeb2", "Egyeb3",
                          "Adoszam"};
    for (const char* t : tags) {
        Lines forms = {QByteArray("<") + t + "/>"};
        if (QByteArray(t) != "Adoszam") // near the top the company's tax number stays
            forms << QByteArray("<") + t + ">x</" + t + ">";
        for (const QByteArray& form : forms) {
            SCOPED_TRACE(form.constData());
            Lines l = {"a", form, "  " + form + "  ", "b"};
            LedgerXmlReader r(write(l));
            r.open();
            QList<QByteArray> seen;
            QList<qint64> numbers;
            while (r.ReadXmlLine()) {
                seen << r.line();
                numbers << r.lineNumber();
            }
            EXPECT_EQ(seen, (QList<QByteArray>{"a", "b"}));
            EXPECT_EQ(numbers, (QList<qint64>{1, 4}));
            EXPECT_EQ(r.lineNumber(), 5); // past the end the count goes on
            r.ReadXmlLine();
            EXPECT_EQ(r.lineNumber(), 6);
        }
    }
    // Filler lines put the tax number on both sides of the limit: index 19 is kept and index 20
    // dropped. "<Adoszam />" with a blank at index 21 is kept, as that spelling is not among the
    // skipped forms.
    Lines l(25, "x");
    l[19] = "<Adoszam>19</Adoszam>";
    l[20] = "<Adoszam>20</Adoszam>";
    l[21] = "<Adoszam />";
    // Written with a bare "\n", unlike the other files, so both kinds of line ending are covered.
    LedgerXmlReader r(write(l, "\n"));
    r.open();
    QList<QByteArray> kept;
    while (r.ReadXmlLine())
        if (r.line() != "x")
            kept << r.line();
    EXPECT_EQ(kept, (QList<QByteArray>{"<Adoszam>19</Adoszam>", "<Adoszam />"}));
}

// Checks that reading leaves the user's file as it was, both its bytes and its permissions.
TEST_F(Reader, TheChosenFileIsOnlyRead)
{
    Lines l = wholeFile();
    // Adds a line the reader skips, so that dropping lines from the reading is shown not to drop
    // them from the file.
    l.insert(70, "<DevArfolyam>1</DevArfolyam>");
    const QString path = write(l);
    // With the write permission gone, a reader that needed to open the file for writing would fail
    // here, and the later permission check shows that it was not given back.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    LedgerXmlReader r(path);
    ASSERT_EQ(r.check(2026), LedgerXmlReader::Acceptance::Accepted);
    Collect sink;
    r.read(sink);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::WriteOwner, 0);
    // A missing file is reported by an exception and not by an Acceptance value, so callers of
    // check() have to handle both.
    EXPECT_THROW(LedgerXmlReader(dir.file("missing.xml")).check(2026), LedgerFileError);
}

// Reads the unchanged file and compares the records section by section, so a change to the order
// of values in a record shows up here first.
TEST_F(Reader, FixedPartListsAndCounts)
{
    Collect sink;
    LedgerXmlReader r(write(wholeFile()));
    const LedgerReadSummary s = r.read(sink);
    EXPECT_EQ(sink.errors, QStringList());
    EXPECT_EQ(sink.of(LedgerSection::Header),
              QStringList{"0:\"1.0\"|\"Konyvelo\"|\"5.2\"|\"2027-01-15T10:00:00\""});
    ASSERT_EQ(sink.of(LedgerSection::Company).size(), 1);
    // entities stay as written; the stored name keeps its blanks, the summary's is trimmed
    EXPECT_TRUE(sink.of(LedgerSection::Company)[0].startsWith(
        "1:\" Minta &amp; Tarsa Kft. \"|\"12345678-2-41\"|\"2026-01-01\"|\"2026-12-31\"|\"HUF\""));
    EXPECT_EQ(s.companyName, QStringLiteral("Minta &amp; Tarsa Kft."));
    EXPECT_EQ(s.periodText, QStringLiteral("2026.01.01 - 2026.12.31"));
    EXPECT_EQ(s.creationStamp, QStringLiteral("2027-01-15T10:00:00"));
    // Deviza and KoAFA come in their empty form and are stored as empty texts, not as unset
    // values.
    EXPECT_EQ(sink.of(LedgerSection::Groups),
              QStringList{"2:\"311\"|\"454\"|\"381\"|\"384\"|\"\"|\"466\"|\"467\"|\"\""});
    // The first of the eight values is left unset; the seven stated counts follow in file order.
    EXPECT_EQ(sink.of(LedgerSection::Counts), QStringList{"3:-|1|1|2|1|1|1|1"});
    EXPECT_EQ(s.statedTexts[1], QStringLiteral("1"));
    EXPECT_FALSE(s.badCount);
    EXPECT_EQ(sink.of(LedgerSection::Accounts),
              (QStringList{"6:\"K1\"|\"311\"|\"Vevok\"|\"\"|\"\"", "6:\"K2\"|\"911\"|\"Arbevetel\"|\"\"|\"\""}));
    EXPECT_EQ(sink.of(LedgerSection::Vouchers),
              QStringList{"9:\"B1\"|\"N1\"|\"SZ-1\"|\"2026-03-01\"|\"01\""});
    // The amount 12.50 is carried as 1250 hundredths. An empty DevOsszeg or AfaAlap becomes the
    // number 0, whereas empty text elements such as DevNem become "".
    EXPECT_EQ(sink.of(LedgerSection::Items),
              QStringList{"10:\"B1\"|\"1\"|\"Anyag\"|\"K1\"|\"K2\"|1250|0|\"\"|0|\"\"|\"P1\"|\"\"|"
                          "\"2026-03-01\"|\"\"|\"\"|\"\"|\"R1\"|\"2026-03-02 10:11:12\""});
    EXPECT_EQ(s.actualCounts, (std::array<qint64, 7>{1, 1, 2, 1, 1, 1, 1}));
    EXPECT_EQ(s.blocks, 1);
}

// The three amounts fail differently. A bad Osszeg always gives an error row here, a bad DevOsszeg
// only leaves the value unset, and a bad AfaAlap gives a row only if AfaKulcs is filled. The empty
// form of Osszeg is stored as 0 and reported all the same.
TEST_F(Reader, ItemAmountsAndErrorRowsWithTheUsersLineNumbers)
{
    // The item starts on line 107 of the written file; one skipped line stands before it,
    // so its lines keep the numbers of the user's file.
    struct Case
    {
        const char* name;
        Item item;
        const char* amounts; // osszeg|devosszeg|afaalap as the record carries them
        QStringList errors;
    };
    const auto osszeg = [](const char* t) { Item i; i.osszeg = t; return i; };
    const auto dev = [](const char* t) { Item i; i.devOsszeg = t; return i; };
    // Base and rate are set together because the rate decides whether a bad base is reported.
    const auto base = [](const char* b, const char* k) { Item i; i.afaAlap = b; i.afaKulcs = k; return i; };
    // %1 takes the faulty text exactly as the file has it. B1 and 1 are the BizID and TetID of the
    // item, so the user can find it without the line number.
    const QString amountError = QStringLiteral("1|hiba az összegben|114|%1|B1|1");
    const Case cases[] = {
        {"decimal point", osszeg("<Osszeg>12.50</Osszeg>"), "1250|0|0", {}},
        {"thousands blank", osszeg("<Osszeg>1 250</Osszeg>"), "-|0|0", {amountError.arg("1 250")}},
        {"empty form", osszeg("<Osszeg/>"), "0|0|0", {amountError.arg("")}},
        {"exponent", osszeg("<Osszeg>1.5E3</Osszeg>"), "150000|0|0", {}},
        {"half up", osszeg("<Osszeg>10.005</Osszeg>"), "1001|0|0", {}},
        {"past the width", osszeg("<Osszeg>123456789012345.00</Osszeg>"), "-|0|0",
         {amountError.arg("123456789012345.00")}},
        {"dev whole", dev("<DevOsszeg>1500</DevOsszeg>"), "1250|150000|0", {}},
        {"dev decimal", dev("<DevOsszeg>12.34</DevOsszeg>"), "1250|1234|0", {}},
        {"dev letters", dev("<DevOsszeg>abc</DevOsszeg>"), "1250|-|0", {}},
        {"dev digits no number", dev("<DevOsszeg>1-2</DevOsszeg>"), "1250|-|0", {}},
        {"base with rate", base("<AfaAlap>1000.4</AfaAlap>", "<AfaKulcs>27</AfaKulcs>"), "1250|0|100040", {}},
        {"bad base no rate", base("<AfaAlap>abc</AfaAlap>", "<AfaKulcs/>"), "1250|0|-", {}},
        {"bad base with rate", base("<AfaAlap>abc</AfaAlap>", "<AfaKulcs>27%</AfaKulcs>"), "1250|0|-",
         {"1|hiba az afaalap összegben|117|abc|B1|1"}},
        {"empty base with rate", base("<AfaAlap></AfaAlap>", "<AfaKulcs>27</AfaKulcs>"), "1250|0|0",
         {"1|hiba az afaalap összegben|117||B1|1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines l = fixedPart() + lists(itemLines(c.item));
        l.insert(100, "<KtsgHely>12</KtsgHely>");
        // Guards the constants above: if the fixture changes length, the test stops here and not
        // with puzzling line numbers.
        ASSERT_EQ(l[107], "<Tet>");
        Collect sink;
        LedgerXmlReader r(write(l));
        r.read(sink);
        ASSERT_EQ(sink.of(LedgerSection::Items).size(), 1);
        // mid(3) cuts off the prefix "10:". Values 5, 6 and 8 are Osszeg, DevOsszeg and AfaAlap;
        // value 7 between them is DevNem.
        const QStringList v = sink.of(LedgerSection::Items)[0].mid(3).split(u'|');
        EXPECT_EQ(QStringList({v[5], v[6], v[8]}).join(u'|'), QString::fromLatin1(c.amounts));
        EXPECT_EQ(sink.errors, c.errors);
    }
}

// Empties one required element at a time and expects exactly one row, so a missing value must not
// set off further errors. Gaps in the journals, periods, accounts, partners and recorders have
// status 2, gaps in vouchers and items status 1.
TEST_F(Reader, MissingValueRows)
{
    struct Case { int line; QByteArray text; const char* row; };
    // line: 1-based in the fixture (no skipped lines)
    const Case cases[] = {
        {56, "<Kod></Kod>", "2|Hiányzó napló azonosító|56|||"},
        {57, "<Nev/>", "2|Hiányzó napló megnevezés|57|||"},
        {62, "<Kod />", "2|Hiányzó időszak azonosító|62|||"},
        {63, "<Nev></Nev>", "2|Hiányzó időszak megnevezés|63|||"},
        {69, "<TKod></TKod>", "2|Hiányzó számlaszám azonosító|69|||"},
        {70, "<Nev></Nev>", "2|Hiányzó számlaszám megnevezés|70|||"},
        {86, "<Nev></Nev>", "2|Hiányzó partner megnevezés|86|||"},
        {94, "<Nev></Nev>", "2|Hiányzó rögzítő megnevezés|94|||"},
        {100, "<Naplo></Naplo>", "1|Hiányzó napló azonosító a bizonylatban|100|||"},
        {101, "<BizSzam/>", "1|Hiányzó bizonylatszám|101|||"},
        {102, "<Datum></Datum>", "1|Hiányzó dátum a bizonylatban|102|||"},
        {103, "<Idoszak></Idoszak>", "1|Hiányzó időszak a bizonylatban|103|||"},
        {108, "<BizID/>", "1|Hiányzó bizonylat azonosító a tételben|108|||"},
        {110, "<Szoveg>   </Szoveg>", "1|Hiányzó szöveges megnevezés a tételben|110|||"},
        {111, "<Tartozik/>", "1|Hiányzó tartozik számlaszám a tételben|111|||"},
        {112, "<Kovetel></Kovetel>", "1|Hiányzó követel számlaszám a tételben|112|||"},
        {125, "<Rogzitve/>", "1|Hiányzó rögzítési időpont a tételben|125|||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Lines l = wholeFile();
        l[c.line - 1] = c.text;
        Collect sink;
        LedgerXmlReader r(write(l));
        r.read(sink);
        EXPECT_EQ(sink.errors, QStringList{QString::fromUtf8(c.row)});
    }
}

// Shows how the reader finds the end of each list when the layout departs from the usual one, and
// what the counts and item records are then.
TEST_F(Reader, ListEndingsMissingLinesTruncationAndTwoBlocks)
{
    struct Case
    {
        const char* name;
        std::function<Lines()> file;
        std::array<qint64, 7> counts;
        int items;  // item records handed on
        int blocks;
        bool cutOff = false;
    };
    // Replaces a list from its opening to its closing line, both included. It works on its own
    // copy. The search starts at index 53, where the lists begin, and compares whole lines.
    const auto replaceList = [](Lines l, const QByteArray& open, const QByteArray& close,
                                const Lines& with) {
        const int a = int(l.indexOf(open, 53));
        const int b = int(l.indexOf(close, a));
        l.erase(l.begin() + a, l.begin() + b + 1);
        for (int k = 0; k < with.size(); ++k)
            l.insert(a + k, with[k]);
        return l;
    };
    // Removing index 57 takes away "</Naplo>", and the journal is still counted and the next list
    // found. Keeping 112 lines cuts the item after Kovetel, before its amount; it is handed on and
    // counted even so, with cutOff set. In a file of two blocks the counts add up over both.
    const Case cases[] = {
        {"as laid out", [] { return wholeFile(); }, {1, 1, 2, 1, 1, 1, 1}, 1, 1},
        {"empty journal list", [&] { return replaceList(wholeFile(), "<Naplok>", "</Naplok>", {"<Naplok/>"}); },
         {0, 1, 2, 1, 1, 1, 1}, 1, 1},
        // with a blank the form does not end the journal list: it runs to "</Naplok>" of
        // nothing, so every later list is read as journal lines and the file ends it
        {"journal list empty with blank",
         [&] { return replaceList(wholeFile(), "<Naplok>", "</Naplok>", {"<Naplok />"}); },
         {1, 0, 0, 0, 0, 0, 0}, 0, 1}, // the voucher's "<Naplo>" line opens a journal
        {"period list ends at its empty form",
         [&] { return replaceList(wholeFile(), "<Idoszakok>", "</Idoszakok>", {"<Idoszakok />"}); },
         {1, 0, 2, 1, 1, 1, 1}, 1, 1},
        {"extra line inside the accounts",
         [] { Lines l = wholeFile(); l.insert(66, "<Megjegyzes>x</Megjegyzes>"); return l; },
         {1, 1, 2, 1, 1, 1, 1}, 1, 1},
        {"missing line of a record", [] { Lines l = wholeFile(); l.removeAt(57); return l; },
         {1, 1, 2, 1, 1, 1, 1}, 1, 1},
        {"truncated inside the items", [] { return wholeFile().mid(0, 112); },
         {1, 1, 2, 1, 1, 1, 1}, 1, 1, true},
        {"two blocks", [] { return wholeFile() + wholeFile(); }, {2, 2, 4, 2, 2, 2, 2}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collect sink;
        int asked = 0;
        sink.onCompany = [&](const LedgerReadSummary&) { ++asked; return true; };
        LedgerXmlReader r(write(c.file()));
        const LedgerReadSummary s = r.read(sink);
        EXPECT_EQ(s.actualCounts, c.counts);
        EXPECT_EQ(sink.of(LedgerSection::Items).size(), c.items);
        EXPECT_EQ(s.blocks, c.blocks);
        EXPECT_EQ(asked, c.blocks); // once after each block's company section
        EXPECT_EQ(s.cutOff, c.cutOff);
    }
}

// Checks when a file counts as cut off and which line is then named, so that the user can be told
// where it breaks off.
TEST_F(Reader, CutOffFileIsNoticedAndNamesItsLastLine)
{
    // wholeFile() has 128 lines; line 2 opens the outer element and line 128 closes it.
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool cutOff;
        int asked;
        qint64 lastLine;
        const char* lastText;
    };
    const Lines whole = wholeFile();
    // Ends with a line break, so a file cut here looks tidy at its end, and only the missing
    // closing lines can give the cut away.
    const auto upTo = [&](int lines) { return whole.mid(0, lines).join("\r\n") + "\r\n"; };
    // the second block of two, cut inside its item list
    const QByteArray twoBlocks = whole.join("\r\n") + "\r\n" + upTo(110);
    // Only the last line differs, and it still stands where the outer closing tag belongs.
    Lines wrongClosing = whole;
    wrongClosing.last() = "</Valami>";
    // the header on the first line: no declaration, no outer element
    const Lines noOuter = whole.mid(2, whole.size() - 3);
    // The last case and "after the item list" both end with "</FkTetelek>", but only the latter
    // counts as cut off: there the outer element was opened and not closed. A cut inside the
    // header or company means the question is not asked at all, hence asked is 0.
    const Case cases[] = {
        {"whole", upTo(128), false, 1, 0, ""},
        {"without the final line break", whole.join("\r\n"), false, 1, 0, ""},
        {"inside the header", upTo(6), true, 0, 6, "<Nev>Konyvelo</Nev>"},
        {"inside the company, in the middle of a line", upTo(20) + "<Irsz", true, 0, 21, "<Irsz"},
        {"inside the control counts", upTo(50), true, 1, 50, "<Rogzitok>1</Rogzitok>"},
        {"inside the accounts list", upTo(70), true, 1, 70, "<Nev>Vevok</Nev>"},
        {"after a whole item", upTo(126), true, 1, 126, "</Tet>"},
        {"after the item list", upTo(127), true, 1, 127, "</FkTetelek>"},
        // the second block's company was read whole, so it was asked about too
        {"second block", twoBlocks, true, 2, 238, "<Szoveg>Anyag</Szoveg>"},
        // the last line read, not a skipped one, is named (line 87 is the partner's tax number)
        {"after a skipped line", upTo(87), true, 1, 86, "<Nev>Vevo Bt.</Nev>"},
        // the outer element's closing line is not examined when it stands at its place
        {"another closing line at the end", wrongClosing.join("\r\n"), false, 1, 0, ""},
        {"no outer element, ends with a closing line", noOuter.join("\r\n"), false, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collect sink;
        int asked = 0;
        sink.onCompany = [&](const LedgerReadSummary&) { ++asked; return true; };
        LedgerXmlReader r(dir.write(QStringLiteral("cut.xml"), c.bytes));
        const LedgerReadSummary s = r.read(sink);
        EXPECT_EQ(s.cutOff, c.cutOff);
        EXPECT_EQ(asked, c.asked);
        // The last line is compared only for files that are cut off; for the others the table
        // holds placeholders.
        if (c.cutOff) {
            EXPECT_EQ(s.lastLineNumber, c.lastLine);
            EXPECT_EQ(s.lastLineText, QString::fromUtf8(c.lastText));
        }
    }
}

// The question must carry the data of the block just read, not those of the first. The dates come
// out with points, so 2025-07-01 is shown as 2025.07.01.
TEST_F(Reader, EachBlockIsAskedAboutWithItsOwnCompanyAndPeriod)
{
    Lines second = wholeFile();
    second[11] = "<Nev>Masik Bt.</Nev>";
    second[13] = "<KezdoDatum>2025-07-01</KezdoDatum>";
    second[14] = "<VegsoDatum>2026-06-30</VegsoDatum>";
    // The same file serves all three cases; only the answers differ.
    const QString file = write(wholeFile() + second);
    struct Case
    {
        const char* name;
        int declineAt; // 1-based block answered No; 0: Yes to every block
        QStringList asked;
        bool stopped;
        int items; // item records handed on
    };
    const QString first = QStringLiteral("Minta &amp; Tarsa Kft.|2026.01.01 - 2026.12.31");
    const QString other = QStringLiteral("Masik Bt.|2025.07.01 - 2026.06.30");
    const Case cases[] = {
        {"yes to both", 0, {first, other}, false, 2},
        {"no at the second", 2, {first, other}, true, 1},
        {"no at the first", 1, {first}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Collect sink;
        QStringList asked;
        sink.onCompany = [&](const LedgerReadSummary& s) {
            asked << s.companyName + u'|' + s.periodText;
            // The size is at least 1 by now, so a declineAt of 0 never matches and every block
            // gets a yes. A no at the second block leaves the first block's item already handed
            // on, so the receiver must be ready to undo it.
            return asked.size() != c.declineAt;
        };
        LedgerXmlReader r(file);
        const LedgerReadSummary s = r.read(sink);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(s.stopped, c.stopped);
        EXPECT_EQ(sink.of(LedgerSection::Items).size(), c.items);
    }
}

// A stated count has to be a whole number that fits 32 bits. Otherwise the reading ends there, and
// the summary names the tag, line and text.
TEST_F(Reader, AStatedCountThatIsNoWholeNumberStopsTheReading)
{
    struct Case
    {
        const char* name;
        int index; // of the line in wholeFile()
        QByteArray line;
        bool bad;
        const char* tag;
        const char* text;
    };
    // Only the form is judged: -3 passes although one recorder is in the list. 4294967296 is 2 to
    // the power of 32, just out of range. An opening tag with nothing inside is bad, while the
    // empty form "<Rogzitok />" counts as 0. Without a closing tag the reported text is empty,
    // even though a 1 follows the tag.
    const Case cases[] = {
        {"letters", 45, "<Naplok>x1</Naplok>", true, "<Naplok>", "x1"},
        {"a decimal", 46, "<Idoszakok>1.5</Idoszakok>", true, "<Idoszakok>", "1.5"},
        {"a blank inside", 47, "<Szamlaszamok>1 000</Szamlaszamok>", true, "<Szamlaszamok>", "1 000"},
        {"beyond 32 bits", 48, "<Partnerek>4294967296</Partnerek>", true, "<Partnerek>", "4294967296"},
        {"an empty text", 50, "<FkBizonylatok></FkBizonylatok>", true, "<FkBizonylatok>", ""},
        {"no closing tag", 51, "<FkTetelek>1", true, "<FkTetelek>", ""},
        {"the empty form is 0", 49, "<Rogzitok />", false, "", ""},
        {"a sign", 49, "<Rogzitok>-3</Rogzitok>", false, "", ""},
        {"another element stores nothing", 49, "<Valami>x</Valami>", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines l = wholeFile();
        l[c.index] = c.line;
        Collect sink;
        int asked = 0;
        sink.onCompany = [&](const LedgerReadSummary&) { ++asked; return true; };
        LedgerXmlReader r(write(l));
        const LedgerReadSummary s = r.read(sink);
        // The company section comes before the counts, so the question has already been asked when
        // a bad count ends the reading.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(s.badCount, c.bad);
        if (c.bad) {
            EXPECT_EQ(s.badCountTag, QString::fromLatin1(c.tag));
            EXPECT_EQ(s.badCountLine, c.index + 1);
            EXPECT_EQ(s.badCountText, QString::fromLatin1(c.text));
            // nothing after it is read: no control record, no list
            EXPECT_TRUE(sink.of(LedgerSection::Counts).isEmpty());
            EXPECT_EQ(s.actualCounts, (std::array<qint64, 7>{}));
        } else {
            EXPECT_EQ(sink.of(LedgerSection::Counts).size(), 1);
            EXPECT_EQ(s.actualCounts, (std::array<qint64, 7>{1, 1, 2, 1, 1, 1, 1}));
        }
    }
}

// Very long lines must neither break the reading nor shift the lines behind them, and their texts
// come back shortened.
TEST_F(Reader, LinesOfMegabytesAreReadByTheirStartAndEnd)
{
    // "Óriás " has six characters but takes eight bytes in UTF-8, so the name is about 27 MiB
    // long. The two-byte letters also matter for the size check below, where characters are
    // compared with a limit in bytes.
    const QByteArray giant = QByteArray("Óriás ").repeated(20 * 1024 * 1024 / 6);
    Lines l = fixedPart(R"(<?xml version="1.0" encoding="UTF-8"?>)") + lists(itemLines({}));
    l[11] = "<Nev>" + giant + "</Nev>";
    l[l.indexOf("<Nev>Vevo Bt.</Nev>")] = "<Nev>" + QByteArray(10 * 1024 * 1024, 'P') + "</Nev>";
    // a line of nothing between two account records
    l.insert(l.indexOf("<Szamlaszam>", l.indexOf("</Szamlaszam>")), QByteArray(3 * 1024 * 1024, 'x'));
    // Looked up only now because the line inserted above moved everything after it by one.
    const int osszeg = int(l.indexOf("<Osszeg>12.50</Osszeg>"));
    l[osszeg] = "<Osszeg>" + QByteArray(2 * 1024 * 1024, '1') + "</Osszeg>";
    // Two lines below Osszeg stands DevNem. Its text has a beginning but no closing tag, and the
    // record is expected to hold an empty text for it.
    l[osszeg + 2] = "<DevNem>EUR" + QByteArray(1024 * 1024, ' '); // no closing tag
    Collect sink;
    QString company;
    sink.onCompany = [&](const LedgerReadSummary& s) {
        company = s.companyName;
        return true;
    };
    LedgerXmlReader r(write(l));
    const LedgerReadSummary s = r.read(sink);
    EXPECT_FALSE(s.cutOff);
    // the text as far as any field takes it, and the lines after it in their places
    EXPECT_TRUE(company.startsWith(QStringLiteral("Óriás Óriás")));
    EXPECT_GE(company.size(), 100);
    // A character takes at least one byte in UTF-8, so a text cut at kMaxTextBytes cannot have
    // more characters than that.
    EXPECT_LE(company.size(), int(LedgerXmlReader::kMaxTextBytes));
    EXPECT_EQ(s.periodText, QStringLiteral("2026.01.01 - 2026.12.31"));
    ASSERT_EQ(sink.of(LedgerSection::Partners).size(), 1);
    EXPECT_TRUE(sink.of(LedgerSection::Partners)[0].startsWith("7:\"P1\"|\"P1\"|\"PPPP"));
    EXPECT_EQ(s.actualCounts, (std::array<qint64, 7>{1, 1, 2, 1, 1, 1, 1}));
    // the amount is no number, at its own line; the currency without closing tag is empty
    ASSERT_EQ(sink.errors.size(), 1);
    // Two million ones are all digits but far too wide for an amount, so the row is expected at
    // the line of Osszeg and begins with the faulty digits. Only the start is compared, and the
    // message on failure is kept to 80 characters.
    EXPECT_TRUE(sink.errors[0].startsWith(QStringLiteral("1|hiba az összegben|%1|1111").arg(osszeg + 1)))
        << sink.errors[0].left(80).toStdString();
    ASSERT_EQ(sink.of(LedgerSection::Items).size(), 1);
    // In order these are DevOsszeg 0, the empty DevNem, AfaAlap 0, the empty AfaKulcs and the
    // partner, which shows that the values after the damaged line are still in their places.
    EXPECT_TRUE(sink.of(LedgerSection::Items)[0].contains("|0|\"\"|0|\"\"|\"P1\"")) << sink.of(LedgerSection::Items)[0].toStdString();
}

TEST_F(Reader, DecliningStopsAfterTheCompany)
{
    Collect sink;
    // The fixture's name is not empty, so this answers no. It also proves that the name is already
    // filled in when the question comes; otherwise the reading would go on and the test fail.
    sink.onCompany = [](const LedgerReadSummary& s) { return s.companyName.isEmpty(); };
    LedgerXmlReader r(write(wholeFile()));
    const LedgerReadSummary s = r.read(sink);
    EXPECT_TRUE(s.stopped);
    EXPECT_EQ(sink.records.size(), 2); // header and company
    EXPECT_EQ(s.actualCounts, (std::array<qint64, 7>{}));
}

// The encoding named in the declaration decides how texts are decoded, in capital or small letters
// alike.
TEST_F(Reader, Utf8DeclaredOrNot)
{
    const QByteArray name = QStringLiteral("Árvíztűrő Kft.").toUtf8();
    struct Case { QByteArray declaration; QString expected; };
    // Without a declared encoding, each two-byte UTF-8 letter is read as two separate characters.
    // The expected text is therefore made with the same Cp1250 decoder and not typed out.
    const Case cases[] = {
        {R"(<?xml version="1.0" encoding="utf-8"?>)", QStringLiteral("Árvíztűrő Kft.")},
        {R"(<?xml version="1.0" encoding="UTF-8"?>)", QStringLiteral("Árvíztűrő Kft.")},
        // undeclared: the bytes stay as they stand, read in the single-byte code page
        {R"(<?xml version="1.0"?>)", Cp1250::decode(name.constData(), int(name.size()))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration.constData());
        Lines l = fixedPart(c.declaration) + lists(itemLines({}));
        l[11] = "<Nev>" + name + "</Nev>";
        Collect sink;
        LedgerXmlReader r(write(l));
        EXPECT_EQ(r.read(sink).companyName, c.expected);
    }
}
