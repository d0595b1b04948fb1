// The whole import of a hand-over file: joined items, control rows, pick lists, bounds,
// the outside tool's export file, and the previous set kept whole whenever an import
// does not finish.
#include "common/TempDir.h"
#include "core/AppPaths.h"
#include "core/uDM.h"
#include "ledger/LedgerImport.h"
#include "ledger/LedgerTables.h"
#include "platform/dbf/Cp1250.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/DbfFile.h"
#include "platform/dbf/DbfTable.h"
#include "platform/files/FileSet.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Lines = QList<QByteArray>;

Lines fixedPart()
{
    return {R"(<?xml version="1.0" encoding="windows-1250"?>)", "<FokonyviAdatok>", "<XMLAdatok>",
            "<Verzio>1.0</Verzio>", "<Program>", "<Nev>Konyvelo</Nev>", "<Verzio>5.2</Verzio>",
            "</Program>", "<Letrehozva>2027-01-15T10:00:00</Letrehozva>", "</XMLAdatok>",
            "<Cegadatok>", "<Nev> Minta &amp; Tarsa Kft. </Nev>",
            "<Adoszam>12345678-2-41</Adoszam>", "<KezdoDatum>2026-01-01</KezdoDatum>",
            "<VegsoDatum>2026-12-31</VegsoDatum>", "<Penznem>HUF</Penznem>",
            "<PenzEgyseg>Ft</PenzEgyseg>", "<Cim>", "<Orszag>HU</Orszag>",
            "<Telepules>Budapest</Telepules>", "<Irszam>1011</Irszam>", "<KozterNev>Fo</KozterNev>",
            "<KozterJell>utca</KozterJell>", "<Hazszam>1</Hazszam>", "<Epulet />", "<Lepcsohaz />",
            "<Emelet />", "<Ajto />", "</Cim>", "<KapcsolatTarto>Kiss Anna</KapcsolatTarto>",
            "<Telefonszam>123</Telefonszam>", "</Cegadatok>", "<Parameterek>", "<SzamlaSzamok>",
            "<Vevo>311</Vevo>", "<Szallito>454</Szallito>", "<Penztar>381</Penztar>",
            "<Bank>384</Bank>", "<Deviza />", "<BeAFA>466</BeAFA>", "<ViAFA>467</ViAFA>",
            "<KoAFA />", "</SzamlaSzamok>", "</Parameterek>", "<Ellenorzes>", "<Naplok>2</Naplok>",
            "<Idoszakok>1</Idoszakok>", "<Szamlaszamok>3</Szamlaszamok>",
            "<Partnerek>2</Partnerek>", "<Rogzitok>1</Rogzitok>",
            "<FkBizonylatok>3</FkBizonylatok>", "<FkTetelek>4</FkTetelek>", "</Ellenorzes>"};
}

struct Item
{
    QByteArray bizid, tetid, szoveg, tartozik, kovetel, osszeg;
    QByteArray dev = "<DevOsszeg/>", devnem = "<DevNem/>", partner = "<Partner>P1</Partner>";
    QByteArray szt = "<Szt/>";
    QByteArray rogzitve = "<Rogzitve>2026-03-02 10:11:12</Rogzitve>";
};

Lines itemLines(const Item& it)
{
    auto el = [](const char* tag, const QByteArray& text) {
        return '<' + QByteArray(tag) + '>' + text + "</" + tag + '>';
    };
    return {"<Tet>", el("BizID", it.bizid), el("TetID", it.tetid), el("Szoveg", it.szoveg),
            el("Tartozik", it.tartozik), el("Kovetel", it.kovetel), el("Osszeg", it.osszeg),
            it.dev, it.devnem, "<AfaAlap/>", "<AfaKulcs/>", it.partner, "<PuAzo>PU1</PuAzo>",
            "<TeljDatum>2026-03-01</TeljDatum>", "<FizHatarido/>", it.szt, "<SztTetID/>",
            "<Rogzito>R1</Rogzito>", it.rogzitve, "</Tet>"};
}

// Two journals, one period, three accounts, two partners of the same name, one recorder,
// three vouchers (one without a date) and the items given.
Lines listsWith(const Lines& items)
{
    Lines l = {"<Naplok>", "<Naplo>", "<Kod>N1</Kod>", "<Nev>Vegyes</Nev>", "</Naplo>", "<Naplo>",
               "<Kod>N2</Kod>", "<Nev> bank</Nev>", "</Naplo>", "</Naplok>", "<Idoszakok>",
               "<Idoszak>", "<Kod>01</Kod>", "<Nev>Január</Nev>", "</Idoszak>", "</Idoszakok>",
               "<Szamlaszamok>", "<Szamlaszam>", "<Kod>K1</Kod>", "<TKod>311</TKod>",
               "<Nev>Vevők</Nev>", "<ITKod/>", "<ITNev/>", "</Szamlaszam>", "<Szamlaszam>",
               "<Kod>K2</Kod>", "<TKod>911</TKod>", "<Nev>árbevétel</Nev>", "<ITKod/>", "<ITNev/>",
               "</Szamlaszam>", "<Szamlaszam>", "<Kod>K3</Kod>", "<TKod>5</TKod>",
               "<Nev>" + QByteArray(60, 'x') + "</Nev>", "<ITKod/>", "<ITNev/>", "</Szamlaszam>",
               "<Szamlaszam>", "<Kod>K1</Kod>", "<TKod>999</TKod>", "<Nev>Masodik K1</Nev>",
               "<ITKod/>", "<ITNev/>", "</Szamlaszam>", "</Szamlaszamok>", "<Partnerek>",
               "<Partner>", "<Kod>P1</Kod>", "<TKod>P1</TKod>", "<Nev>Vevő Bt.</Nev>",
               "<Adoszam>87654321-1-11</Adoszam>", "</Partner>", "<Partner>", "<Kod>P2</Kod>",
               "<TKod>P2</TKod>", "<Nev>Vevő Bt.</Nev>", "</Partner>", "</Partnerek>",
               "<Rogzitok>", "<Rogzito>", "<Kod>R1</Kod>", "<TKod>R1</TKod>",
               "<Nev>Nagy Béla</Nev>", "</Rogzito>", "</Rogzitok>", "<FkBizonylatok>", "<Biz>",
               "<BizID>B1</BizID>", "<Naplo>N1</Naplo>", "<BizSzam>SZ-2</BizSzam>",
               "<Datum>2026-03-01</Datum>", "<Idoszak>01</Idoszak>", "</Biz>", "<Biz>",
               "<BizID>B2</BizID>", "<Naplo>N2</Naplo>",
               "<BizSzam>SZ-1-ABCDEFGHIJKLMNOP</BizSzam>", "<Datum>2026-02-15</Datum>",
               "<Idoszak>01</Idoszak>", "</Biz>", "<Biz>", "<BizID>B3</BizID>",
               "<Naplo>N1</Naplo>", "<BizSzam>SZ-3</BizSzam>", "<Datum></Datum>",
               "<Idoszak>01</Idoszak>", "</Biz>", "</FkBizonylatok>", "<FkTetelek>"};
    l += items;
    l += Lines{"</FkTetelek>", "</FokonyviAdatok>"};
    return l;
}

