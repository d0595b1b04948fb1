#pragma once
// The small ledger the trial balance tests import: three periods (the opening one "00"),
// seven accounts, opening entries against "491" and turnover in January and February.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A ledger of three periods (the opening one "00"), seven accounts and the items given as
// "voucher|debit account|credit account|amount"; vouchers V0, V1, V2 fall in periods 00, 01, 02.
inline QByteArray ledger(const QStringList& items)
{
    const QList<QStringList> accounts = {
        {"A1", "311", "Vevők"},          {"A2", "491", "Nyitómérleg számla"},
        {"A3", "384", "Bank"},           {"A4", "911", "Árbevétel"},
        {"A5", "3110000101", "Vevő egy"}, {"A6", "3110000102", "Vevő kettő"},
        {"A7", "454", "Szállítók"}};
    const QList<QStringList> periods = {{"00", "Nyitó"}, {"01", "Január"}, {"02", "Február"}};
    QString x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FokonyviAdatok>\n<XMLAdatok>\n"
                "<Verzio>1.0</Verzio>\n<Program>\n<Nev>Konyvelo</Nev>\n<Verzio>5.2</Verzio>\n"
                "</Program>\n<Letrehozva>2027-01-15T10:00:00</Letrehozva>\n</XMLAdatok>\n"
                "<Cegadatok>\n<Nev>Minta Kft.</Nev>\n<Adoszam>12345678-2-41</Adoszam>\n"
                "<KezdoDatum>2026-01-01</KezdoDatum>\n<VegsoDatum>2026-12-31</VegsoDatum>\n"
                "<Penznem>HUF</Penznem>\n<PenzEgyseg>Ft</PenzEgyseg>\n<Cim>\n<Orszag>HU</Orszag>\n"
                "<Telepules>Budapest</Telepules>\n<Irszam>1011</Irszam>\n<KozterNev>Fo</KozterNev>\n"
                "<KozterJell>utca</KozterJell>\n<Hazszam>1</Hazszam>\n<Epulet />\n<Lepcsohaz />\n"
                "<Emelet />\n<Ajto />\n</Cim>\n<KapcsolatTarto>Kiss Anna</KapcsolatTarto>\n"
                "<Telefonszam>123</Telefonszam>\n</Cegadatok>\n<Parameterek>\n<SzamlaSzamok>\n"
                "<Vevo>311</Vevo>\n<Szallito>454</Szallito>\n<Penztar>381</Penztar>\n<Bank>384</Bank>\n"
                "<Deviza />\n<BeAFA>466</BeAFA>\n<ViAFA>467</ViAFA>\n<KoAFA />\n</SzamlaSzamok>\n"
                "</Parameterek>\n<Ellenorzes>\n<Naplok>1</Naplok>\n<Idoszakok>3</Idoszakok>\n"
                "<Szamlaszamok>7</Szamlaszamok>\n<Partnerek>1</Partnerek>\n<Rogzitok>1</Rogzitok>\n"
                "<FkBizonylatok>3</FkBizonylatok>\n<FkTetelek>" +
                QString::number(items.size()) +
                "</FkTetelek>\n</Ellenorzes>\n<Naplok>\n<Naplo>\n<Kod>N1</Kod>\n<Nev>Vegyes</Nev>\n"
                "</Naplo>\n</Naplok>\n<Idoszakok>\n";
    for (const QStringList& p : periods)
        x += "<Idoszak>\n<Kod>" + p[0] + "</Kod>\n<Nev>" + p[1] + "</Nev>\n</Idoszak>\n";
    x += "</Idoszakok>\n<Szamlaszamok>\n";
    for (const QStringList& a : accounts)
        x += "<Szamlaszam>\n<Kod>" + a[0] + "</Kod>\n<TKod>" + a[1] + "</TKod>\n<Nev>" + a[2] +
             "</Nev>\n<ITKod/>\n<ITNev/>\n</Szamlaszam>\n";
    x += "</Szamlaszamok>\n<Partnerek>\n<Partner>\n<Kod>P1</Kod>\n<TKod>P1</TKod>\n<Nev>Zeta Bt.</Nev>\n"
         "</Partner>\n</Partnerek>\n<Rogzitok>\n<Rogzito>\n<Kod>R1</Kod>\n<TKod>R1</TKod>\n"
         "<Nev>Nagy Béla</Nev>\n</Rogzito>\n</Rogzitok>\n<FkBizonylatok>\n";
    for (int v = 0; v < 3; ++v)
        x += QStringLiteral("<Biz>\n<BizID>V%1</BizID>\n<Naplo>N1</Naplo>\n<BizSzam>SZ-%1</BizSzam>\n"
                            "<Datum>2026-0%2-01</Datum>\n<Idoszak>%3</Idoszak>\n</Biz>\n")
                 .arg(v)
                 .arg(v + 1)
                 .arg(periods[v][0]);
    x += "</FkBizonylatok>\n<FkTetelek>\n";
    int n = 0;
    for (const QString& item : items) {
        const QStringList f = item.split('|');
        auto key = [&](const QString& number) {
            for (const QStringList& a : accounts)
                if (a[1] == number)
                    return a[0];
            return number;
        };
        x += QStringLiteral("<Tet>\n<BizID>%1</BizID>\n<TetID>%2</TetID>\n<Szoveg>tétel</Szoveg>\n"
                            "<Tartozik>%3</Tartozik>\n<Kovetel>%4</Kovetel>\n<Osszeg>%5</Osszeg>\n"
                            "<DevOsszeg/>\n<DevNem/>\n<AfaAlap/>\n<AfaKulcs/>\n<Partner>P1</Partner>\n"
                            "<PuAzo/>\n<TeljDatum>2026-03-01</TeljDatum>\n<FizHatarido/>\n<Szt/>\n"
                            "<SztTetID/>\n<Rogzito>R1</Rogzito>\n<Rogzitve>2026-03-02 10:11:12</Rogzitve>\n"
                            "</Tet>\n")
                 .arg(f[0])
                 .arg(++n)
                 .arg(key(f[1]), key(f[2]), f[3]);
    }
    return (x + "</FkTetelek>\n</FokonyviAdatok>\n").toUtf8();
}

// The fixture's items: opening entries against "491", turnover in January and February.
inline const QStringList kItems = {
    "V0|311|491|1000",        // opening: a debit balance of the customers
    "V0|491|454|400",         // opening: a credit balance of the suppliers
    "V1|311|911|250",
    "V1|384|311|500",
    "V2|311|384|500",         // the bank's debit and credit turnover are now equal
    "V2|3110000101|911|70",   // two accounts alike in their first eight characters
    "V2|3110000102|911|30",
};
