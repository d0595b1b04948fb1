/*
 * Builds a whole accounting hand-over file as UTF-8 XML in memory, from fixed master data and a
 * variable list of items. The header, the control counts, the lists and the items follow one
 * another, and only the item count and the items depend on the argument. Items point to vouchers,
 * accounts and partners by the keys written before them (B1, K1, P1), so a new item must use keys
 * that stand in those lists. The ready item set touches each account, voucher and partner at least
 * once.
 */
#pragma once
// A small hand-over file for the ledger window's tests: five accounts, two partners (one with
// a bracket in its name), two journals, four vouchers and the items given.
#include <QByteArray>
#include <QList>
#include <QStringList>

namespace CardLedger {

// Five accounts, two partners (one with a bracket in its name), two journals, four
// vouchers, the items given ("bizid|tetid|debit|credit|amount|partner").
inline QByteArray smallLedger(const QStringList& items)
{
    // The counts under Ellenorzes are literals and have to agree with the lists written below: a
    // sixth account, for instance, needs Szamlaszamok raised to 6. Only FkTetelek follows the
    // argument.
    QByteArray x =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FokonyviAdatok>\n<XMLAdatok>\n<Verzio>1.0</Verzio>\n"
        "<Program>\n<Nev>Konyvelo</Nev>\n<Verzio>5.2</Verzio>\n</Program>\n"
        "<Letrehozva>2027-01-15T10:00:00</Letrehozva>\n</XMLAdatok>\n<Cegadatok>\n"
        "<Nev>Kártya Kft.</Nev>\n<Adoszam>12345678-2-41</Adoszam>\n<KezdoDatum>2026-01-01</KezdoDatum>\n"
        "<VegsoDatum>2026-12-31</VegsoDatum>\n<Penznem>HUF</Penznem>\n<PenzEgyseg>Ft</PenzEgyseg>\n"
        "<Cim>\n<Orszag>HU</Orszag>\n<Telepules>Budapest</Telepules>\n<Irszam>1011</Irszam>\n"
        "<KozterNev>Fo</KozterNev>\n<KozterJell>utca</KozterJell>\n<Hazszam>1</Hazszam>\n<Epulet />\n"
        "<Lepcsohaz />\n<Emelet />\n<Ajto />\n</Cim>\n<KapcsolatTarto>Kiss Anna</KapcsolatTarto>\n"
        "<Telefonszam>123</Telefonszam>\n</Cegadatok>\n<Parameterek>\n<SzamlaSzamok>\n<Vevo>311</Vevo>\n"
        "<Szallito>454</Szallito>\n<Penztar>381</Penztar>\n<Bank>384</Bank>\n<Deviza />\n"
        "<BeAFA>466</BeAFA>\n<ViAFA>467</ViAFA>\n<KoAFA />\n</SzamlaSzamok>\n</Parameterek>\n"
        "<Ellenorzes>\n<Naplok>2</Naplok>\n<Idoszakok>1</Idoszakok>\n<Szamlaszamok>5</Szamlaszamok>\n"
        "<Partnerek>2</Partnerek>\n<Rogzitok>1</Rogzitok>\n<FkBizonylatok>4</FkBizonylatok>\n"
        "<FkTetelek>" + QByteArray::number(items.size()) + "</FkTetelek>\n</Ellenorzes>\n"
        "<Naplok>\n<Naplo>\n<Kod>N1</Kod>\n<Nev>Vegyes</Nev>\n</Naplo>\n<Naplo>\n<Kod>N2</Kod>\n"
        "<Nev>Bank</Nev>\n</Naplo>\n</Naplok>\n<Idoszakok>\n<Idoszak>\n<Kod>01</Kod>\n"
        "<Nev>Január</Nev>\n</Idoszak>\n</Idoszakok>\n<Szamlaszamok>\n";
    for (const char* a : {"K1|311|Vevők", "K2|911|Árbevétel", "K3|384|Bank", "K4|454|Szállítók",
                          "K5|52|Anyag"}) {
        const QList<QByteArray> f = QByteArray(a).split('|');
        x += "<Szamlaszam>\n<Kod>" + f[0] + "</Kod>\n<TKod>" + f[1] + "</TKod>\n<Nev>" + f[2] +
             "</Nev>\n<ITKod/>\n<ITNev/>\n</Szamlaszam>\n";
    }
    x += "</Szamlaszamok>\n<Partnerek>\n<Partner>\n<Kod>P1</Kod>\n<TKod>P1</TKod>\n"
         "<Nev>Zeta [régi] Bt.</Nev>\n</Partner>\n<Partner>\n<Kod>P2</Kod>\n<TKod>P2</TKod>\n"
         "<Nev>Alfa Kft.</Nev>\n</Partner>\n</Partnerek>\n<Rogzitok>\n<Rogzito>\n<Kod>R1</Kod>\n"
         "<TKod>R1</TKod>\n<Nev>Nagy Béla</Nev>\n</Rogzito>\n</Rogzitok>\n<FkBizonylatok>\n";
    // The fields are id, journal, voucher number and date. B3 and B4 share a date, and one number
    // holds an apostrophe. All four name period 01, the only one in the file, whatever their date.
    for (const char* v : {"B1|N1|SZ-1|2026-01-10", "B2|N2|SZ-2|2026-02-15", "B3|N1|SZ'3|2026-03-20",
                          "B4|N2|SZ-0|2026-03-20"}) {
        const QList<QByteArray> f = QByteArray(v).split('|');
        x += "<Biz>\n<BizID>" + f[0] + "</BizID>\n<Naplo>" + f[1] + "</Naplo>\n<BizSzam>" +
             f[2] + "</BizSzam>\n<Datum>" + f[3] +
             "</Datum>\n<Idoszak>01</Idoszak>\n</Biz>\n";
    }
    x += "</FkBizonylatok>\n<FkTetelek>\n";
    for (const QString& item : items) {
        // All six fields are read by index without a length check, and nothing is escaped, so an
        // item needs its five bars and no markup characters.
        const QStringList f = item.split('|');
        x += ("<Tet>\n<BizID>" + f[0] + "</BizID>\n<TetID>" + f[1] + "</TetID>\n<Szoveg>tétel " +
              f[0] + f[1] + "</Szoveg>\n<Tartozik>" + f[2] + "</Tartozik>\n<Kovetel>" + f[3] +
              "</Kovetel>\n<Osszeg>" + f[4] + "</Osszeg>\n<DevOsszeg/>\n<DevNem/>\n<AfaAlap/>\n"
              "<AfaKulcs/>\n<Partner>" + f[5] + "</Partner>\n<PuAzo>PU1</PuAzo>\n"
              "<TeljDatum>2026-03-01</TeljDatum>\n<FizHatarido>2026-04-01</FizHatarido>\n<Szt/>\n"
              "<SztTetID/>\n<Rogzito>R1</Rogzito>\n<Rogzitve>2026-03-02 10:11:12</Rogzitve>\n</Tet>\n")
                 .toUtf8();
    }
    return x + "</FkTetelek>\n</FokonyviAdatok>\n";
}

// K1 is debited 1000.5 + 77 + 0.1 = 1077.6 and credited 250 + 77 = 327. The first item of B4 has
// K1 on both sides. The namespace keeps this list apart from the global kItems of the trial
// balance ledger.
inline const QStringList kItems = {"B1|1|K1|K2|1000.5|P1", "B2|1|K3|K1|250|P1",  "B3|1|K5|K4|400|P2",
                            "B3|2|K4|K3|300.25|P2", "B4|1|K1|K1|77|P2",   "B4|2|K1|K2|0.1|P2"};

} // namespace CardLedger