Lines standardItems()
{
    Lines l;
    l += itemLines({"B1", "1", "Eladás", "K1", "K2", "1234.5"});
    Item unknown{"B9", "2", " Deviza ", "K2", "K9", "0.5"};
    unknown.dev = "<DevOsszeg>12.34</DevOsszeg>";
    unknown.devnem = "<DevNem>EUR</DevNem>";
    unknown.partner = "<Partner>P2</Partner>";
    unknown.szt = "<Szt>I</Szt>";
    l += itemLines(unknown);
    Item reversal{"B2", "3", "Visszaírás", "K3", "K1", "-20"};
    reversal.dev = "<DevOsszeg>abc</DevOsszeg>"; // leaves the field empty
    l += itemLines(reversal);
    l += itemLines({"B3", "4", "Nagy tétel", "K1", "K2", "1000000000"});
    return l;
}

// A program folder with an empty Data folder: the import needs nothing of the shipped data.
struct EmptyProgramFolder
{
    TempDir dir;
    EmptyProgramFolder()
    {
        QDir().mkpath(dir.file(QStringLiteral("Data")));
        AppPaths::setProgramFolder(dir.path());
    }
    ~EmptyProgramFolder() { AppPaths::setProgramFolder(QString()); }
    QString path() const { return dir.path(); }
};

// Every file the import may replace, with its bytes.
using Snapshot = QMap<QString, QByteArray>;

Snapshot snapshot(const EmptyProgramFolder& pf)
{
    Snapshot s;
    // through the links an installation may keep (Data, Data/XML elsewhere)
    QDirIterator it(pf.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            s.insert(QDir(pf.path()).relativeFilePath(path), f.readAll());
    }
    return s;
}

QStringList rows(const QString& path, const QStringList& fields)
{
    DbfTable t;
    t.setTableName(path);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        QStringList parts;
        for (const QString& f : fields)
            parts << t.fieldByName(f).asString();
        out << parts.join(u'|');
    }
    return out;
}

struct LedgerImportTest : ::testing::Test
{
    EmptyProgramFolder program;
    TempDir dir;
    QStringList questions;
    bool answer = true;

    QString write(const Lines& lines, const QString& name = QStringLiteral("fokonyv.xml"))
    {
        // the fixture is written in UTF-8 here; the file declares code page 1250
        return dir.write(name, Cp1250::encode(QString::fromUtf8(lines.join("\r\n") + "\r\n")));
    }
    LedgerImportOutput import(const QString& file)
    {
        LedgerImportRequest req;
        req.file = file;
        req.clientText = QStringLiteral("07. Minta Kft. ~07");
        req.confirm = [this](const QString& q) {
            questions << q;
            return answer;
        };
        return ImportLedgerFile(req);
    }
    // An import killed at each step of its swap in the program folder `pf` (the fixture's
    // own when null), settled by the next start or the next import.
    void killedAtEachStepOfTheSwap(const EmptyProgramFolder* pf = nullptr);
    void killedAtEachStepOfTheSwap(const EmptyProgramFolder& pf) { killedAtEachStepOfTheSwap(&pf); }
    QString table(const char* relative) const { return AppPaths::path(QString::fromLatin1(relative)); }
    QByteArray exportBytes() const
    {
        QFile f(AppPaths::path(LedgerImport::exportFile(QStringLiteral("07"))));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool stagingLeft() const
    {
        return QFileInfo::exists(AppPaths::path(QStringLiteral("Data\\") + LedgerImport::stagingFolder()));
    }
};

} // namespace

TEST_F(LedgerImportTest, JoinedItemsFieldByField)
{
    const LedgerImportOutput out = import(write(fixedPart() + listsWith(standardItems())));
    ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();

    const QStringList fields = {"BIZONY_AZ", "NAPLO_AZ", "NAPLO", "BIZONYSZAM", "GE_DATUM",
                                "IDOSZ_AZ", "IDOSZAK", "TETEL_AZ", "SZOVEG", "T_SZAMLA",
                                "TSZAMLA", "T_MEGNEV", "K_SZAMLA", "KSZAMLA", "K_MEGNEV",
                                "OSSZEG", "OSSZEG_DEV", "DEVIZANE", "AFA_ALAP", "AFA_KULCS",
                                "PARTN_KOD", "PARTN_MNEV", "PENZ_U_AZ", "TELJ_DATUM",
                                "FIZHAT_IDO", "SZT_TETEL", "SZT_TETELA", "ROGZ_KOD", "ROGZITO",
                                "ROGZITVE"};
    const QStringList expected = {
        // the first account row of a key wins over a later one with the same key
        "B1|N1|Vegyes|SZ-2|2026-03-01|01|Január|1|Eladás|K1|311|Vevők|K2|911|árbevétel|"
        "1234.50|0.00||||P1|Vevő Bt.|PU1|2026-03-01||||R1|Nagy Béla|2026-03-02 10:11",
        // unknown voucher and credit account: their fields stay empty; a reversal
        // carries its own item number
        "B9|||||||2|Deviza|K2|911|árbevétel|K9|||0.50|12.34|EUR|||P2|Vevő Bt.|PU1|2026-03-01||"
        "I|2|R1|Nagy Béla|2026-03-02 10:11",
        // the journal name is trimmed, the voucher number and the account name cut
        "B2|N2|bank|SZ-1-ABCDEFGHIJ|2026-02-15|01|Január|3|Visszaírás|K3|5|" + QString(50, u'x')
            + "|K1|311|Vevők|-20.00|||||P1|Vevő Bt.|PU1|2026-03-01||||R1|Nagy Béla|"
              "2026-03-02 10:11",
        "B3|N1|Vegyes|SZ-3||01|Január|4|Nagy tétel|K1|311|Vevők|K2|911|árbevétel|"
        "1000000000.00|0.00||||P1|Vevő Bt.|PU1|2026-03-01||||R1|Nagy Béla|2026-03-02 10:11",
    };
    QStringList got = rows(table("Data\\XML\\fokarton.dbf"), fields);
    // numbers are compared as their exact text
    ASSERT_EQ(got.size(), expected.size());
    for (int r = 0; r < got.size(); ++r) {
        QStringList g = got[r].split(u'|');
        DbfTable t;
        t.setTableName(table("Data\\XML\\fokarton.dbf"));
        t.open();
        t.setRecNo(r + 1);
        for (const char* f : {"OSSZEG", "OSSZEG_DEV", "AFA_ALAP"}) {
            const QByteArray raw = t.fieldByName(QString::fromLatin1(f)).rawBytes().toByteArray().trimmed();
            g[fields.indexOf(QString::fromLatin1(f))] = QString::fromLatin1(raw);
        }
        EXPECT_EQ(g.join(u'|'), expected[r]) << "row " << r;
    }
    // the staging table keeps the full time of recording
    EXPECT_EQ(rows(table("Data\\XML\\Tetelek.dbf"), {"rogzitve"}).value(0), "2026-03-02 10:11:12");
    EXPECT_FALSE(stagingLeft());
}

TEST_F(LedgerImportTest, ControlRowsResultListsAndBounds)
{
    const LedgerImportOutput out = import(write(fixedPart() + listsWith(standardItems())));
    ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();

    const QStringList counts = {"szamlalok", "naplok",   "idoszakok", "szamlaszam",
                                "partnerek", "rogzitok", "bizonylato", "tetelek"};
    EXPECT_EQ(rows(table("Data\\XML\\Ellenorzes.dbf"), counts),
              (QStringList{"ellenőrzött|2|1|3|2|1|3|4", "tényleges|2|1|4|2|1|3|4"}));
    // the voucher without a date is an error row, not a bound
    EXPECT_EQ(rows(table("Data\\XML\\Hiba.dbf"), {"status", "megnevezes", "sor"}),
              (QStringList{"1|Hiányzó dátum a bizonylatban|139"}));
    EXPECT_EQ(out.errorRows, 1);

    const LedgerImportResult& r = out.result;
    EXPECT_EQ(r.clientLabel, "07. Minta Kft.");
    EXPECT_EQ(r.companyName, "Minta &amp; Tarsa Kft.");
    EXPECT_EQ(r.periodText, "2026.01.01 - 2026.12.31");
    EXPECT_EQ(r.creationStamp, "2027-01-15T10:00:00");
    EXPECT_EQ(r.statedTexts, (std::array<QString, 4>{"2", "1", "3", "4"}));
    EXPECT_EQ(r.actualCounts, (std::array<qint64, 7>{2, 1, 4, 2, 1, 3, 4}));

    ASSERT_TRUE(out.bounds.valid);
    EXPECT_EQ(out.bounds.first, QDate(2026, 2, 15));
    EXPECT_EQ(out.bounds.last, QDate(2026, 3, 1));

    const LedgerPickLists& l = out.lists;
    // an account used only on the credit side is listed, each account once; the
    // unknown one leaves an entry with no number and name
    EXPECT_EQ(l.accounts, (QStringList{". \t", "311. \tVevők", "5. \t" + QString(50, u'x'),
                                       "911. \tárbevétel"}));
    EXPECT_EQ(l.periods, (QStringList{" . ", " 01. Január"}));
    EXPECT_EQ(l.journals, (QStringList{". ", "N1. Vegyes", "N2. bank"}));
    EXPECT_EQ(l.journalsSpaced, (QStringList{" . ", " N1. Vegyes", " N2. bank"}));
    // two partners of one name and different codes are two entries
    EXPECT_EQ(l.partners, (QStringList{"Vevő Bt." + QString(100, u' ') + "[P1]",
                                       "Vevő Bt." + QString(100, u' ') + "[P2]"}));
    EXPECT_EQ(l.voucherNumbers, (QStringList{"", "SZ-1-ABCDEFGHIJ", "SZ-2", "SZ-3"}));
    EXPECT_EQ(l.accountClasses.size(), 9);
    EXPECT_EQ(l.accountClasses.first(), " 1. Befektetett eszközök");

    // the question names the company and the period
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("a cég megnevezése: Minta &amp; Tarsa Kft.\r\n\r\n"
                                      "időszak: 2026.01.01 - 2026.12.31\r\n\r\nFigyelem !!!"));
}

TEST_F(LedgerImportTest, PickListsFollowHungarianOrderIgnoringCase)
{
    Lines items;
    const char* names[] = {"zeta", "Ádám", "abel", "Csaba", "cukor", "Őz", "oz", "Ödön", "abel", "Zeta"};
    // one partner Q1 ... Q10 of each name, each on an item of its own
    Lines partners;
    for (size_t k = 0; k < std::size(names); ++k) {
        const QByteArray code = "Q" + QByteArray::number(qsizetype(k + 1));
        Item it{"B1", QByteArray::number(qsizetype(k + 1)), "x", "K1", "K2", "1"};
        it.partner = "<Partner>" + code + "</Partner>";
        items += itemLines(it);
        partners += Lines{"<Partner>", "<Kod>" + code + "</Kod>", "<TKod>x</TKod>",
                          "<Nev>" + QByteArray(names[k]) + "</Nev>", "</Partner>"};
    }
    Lines file = fixedPart() + listsWith(items);
    const int at = int(file.indexOf("</Partnerek>"));
    for (int k = 0; k < partners.size(); ++k)
        file.insert(at + k, partners[k]);
    const LedgerImportOutput out = import(write(file));
    ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
    QStringList got;
    for (const QString& p : out.lists.partners)
        got << p.section(u' ', 0, 0);
    // "cs" is a letter of its own after "c", "ö" and "ő" one after "o", "á" goes with
    // "a"; case is ignored; "abel" twice stays since the codes differ
    ASSERT_EQ(got.size(), 10);
    EXPECT_EQ(got.mid(0, 8), (QStringList{"abel", "abel", "Ádám", "cukor", "Csaba", "oz", "Ödön", "Őz"}));
    EXPECT_EQ(got[8].toLower(), "zeta");
    EXPECT_EQ(got[9].toLower(), "zeta");
}

TEST_F(LedgerImportTest, ExportFileByteForByte)
{
    const LedgerImportOutput out = import(write(fixedPart() + listsWith(standardItems())));
    ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
    const QByteArray bytes = exportBytes();
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 7); // six lines and the end after the last CR LF
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(lines[0], "072026-01-012026-12-31Minta &amp; Tarsa Kft.\r");
    EXPECT_EQ(lines[1], "2027-01-15T10:00:00\r");

    auto pad = [](const char* text, int width) {
        QByteArray b = Cp1250::encode(QString::fromUtf8(text));
        return b + QByteArray(width - b.size(), ' ');
    };
    auto num = [](const char* text) { return QByteArray(12 - int(strlen(text)), ' ') + text; };
    // ascending voucher number: the unknown voucher's empty number first, then
    // SZ-1-ABCDEFGHIJ, SZ-2, SZ-3
    const QByteArray first = pad("B9", 10) + pad("", 10) + pad("", 20) + pad("", 15) + pad("", 10)
                             + pad("", 10) + pad("", 20) + pad("2", 10) + pad("Deviza", 50)
                             + pad("K2", 10) + pad("911", 10) + pad("árbevétel", 50) + pad("K9", 10)
                             + pad("", 10) + pad("", 50) + num(".50") + num("12.34") + pad("EUR", 7)
                             + num("0.00") + pad("", 20) + pad("P2", 10) + pad("Vevő Bt.", 50)
                             + pad("PU1", 20) + pad("2026-03-01", 10) + pad("", 10) + pad("I", 1)
                             + pad("2", 10) + pad("R1", 5) + pad("Nagy Béla", 50)
                             + pad("2026-03-02 10:11", 16) + "\r";
    EXPECT_EQ(first.size(), 541);
    EXPECT_EQ(lines[2], first);
    EXPECT_TRUE(lines[3].startsWith(pad("B2", 10) + pad("N2", 10) + pad("bank", 20)));
    // the amount slots: 1234.5, -20 and an amount too wide for its slot, written whole
    EXPECT_EQ(lines[3].mid(295, 12), num("-20.00"));
    EXPECT_EQ(lines[3].mid(307, 12), num("0.00")); // empty foreign amount
    EXPECT_EQ(lines[4].mid(295, 12), num("1234.50"));
    EXPECT_EQ(lines[4].mid(307, 12), num(".00")); // a foreign amount of 0
    EXPECT_EQ(lines[5].mid(295, 13), "1000000000.00");
    EXPECT_EQ(lines[5].size(), 542);
    EXPECT_EQ(lines[5].mid(308, 12), num(".00"));
}

TEST_F(LedgerImportTest, EmptyLedgerAndMissingCompanyRow)
{
    // no items: two lines, and the tables exist empty
    ASSERT_EQ(int(import(write(fixedPart() + listsWith({}))).outcome), int(LedgerImportOutcome::Done));
    EXPECT_EQ(exportBytes(), "072026-01-012026-12-31Minta &amp; Tarsa Kft.\r\n2027-01-15T10:00:00\r\n");
    for (const char* t : {"Data\\XML\\fokarton.dbf", "Data\\XML\\Tetelek.dbf", "Data\\fokart2.dbf",
                          "Data\\fokart3.dbf", "Data\\fokartd.dbf", "Data\\fokartd2.dbf",
                          "Data\\fokartd3.dbf", "lista.dbf"}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(QFileInfo::exists(table(t)));
        EXPECT_TRUE(rows(table(t), {}).isEmpty());
    }
    // the company's closing line is missing: the first line holds the client code alone
    Lines file = fixedPart() + listsWith(standardItems());
    file[31] = "<Cegvege>";
    const LedgerImportOutput out = import(write(file));
    ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
    EXPECT_TRUE(exportBytes().startsWith("07\r\n2027-01-15T10:00:00\r\n"));
    EXPECT_TRUE(rows(table("Data\\XML\\Cegadatok.dbf"), {"nev"}).isEmpty());
}

TEST_F(LedgerImportTest, NoBoundsWithoutAValidVoucherDate)
{
    struct Case
    {
        const char* name;
        Lines items;
        const char* datum; // replaces the date of voucher B2
    };
    const Case cases[] = {
        {"empty date and unknown voucher",
         itemLines({"B3", "1", "x", "K1", "K2", "1"}) + itemLines({"B9", "2", "x", "K1", "K2", "1"}),
         nullptr},
        {"a date that is no day", itemLines({"B2", "3", "x", "K1", "K2", "1"}), "<Datum>2026-02-30</Datum>"},
        {"no items", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines file = fixedPart() + listsWith(c.items);
        if (c.datum)
            file.replace(file.indexOf("<Datum>2026-02-15</Datum>"), c.datum);
        const LedgerImportOutput out = import(write(file));
        ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
        EXPECT_FALSE(out.bounds.valid);
        EXPECT_FALSE(out.bounds.first.isValid());
        EXPECT_FALSE(out.bounds.last.isValid());
    }
}

TEST_F(LedgerImportTest, PreviousSetStaysWhenAnImportDoesNotFinish)
{
    ASSERT_EQ(int(import(write(fixedPart() + listsWith(standardItems()))).outcome),
              int(LedgerImportOutcome::Done));
    const Snapshot before = snapshot(program);
    ASSERT_TRUE(before.contains("Data/XML/fokarton.dbf"));
    ASSERT_TRUE(before.contains("Data/XML/Dorva/dorva07.txt"));

    // a different ledger, so any change would show
    Lines other = fixedPart() + listsWith(itemLines({"B1", "9", "Más", "K2", "K1", "77"}));
    struct Case
    {
        const char* name;
        std::function<LedgerImportOutput()> run;
        LedgerImportOutcome outcome;
        const char* message; // start of the message
    };
    const Case cases[] = {
        {"structure",
         [&] {
             Lines f = other;
             f[2] = "<Valami>";
             return import(write(f));
         },
         LedgerImportOutcome::RefusedStructure, "A kiválasztott xml állomány"},
        {"year",
         [&] {
             Lines f = other;
             f[13] = "<KezdoDatum>2025-01-01</KezdoDatum>";
             return import(write(f));
         },
         LedgerImportOutcome::RefusedYear, "Ez az xml állomány nem a tárgy évre"},
        {"year that does not convert",
         [&] {
             Lines f = other;
             f[13] = "<KezdoDatum>20x6-01-01</KezdoDatum>";
             return import(write(f));
         },
         LedgerImportOutcome::RefusedYear, "Ez az xml állomány nem a tárgy évre"},
        {"no",
         [&] {
             answer = false;
             auto out = import(write(other));
             answer = true;
             return out;
         },
         LedgerImportOutcome::Declined, ""},
        {"full disk",
         [&] {
             // the second chunk of any table fails as a full disk would
             DbfFile::setBatchChunk(64, [](int chunk) {
                 if (chunk >= 2)
                     throw DbfError(QStringLiteral("Nincs hely az eszközön"), QStringLiteral("x.dbf"));
             });
             auto out = import(write(other));
             DbfFile::setBatchChunk(0, {});
             return out;
         },
         LedgerImportOutcome::Failed, "A főkönyvi adatok tárolása nem sikerült: "},
        {"a rename of the swap fails",
         [&] {
             // the journal written (0), then the old and new file of each entry: step 9 is
             // inside the fifth entry, after earlier ones already moved
             LedgerImport::setSwapStepForTests([](int step) { return step != 9; });
             auto out = import(write(other));
             LedgerImport::setSwapStepForTests({});
             return out;
         },
         LedgerImportOutcome::Failed, "A főkönyvi adatok tárolása nem sikerült: "},
        {"unreadable file",
         [&] { return import(dir.file(QStringLiteral("nincs.xml"))); },
         LedgerImportOutcome::Failed, "Az xml állomány nem olvasható: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LedgerImportOutput out = c.run();
        EXPECT_EQ(int(out.outcome), int(c.outcome)) << out.message.toStdString();
        if (*c.message) {
            EXPECT_TRUE(out.message.startsWith(QString::fromUtf8(c.message))) << out.message.toStdString();
        }
        if (QByteArray(c.message).contains("tárolása")) {
            EXPECT_TRUE(out.message.endsWith("\r\n\r\nA korábbi adatok változatlanok maradtak."));
        }
        EXPECT_EQ(snapshot(program), before);
        EXPECT_FALSE(stagingLeft());
    }

    // an exception from the progress callback reaches the caller; nothing changed
    LedgerImportRequest req;
    req.file = write(other);
    req.clientText = QStringLiteral("07. Minta Kft. ~07");
    req.progress = [](LedgerGauge g, qint64, qint64) {
        if (g == LedgerGauge::Walk)
            throw std::runtime_error("megszakítva");
    };
    EXPECT_THROW(ImportLedgerFile(req), std::runtime_error);
    EXPECT_EQ(snapshot(program), before);
    EXPECT_FALSE(stagingLeft());
}

namespace {
int g_killAtStep = -1;
void killAtStep(int step)
{
    if (step == g_killAtStep)
        ::kill(::getpid(), SIGKILL);
}

// Puts the program folder back to exactly the files of a snapshot.
void restoreSnapshot(const EmptyProgramFolder& pf, const Snapshot& files)
{
    // the files go, the folders and links the installation keeps stay
    QDirIterator old(pf.dir.file(QStringLiteral("Data")), QDir::Files | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (old.hasNext())
        QFile::remove(old.next());
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = QDir(pf.path()).filePath(it.key());
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}
} // namespace

void LedgerImportTest::killedAtEachStepOfTheSwap(const EmptyProgramFolder* pf)
{
    const EmptyProgramFolder& program = pf ? *pf : this->program;
    ASSERT_EQ(int(import(write(fixedPart() + listsWith(standardItems()))).outcome),
              int(LedgerImportOutcome::Done));
    const Snapshot oldSet = snapshot(program);
    const QString next = write(fixedPart() + listsWith(itemLines({"B1", "9", "Más", "K2", "K1", "77"})), "masik.xml");
    ASSERT_EQ(int(import(next).outcome), int(LedgerImportOutcome::Done));
    const Snapshot newSet = snapshot(program);
    ASSERT_NE(oldSet, newSet);
    Lines wrongYear = fixedPart() + listsWith(standardItems());
    wrongYear[13] = "<KezdoDatum>2025-01-01</KezdoDatum>";
    const QString refused = write(wrongYear, "rossz_ev.xml");

    int kills = 0;
    for (int step = 0;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        restoreSnapshot(program, oldSet);
        const pid_t pid = ::fork();
        if (pid == 0) {
            g_killAtStep = step;
            FileSet::setStepHookForTests(&killAtStep);
            import(next);
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFEXITED(status)) {
            // the import ran to its end: every step has had its kill
            EXPECT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(snapshot(program), newSet);
            break;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        // half the kills are settled by the next start, half by the next import (refused)
        if (step % 2 == 0) {
            FileSet::settle(program.dir.file(QStringLiteral("Data")));
        } else {
            const LedgerImportOutput out = import(refused);
            EXPECT_EQ(int(out.outcome), int(LedgerImportOutcome::RefusedYear)) << out.message.toStdString();
        }
        QDir(AppPaths::path(QStringLiteral("Data\\") + LedgerImport::stagingFolder())).removeRecursively();
        const Snapshot now = snapshot(program);
        // once the journal is written every new file waits beside its place: forward
        EXPECT_EQ(now, newSet) << "a mixed or old set";
        ++kills;
        // and the next import works (a few times: each costs a whole import)
        if (step % 8 == 3) {
            ASSERT_EQ(int(import(next).outcome), int(LedgerImportOutcome::Done));
            EXPECT_EQ(snapshot(program), newSet);
        }
        ASSERT_LT(step, 200);
    }
    EXPECT_GT(kills, 20);
}


// Killed at every step of the swap, an import leaves a set that the next import (even
// one that ends with a refusal) or the next start finds wholly old or wholly new; the
// previous files are never deleted with the staging folder.
TEST_F(LedgerImportTest, AnImportKilledAtAnyStepOfTheSwapLeavesTheWholeOldOrTheWholeNewSet)
{
    killedAtEachStepOfTheSwap();
}

// Data kept elsewhere through a link, or only Data/XML: the import and its settling after
// a kill at any step work through the link, the link stays, and the tables lie where it
// leads.
TEST_F(LedgerImportTest, ThroughALinkedDataOrXmlFolderAKilledImportIsWholeAndTheLinksStay)
{
    for (const char* linked : {"Data", "Data/XML"}) {
        SCOPED_TRACE(linked);
        EmptyProgramFolder pf;
        const QString link = pf.dir.file(QLatin1String(linked));
        const QString real = pf.dir.file(QStringLiteral("masik lemez/") + QString::fromLatin1(linked).section(u'/', -1));
        QDir().mkpath(real);
        QDir(link).removeRecursively();
        QDir().mkpath(QFileInfo(link).absolutePath());
        ASSERT_TRUE(QFile::link(real, link));
        killedAtEachStepOfTheSwap(pf);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
        const QString tables = QLatin1String(linked) == QLatin1String("Data") ? real + QStringLiteral("/XML") : real;
        EXPECT_TRUE(QFileInfo(tables + QStringLiteral("/Tetelek.dbf")).isFile());
        EXPECT_TRUE(QFileInfo(pf.dir.file(QStringLiteral("lista.dbf"))).isFile());
        EXPECT_EQ(QDir(real).entryList({QStringLiteral("*.kestro-old-*"), QStringLiteral(".kestro-set-*")},
                                       QDir::Files | QDir::Hidden),
                  QStringList());
    }
}

// Two imports into the same program folder at once: the second is refused with a
// Hungarian message while the first holds the set, and the first ends whole.
TEST_F(LedgerImportTest, TwoImportsAtOnceOneIsRefusedTheOtherIsWhole)
{
    ASSERT_EQ(int(import(write(fixedPart() + listsWith(standardItems()))).outcome),
              int(LedgerImportOutcome::Done));
    const QString next = write(fixedPart() + listsWith(itemLines({"B1", "9", "Más", "K2", "K1", "77"})), "masik.xml");
    ASSERT_EQ(int(import(next).outcome), int(LedgerImportOutcome::Done));
    const Snapshot newSet = snapshot(program);
    const QString first = write(fixedPart() + listsWith(standardItems()), "elso.xml");
    ASSERT_EQ(int(import(first).outcome), int(LedgerImportOutcome::Done));
    const Snapshot firstSet = snapshot(program);

    // the other import (another process) waits in the middle of its reading, its staging
    // tables made (after its question), while this one runs
    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        LedgerImportRequest req;
        req.file = next;
        req.clientText = QStringLiteral("07. Minta Kft. ~07");
        req.confirm = [](const QString&) { return true; };
        bool waited = false;
        req.progress = [&](LedgerGauge, qint64, qint64) {
            if (waited)
                return;
            waited = true;
            char c = 'q';
            (void)!::write(fromChild[1], &c, 1);
            (void)!::read(toChild[0], &c, 1);
        };
        const LedgerImportOutput out = ImportLedgerFile(req);
        ::_exit(out.outcome == LedgerImportOutcome::Done ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(::read(fromChild[0], &c, 1), 1);
    const QString staging = AppPaths::path(QStringLiteral("Data\\") + LedgerImport::stagingFolder());
    const Snapshot stagingBefore = [&] {
        Snapshot s;
        QDirIterator it(staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            s.insert(path, QByteArray::number(QFileInfo(path).size()));
        }
        return s;
    }();
    const LedgerImportOutput refused = import(first);
    EXPECT_EQ(int(refused.outcome), int(LedgerImportOutcome::Failed));
    EXPECT_TRUE(refused.message.contains("egy másik folyamat éppen most cseréli")) << refused.message.toStdString();
    EXPECT_TRUE(QFileInfo(staging).isDir()) << "the running import's staging folder was touched";
    EXPECT_FALSE(stagingBefore.isEmpty());
    EXPECT_EQ(snapshot(program).value("Data/XML/fokarton.dbf"), firstSet.value("Data/XML/fokarton.dbf"));
    ::write(toChild[1], "g", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(snapshot(program), newSet);
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
}

// The set's lock file of an import killed before it wrote a word into it (or garbled
// by a power cut) does not block the next import.
TEST_F(LedgerImportTest, ALockFileWhoseHolderIsGoneDoesNotBlockTheNextImport)
{
    const QString lockFile = program.dir.file(QStringLiteral("Data/.kestro-set-ledger.lock"));
    const QString file = write(fixedPart() + listsWith(standardItems()));
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x01\x02 nem is sz\xe1m\n")}) {
        SCOPED_TRACE(bytes.isEmpty() ? "empty" : "garbled");
        QFile f(lockFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const LedgerImportOutput out = import(file);
        EXPECT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(lockFile));
    }
}

TEST_F(LedgerImportTest, StaleStagingFolderIsDeletedAndOpenComponentsClosed)
{
    const QString staging = AppPaths::path(QStringLiteral("Data\\") + LedgerImport::stagingFolder());
    ASSERT_TRUE(QDir().mkpath(staging + "/Data/XML"));
    QFile junk(staging + "/Data/XML/fokarton.dbf");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a table");
    junk.close();

    ASSERT_EQ(int(import(write(fixedPart() + listsWith(standardItems()))).outcome),
              int(LedgerImportOutcome::Done));
    EXPECT_FALSE(stagingLeft());

    // a component and a query left open on the old set are closed before the swap
    Tdm store;
    LedgerTables::pointComponents(store);
    store.tblFokarton->open();
    store.tblQuery->setSql("SELECT * FROM '" + table("Data\\XML\\fokarton.dbf") + "'");
    store.tblQuery->open();
    LedgerImportRequest req;
    req.file = write(fixedPart() + listsWith(itemLines({"B1", "9", "Más", "K2", "K1", "77"})));
    req.clientText = QStringLiteral("07. Minta Kft. ~07");
    req.store = &store;
    const LedgerImportOutput out = ImportLedgerFile(req);
    ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
    EXPECT_FALSE(store.tblFokarton->active());
    EXPECT_FALSE(store.tblQuery->active());
    store.tblFokarton->open();
    EXPECT_EQ(store.tblFokarton->recordCount(), 1);
    EXPECT_EQ(store.tblFokarton->fieldByName("SZOVEG").asString(), "Más");
    store.tblFokarton->close();
}

// A link in the staging folder's place, leading to a folder of the user's: the import
// removes the link, makes its own staging folder and ends whole; the user's folder keeps
// every file as it was, and no table is made there.
TEST_F(LedgerImportTest, AStagingFolderThatIsALinkGoesAsALinkAndTheUsersFolderStays)
{
    const QString users = dir.file("sajat");
    dir.write("sajat/Data/XML/fokarton.dbf", "a file of the user's");
    dir.write("sajat/jegyzet.txt", "a note of the user's");
    const QString staging = AppPaths::path(QStringLiteral("Data\\") + LedgerImport::stagingFolder());
    ASSERT_TRUE(QFile::link(users, staging));

    const LedgerImportOutput out = import(write(fixedPart() + listsWith(standardItems())));
    ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
    EXPECT_FALSE(stagingLeft());
    EXPECT_FALSE(QFileInfo(staging).isSymLink());
    QStringList left;
    QDirIterator it(users, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << QDir(users).relativeFilePath(it.next());
    left.sort();
    EXPECT_EQ(left, (QStringList{"Data", "Data/XML", "Data/XML/fokarton.dbf", "jegyzet.txt"}));
    QFile note(users + "/jegyzet.txt"), usersTable(users + "/Data/XML/fokarton.dbf");
    ASSERT_TRUE(note.open(QIODevice::ReadOnly) && usersTable.open(QIODevice::ReadOnly));
    EXPECT_EQ(note.readAll(), "a note of the user's");
    EXPECT_EQ(usersTable.readAll(), "a file of the user's");
    // the new set is where it belongs
    EXPECT_EQ(rows(table("Data\\XML\\fokarton.dbf"), {"TETEL_AZ"}), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(LedgerImportTest, ChosenFileStaysByteIdenticalAndMayBeReadOnly)
{
    Lines file = fixedPart() + listsWith(standardItems());
    // lines the reader skips stay in the user's file
    file.insert(60, "<EUAdoszam>HU12345678</EUAdoszam>");
    file.insert(70, "   <DevArfolyam>400</DevArfolyam>");
    const QString path = write(file);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const QDateTime modified = QFileInfo(path).lastModified();

    const LedgerImportOutput out = import(path);
    EXPECT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
    EXPECT_EQ(QFileInfo(path).permissions() & QFileDevice::WriteOwner, 0);
}

TEST_F(LedgerImportTest, TablesReadBackByDbfread)
{
    Lines items = standardItems();
    items += itemLines({"B1", "5", "Legnagyobb", "K1", "K2", "99999999999999.99"});
    items += itemLines({"B1", "6", "Legkisebb", "K1", "K2", "-9999999999999.99"});
    ASSERT_EQ(int(import(write(fixedPart() + listsWith(items))).outcome), int(LedgerImportOutcome::Done));
    QProcess p;
    const QString script = QStringLiteral(
        "import sys, dbfread\n"
        "for path in sys.argv[1:]:\n"
        "    t = dbfread.DBF(path, encoding='cp1250', raw=True)\n"
        "    for r in t:\n"
        "        keys = [k for k in ('TETEL_AZ', 'OSSZEG', 'OSSZEG_DEV', 'BIZONYSZAM', 'PARTN_MNEV') if k in r]\n"
        "        vals = [r[k] for k in keys] if keys else list(r.values())[:3]\n"
        "        out = []\n"
        "        for v in vals:\n"
        "            out.append(v.decode('cp1250').strip() if len(v) != 4 or keys else str(int.from_bytes(v, 'little', signed=True)))\n"
        "        print('|'.join(out))\n");
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), script, table("Data\\XML\\fokarton.dbf"), table("Data\\XML\\Ellenorzes.dbf")});
    ASSERT_TRUE(p.waitForFinished(60000));
    if (p.exitCode() != 0 && p.readAllStandardError().contains("No module named"))
        GTEST_SKIP() << "python3-dbfread is not installed";
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"1|1234.50|0.00|SZ-2|Vevő Bt.", "2|0.50|12.34||Vevő Bt.",
                                  "3|-20.00||SZ-1-ABCDEFGHIJ|Vevő Bt.",
                                  "4|1000000000.00|0.00|SZ-3|Vevő Bt.",
                                  "5|99999999999999.99|0.00|SZ-2|Vevő Bt.",
                                  "6|-9999999999999.99|0.00|SZ-2|Vevő Bt.",
                                  "ellenőrzött|2|1", "tényleges|2|1"}));
}

// A count the file does not state is the empty value of its binary field, 0, for every
// dBase reader; blanks there read as 538 976 288 stated records.
TEST_F(LedgerImportTest, CountsTheFileDoesNotStateReadAsZeroInAnotherReader)
{
    const Lines full = fixedPart();
    const qsizetype open = full.indexOf("<Ellenorzes>"), close = full.indexOf("</Ellenorzes>");
    ASSERT_TRUE(open > 0 && close > open);
    auto withCounts = [&](const Lines& counts) {
        return full.mid(0, open) + counts + full.mid(close + 1) + listsWith(standardItems());
    };
    const Lines emptyForms = {"<Ellenorzes>", "<Naplok />", "<Idoszakok />", "<Szamlaszamok />",
                              "<Partnerek />", "<Rogzitok />", "<FkBizonylatok />", "<FkTetelek />",
                              "</Ellenorzes>"};
    Lines some = emptyForms;
    some[1] = "<Naplok>2</Naplok>";
    some[7] = "<FkTetelek>4</FkTetelek>";
    const struct
    {
        const char* name;
        Lines file;
        const char* stated; // the "ellenőrzött" row as read
    } cases[] = {
        {"no control section", withCounts({"<Ellenorzes />"}), "ellenőrzött|0|0|0|0|0|0|0"},
        {"every count empty", withCounts(emptyForms), "ellenőrzött|0|0|0|0|0|0|0"},
        {"two counts stated", withCounts(some), "ellenőrzött|2|0|0|0|0|0|4"},
        {"all stated", full + listsWith(standardItems()), "ellenőrzött|2|1|3|2|1|3|4"},
    };
    const QString script = QStringLiteral(
        "import sys, dbfread\n"
        "t = dbfread.DBF(sys.argv[1], encoding='cp1250')\n"
        "names = [f.name for f in t.fields if f.type == 'I']\n"
        "assert len(names) == 7, names\n"
        "for r in t:\n"
        "    print('|'.join([r['SZAMLALOK'].strip()] + [str(r[n]) for n in names]))\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LedgerImportOutput out = import(write(c.file));
        ASSERT_EQ(int(out.outcome), int(LedgerImportOutcome::Done)) << out.message.toStdString();
        // the lists after the control section are read whole in every case
        EXPECT_EQ(out.result.actualCounts, (std::array<qint64, 7>{2, 1, 4, 2, 1, 3, 4}));
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, table("Data\\XML\\Ellenorzes.dbf")});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QByteArray err = p.readAllStandardError();
        if (p.exitCode() != 0 && err.contains("No module named"))
            GTEST_SKIP() << "python3-dbfread is not installed";
        ASSERT_EQ(p.exitCode(), 0) << err.constData();
        const QString read = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_FALSE(read.contains(QStringLiteral("538976288"))) << read.toStdString();
        EXPECT_EQ(read.split(u'\n', Qt::SkipEmptyParts),
                  (QStringList{QString::fromUtf8(c.stated), QStringLiteral("tényleges|2|1|4|2|1|3|4")}));
    }
}

TEST_F(LedgerImportTest, EveryGaugeEndsFull)
{
    QMap<int, QPair<qint64, qint64>> last;
    QList<int> order;
    LedgerImportRequest req;
    req.file = write(fixedPart() + listsWith(standardItems()));
    req.clientText = QStringLiteral("07. Minta Kft. ~07");
    req.progress = [&](LedgerGauge g, qint64 position, qint64 maximum) {
        EXPECT_LE(position, maximum);
        if (!last.contains(int(g)))
            order << int(g);
        last[int(g)] = {position, maximum};
    };
    ASSERT_EQ(int(ImportLedgerFile(req).outcome), int(LedgerImportOutcome::Done));
    // the gauges in the window's order, each at its maximum at the end
    EXPECT_EQ(order, (QList<int>{int(LedgerGauge::Tables), int(LedgerGauge::Join),
                                 int(LedgerGauge::Walk), int(LedgerGauge::Lists)}));
    EXPECT_EQ(last[int(LedgerGauge::Tables)], qMakePair(qint64(10), qint64(10)));
    EXPECT_EQ(last[int(LedgerGauge::Join)], qMakePair(qint64(4), qint64(4)));
    EXPECT_EQ(last[int(LedgerGauge::Walk)], qMakePair(qint64(4), qint64(4)));
    EXPECT_EQ(last[int(LedgerGauge::Lists)], qMakePair(qint64(100), qint64(100)));
}

TEST_F(LedgerImportTest, ValueErrorRowsCarryTheTextAsWrittenAndTheItemsKeys)
{
    Item bad{"B1", "7", "x", "K1", "K2", " 12.5x "};
    Lines items = itemLines(bad);
    // a VAT base of letters beside a rate
    Lines base = itemLines({"B2", "8", "y", "K1", "K2", "3"});
    base[9] = "<AfaAlap>abc</AfaAlap>";
    base[10] = "<AfaKulcs>27</AfaKulcs>";
    items += base;
    const Lines file = fixedPart() + listsWith(items);
    const int osszegLine = int(file.indexOf("<Osszeg> 12.5x </Osszeg>")) + 1;
    const int baseLine = int(file.indexOf("<AfaAlap>abc</AfaAlap>")) + 1;
    ASSERT_EQ(int(import(write(file)).outcome), int(LedgerImportOutcome::Done));
    EXPECT_EQ(rows(table("Data\\XML\\Hiba.dbf"), {"status", "megnevezes", "sor", "a_hibas_ad", "bizid", "tetid"}),
              (QStringList{"1|Hiányzó dátum a bizonylatban|139|||",
                           QStringLiteral("1|hiba az összegben|%1|12.5x|B1|7").arg(osszegLine),
                           QStringLiteral("1|hiba az afaalap összegben|%1|abc|B2|8").arg(baseLine)}));
    // the item with the faulty amount is still joined, its amount empty
    EXPECT_EQ(rows(table("Data\\XML\\fokarton.dbf"), {"TETEL_AZ", "OSSZEG"}),
              (QStringList{"7|", "8|3"}));
}
